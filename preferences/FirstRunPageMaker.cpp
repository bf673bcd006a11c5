/*
 * Builds the first-run dialogs on the stored services: a notice page, the English page in its
 * first-run form, and the speech page in its first-run form tied to the editor window.
 */
#include "FirstRunPageMaker.h"

#include "DialogWithNext.h"
#include "EnglishWidget.h"
#include "PreferencesTabWidget.h"
#include "SpeechWidget.h"
#include "TextEdit.h"

std::unique_ptr<QDialog> FirstRunPageMaker::notice_page(bool with_apply, const QString &first,
                                                        const QString &second, const QString &third,
                                                        QWidget *parent)
{
    return std::make_unique<DialogWithNext>(services_, with_apply, first, second, third, parent);
}

std::unique_ptr<QDialog> FirstRunPageMaker::english_page(QWidget *parent)
{
    return std::make_unique<EnglishWidget>(services_, true, parent);
}

std::unique_ptr<QDialog> FirstRunPageMaker::speech_page(TextEdit *window)
{
    auto page = std::make_unique<SpeechWidget>(services_, true, window);
    // Connected through PreferencesTabWidget::connect_page before the caller takes ownership of
    // the page.
    PreferencesTabWidget::connect_page(page.get(), window);
    return page;
}
