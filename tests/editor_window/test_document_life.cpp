// The editor's document through every change of the whole text, against
// what lives beside it: the correction's marks and painted region, a
// correction waiting for its reply, the reading highlights, the prediction
// window, the description window and the suggestion menu. After each change
// the program goes on (Return, letters, Backspace, Undo, a new correction)
// with nothing of the old text drawn on the new one. Beside the caret, the
// same states under the learner's own moves: each key goes where the learner
// put the caret, the welcome reading after sign-in included. The real main
// window on fakes, corrected by the real local spelling service on
// loopback. On X11 (test_document_life_x11, under openbox and under no
// window manager) the learner's keys and clicks go through the X server to
// whichever window holds the keyboard; offscreen, to the focus window.
#include "CmAction.h"
#include "CmTextEdit.h"
#include "DescriptionsWindow.h"
#include "DocumentMarks.h"
#include "ErrorMarks.h"
#include "ExamplesRepo.h"
#include "FakeSpeechEngine.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "PredictionTyping.h"
#include "ReadingController.h"
#include "SpeechClient.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "TextEditCorrection.h"
#include "WindowActivation.h"
#include "WpWidget.h"
#include "WpWindow.h"
#include "X11Input.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

const QByteArray kPassword = "correct horse";
// The longest wait for an event, for a loaded machine; each ends early.
const int kWait = 120000;
const QString kTyped = QStringLiteral("My freind beleived the wrold was flat.");
// The new text of Open and paste: one word misspelled as in the old text,
// so a reply or a mark of the old text would find it.
const QString kOther = QStringLiteral("The wrold is round.");

// What lives beside the document when its whole text changes.
enum class Beside {
    Marks,            // the marks and painted region of a finished correction
    Correcting,       // a correction waiting for the service's reply
    Reading,          // reading aloud, its word and phrase highlighted
    ReadingPaused,
    PredictionBeside, // the prediction window beside the caret
    PredictionAlone,  // the stand-alone prediction window
    Descriptions,     // the description window of the caret's word
    Menu,             // the suggestion menu of a marked word, open
    ReadingFromApplication,  // reading mode, reading a text another application sent
    MeaningsUnderPointer,    // the menu's list of meanings open, the pointer over it;
                             // Escape closes it and Return chooses the framed row
    MeaningsAwayFromPointer, // the same, the pointer away
    CorrectionChosen,        // a suggestion chosen from the menu
    Welcome,                 // the welcome text read aloud after sign-in
};

// What changes the whole text.
enum class Change { New, OpenText, OpenHtml, DeleteAll, PasteAll, UndoAll };

// What the learner does before typing beside the caret.
enum class Move { None, CtrlEnd, Click, Paste, Undo, Redo, Escape, WindowMoved, MinimisedRestored };

// The key as xdotool names it ("ctrl+shift+z").
QString key_name(Qt::Key key, Qt::KeyboardModifiers modifiers)
{
    QString name;
    if (modifiers & Qt::ControlModifier)
        name += QLatin1String("ctrl+");
    if (modifiers & Qt::ShiftModifier)
        name += QLatin1String("shift+");
    switch (key) {
    case Qt::Key_End:
        return name + QLatin1String("End");
    case Qt::Key_Escape:
        return name + QLatin1String("Escape");
    case Qt::Key_Return:
        return name + QLatin1String("Return");
    case Qt::Key_Down:
        return name + QLatin1String("Down");
    case Qt::Key_Right:
        return name + QLatin1String("Right");
    default:
        return name + QChar(key).toLower();
    }
}

// The row's main window.
QPointer<QWidget> main_window;

// Where offscreen keys go: the open popup's window (which takes the keys
// wherever they go), else the main window. The offscreen platform has no
// window system to say who holds the keyboard (it activates every window
// it shows and none when one hides); the X11 runs check it.
QWindow *key_window()
{
    if (QWidget *popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    return main_window ? main_window->windowHandle() : nullptr;
}

// A key as the learner presses it: through the X server to the window that
// holds the keyboard, or offscreen to the focus window.
void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    if (x11_input::on_x11()) {
        QVERIFY2(x11_input::press_keys({key_name(key, modifiers)}),
                 "the key never reached a window of the program");
        return;
    }
    QWindow *focus = key_window();
    QVERIFY(focus);
    QTest::keyClick(focus, key, modifiers);
}

void type(const QString &text)
{
    if (x11_input::on_x11()) {
        QVERIFY2(x11_input::type_text(text), "the keys never reached a window of the program");
        return;
    }
    QWindow *focus = key_window();
    QVERIFY(focus);
    for (const QChar c : text)
        QTest::keyClick(focus, c.toLatin1());
}

// A click at the widget's point, as the learner's hand makes it.
void click(QWidget *widget, const QPoint &at, Qt::MouseButton button = Qt::LeftButton)
{
    if (x11_input::on_x11()) {
        QVERIFY(x11_input::click(widget->mapToGlobal(at), button == Qt::RightButton ? 3 : 1));
        return;
    }
    // Through the window, as the platform delivers it (a right button
    // makes the context-menu request there).
    QWidget *top = widget->window();
    QVERIFY(top->windowHandle());
    QTest::mouseClick(top->windowHandle(), button, Qt::NoModifier, widget->mapTo(top, at));
}

// The pointer moved to the global point by the learner's hand.
void move_pointer(const QPoint &global)
{
    if (x11_input::on_x11())
        QVERIFY(x11_input::move_pointer(global));
    else
        QCursor::setPos(global);
}

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Beside)
Q_DECLARE_METATYPE(Change)
Q_DECLARE_METATYPE(Move)

// One row for each state beside the document and each event of `events`
// (the column `column`).
template <typename Event>
static void add_rows(const char *column, const QList<QPair<Beside, const char *>> &besides,
                     const QList<QPair<Event, const char *>> &events)
{
    QTest::addColumn<Beside>("beside");
    QTest::addColumn<Event>(column);
    for (const auto &b : besides) {
        for (const auto &e : events)
            QTest::addRow("%s x %s", b.second, e.second) << b.first << e.first;
    }
}

class TestDocumentLife : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void whole_text_changes_data();
    void whole_text_changes();
    void keys_beside_the_caret_data();
    void keys_beside_the_caret();

private:
    // The row's main window, shown, its prediction and word descriptions
    // ready and the learner's text typed (unless `typed` is off), the caret
    // at its start.
    void open_window(TextEdit &window, bool typed = true);
    // The keyboard is the main window's, its text the focus, as the window
    // system has it: nothing is activated to make it so.
    void keyboard_in_text();
    // Brings about `beside` and calls `live` while it lasts (for the menu
    // and a correction under way, from inside them).
    void enter(Beside beside, const std::function<void()> &live);
    int word_position(const QString &word) const { return editor_->toPlainText().indexOf(word) + 1; }
    void correct();

    QProcess wm_;  // the window manager of QUILLORY_TEST_WM, on X11
    // As the program has it: a window of the program that hides (a
    // progress of the sign-in on a loaded machine) gives the keyboard back,
    // which without a window manager nobody else does.
    WindowActivator activator_;
    std::unique_ptr<LocalSpellingService> service_;
    // Shared by the rows: the spelling client signs in once.
    std::unique_ptr<TestServices> env_;
    std::unique_ptr<OSpeech> speech_;
    ExamplesRepo descriptions_;

    // The row's window and its parts.
    TextEdit *window_ = nullptr;
    CmTextEdit *editor_ = nullptr;
    PredictionTyping *typing_ = nullptr;
    ReadingController *reading_ = nullptr;
};

void TestDocumentLife::initTestCase()
{
    qApp->installEventFilter(&activator_);
    if (x11_input::on_x11())
        QVERIFY2(x11_input::start_window_manager(wm_), "the window manager does not run");
    service_ = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
    QVERIFY(service_->make_certificate());
    QVERIFY(service_->add_user("ann", kPassword));
    QVERIFY2(service_->start({"--spelling-budget-ms", "60000", "--descriptions",
                              DESCRIPTIONS_DIR "/words-descriptions1.txt", "--language-data",
                              DESCRIPTIONS_DIR "/.."}),
             qPrintable(service_->errors()));

    env_ = std::make_unique<TestServices>(TestServices::Options(15.6));
    QVERIFY(env_->ok());
    env_->use_spelling_service(*service_);
    env_->prefs->set_descriptions_standalone(false);
    // Speech slow enough to be caught reading: half a second a character.
    FakeSpeechEngine::Options voice;
    voice.samples_per_unit = 8000;
    speech_ = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(voice), silent_audio_sinks(1.0));
    QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
    env_->services.speech = speech_.get();
    env_->services.examples = &descriptions_;
    env_->prompter.answer_dialog = [](QDialog *dialog) {
        dialog->findChild<QLineEdit *>("username")->setText("ann");
        dialog->findChild<QLineEdit *>("password")->setText(QString::fromLatin1(kPassword));
        dialog->accept();
        return int(QDialog::Accepted);
    };
}

void TestDocumentLife::cleanupTestCase()
{
    env_.reset();
    speech_.reset();
    service_.reset();
    x11_input::stop_window_manager(wm_);
}

void TestDocumentLife::keyboard_in_text()
{
    if (!x11_input::on_x11()) {
        // No window system to give the keyboard: the text is the window's focus.
        QTRY_COMPARE_WITH_TIMEOUT(window_->focusWidget(), static_cast<QWidget *>(editor_), kWait);
        return;
    }
    QVERIFY2(x11_input::keyboard_with(window_, kWait),
             qPrintable(QStringLiteral("the keyboard is with %1")
                            .arg(QGuiApplication::focusWindow()
                                     ? QGuiApplication::focusWindow()->objectName()
                                     : QStringLiteral("no window"))));
    QTRY_COMPARE_WITH_TIMEOUT(QApplication::focusWidget(), static_cast<QWidget *>(editor_), kWait);
}

void TestDocumentLife::open_window(TextEdit &window, bool typed)
{
    window_ = &window;
    main_window = &window;
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    editor_ = window.editor();
    // The prediction window and the word descriptions come after the first
    // frame.
    QTRY_VERIFY_WITH_TIMEOUT(editor_->typing() != nullptr, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window.vocabulary_loading(), kWait);
    Examples flat;
    const QByteArray meaning = "Level and smooth.\n";
    flat.add_example(meaning.constData(), meaning.size());
    descriptions_.add_examples("flat", flat);
    typing_ = dynamic_cast<PredictionTyping *>(editor_->typing());
    QVERIFY(typing_);
    reading_ = window.reading_controller();

    editor_->setFocus();
    if (x11_input::on_x11()) {
        // The program's start: a window manager gives a new window the
        // keyboard, and without one it is asked for once, here. From now
        // on nothing is activated: the window system says who has it.
        window.activateWindow();
        QVERIFY(x11_input::keyboard_with(&window, kWait));
    }
    if (!typed)
        return;
    QTest::keyClicks(editor_, kTyped);
    QCOMPARE(editor_->toPlainText(), kTyped);
    editor_->moveCursor(QTextCursor::Start);
}

void TestDocumentLife::correct()
{
    editor_->moveCursor(QTextCursor::Start);
    window_->findChild<QToolButton *>("correction_button")->click();
}

void TestDocumentLife::enter(Beside beside, const std::function<void()> &live)
{
    TestServices &env = *env_;
    ErrorMarks *marks = editor_->error_marks();
    // The viewport point of a word of the text.
    const auto word_point = [&](const QString &word) {
        QTextCursor at(editor_->document());
        at.setPosition(word_position(word));
        return editor_->cursorRect(at).center();
    };
    switch (beside) {
    case Beside::Marks:
        correct();
        QCOMPARE(marked_words(editor_), (QStringList{"freind", "beleived", "wrold"}));
        QVERIFY(marks->area().end > marks->area().start);
        live();
        break;
    case Beside::Correcting:
        QTimer::singleShot(0, editor_, [&] {
            QVERIFY(window_->correction()->controller()->is_correcting());
            QVERIFY(marks->area().end > marks->area().start);
            live();
        });
        correct();
        break;
    case Beside::Reading:
    case Beside::ReadingPaused:
    case Beside::ReadingFromApplication:
    case Beside::Welcome:
        if (beside == Beside::ReadingFromApplication) {
            env.prompter.buttons = {QMessageBox::Discard};
            TextEdit::fkey_text_callback(editor_->toPlainText(), window_, QString(), false, false);
            QVERIFY(!window_->is_editing_mode());
        } else if (beside == Beside::Welcome) {
            // New credentials: the service's first reply brings the
            // welcome, read aloud at once.
            window_->presentLoginDialog();
            QTRY_VERIFY_WITH_TIMEOUT(editor_->toPlainText().startsWith(QStringLiteral("Welcome")), kWait);
        } else {
            window_->findChild<QToolButton *>("voice_button")->click();
        }
        QTRY_VERIFY_WITH_TIMEOUT(!reading_->highlighted_word().selectedText().isEmpty(), kWait);
        if (beside == Beside::ReadingPaused) {
            window_->on_reading_pause();
            QTRY_VERIFY_WITH_TIMEOUT(reading_->paused(), kWait);
        }
        QVERIFY(reading_->reading());
        live();
        break;
    case Beside::PredictionBeside:
    case Beside::PredictionAlone:
        typing_->set_prediction_on(true);
        editor_->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor_, QStringLiteral(" It"));
        QTRY_VERIFY_WITH_TIMEOUT(typing_->prediction_window_shown(), kWait);
        QVERIFY(typing_->prediction_current());
        live();
        break;
    case Beside::Descriptions: {
        // A click on the word, then the Descriptions button.
        click(editor_->viewport(), word_point(QStringLiteral("flat")));
        if (QTest::currentTestFailed())
            return;
        QTRY_COMPARE_WITH_TIMEOUT(editor_->textCursor().position(), word_position(QStringLiteral("flat")),
                                  kWait);
        auto *action = window_->findChild<QAction *>(QStringLiteral("actionDescriptions"));
        QVERIFY(action);
        QWidget *button = nullptr;
        for (QToolBar *bar : window_->findChildren<QToolBar *>()) {
            if (!button)
                button = bar->widgetForAction(action);
        }
        QVERIFY(button && button->isVisible());
        click(button, button->rect().center());
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(editor_->descriptions_shown(), kWait);
        live();
        break;
    }
    case Beside::Menu:
    case Beside::MeaningsUnderPointer:
    case Beside::MeaningsAwayFromPointer:
    case Beside::CorrectionChosen: {
        correct();
        QCOMPARE(marked_words(editor_), (QStringList{"freind", "beleived", "wrold"}));
        const QString word = beside == Beside::Menu ? QStringLiteral("wrold") : QStringLiteral("freind");
        // The correction's progress goes first, as the learner sees it go:
        // the window it gives back the keyboard to would close the menu.
        const auto progress_shown = [] {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (top->objectName() == QLatin1String("CorrectionProgress") && top->isVisible())
                    return true;
            }
            return false;
        };
        QTRY_VERIFY_WITH_TIMEOUT(!progress_shown(), kWait);
        QVERIFY(QTest::qWaitForWindowActive(window_, kWait));
        int menus = 0;
        const QString before = editor_->toPlainText();
        QString trouble;  // why the menu could not be driven
        // The row chosen (none when the list of meanings did not open).
        QString chosen = beside == Beside::CorrectionChosen ? QStringLiteral("friend") : QString();
        // The menu, shown where the program opens it and driven by the
        // learner's keys and pointer while it runs.
        const std::function<void(QMenu *)> drive = [&](QMenu *menu) {
            if (!QTest::qWaitForWindowExposed(menu, kWait)
                || !QTest::qWaitFor([menu] { return QApplication::activePopupWidget() == menu; }, kWait)) {
                trouble = QStringLiteral("the menu is not shown");
                menu->hide();
                return;
            }
            if (beside == Beside::Menu) {
                live();
                menu->hide();
                return;
            }
            const QList<QAction *> rows = menu->actions();
            const auto framed = [menu] { return menu->activeAction() ? menu->activeAction()->text() : QString(); };
            if (beside == Beside::CorrectionChosen) {
                // Down to the suggestion, Return.
                for (int i = 0; i < rows.size() && framed() != chosen; ++i)
                    press(Qt::Key_Down);
                if (framed() != chosen) {
                    trouble = QStringLiteral("Down never frames ") + chosen;
                    menu->hide();
                    return;
                }
                press(Qt::Key_Return);
                return;
            }
            // The first row with a list of meanings, framed with Down and
            // its list opened with Right, as the learner does.
            int with_list = -1;
            for (int i = 0; i < rows.size() && with_list < 0; ++i) {
                auto *row = qobject_cast<CmAction *>(rows.at(i));
                auto *list = row ? qobject_cast<DescriptionsComboBox *>(row->description_widget()) : nullptr;
                if (list && list->count() > 1)
                    with_list = i;
            }
            if (with_list < 0) {
                trouble = QStringLiteral("no row has a list of meanings");
                menu->hide();
                return;
            }
            auto *list = static_cast<DescriptionsComboBox *>(
                qobject_cast<CmAction *>(rows.at(with_list))->description_widget());
            for (int i = 0; i <= with_list; ++i)
                press(Qt::Key_Down);
            if (!QTest::qWaitFor([&] { return menu->activeAction() == rows.at(with_list); }, kWait)) {
                trouble = QStringLiteral("Down does not frame the row");
                menu->hide();
                return;
            }
            press(Qt::Key_Right);
            if (!QTest::qWaitFor([&] { return list->view()->isVisible(); }, kWait)) {
                trouble = QStringLiteral("Right opens no list");
                menu->hide();
                return;
            }
            // The pointer rests on the row below, under the open list, or away.
            auto *next = qobject_cast<CmAction *>(rows.value(with_list + 1));
            if (!next) {
                trouble = QStringLiteral("no row below the list");
                menu->hide();
                return;
            }
            QFrame *below = next->frame();
            const QPoint rest = below->mapToGlobal(below->rect().center());
            if (beside == Beside::MeaningsUnderPointer) {
                move_pointer(rest);
                QCoreApplication::processEvents();
            }
            live();
            // Escape closes the list; Return chooses the row the learner
            // framed.
            press(Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return !list->view()->isVisible(); }, kWait)) {
                trouble = QStringLiteral("Escape leaves the list open");
                return;
            }
            if (beside == Beside::MeaningsUnderPointer && !x11_input::on_x11()) {
                // What the X server does by itself: it tells the row the
                // list uncovers under the resting pointer that the pointer
                // entered it.
                QEnterEvent enter(below->rect().center(), below->rect().center(), rest);
                QApplication::sendEvent(below, &enter);
            }
            chosen = rows.at(with_list)->text();
            press(Qt::Key_Return);
        };
        env.prompter.choose_action = [&](QMenu *menu) -> QAction * {
            ++menus;
            QTimer::singleShot(0, menu, [&, menu] { drive(menu); });
            return menu->exec(env.prompter.menu_at);
        };
        // The pointer away from where the menu opens; a right click on the word.
        move_pointer(window_->frameGeometry().topRight() + QPoint(40, 40));
        click(editor_->viewport(), word_point(word), Qt::RightButton);
        QTRY_VERIFY_WITH_TIMEOUT(menus == 1 && !QApplication::activePopupWidget(), kWait);
        env.prompter.choose_action = nullptr;
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        if (beside != Beside::Menu)
            QTRY_COMPARE_WITH_TIMEOUT(editor_->toPlainText(), QString(before).replace(QStringLiteral("freind"), chosen),
                                      kWait);
        if (beside == Beside::CorrectionChosen)
            live();
        break;
    }
    }
}

void TestDocumentLife::whole_text_changes_data()
{
    const QList<QPair<Beside, const char *>> besides = {
        {Beside::Marks, "marks"},
        {Beside::Correcting, "correcting"},
        {Beside::Reading, "reading"},
        {Beside::ReadingPaused, "reading paused"},
        {Beside::PredictionBeside, "prediction beside the caret"},
        {Beside::PredictionAlone, "prediction stand-alone"},
        {Beside::Descriptions, "descriptions"},
        {Beside::Menu, "suggestion menu"},
    };
    const QList<QPair<Change, const char *>> changes = {
        {Change::New, "New, Don't Save"},
        {Change::OpenText, "Open .txt"},
        {Change::OpenHtml, "Open .html"},
        {Change::DeleteAll, "Select All, Delete"},
        {Change::PasteAll, "Select All, paste"},
        {Change::UndoAll, "Undo to empty"},
    };
    add_rows("change", besides, changes);
}

void TestDocumentLife::whole_text_changes()
{
    QFETCH(Beside, beside);
    QFETCH(Change, change);

    TestServices &env = *env_;
    env.prefs->set_standalone_window(beside == Beside::PredictionAlone);
    env.prefs->set_dual_highlighting(true);
    env.prompter.messages.clear();
    env.prompter.buttons.clear();
    env.prompter.paths.clear();
    env.prompter.choose_action = nullptr;

    TextEdit window(env.services);
    open_window(window);
    if (QTest::currentTestFailed())
        return;
    CmTextEdit *editor = editor_;
    PredictionTyping *typing = typing_;
    ErrorMarks *marks = editor->error_marks();
    ReadingController *reading = reading_;

    const QString text_file = env.file(QStringLiteral("other.txt"));
    const QString html_file = env.file(QStringLiteral("other.html"));
    QVERIFY(write_file(text_file, kOther.toUtf8()));
    QVERIFY(write_file(html_file, "<html><body><p>The <b>wrold</b> is "
                                  "<span style=\"background-color:#ffff00;\">round</span>.</p>"
                                  "</body></html>"));

    // Cursors made by listeners of the document's signals while its text
    // changes; like every cursor they follow the edits that come after.
    QList<QTextCursor> probes;
    bool probing = false;
    QObject probe_context;
    QTextDocument *document = editor->document();
    auto probe = [&] {
        if (probing)
            probes.append(QTextCursor(document));
    };
    connect(document, &QTextDocument::contentsChanged, &probe_context, probe);
    connect(document, &QTextDocument::contentsChange, &probe_context, probe);
    connect(document, &QTextDocument::modificationChanged, &probe_context, probe);
    connect(document, &QTextDocument::blockCountChanged, &probe_context, probe);
    connect(document, &QTextDocument::cursorPositionChanged, &probe_context, probe);

    // The change, as the user makes it.
    bool changed = false;
    const std::function<void()> change_text_now = [&] {
        switch (change) {
        case Change::New:
            env.prompter.buttons = {QMessageBox::Discard};
            window.fileNew();
            break;
        case Change::OpenText:
        case Change::OpenHtml:
            env.prompter.buttons = {QMessageBox::Discard};
            env.prompter.paths = QStringList{change == Change::OpenText ? text_file : html_file};
            window.fileOpen();
            break;
        case Change::DeleteAll:
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_Delete);
            break;
        case Change::PasteAll:
            QApplication::clipboard()->setText(kOther);
            editor->selectAll();
            QTest::keyClick(editor, Qt::Key_V, Qt::ControlModifier);
            break;
        case Change::UndoAll:
            for (int i = 0; i < 200 && !editor->document()->isEmpty(); ++i)
                QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            break;
        }
    };
    const std::function<void()> change_text = [&] {
        changed = true;
        probing = true;
        change_text_now();
        probing = false;
    };
    const QString expected = change == Change::OpenText || change == Change::OpenHtml
                                     || change == Change::PasteAll
                                 ? kOther
                                 : QString();

    // What lives beside the document, then the change.
    enter(beside, change_text);
    if (QTest::currentTestFailed())
        return;
    QVERIFY(changed);
    QTRY_VERIFY_WITH_TIMEOUT(!window.correction()->controller()->is_correcting(), kWait);
    QCOMPARE(editor->toPlainText(), expected);

    // Nothing of the old text is drawn on the new one, nor any window left
    // beside it.
    auto nothing_drawn = [&](const char *when) {
        QVERIFY2(marked_words(editor).isEmpty(), when);
        QVERIFY2(marks->area().end == marks->area().start, when);
        for (const QTextEdit::ExtraSelection &s : editor->extraSelections())
            QVERIFY2(!s.cursor.hasSelection(), qPrintable(s.cursor.selectedText()));
        QVERIFY2(!reading->reading() && reading->highlighted_word().isNull(), when);
    };
    auto nothing_left = [&](const char *when) {
        nothing_drawn(when);
        QVERIFY2(!typing->prediction_current(), when);
        QVERIFY2(!typing->prediction_window_shown() || beside == Beside::PredictionAlone, when);
        for (int i = 0; i < WpWidget::kRows; ++i)
            QVERIFY2(typing->widget()->row_text(i).trimmed().isEmpty(), when);
        QVERIFY2(!editor->descriptions_shown(), when);
        QVERIFY2(editor->menu_cursor().isNull() || !editor->menu_cursor().hasSelection(), when);
    };
    nothing_left("after the change");
    if (QTest::currentTestFailed())
        return;

    // The program goes on: Return, letters, Backspace, Undo. The first
    // Return moves every cursor at or after the caret.
    editor->setFocus();
    const int caret = editor->textCursor().position();
    QVector<int> probed;
    for (const QTextCursor &c : qAsConst(probes))
        probed.append(c.position());
    QTest::keyClick(editor, Qt::Key_Return);
    for (int i = 0; i < probes.size(); ++i) {
        const int expected_position = probed.at(i) >= caret ? probed.at(i) + 1 : probed.at(i);
        QVERIFY2(probes.at(i).position() == expected_position,
                 "a cursor made by a listener while the text changed is lost to the document");
    }
    for (int i = 0; i < 2; ++i)
        QTest::keyClick(editor, Qt::Key_Return);
    QTest::keyClicks(editor, QStringLiteral("A wrold apart."));
    QTest::keyClick(editor, Qt::Key_Backspace);
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
    const QString now = editor->toPlainText();
    QVERIFY2(now.contains(QStringLiteral("\n\n\nA wrold apart")), qPrintable(now));
    nothing_drawn("after typing");

    // A new correction marks the new text alone.
    typing->set_prediction_on(false);
    env.prompter.messages.clear();
    correct();
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.message_texts().join('|')));
    const QStringList marked = marked_words(editor);
    QCOMPARE(marked.size(), now.count(QStringLiteral("wrold")));
    for (const QString &word : marked)
        QCOMPARE(word, QStringLiteral("wrold"));
}

void TestDocumentLife::keys_beside_the_caret_data()
{
    const QList<QPair<Beside, const char *>> besides = {
        {Beside::Reading, "reading aloud"},
        {Beside::ReadingPaused, "reading paused"},
        {Beside::ReadingFromApplication, "reading mode from another application"},
        {Beside::PredictionBeside, "prediction window"},
        {Beside::MeaningsUnderPointer, "meanings under the pointer"},
        {Beside::MeaningsAwayFromPointer, "meanings away from the pointer"},
        {Beside::Descriptions, "descriptions"},
        {Beside::CorrectionChosen, "correction chosen"},
    };
    const QList<QPair<Move, const char *>> moves = {
        {Move::CtrlEnd, "Ctrl+End"},
        {Move::Click, "a click elsewhere"},
        {Move::Paste, "Ctrl+End, Edit > Paste"},
        {Move::Undo, "Undo"},
        {Move::Redo, "Redo"},
        {Move::Escape, "Ctrl+End, Escape"},
        {Move::WindowMoved, "window moved, Ctrl+End"},
        {Move::MinimisedRestored, "minimised and restored, Ctrl+End"},
    };
    add_rows("move", besides, moves);
    // No move at all: the key goes where the learner's caret was before the
    // reading began (the welcome text: its end), never where the reader
    // shows the word it reads.
    const QList<QPair<Move, const char *>> welcome_moves = {
        {Move::None, "no move"},
        {Move::CtrlEnd, "Ctrl+End"},
        {Move::Click, "a click elsewhere"},
        {Move::Paste, "Ctrl+End, Edit > Paste"},
        {Move::Escape, "Ctrl+End, Escape"},
    };
    for (const auto &m : welcome_moves)
        QTest::addRow("welcome read after sign-in x %s", m.second) << Beside::Welcome << m.first;
    QTest::addRow("reading aloud x no move") << Beside::Reading << Move::None;
    QTest::addRow("reading paused x no move") << Beside::ReadingPaused << Move::None;
}

// Whatever lives beside the caret, the learner's own caret moves hold and
// each key goes exactly where the learner put the caret.
void TestDocumentLife::keys_beside_the_caret()
{
    QFETCH(Beside, beside);
    QFETCH(Move, move);

    TestServices &env = *env_;
    env.prefs->set_standalone_window(false);
    // Without the phrase the caret would follow every word read.
    env.prefs->set_dual_highlighting(beside != Beside::Reading);
    env.prompter.messages.clear();
    env.prompter.buttons.clear();
    env.prompter.choose_action = nullptr;

    const bool welcome = beside == Beside::Welcome;
    TextEdit window(env.services);
    open_window(window, !welcome);
    if (QTest::currentTestFailed())
        return;
    CmTextEdit *editor = editor_;
    QTextDocument *document = editor->document();

    // Something to undo or redo at the end of the text: an edit of its own.
    const QString tail = QStringLiteral(" Tail");
    if (move == Move::Undo || move == Move::Redo) {
        QTextCursor end(document);
        end.movePosition(QTextCursor::End);
        end.beginEditBlock();
        end.insertText(tail);
        end.endEditBlock();
        if (move == Move::Redo)
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->toPlainText(), move == Move::Redo ? kTyped : kTyped + tail);
        editor->moveCursor(QTextCursor::Start);
    }

    const bool in_menu = beside == Beside::MeaningsUnderPointer || beside == Beside::MeaningsAwayFromPointer;
    const bool chose_correction = in_menu || beside == Beside::CorrectionChosen;
    // The marks as they are before the learner's move, and as they are to
    // be after it: Undo of a chosen correction brings its word back marked,
    // Redo takes the mark again.
    QStringList marks_before;
    QStringList marks_after;
    // Where the learner's caret is before the reading begins.
    const int caret_before = editor->textCursor().position();
    int caret = -1;  // where the learner put the caret
    QString text;    // the text then
    SpeechClient *voice = reading_->findChild<SpeechClient *>();
    QVERIFY(voice);
    QSignalSpy words(voice, &SpeechClient::wordStarted);
    const std::function<void()> learner_moves = [&] {
        if (!in_menu)
            keyboard_in_text();
        if (QTest::currentTestFailed())
            return;
        if (chose_correction && move == Move::Redo)
            press(Qt::Key_Z, Qt::ControlModifier);
        marks_before = marked_words(editor);
        marks_after = marks_before;
        if (chose_correction && move == Move::Undo)
            marks_after.prepend(QStringLiteral("freind"));
        else if (chose_correction && move == Move::Redo)
            marks_after.removeOne(QStringLiteral("freind"));
        env.prompter.messages.clear();
        // The main window moved, or minimised and restored, before Ctrl+End:
        // the tool window beside the caret goes with its line, and comes
        // back with the window.
        if (move == Move::WindowMoved || move == Move::MinimisedRestored) {
            QWidget *tool = nullptr;
            const char *follow = nullptr;
            if (beside == Beside::PredictionBeside) {
                tool = typing_->window();
                follow = "follow_timer";
            } else if (beside == Beside::Descriptions) {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (qobject_cast<DescriptionsWindow *>(top))
                        tool = top;
                }
                follow = "descriptions_follow_timer";
            }
            QPoint tool_at;
            if (tool) {
                QVERIFY(QTest::qWaitForWindowExposed(tool));
                // Settled: nothing of its showing is left to place it again.
                auto *timer = (beside == Beside::PredictionBeside ? static_cast<QObject *>(typing_)
                                                                  : editor)
                                  ->findChild<QTimer *>(QLatin1String(follow));
                QVERIFY(timer);
                QTRY_VERIFY_WITH_TIMEOUT(!timer->isActive(), kWait);
                tool_at = tool->pos();
            }
            if (move == Move::WindowMoved) {
                const QPoint by(40, 30);
                const QPoint to = window.pos() + by;
                window.move(to);
                QTRY_COMPARE_WITH_TIMEOUT(window.pos(), to, kWait);
                if (tool) {
                    // Still shown, and off the caret's line, which moved with the window.
                    const auto covers_line = [&] {
                        const QRect line = editor->cursorRect();
                        const QRect on_screen(editor->viewport()->mapToGlobal(line.topLeft()), line.size());
                        return tool->frameGeometry().intersects(on_screen);
                    };
                    QTRY_VERIFY_WITH_TIMEOUT(tool->pos() != tool_at && !covers_line(), kWait);
                    QVERIFY(tool->isVisible());
                }
            } else {
                window.showMinimized();
                QTRY_VERIFY_WITH_TIMEOUT(window.isMinimized(), kWait);
                window.showNormal();
                QTRY_VERIFY_WITH_TIMEOUT(!window.isMinimized(), kWait);
                QVERIFY(QTest::qWaitForWindowExposed(&window));
                if (beside == Beside::PredictionBeside) {
                    QTRY_VERIFY_WITH_TIMEOUT(tool->isVisible() && typing_->prediction_window_shown(), kWait);
                    QVERIFY(typing_->prediction_current());
                }
            }
            // The keyboard came back to the text with the window.
            keyboard_in_text();
            if (QTest::currentTestFailed())
                return;
        }
        // The learner's own caret: where it was before the reading began
        // (the text from another application: at its start, where the
        // program puts it; the welcome text: at its end), else where it is.
        const bool reading_beside = beside == Beside::Reading || beside == Beside::ReadingPaused
                                    || beside == Beside::ReadingFromApplication || welcome;
        const int learners = welcome ? editor->toPlainText().size()
                             : beside == Beside::ReadingFromApplication ? 0
                             : reading_beside ? caret_before
                                              : editor->textCursor().position();
        const QString before_move = editor->toPlainText();
        switch (move) {
        case Move::None:
            break;
        case Move::Click: {
            QTextCursor at(document);
            at.setPosition(word_position(welcome ? QStringLiteral("manual") : QStringLiteral("was")) - 1);
            click(editor->viewport(), editor->cursorRect(at).center());
            caret = at.position();
            break;
        }
        case Move::Undo:
            press(Qt::Key_Z, Qt::ControlModifier);
            break;
        case Move::Redo:
            press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        default:
            press(Qt::Key_End, Qt::ControlModifier);
            break;
        }
        if (QTest::currentTestFailed())
            return;
        switch (move) {
        case Move::Paste:
            // From the Edit menu: no key reaches the editor.
            QApplication::clipboard()->setText(QStringLiteral(" Pasted"));
            window.findChild<QAction *>("actionPaste")->trigger();
            break;
        case Move::Escape:
            press(Qt::Key_Escape);
            break;
        default:
            break;
        }
        text = editor->toPlainText();
        // Where the move leaves the learner's caret: where the click put it;
        // Undo and Redo of a chosen suggestion, after the word they put
        // back; no move, or an Undo or Redo with nothing to take back, where
        // the learner's caret was; else at the end, where Ctrl+End, the
        // paste and the Undo and Redo of the tail leave it.
        const bool undo_or_redo = move == Move::Undo || move == Move::Redo;
        if (move == Move::None || (undo_or_redo && text == before_move))
            caret = learners;
        else if (undo_or_redo && chose_correction)
            caret = text.indexOf(move == Move::Undo ? QStringLiteral("freind") : QStringLiteral("friend")) + 6;
        else if (move != Move::Click)
            caret = text.size();
        // The next word heard leaves the learner's caret alone.
        if (reading_->speaking()) {
            const int heard = words.size();
            QTRY_VERIFY_WITH_TIMEOUT(words.size() > heard || !reading_->speaking(), kWait);
        }
        if (move != Move::None)
            QCOMPARE(editor->textCursor().position(), caret);
        const QString word = QStringLiteral("freind");
        if (marks_after.contains(word) && !marks_before.contains(word)) {
            // The word came back marked, and its menu offers the suggestions again.
            QCOMPARE(marked_words(editor), marks_after);
            env.prompter.menu_texts.clear();
            QTextCursor at(document);
            at.setPosition(word_position(QStringLiteral("freind")));
            editor->contextMenu(editor->cursorRect(at).center());
            QVERIFY2(env.prompter.menu_texts.contains(QStringLiteral("friend")),
                     qPrintable(env.prompter.menu_texts.join('|')));
        }
    };

    // The menu takes the keys while it is open: the learner moves after it.
    enter(beside, in_menu ? std::function<void()>([] {}) : learner_moves);
    if (QTest::currentTestFailed())
        return;
    if (in_menu)
        learner_moves();
    if (QTest::currentTestFailed())
        return;

    keyboard_in_text();
    if (QTest::currentTestFailed())
        return;
    type(QStringLiteral("XYZ"));
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(editor->toPlainText(), QString(text).insert(caret, QStringLiteral("XYZ")), kWait);
    QCOMPARE(editor->textCursor().position(), caret + 3);

    // The marks where they belong; the reading ended by the keys; no menu,
    // no description window, and candidates only for the caret's word.
    QCOMPARE(marked_words(editor), marks_after);
    QVERIFY(!reading_->reading());
    QVERIFY(reading_->highlighted_word().isNull() && reading_->highlighted_phrase().isNull());
    QVERIFY(!QApplication::activePopupWidget());
    QVERIFY(!editor->descriptions_shown());
    QVERIFY(!typing_->prediction_window_shown() || typing_->prediction_current());
    QVERIFY2(env.prompter.messages.isEmpty(), qPrintable(env.prompter.message_texts().join('|')));
}

QTEST_MAIN(TestDocumentLife)
#include "test_document_life.moc"
