// A correction of typed text as the local spelling service answers it: the
// misspelled words marked, and the suggestion menu of one of them.
#include "RenderDocs.h"

#include "CmTextEdit.h"
#include "CorrectionController.h"

#include <QCursor>
#include <QMainWindow>

#include <memory>

namespace {

// The editor is filled with this text, and open_menu finds a word by its first occurrence here.
// The reply below names words by id, so it fits only this text.
const QString kTyped = QString::fromUtf8("Helo wrld, I can\u2019t go to the libary.");

// The local service's reply to kTyped (US English, its word descriptions).
const char kReply[] =
    "<spellingResult><chunk id='1'/>"
    "<wd id='1' errType='m'><sugg id='1' val='Help'><desc>The activity of contributing to the "
    "fulfillment of a need or furtherance of an effort or purpose.</desc></sugg>"
    "<sugg id='2' val='Hel'><desc>(Norse mythology) goddess of the dead and queen of the "
    "underworld.</desc></sugg><sugg id='3' val='Hello'><desc>An expression of greeting.</desc>"
    "</sugg></wd>"
    "<wd id='2' errType='m'><sugg id='1' val='weld'><desc>Join together by heating.</desc></sugg>"
    "<sugg id='2' val='world'><desc>Everything that exists anywhere.</desc><desc>People in "
    "general; especially a distinctive group of people with some shared interest.</desc></sugg>"
    "<sugg id='3' val='wild'><desc>A wild and uninhabited area left in its natural "
    "condition.</desc></sugg><sugg id='4' val='wold'><desc>A tract of open rolling country "
    "(especially upland).</desc></sugg></wd>"
    "<wd id='8' errType='m'><sugg id='1' val='library'><desc>A room where books are "
    "kept.</desc><desc>A collection of literary documents or records kept for reference or "
    "borrowing.</desc></sugg><sugg id='2' val='biliary'><desc>Relating to or containing "
    "bile.</desc></sugg></wd></spellingResult>";

// Answers the request with the reply above.
class RecordedService : public SpellingSender
{
public:
    // The text and the flag are ignored. The reply is filled from kReply and reported as Corrected
    // every time, so the correction never reaches a real service.
    Outcome send_text_to_server(const QString &, bool, QByteArray &reply) override
    {
        reply = QByteArray(kReply);
        return Outcome::Corrected;
    }
};

// Serves as the controller's host: it receives the suggestions a correction yields and passes them
// on to the editor.
class Window : public QMainWindow, public CorrectionHost
{
public:
    // The members are built in declaration order (service_, editor_, correction_), so the
    // controller is handed a live editor and service.
    explicit Window(Scene &scene)
        : editor_(new CmTextEdit(scene.services, this))
        , correction_(editor_, scene.services.prefs, &service_, this)
    {
        setCentralWidget(editor_);
        QFont font = editor_->font();
        font.setPointSize(16);
        editor_->document()->setDefaultFont(font);
        editor_->document()->setDocumentMargin(20);
        editor_->setPlainText(kTyped);
    }

    // Message boxes are dropped, so nothing modal can stop the rendering.
    void show_message_box(const QString &) override {}
    void set_suggestions(const QMap<int, WordSuggestion> &words) override
    {
        editor_->set_suggestions(words);
    }

    void correct()
    {
        editor_->moveCursor(QTextCursor::Start);
        correction_.on_correct_text();
    }
    void open_menu(const QString &word)
    {
        QTextCursor at(editor_->document());
        // Two characters in, the position lies inside the word rather than at its edge. For
        // "wrld", found at 5, it is 7.
        at.setPosition(kTyped.indexOf(word) + 2);
        const QRect rect = editor_->cursorRect(at);
        // The menu opens at the pointer, which rests on the word.
        QCursor::setPos(editor_->viewport()->mapToGlobal(rect.bottomLeft() + QPoint(0, 16)));
        // The menu is asked for at the centre of that character's caret rectangle.
        editor_->contextMenu(rect.center());
    }

private:
    RecordedService service_;
    CmTextEdit *editor_;
    CorrectionController correction_;
};

// The window is shown and laid out before the correction marks the words. The menu opens only
// after the suggestions have reached the editor.
QImage correction(Scene &scene)
{
    Window window(scene);
    Scene::show(&window, QSize(900, 330));
    window.correct();
    window.open_menu(QStringLiteral("wrld"));
    return scene.grab_with_menu(&window);
}
RENDER_PICTURE("correction.png", correction);

} // namespace
