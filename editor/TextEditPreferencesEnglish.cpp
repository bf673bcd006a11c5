// The main window and the English preference page: the chosen variant
// reaches the spelling service client, and "Add to Dictionary" reaches the
// personal dictionary the page keeps.
#include "TextEdit.h"

#include "EnglishPagePort.h"
#include "TextEditCorrection.h"

void TextEdit::dictionary_selected()
{
    if (correction_)
        correction_->client()->set_language();
}

void TextEdit::set_english_page(EnglishPagePort *page)
{
    english_page_ = page;
    english_page_object_ = dynamic_cast<QObject *>(page);
}

EnglishPagePort *TextEdit::english_page() const
{
    return english_page_object_ ? english_page_ : nullptr;
}

void TextEdit::add_word_from_context_menu(const QString &word)
{
    if (EnglishPagePort *page = english_page(); page && !word.isEmpty())
        page->add_word_from_context_menu(word);
}
