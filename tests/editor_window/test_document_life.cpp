// The editor's document through every change of the whole text, against
// what lives beside it: the correction's marks and painted region, a
// correction waiting for its reply, the reading highlights, the prediction
// window, the description window and the suggestion menu. After each change
// the program goes on (Return, letters, Backspace, Undo, a new correction)
// with nothing of the old text drawn on the new one. The real main window
// on fakes, corrected by the real local spelling service on loopback.
#include "CmTextEdit.h"
#include "DocumentMarks.h"
#include "ErrorMarks.h"
#include "ExamplesRepo.h"
#include "FakeSpeechEngine.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "PredictionTyping.h"
#include "ReadingController.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "TextEditCorrection.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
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
};

// What changes the whole text.
enum class Change { New, OpenText, OpenHtml, DeleteAll, PasteAll, UndoAll };

bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

Q_DECLARE_METATYPE(Beside)
Q_DECLARE_METATYPE(Change)

class TestDocumentLife : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void whole_text_changes_data();
    void whole_text_changes();

private:
    std::unique_ptr<LocalSpellingService> service_;
    // Shared by the rows: the spelling client signs in once.
    std::unique_ptr<TestServices> env_;
    std::unique_ptr<OSpeech> speech_;
    ExamplesRepo descriptions_;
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

void TestDocumentLife::whole_text_changes_data()
{
    QTest::addColumn<Beside>("beside");
    QTest::addColumn<Change>("change");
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
    for (const auto &b : besides) {
        for (const auto &c : changes)
            QTest::addRow("%s x %s", b.second, c.second) << b.first << c.first;
    }
}

void TestDocumentLife::whole_text_changes()
{
    QFETCH(Beside, beside);
    QFETCH(Change, change);

    TestServices &env = *env_;
    env.prefs->set_standalone_window(beside == Beside::PredictionAlone);
    env.prompter.messages.clear();
    env.prompter.buttons.clear();
    env.prompter.paths.clear();
    env.prompter.choose_action = nullptr;

    TextEdit window(env.services);
    window.resize(900, 600);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    CmTextEdit *editor = window.editor();
    // The prediction window and the word descriptions come after the first
    // frame.
    QTRY_VERIFY_WITH_TIMEOUT(editor->typing() != nullptr, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window.vocabulary_loading(), kWait);
    Examples flat;
    const QByteArray meaning = "Level and smooth.\n";
    flat.add_example(meaning.constData(), meaning.size());
    descriptions_.add_examples("flat", flat);
    auto *typing = dynamic_cast<PredictionTyping *>(editor->typing());
    QVERIFY(typing);
    ErrorMarks *marks = editor->error_marks();
    ReadingController *reading = window.reading_controller();
    auto *correct_button = window.findChild<QToolButton *>("correction_button");
    QVERIFY(correct_button);

    editor->setFocus();
    QTest::keyClicks(editor, kTyped);
    QCOMPARE(editor->toPlainText(), kTyped);
    editor->moveCursor(QTextCursor::Start);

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
    auto correct = [&] {
        editor->moveCursor(QTextCursor::Start);
        correct_button->click();
    };
    auto word_position = [&](const QString &word) { return editor->toPlainText().indexOf(word) + 1; };
    switch (beside) {
    case Beside::Marks:
        correct();
        QCOMPARE(marked_words(editor), (QStringList{"freind", "beleived", "wrold"}));
        QVERIFY(marks->area().end > marks->area().start);
        change_text();
        break;
    case Beside::Correcting:
        QTimer::singleShot(0, editor, [&] {
            QVERIFY(window.correction()->controller()->is_correcting());
            QVERIFY(marks->area().end > marks->area().start);
            change_text();
        });
        correct();
        break;
    case Beside::Reading:
    case Beside::ReadingPaused: {
        window.findChild<QToolButton *>("voice_button")->click();
        QTRY_VERIFY_WITH_TIMEOUT(!reading->highlighted_word().selectedText().isEmpty(), kWait);
        if (beside == Beside::ReadingPaused) {
            window.on_reading_pause();
            QTRY_VERIFY_WITH_TIMEOUT(reading->paused(), kWait);
        }
        QVERIFY(reading->reading());
        change_text();
        break;
    }
    case Beside::PredictionBeside:
    case Beside::PredictionAlone:
        typing->set_prediction_on(true);
        editor->moveCursor(QTextCursor::End);
        QTest::keyClicks(editor, QStringLiteral(" It"));
        QTRY_VERIFY_WITH_TIMEOUT(typing->prediction_window_shown(), kWait);
        QVERIFY(typing->prediction_current());
        change_text();
        break;
    case Beside::Descriptions: {
        QTextCursor caret = editor->textCursor();
        caret.setPosition(word_position(QStringLiteral("flat")));
        editor->setTextCursor(caret);
        QCOMPARE(editor->show_descriptions_for_cursor_word(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(editor->descriptions_shown(), kWait);
        change_text();
        break;
    }
    case Beside::Menu: {
        correct();
        QCOMPARE(marked_words(editor), (QStringList{"freind", "beleived", "wrold"}));
        int menus = 0;
        env.prompter.choose_action = [&](QMenu *) -> QAction * {
            ++menus;
            change_text();
            return nullptr;
        };
        QTextCursor word(editor->document());
        word.setPosition(word_position(QStringLiteral("wrold")));
        editor->contextMenu(editor->cursorRect(word).center());
        env.prompter.choose_action = nullptr;
        QCOMPARE(menus, 1);
        break;
    }
    }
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

QTEST_MAIN(TestDocumentLife)
#include "test_document_life.moc"
