// The main window with marked words, and the suggestion menu of one of them.
#include "RenderDocs.h"

#include "CmAction.h"
#include "CmTextEdit.h"
#include "OPreferences.h"
#include "SpellingXml.h"
#include "TextEdit.h"

#include <QCoreApplication>
#include <QCursor>
#include <QRegularExpression>
#include <QEvent>
#include <QFrame>
#include <QMenu>

#include <memory>

namespace {

// Each marked word below occurs once in this text and is matched by whole token and case.
const QString kText = QStringLiteral(
    "Orvane Quillory reads your text aloud and helps you spell it.\n\n"
    "In summer I like to go to the see. Their are so many\n"
    "thngs to do there: swimming, sailing and long walks on the beach.");

// A word to mark and the kind of error it is drawn as.
struct Marked
{
    const char *word;
    SpellErrorType type;
};
const Marked kMarks[] = {
    {"see", SpellErrorType::Confused},
    {"Their", SpellErrorType::Grammar},
    {"thngs", SpellErrorType::Misspelled},
};

// The window owns its widgets. editor points into it and is valid only while window lives.
struct EditorWindow
{
    std::unique_ptr<TextEdit> window;
    CmTextEdit *editor = nullptr;
};

// The main window holding the text, its errors marked as a correction leaves
// them, with the words and suggestions handed to the editor widget.
EditorWindow marked_window(Scene &scene)
{
    EditorWindow w;
    w.window = std::make_unique<TextEdit>(scene.services);
    w.editor = w.window->editor();
    w.editor->setPlainText(kText);
    QFont font = w.editor->font();
    font.setPointSize(14);
    w.editor->document()->setDefaultFont(font);

    // Every token gets an entry keyed by its 1-based position, marked or not, so the editor can
    // look up any word.
    QMap<int, WordSuggestion> words;
    // Runs of non-word characters split the text. SkipEmptyParts drops the empty piece the final
    // full stop would leave.
    const QStringList tokens = kText.split(QRegularExpression(QStringLiteral("\\W+")),
                                           Qt::SkipEmptyParts);
    int from = 0;
    for (int i = 0; i < tokens.size(); ++i) {
        WordSuggestion word(i + 1, tokens.at(i));
        // Searching from the end of the previous token keeps repeated words on successive
        // occurrences. at and from end up as the token's start and end offsets; for example,
        // "Orvane" gives 0 and 6.
        const int at = kText.indexOf(tokens.at(i), from);
        from = at + tokens.at(i).length();
        for (const Marked &m : kMarks) {
            if (tokens.at(i) != QLatin1String(m.word))
                continue;
            QList<SuggestionItem> suggestions;
            // Misspelled words get three suggestions with descriptions for the menu. The confused
            // and grammar words get a single replacement each.
            if (m.type == SpellErrorType::Misspelled) {
                suggestions << SuggestionItem(1, QStringLiteral("things"))
                            << SuggestionItem(2, QStringLiteral("thongs"))
                            << SuggestionItem(3, QStringLiteral("thins"));
                suggestions[0].descriptions = QStringList{
                    QStringLiteral("objects, actions or ideas without a name of their own"),
                    QStringLiteral("belongings"), QStringLiteral("matters to deal with")};
                suggestions[1].descriptions = QStringList{QStringLiteral("light sandals")};
                suggestions[2].descriptions = QStringList{QStringLiteral("makes thinner")};
            } else {
                suggestions << SuggestionItem(1, m.type == SpellErrorType::Confused
                                                     ? QStringLiteral("sea")
                                                     : QStringLiteral("There"));
            }
            word.update(i + 1, m.type, suggestions);
            // The range marked is the token's own, from its start to its end offset, and the type
            // is passed as its integer value.
            mark_error(w.editor, at, from, int(m.type), scene.services.prefs);
        }
        words.insert(word.id, word);
    }
    w.editor->set_suggestions(words);
    return w;
}

QImage main_window(Scene &scene)
{
    EditorWindow w = marked_window(scene);
    Scene::show(w.window.get(), QSize(900, 420));
    return Scene::grab(w.window.get());
}
RENDER_PICTURE("main-window.png", main_window);

QImage suggestion_menu(Scene &scene)
{
    EditorWindow w = marked_window(scene);
    Scene::show(w.window.get(), QSize(900, 420));

    // The pointer rests on the first row, which shows its frame.
    scene.prompter.on_menu = [](QMenu *menu) {
        for (QAction *action : menu->actions()) {
            if (auto *row = qobject_cast<CmAction *>(action)) {
                QCursor::setPos(row->frame()->mapToGlobal(row->frame()->rect().center()));
                QEvent hover(QEvent::HoverMove);
                QCoreApplication::sendEvent(row->frame(), &hover);
                break;
            }
        }
    };
    QTextCursor word(w.editor->document());
    // Two characters into "thngs" puts the position inside the word, so the menu that opens is the
    // one for that word.
    word.setPosition(kText.indexOf(QStringLiteral("thngs")) + 2);
    w.editor->contextMenu(w.editor->cursorRect(word).center());
    return scene.grab_with_menu(w.window.get());
}
RENDER_PICTURE("suggestion-menu.png", suggestion_menu);

} // namespace
