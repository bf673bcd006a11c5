// The editor's document through every change of the whole text, against
// what lives beside it: the correction's marks and painted region, a
// correction waiting for its reply, the reading highlights, the prediction
// window, the description window and the suggestion menu. After each change
// the program goes on (Return, letters, Backspace, Undo, a new correction)
// with nothing of the old text drawn on the new one. Beside the caret, the
// same states under the learner's own moves: each key goes where the learner
// put the caret. The real main window on fakes, corrected by the real local
// spelling service on loopback.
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
#include "WpWidget.h"
#include "WpWindow.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QTimer>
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
};

// What changes the whole text.
enum class Change { New, OpenText, OpenHtml, DeleteAll, PasteAll, UndoAll };

// What the learner does before typing beside the caret.
enum class Move { CtrlEnd, Click, Paste, Undo, Redo, Escape, WindowMoved, MinimisedRestored };

// The key of the topmost popup's window, as the keyboard delivers it.
void press_in_popup(Qt::Key key)
{
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup && popup->windowHandle());
    QTest::keyClick(popup->windowHandle(), key);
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
    // ready and the learner's text typed, the caret at its start.
    void open_window(TextEdit &window);
    // Brings about `beside` and calls `live` while it lasts (for the menu
    // and a correction under way, from inside them).
    void enter(Beside beside, const std::function<void()> &live);
    int word_position(const QString &word) const { return editor_->toPlainText().indexOf(word) + 1; }
    void correct();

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
}

void TestDocumentLife::open_window(TextEdit &window)
{
    window_ = &window;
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
        if (beside == Beside::ReadingFromApplication) {
            env.prompter.buttons = {QMessageBox::Discard};
            TextEdit::fkey_text_callback(editor_->toPlainText(), window_, QString(), false, false);
            QVERIFY(!window_->is_editing_mode());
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
        QTextCursor caret = editor_->textCursor();
        caret.setPosition(word_position(QStringLiteral("flat")));
        editor_->setTextCursor(caret);
        QCOMPARE(editor_->show_descriptions_for_cursor_word(), 0);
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
        if (beside == Beside::MeaningsUnderPointer || beside == Beside::MeaningsAwayFromPointer) {
            // The correction's progress goes first, as the learner sees it
            // go: the window it gives back the keyboard to would close the
            // menu.
            const auto progress_shown = [] {
                for (QWidget *top : QApplication::topLevelWidgets()) {
                    if (top->objectName() == QLatin1String("CorrectionProgress") && top->isVisible())
                        return true;
                }
                return false;
            };
            QTRY_VERIFY_WITH_TIMEOUT(!progress_shown(), kWait);
            QVERIFY(QTest::qWaitForWindowActive(window_, kWait));
        }
        int menus = 0;
        const QString before = editor_->toPlainText();
        QString trouble;  // why the list of meanings could not be opened and closed
        // The row chosen (none when the list of meanings did not open).
        QString chosen = beside == Beside::CorrectionChosen ? QStringLiteral("friend") : QString();
        env.prompter.choose_action = [&](QMenu *menu) -> QAction * {
            ++menus;
            if (beside == Beside::Menu) {
                live();
                return nullptr;
            }
            const QList<QAction *> rows = menu->actions();
            if (beside == Beside::CorrectionChosen) {
                for (QAction *row : rows) {
                    if (row->text() == chosen) {
                        row->trigger();
                        return row;
                    }
                }
                return nullptr;
            }
            // The first row with a list of meanings, framed with Down and
            // its list opened with Right, as the learner does.
            QCursor::setPos(5000, 5000);
            menu->popup(editor_->mapToGlobal(QPoint(0, 0)));
            if (!QTest::qWaitForWindowExposed(menu)) {
                trouble = QStringLiteral("the menu is not shown");
                return nullptr;
            }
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
                return nullptr;
            }
            auto *list = static_cast<DescriptionsComboBox *>(
                qobject_cast<CmAction *>(rows.at(with_list))->description_widget());
            for (int i = 0; i <= with_list; ++i)
                press_in_popup(Qt::Key_Down);
            press_in_popup(Qt::Key_Right);
            if (!QTest::qWaitFor([&] { return list->view()->isVisible(); }, kWait)) {
                trouble = QStringLiteral("Right opens no list");
                menu->hide();
                return nullptr;
            }
            // The pointer rests on the row below, under the open list, or away.
            auto *next = qobject_cast<CmAction *>(rows.value(with_list + 1));
            if (!next) {
                trouble = QStringLiteral("no row below the list");
                menu->hide();
                return nullptr;
            }
            QFrame *below = next->frame();
            const QPoint rest = below->mapToGlobal(below->rect().center());
            if (beside == Beside::MeaningsUnderPointer) {
                QCursor::setPos(rest);
                QCoreApplication::processEvents();
            }
            live();
            // Escape closes the list; the window system tells the row it
            // uncovers under a resting pointer that the pointer entered it;
            // Return chooses the row the learner framed.
            press_in_popup(Qt::Key_Escape);
            if (!QTest::qWaitFor([&] { return !list->view()->isVisible(); }, kWait)) {
                trouble = QStringLiteral("Escape leaves the list open");
                return nullptr;
            }
            if (beside == Beside::MeaningsUnderPointer) {
                QEnterEvent enter(below->rect().center(), below->rect().center(), rest);
                QApplication::sendEvent(below, &enter);
            }
            chosen = rows.at(with_list)->text();
            press_in_popup(Qt::Key_Return);
            if (menu->isVisible())
                menu->hide();
            return nullptr;
        };
        QTextCursor at(editor_->document());
        at.setPosition(word_position(word));
        editor_->contextMenu(editor_->cursorRect(at).center());
        env.prompter.choose_action = nullptr;
        QCOMPARE(menus, 1);
        QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWait);
        if (beside != Beside::Menu)
            QCOMPARE(editor_->toPlainText(), QString(before).replace(QStringLiteral("freind"), chosen));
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

    TextEdit window(env.services);
    open_window(window);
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
    int caret = -1;  // where the learner put the caret
    QString text;    // the text then
    SpeechClient *voice = reading_->findChild<SpeechClient *>();
    QVERIFY(voice);
    QSignalSpy words(voice, &SpeechClient::wordStarted);
    const std::function<void()> learner_moves = [&] {
        if (chose_correction && move == Move::Redo)
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        marks_before = marked_words(editor);
        marks_after = marks_before;
        if (chose_correction && move == Move::Undo)
            marks_after.prepend(QStringLiteral("freind"));
        else if (chose_correction && move == Move::Redo)
            marks_after.removeOne(QStringLiteral("freind"));
        env.prompter.messages.clear();
        // Where an edit leaves the caret: after what it put in.
        QObject edits;
        caret = editor->textCursor().position();
        connect(document, &QTextDocument::contentsChange, &edits,
                [&](int from, int, int added) { caret = from + added; });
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
        }
        switch (move) {
        case Move::Click: {
            QTextCursor at(document);
            at.setPosition(word_position(QStringLiteral("was")) - 1);
            QTest::mouseClick(editor->viewport(), Qt::LeftButton, Qt::NoModifier,
                              editor->cursorRect(at).center());
            caret = at.position();
            break;
        }
        case Move::Undo:
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
            break;
        case Move::Redo:
            QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
            break;
        default:
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
            break;
        }
        switch (move) {
        case Move::Paste:
            // From the Edit menu: no key reaches the editor.
            QApplication::clipboard()->setText(QStringLiteral(" Pasted"));
            window.findChild<QAction *>("actionPaste")->trigger();
            break;
        case Move::Escape:
            QTest::keyClick(editor, Qt::Key_Escape);
            break;
        default:
            break;
        }
        text = editor->toPlainText();
        if (move != Move::Click && move != Move::Undo && move != Move::Redo)
            caret = text.size();  // the end, where Ctrl+End and the paste left it
        // The next word heard leaves the learner's caret alone.
        if (reading_->speaking()) {
            const int heard = words.size();
            QTRY_VERIFY_WITH_TIMEOUT(words.size() > heard || !reading_->speaking(), kWait);
        }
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

    QTest::keyClicks(editor, QStringLiteral("XYZ"));
    QCOMPARE(editor->toPlainText(), QString(text).insert(caret, QStringLiteral("XYZ")));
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
