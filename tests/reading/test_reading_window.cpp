/*
 * Drives the real editor window through reading mode and the read-aloud button, using the
 * espeak-ng engine played by a silent sink. The tests check word and phrase highlighting, the
 * state of the reading actions, the prompt shown when there is nothing to read, and the switching
 * of tool bars and menus. initTestCase builds one preferences object and one speech service, and
 * every test shares them. init builds a fresh shown window from those services and the fake
 * prompter; cleanup destroys it and clears the prompts, so each test starts in editing mode with
 * no messages.
 */
#include "EditorServices.h"
#include "EspeakEngine.h"
#include "FakePrompter.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "ReadingController.h"
#include "SpeechClient.h"
#include "TestServices.h"
#include "TextEdit.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QtTest>

#include <memory>

namespace {

// Background colors the tests expect for the current word and for its phrase; painted() matches
// them exactly, so the window's highlight colors and these must agree.
const QColor kWord(QStringLiteral("#FFFF00"));
const QColor kPhrase(QStringLiteral("#87CEEB"));

// Returns the selected text of the first extra selection whose background equals color, or an
// empty string when none matches; with the word highlight on "cat", painted(editor, kWord) gives
// "cat".
QString painted(const QTextEdit *editor, const QColor &color)
{
    for (const QTextEdit::ExtraSelection &selection : editor->extraSelections()) {
        if (selection.format.background().color() == color)
            return selection.cursor.selectedText();
    }
    return QString();
}

} // namespace

// Reading aloud in the real window with the espeak-ng voice, played by the
// silent sink.
class TestReadingWindow : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void reads_a_paragraph_in_reading_mode();
    void read_aloud_button_starts_and_stops();
    void nothing_to_read_is_told();
    void reading_actions_show_the_states();
    void modes_switch_tool_bars_and_menus();

private:
    // These look up by object name and return null when the name is absent; the tests dereference
    // the result directly.
    QAction *action(const char *name) const { return window_->findChild<QAction *>(QLatin1String(name)); }
    QToolBar *bar(const char *name) const { return window_->findChild<QToolBar *>(QLatin1String(name)); }

    // Members are destroyed in reverse order, so window_ goes before the prompter, speech service
    // and preferences it points to, and the temporary directory goes last.
    QTemporaryDir dir_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<OSpeech> speech_;
    FakePrompter prompter_;
    std::unique_ptr<TextEdit> window_;
};

void TestReadingWindow::initTestCase()
{
    // Test mode must be on before any preferences exist, so that standard paths resolve to test
    // locations.
    QStandardPaths::setTestModeEnabled(true);
    prefs_ = test_preferences(dir_.path(), 24.0);
    QVERIFY(prefs_);
    // The service is built once and shared by every test's window; init_with_configuration must
    // return 0 before any window can use it.
    speech_ = std::make_unique<OSpeech>(std::make_unique<EspeakEngine>(), silent_audio_sinks(8.0));
    QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
}

void TestReadingWindow::init()
{
    // Set before each window is built so that reading paints both the word and its phrase, which
    // reads_a_paragraph_in_reading_mode samples.
    prefs_->set_dual_highlighting(true);
    EditorServices services;
    services.prefs = prefs_.get();
    services.speech = speech_.get();
    services.prompter = &prompter_;
    window_ = std::make_unique<TextEdit>(services);
    window_->show();
    // The window must be shown and exposed, or isVisible() on its tool bars would be false in
    // every mode.
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestReadingWindow::cleanup()
{
    // The window goes first, so any message it shows while closing is discarded with the rest.
    window_.reset();
    prompter_.messages.clear();
}

void TestReadingWindow::cleanupTestCase()
{
    speech_.reset();
    prefs_.reset();
}

void TestReadingWindow::reads_a_paragraph_in_reading_mode()
{
    QTextEdit *editor = window_->editor();
    const QString text = QStringLiteral("The cat sat on the mat. Then it went home.");
    editor->setPlainText(text);
    // The unmodified flag, the HTML and the undo count are the baseline that proves reading
    // changes nothing.
    editor->document()->setModified(false);
    const QString html = editor->toHtml();
    const int undo_steps = editor->document()->availableUndoSteps();

    window_->to_reading_mode();
    // The client is found as a child of the reading controller. Slots run in connection order, so
    // this lambda samples the highlights after the window has handled each word.
    SpeechClient *client = window_->reading_controller()->findChild<SpeechClient *>();
    QVERIFY(client);
    QStringList words;
    QStringList phrases;
    connect(client, &SpeechClient::wordStarted, this, [&](int, int) {
        words << painted(editor, kWord);
        phrases << painted(editor, kPhrase);
    });

    action("actionReadingPlay")->trigger();
    QVERIFY(action("actionReadingPlay")->isChecked());
    // Waits up to 30 s for the voice to finish; the short wait then lets pending events clear
    // highlights and uncheck Play before the checks.
    QTRY_VERIFY_WITH_TIMEOUT(!window_->reading_controller()->speaking(), 30000);
    QTest::qWait(30);

    // The words were highlighted in the order of the text, from the first to
    // the last (the voice may join a small word to the one before it), each
    // with its sentence.
    const QStringList all = text.split(QRegularExpression(QStringLiteral("\\W+")), Qt::SkipEmptyParts);
    // The text splits into 10 words, so at least 8 highlights are needed; the voice may merge
    // small words into the one before.
    QVERIFY2(words.size() >= all.size() - 2, qPrintable(words.join(QLatin1Char(' '))));
    QCOMPARE(words.first(), QStringLiteral("The"));
    QCOMPARE(words.last(), QStringLiteral("home"));
    // Each word is searched from just after the previous match, so the highlights must be an
    // ordered subsequence of the text; a repeated word such as "the" matches its next occurrence.
    int next = 0;
    for (const QString &word : words) {
        const int at = all.indexOf(word, next);
        QVERIFY2(at >= 0, qPrintable(word));
        next = at + 1;
    }
    const QString first = QStringLiteral("The cat sat on the mat.");
    const QString second = QStringLiteral(" Then it went home.");
    // Every phrase sampled before the first "Then" must be the first sentence with its period, and
    // the rest the second sentence, whose selected text starts with the space.
    const int then = words.indexOf(QStringLiteral("Then"));
    QVERIFY(then > 0);
    for (int i = 0; i < phrases.size(); ++i)
        QCOMPARE(phrases.at(i), i < then ? first : second);
    QVERIFY(!action("actionReadingPlay")->isChecked());
    QVERIFY(editor->extraSelections().isEmpty());

    // The document is untouched.
    QCOMPARE(editor->toHtml(), html);
    QCOMPARE(editor->document()->availableUndoSteps(), undo_steps);
    QVERIFY(!editor->document()->isModified());
    QVERIFY(prompter_.messages.isEmpty());
}

void TestReadingWindow::read_aloud_button_starts_and_stops()
{
    QTextEdit *editor = window_->editor();
    editor->setPlainText(QStringLiteral(
        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen."));
    // The button's tooltip shows its state: "Read Aloud" when idle, "Stop Reading Aloud" while
    // reading.
    auto *button = window_->findChild<QToolButton *>(QStringLiteral("voice_button"));
    QVERIFY(button);
    QCOMPARE(button->toolTip(), QStringLiteral("Read Aloud"));
    // At the first word heard, after the window's own handling of it: the
    // word is highlighted, and the button stops the reading.
    SpeechClient *client = window_->reading_controller()->findChild<SpeechClient *>();
    QVERIFY(client);
    bool heard = false;
    QString first_word;
    // The button is the context object, and only the first word is handled; clicking inside the
    // slot stops the reading while it is under way.
    connect(client, &SpeechClient::wordStarted, button, [&](int, int) {
        if (heard)
            return;
        heard = true;
        first_word = painted(editor, kWord);
        button->click();
    });
    button->click();
    QCOMPARE(button->toolTip(), QStringLiteral("Stop Reading Aloud"));
    // Long timeouts leave room for a slow start of the espeak-ng voice.
    QTRY_VERIFY_WITH_TIMEOUT(heard, 120000);
    QCOMPARE(first_word, QStringLiteral("One"));
    QTRY_COMPARE_WITH_TIMEOUT(button->toolTip(), QStringLiteral("Read Aloud"), 120000);
    QVERIFY(!window_->reading_controller()->reading());
    QVERIFY(editor->extraSelections().isEmpty());
}

void TestReadingWindow::nothing_to_read_is_told()
{
    // With an empty editor, the click must raise exactly one prompt and leave the button idle.
    window_->editor()->clear();
    auto *button = window_->findChild<QToolButton *>(QStringLiteral("voice_button"));
    button->click();
    QCOMPARE(prompter_.message_texts(),
             QStringList{QStringLiteral("There's no text selected.\n\nSelect some text or place the "
                                        "cursor\nbefore the text to read aloud.")});
    QCOMPARE(button->toolTip(), QStringLiteral("Read Aloud"));
}

void TestReadingWindow::reading_actions_show_the_states()
{
    window_->editor()->setPlainText(QStringLiteral(
        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen."));
    window_->to_reading_mode();
    // Collects which of the three reading actions are checked; each step must leave exactly one of
    // them checked.
    const auto checked = [this] {
        QStringList on;
        for (const char *name : {"actionReadingPlay", "actionReadingPause", "actionReadingStop"}) {
            if (action(name)->isChecked())
                on << QLatin1String(name);
        }
        return on;
    };
    action("actionReadingPlay")->trigger();
    QCOMPARE(checked(), QStringList{"actionReadingPlay"});
    action("actionReadingPause")->trigger();
    QCOMPARE(checked(), QStringList{"actionReadingPause"});
    // Speaking has to end after Pause before Stop is triggered; Stop must then end the reading
    // itself.
    QTRY_VERIFY_WITH_TIMEOUT(!window_->reading_controller()->speaking(), 10000);
    action("actionReadingStop")->trigger();
    QCOMPARE(checked(), QStringList{"actionReadingStop"});
    QVERIFY(!window_->reading_controller()->reading());
}

void TestReadingWindow::modes_switch_tool_bars_and_menus()
{
    QVERIFY(window_->is_editing_mode());
    QVERIFY(bar("tbFileActions")->isVisible());
    QVERIFY(!bar("tbReadingActions")->isVisible());
    const int menus = window_->menuBar()->actions().size();
    // Gathers the entries of the "&Edit" menu, so that the menu can be compared whole after the
    // return to editing.
    const auto edit_menu = [this] {
        QStringList entries;
        for (QAction *menu : window_->menuBar()->actions()) {
            if (menu->text() == QLatin1String("&Edit")) {
                for (QAction *entry : menu->menu()->actions())
                    entries << entry->text();
            }
        }
        return entries;
    };
    const QStringList editing = edit_menu();
    QVERIFY(editing.contains(QStringLiteral("Preferences...")));
    window_->editor()->setPlainText(QStringLiteral(
        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen."));

    window_->to_reading_mode();
    QVERIFY(!window_->is_editing_mode());
    QVERIFY(bar("tbReadingActions")->isVisible());
    QVERIFY(bar("tbEditingMode")->isVisible());
    for (const char *hidden : {"tbFileActions", "tbEditActions", "tbFormat", "left_toolbar",
                               "left2_toolbar", "right_toolbar"})
        QVERIFY2(!bar(hidden)->isVisible(), hidden);
    QCOMPARE(window_->menuBar()->actions().size(), menus - 2);  // File and Format left
    action("actionReadingPlay")->trigger();
    QVERIFY(window_->reading_controller()->playing());

    // Back to editing: the reading stops.
    window_->findChild<QToolButton *>(QStringLiteral("editing_mode_button"))->click();
    QVERIFY(window_->is_editing_mode());
    QVERIFY(!window_->reading_controller()->playing());
    QVERIFY(!action("actionReadingPlay")->isChecked());
    QVERIFY(!bar("tbReadingActions")->isVisible());
    QVERIFY(bar("tbFileActions")->isVisible());
    QVERIFY(bar("left_toolbar")->isVisible());
    QCOMPARE(window_->menuBar()->actions().size(), menus);
    QCOMPARE(window_->menuBar()->actions().first()->text(), QStringLiteral("&File"));
    QCOMPARE(edit_menu(), editing);
    QTRY_VERIFY_WITH_TIMEOUT(!window_->reading_controller()->reading(), 10000);
}

QTEST_MAIN(TestReadingWindow)
#include "test_reading_window.moc"
