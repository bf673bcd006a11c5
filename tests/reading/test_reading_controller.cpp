/*
 * Runs ReadingController over a QTextEdit, with an OSpeech service on FakeSpeechEngine and silent
 * audio sinks. It checks what text reaches the engine, which extra selections paint the word and
 * the phrase, where the caret ends and which signals come. The Reader fixture builds the whole
 * chain. After the controller has handled each word notice, it records the painted word and phrase
 * and calls on_word, so a test can pause, stop, edit or press keys at a chosen word. Each test
 * then waits through wait_end for speaking to end and compares the recordings.
 */
#include "AbbreviationMap.h"
#include "ErrorMarks.h"
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "ReadingController.h"
#include "SpeechClient.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

// Tests find the highlights by these background colours, so they have to equal the colours the
// controller paints with unless a test sets others.
const QColor kWord(QStringLiteral("#FFFF00"));
const QColor kPhrase(QStringLiteral("#87CEEB"));

// The text under the extra selection painted in `color`; empty when none.
QString painted(const QTextEdit &editor, const QColor &color)
{
    // The first extra selection whose background equals the colour exactly gives the result.
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections()) {
        if (selection.format.background().color() == color)
            return selection.cursor.selectedText();
    }
    return QString();
}

// The texts under the wavy underlines drawn over the editor's text; empty
// when one of them is drawn before a highlight, which would hide it.
QStringList underlined(const QTextEdit &editor)
{
    QStringList texts;
    // Extra selections are painted in list order, so an underline followed by a highlight would be
    // covered. In that case the whole list is replaced by one marker entry that no expected list
    // contains.
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections()) {
        if (selection.format.underlineStyle() == QTextCharFormat::WaveUnderline)
            texts << selection.cursor.selectedText();
        else if (!texts.isEmpty())
            return {QStringLiteral("under a highlight")};
    }
    return texts;
}

// The document position where the selection in that colour begins, or -1 when none is painted.
int painted_start(const QTextEdit &editor, const QColor &color)
{
    for (const QTextEdit::ExtraSelection &selection : editor.extraSelections()) {
        if (selection.format.background().color() == color)
            return selection.cursor.selectionStart();
    }
    return -1;
}

// An editor, its reading controller and a speech service on the fake engine:
// every character lasts 10 ms of audio, played `speed` times faster.
struct Reader
{
    // The default speed of 50 plays each 10 ms character in 0.2 ms. Tests that act at a given word
    // pass 5.0, 2 ms per character, so the reading is still going when they act.
    explicit Reader(double speed = 50.0)
    {
        prefs.set_screen_facts(24.0, false);
        prefs.init();
        // Every reader starts with dual highlighting off; tests that want phrases switch it on
        // through prefs.
        prefs.set_dual_highlighting(false);
        // The raw pointer is kept for last_text() while OSpeech takes ownership, and it stays
        // valid as long as speech does.
        auto owned = std::make_unique<FakeSpeechEngine>();
        engine = owned.get();
        speech = std::make_unique<OSpeech>(std::move(owned), silent_audio_sinks(speed));
        speech->init_with_configuration(QString(), QString());
        controller = std::make_unique<ReadingController>(&editor, speech.get(), &prefs,
                                                         AbbreviationMap::instance()->words());
        // The controller's SpeechClient is found among its children. Qt calls slots in connection
        // order, and this one is connected after the controller's own, so the recorded selections
        // are the ones the controller has just painted.
        client = controller->findChild<SpeechClient *>();
        // After the controller's own handling of each word.
        QObject::connect(client, &SpeechClient::wordStarted, [this](int, int) {
            words << painted(editor, kWord);
            phrases << painted(editor, kPhrase);
            if (on_word)
                on_word();
        });
    }
    // Destroys the controller, and with it the SpeechClient child whose slot writes into words and
    // phrases and calls on_word, before any other member goes.
    ~Reader() { controller.reset(); }

    void set_text(const QString &text, int caret = 0)
    {
        editor.setPlainText(text);
        // The caret is placed explicitly after the text is set. It may equal the text length,
        // which lies after the last character.
        QTextCursor cursor(editor.document());
        cursor.setPosition(caret);
        editor.setTextCursor(cursor);
    }
    void select(int start, int end)
    {
        QTextCursor cursor(editor.document());
        cursor.setPosition(start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        editor.setTextCursor(cursor);
    }
    // Returns false when speaking() is still true after the timeout. Otherwise it waits 20 ms
    // more, so word notices already queued arrive before the test compares.
    bool wait_end(int timeout = 10000)
    {
        if (!QTest::qWaitFor([this] { return !controller->speaking(); }, timeout))
            return false;
        QTest::qWait(20);  // notices already on their way
        return true;
    }
    // Waits until at least count words have been recorded, or fails after the timeout.
    bool wait_words(int count, int timeout = 10000)
    {
        return QTest::qWaitFor([this, count] { return words.size() >= count; }, timeout);
    }
    int caret() const { return editor.textCursor().position(); }

    // Members are built in declaration order: the directory exists before prefs takes its path,
    // and the editor and speech exist before the controller takes their pointers.
    QTemporaryDir dir;
    OPreferences prefs{dir.path()};
    QTextEdit editor;
    FakeSpeechEngine *engine = nullptr;
    std::unique_ptr<OSpeech> speech;
    std::unique_ptr<ReadingController> controller;
    SpeechClient *client = nullptr;
    // One entry per word notice, holding the text painted then in the word or phrase colour, or
    // empty when nothing is painted.
    QStringList words;
    QStringList phrases;
    // Called after each notice is recorded; left empty, nothing more happens.
    std::function<void()> on_word;
};

} // namespace

// Reading the editor's text aloud: what is read, the highlights that follow
// the speech, play / pause / stop and the phrase jumps.
class TestReadingController : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void reads_and_highlights_words_data();
    void reads_and_highlights_words();
    void nothing_to_read_data();
    void nothing_to_read();
    void phrases_with_dual_highlighting();
    void dual_highlighting_switched_off_while_reading();
    void document_is_untouched();
    void error_marks_stay_while_reading();
    void pause_then_play_resumes_at_the_word_data();
    void pause_then_play_resumes_at_the_word();
    void second_pause_in_a_phrase_keeps_where_it_began();
    void stop_ends_the_reading_data();
    void stop_ends_the_reading();
    void read_aloud_button_stops();
    void phrase_jumps();
    void backward_jump_data();
    void backward_jump();
    void phrase_jump_while_playing_does_nothing();
    void edit_while_reading_ends_it();
    void the_learner_keeps_the_caret_data();
    void the_learner_keeps_the_caret();
    void keys_go_to_the_learners_caret_data();
    void keys_go_to_the_learners_caret();
    void another_client_takes_the_speech_over();
    void word_positions_are_checked();
    void invalid_colour_names_keep_the_colours();
};

void TestReadingController::initTestCase()
{
    // Standard paths point to test locations, so the preferences written here stay apart from the
    // user's own.
    QStandardPaths::setTestModeEnabled(true);
}

void TestReadingController::reads_and_highlights_words_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("select_start");  // -1: the caret at select_end, no selection
    QTest::addColumn<int>("select_end");
    QTest::addColumn<QString>("spoken");
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("caret_after");

    // Reading starts at the word under the caret or selection, widened to whole words: caret 7 is
    // inside "big", which starts at 6. caret_after is where the last word begins, 10 for "world".
    QTest::newRow("whole text") << "Hello big world" << -1 << 0 << "Hello big world"
                                << QStringList{"Hello", "big", "world"} << 10;
    QTest::newRow("from the caret's word") << "Hello big world" << -1 << 7 << "big world"
                                           << QStringList{"big", "world"} << 10;
    QTest::newRow("selection widened to words") << "Hello big world" << 7 << 12 << "big world"
                                                << QStringList{"big", "world"} << 10;
    // Blanks around the text are dropped, so "world" begins at 9. Hyphens become blanks in the
    // spoken text, giving " well known fact", with the last word at 12.
    QTest::newRow("leading blanks trimmed") << "   Hello world  " << -1 << 0 << "Hello world"
                                            << QStringList{"Hello", "world"} << 9;
    QTest::newRow("hyphens read as blanks") << "-well-known fact" << -1 << 0 << " well known fact"
                                            << QStringList{"well", "known", "fact"} << 12;
    QTest::newRow("word after punctuation") << "(hi) there" << -1 << 0 << "(hi) there"
                                            << QStringList{"hi", "there"} << 5;
    // A caret past the text, at 9 after the two line breaks, reads everything and leaves the caret
    // at "two", 4.
    QTest::newRow("caret after the text") << "One two\n\n" << -1 << 9 << "One two"
                                          << QStringList{"One", "two"} << 4;
    // Paragraphs after the first: document positions past their start.
    QTest::newRow("from the caret in the second paragraph") << "One two\nthree four" << -1 << 12
                                                            << "three four"
                                                            << QStringList{"three", "four"} << 14;
    // Positions count one per line break. In the two-paragraph text "three" starts at 8 and "four"
    // at 14. In the third-paragraph row the selection 13..19 widens to "seven eight", with "eight"
    // at 18.
    QTest::newRow("across paragraphs") << "One two\nthree four" << -1 << 4 << "two\nthree four"
                                       << QStringList{"two", "three", "four"} << 14;
    QTest::newRow("selection in the third paragraph") << "One\ntwo\nsix seven eight" << 13 << 19
                                                      << "seven eight"
                                                      << QStringList{"seven", "eight"} << 18;
}

void TestReadingController::reads_and_highlights_words()
{
    QFETCH(QString, text);
    QFETCH(int, select_start);
    QFETCH(int, select_end);
    QFETCH(QString, spoken);
    QFETCH(QStringList, words);
    QFETCH(int, caret_after);

    Reader reader;
    reader.set_text(text, select_end);
    if (select_start >= 0)
        reader.select(select_start, select_end);
    // The spy exists before voice_text, so it catches both transitions of speaking: true on start,
    // false at the end, and no others.
    QSignalSpy speaking(reader.controller.get(), &ReadingController::speakingChanged);
    reader.controller->voice_text();
    QVERIFY(reader.controller->speaking());
    QVERIFY(reader.controller->reading());
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), spoken);
    QCOMPARE(reader.words, words);
    // Every recorded phrase entry is empty.
    QCOMPARE(reader.phrases.join(QString()), QString());  // no phrase without dual highlighting
    // The highlight is gone and the caret waits at the last word.
    QVERIFY(reader.editor.extraSelections().isEmpty());
    QVERIFY(!reader.controller->reading());
    QCOMPARE(reader.caret(), caret_after);
    QCOMPARE(speaking.size(), 2);
    QCOMPARE(speaking.at(0).at(0).toBool(), true);
    QCOMPARE(speaking.at(1).at(0).toBool(), false);
}

void TestReadingController::nothing_to_read_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("white space") << "  \n\t ";
}

void TestReadingController::nothing_to_read()
{
    QFETCH(QString, text);
    Reader reader;
    reader.set_text(text);
    QSignalSpy messages(reader.controller.get(), &ReadingController::message);
    QSignalSpy speaking(reader.controller.get(), &ReadingController::speakingChanged);
    // Play on an empty or blank editor sends one message and never starts speaking, so the spy
    // sees no change.
    reader.controller->play();
    QCOMPARE(messages.size(), 1);
    QCOMPARE(messages.at(0).at(0).toString(),
             QStringLiteral("There's no text selected.\n\nSelect some text or place the cursor\n"
                            "before the text to read aloud."));
    QVERIFY(!reader.controller->speaking());
    QVERIFY(!reader.controller->reading());
    QVERIFY(!reader.controller->playing());
    QCOMPARE(speaking.size(), 0);
}

void TestReadingController::phrases_with_dual_highlighting()
{
    Reader reader;
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("It costs 3.50 dollars. Mr. Smith left."));
    QList<int> carets;
    // Records the caret right after each word has been painted.
    reader.on_word = [&] { carets << reader.caret(); };
    reader.controller->voice_text();
    QVERIFY(reader.wait_end());
    const QString first = QStringLiteral("It costs 3.50 dollars.");
    const QString second = QStringLiteral(" Mr. Smith left.");
    // "3.50" is notified as the word "3" alone. The second phrase starts with the blank after the
    // first full stop, matching the phrase-split bounds 22..38.
    QCOMPARE(reader.words, (QStringList{"It", "costs", "3", "dollars", "Mr", "Smith", "left"}));
    QCOMPARE(reader.phrases, (QStringList{first, first, first, first, second, second, second}));
    // The caret waits at the end of the phrase being read.
    QCOMPARE(carets, (QList<int>{22, 22, 22, 22, 38, 38, 38}));
    QVERIFY(reader.editor.extraSelections().isEmpty());
}

void TestReadingController::dual_highlighting_switched_off_while_reading()
{
    Reader reader;
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("One two three four."));
    // Turned off at the first word, so only the first entry carries the phrase while the words go
    // on unchanged.
    reader.on_word = [&] { reader.prefs.set_dual_highlighting(false); };
    reader.controller->voice_text();
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.phrases, (QStringList{"One two three four.", "", "", ""}));
    QCOMPARE(reader.words, (QStringList{"One", "two", "three", "four"}));
}

void TestReadingController::document_is_untouched()
{
    Reader reader;
    reader.prefs.set_dual_highlighting(true);
    // Character formatting, another owner's extra selection and a clean modified flag set up what
    // the reading must leave alone.
    reader.editor.setHtml(QStringLiteral(
        "<p>Hello <span style=\"background-color:#00ff00\">big</span> world. Read me.</p>"));
    reader.editor.document()->setModified(false);
    // Another part of the window highlights something of its own.
    QTextEdit::ExtraSelection other;
    other.cursor = QTextCursor(reader.editor.document());
    other.cursor.setPosition(0);
    other.cursor.setPosition(5, QTextCursor::KeepAnchor);
    other.format.setBackground(QColor(Qt::red));
    reader.editor.setExtraSelections({other});
    const QString html = reader.editor.toHtml();
    const int undo_steps = reader.editor.document()->availableUndoSteps();
    QSignalSpy modified(reader.editor.document(), &QTextDocument::modificationChanged);
    QSignalSpy contents(reader.editor.document(), &QTextDocument::contentsChange);

    bool other_kept = true;
    // Checked at every word: the red selection must stay among the extra selections while the
    // reader paints its own.
    reader.on_word = [&] { other_kept = other_kept && !painted(reader.editor, Qt::red).isEmpty(); };
    reader.controller->voice_text();
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.words, (QStringList{"Hello", "big", "world", "Read", "me"}));
    QCOMPARE(reader.words.size(), reader.phrases.size());
    QVERIFY(other_kept);
    // At the end only the red selection remains, because the reader's highlights are removed.
    QCOMPARE(reader.editor.extraSelections().size(), 1);
    QCOMPARE(painted(reader.editor, Qt::red), QStringLiteral("Hello"));

    // The unchanged HTML, undo stack, modified flag and change signals show the highlights went
    // through extra selections and never through the document's formats.
    QCOMPARE(reader.editor.toHtml(), html);
    QCOMPARE(reader.editor.document()->availableUndoSteps(), undo_steps);
    QVERIFY(!reader.editor.document()->isModified());
    QCOMPARE(modified.size(), 0);
    QCOMPARE(contents.size(), 0);
}

void TestReadingController::error_marks_stay_while_reading()
{
    // The correction's marks and reading's highlights are both drawn over
    // the text: neither takes the other away, and the underlines stay
    // visible on the highlighted words.
    Reader reader;
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("Helo big wrld. Read me."));
    // Marks "Helo" at 0..4 and "wrld" at 9..13 with wavy underlines; each call must succeed.
    ErrorMarks *marks = ErrorMarks::of(&reader.editor);
    QTextCursor word(reader.editor.document());
    word.setPosition(0);
    word.setPosition(4, QTextCursor::KeepAnchor);
    QVERIFY(marks->mark(word, QStringLiteral("#FF0000")));
    word.setPosition(9);
    word.setPosition(13, QTextCursor::KeepAnchor);
    QVERIFY(marks->mark(word, QStringLiteral("#0000FF")));

    QStringList seen;  // the underlines at each word
    QString highlight_after_unmarking;
    reader.on_word = [&] {
        // The underlines seen at each word, joined. The marker from underlined appears here if a
        // highlight is drawn after a mark.
        seen << underlined(reader.editor).join(',');
        if (reader.words.size() == 3) {  // "wrld" is heard: "Helo" loses its mark
            // Removing a mark mid-reading must not take the word highlight with it: "wrld", at 9,
            // stays painted.
            marks->clear_marks(0, 4);
            highlight_after_unmarking = painted(reader.editor, kWord);
        }
    };
    reader.controller->voice_text();
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.words, (QStringList{"Helo", "big", "wrld", "Read", "me"}));
    QCOMPARE(seen, (QStringList{"Helo,wrld", "Helo,wrld", "Helo,wrld", "wrld", "wrld"}));
    QCOMPARE(highlight_after_unmarking, QStringLiteral("wrld"));
    QCOMPARE(underlined(reader.editor), QStringList{"wrld"});
    // After the end only the remaining underline is left.
    QCOMPARE(reader.editor.extraSelections().size(), 1);
}

void TestReadingController::pause_then_play_resumes_at_the_word_data()
{
    // The word the learner puts the caret on while the reading waits; none:
    // the caret stays at the paused word.
    QTest::addColumn<QString>("moved_to");
    QTest::newRow("the caret at the paused word") << QString();
    // Play reads from the caret: a new reading, whose phrase is painted from
    // its own start, not from where the paused phrase began.
    QTest::newRow("the caret moved by the learner") << QStringLiteral("theta");
}

void TestReadingController::pause_then_play_resumes_at_the_word()
{
    QFETCH(QString, moved_to);
    // Pauses at the third word. Positions are Alpha 0, beta 6, gamma 11 and theta 40, and the
    // first phrase ends after "iota." at 51.
    Reader reader(5.0);  // 2 ms per character
    reader.prefs.set_dual_highlighting(true);
    const QString text = QStringLiteral("Alpha beta gamma delta epsilon zeta eta theta iota. Kappa.");
    reader.set_text(text);
    reader.on_word = [&] {
        if (reader.words.size() == 3)
            reader.controller->pause();
    };
    reader.controller->play();
    QVERIFY(reader.controller->playing());
    QVERIFY(reader.wait_end());

    // Paused at "gamma": it stays highlighted, the caret waits at it.
    QVERIFY(reader.controller->paused());
    QVERIFY(!reader.controller->playing());
    QVERIFY(reader.controller->reading());
    QCOMPARE(reader.words.mid(0, 3), (QStringList{"Alpha", "beta", "gamma"}));
    QCOMPARE(painted(reader.editor, kWord), QStringLiteral("gamma"));
    QCOMPARE(reader.caret(), 11);

    // Pressing pause again changes nothing.
    QSignalSpy states(reader.controller.get(), &ReadingController::statesChanged);
    reader.controller->pause();
    QVERIFY(reader.controller->paused());
    QCOMPARE(states.size(), 1);

    // Resuming reads from the caret: 11 when untouched, 40 when moved to "theta". The engine then
    // gets the text from there to the end.
    const int from = moved_to.isEmpty() ? 11 : text.indexOf(moved_to);
    if (!moved_to.isEmpty()) {
        QTextCursor cursor(reader.editor.document());
        cursor.setPosition(from);
        reader.editor.setTextCursor(cursor);
    }
    reader.words.clear();
    reader.phrases.clear();
    QList<int> phrase_starts;
    reader.on_word = [&] { phrase_starts << painted_start(reader.editor, kPhrase); };
    reader.controller->play();
    QVERIFY(!reader.controller->paused());
    QCOMPARE(reader.controller->read_start(), from);
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), text.mid(from));
    QCOMPARE(reader.words.first(), moved_to.isEmpty() ? QStringLiteral("gamma") : moved_to);
    // The phrase resumed is painted from where it began before the pause.
    const int phrase_start = moved_to.isEmpty() ? 0 : from;
    QCOMPARE(phrase_starts.first(), phrase_start);
    // The phrase text runs from its start to 51: all of "Alpha ... iota." when resuming at gamma,
    // but only "theta iota." after the move.
    QCOMPARE(reader.phrases.first(), text.mid(phrase_start, 51 - phrase_start));
    QCOMPARE(reader.phrases.last(), QStringLiteral(" Kappa."));
    QVERIFY(!reader.controller->reading());
    QVERIFY(!reader.controller->paused());
    QVERIFY(reader.editor.extraSelections().isEmpty());
}

void TestReadingController::second_pause_in_a_phrase_keeps_where_it_began()
{
    Reader reader(5.0);
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("Alpha beta gamma delta epsilon zeta eta theta iota. Kappa."));
    reader.on_word = [&] {
        // Each run pauses at its second word: first at "beta" (6), then, resumed there, at "gamma"
        // (11).
        if (reader.words.size() == 2)
            reader.controller->pause();
    };
    // Paused at "beta", then, read on from there, at "gamma".
    for (int caret : {6, 11}) {
        reader.words.clear();
        reader.controller->play();
        QVERIFY(reader.wait_end());
        QVERIFY(reader.controller->paused());
        QCOMPARE(reader.caret(), caret);
    }
    QList<int> phrase_starts;
    reader.on_word = [&] { phrase_starts << painted_start(reader.editor, kPhrase); };
    reader.words.clear();
    reader.controller->play();
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.words.first(), QStringLiteral("gamma"));
    // After two pauses the phrase is still painted from 0, where it began before the first pause,
    // not from 6.
    QCOMPARE(phrase_starts.first(), 0);
}

void TestReadingController::stop_ends_the_reading_data()
{
    QTest::addColumn<bool>("paused");
    QTest::newRow("while playing") << false;
    QTest::newRow("while paused") << true;
}

void TestReadingController::stop_ends_the_reading()
{
    QFETCH(bool, paused);
    Reader reader(5.0);
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("One two three four five six seven eight nine ten."));
    reader.on_word = [&] {
        // Acts at the second word, "two" at 4.
        if (reader.words.size() == 2) {
            if (paused)
                reader.controller->pause();
            else
                reader.controller->stop();
        }
    };
    reader.controller->play();
    QVERIFY(reader.wait_end());
    if (paused) {
        QVERIFY(reader.controller->reading());
        reader.controller->stop();
        QVERIFY(!reader.controller->paused());
    }
    QVERIFY(reader.controller->stopped());
    QVERIFY(!reader.controller->playing());
    QVERIFY(!reader.controller->reading());
    QVERIFY(reader.editor.extraSelections().isEmpty());
    QCOMPARE(reader.caret(), 4);  // at "two"
    // At most one notice beyond the second may already be on its way when the reading ends.
    QVERIFY(reader.words.size() <= 3);

    // Play reads on from the caret and clears the stop.
    reader.words.clear();
    reader.on_word = nullptr;
    reader.controller->play();
    QVERIFY(!reader.controller->stopped());
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.words.first(), QStringLiteral("two"));
}

void TestReadingController::read_aloud_button_stops()
{
    Reader reader(5.0);
    reader.set_text(QStringLiteral("One two three four five six seven eight nine ten."));
    reader.on_word = [&] {
        // Calling voice_text while a reading goes on ends it rather than starting another.
        if (reader.words.size() == 2)
            reader.controller->voice_text();
    };
    reader.controller->voice_text();
    QVERIFY(reader.wait_end());
    QVERIFY(!reader.controller->reading());
    QVERIFY(reader.words.size() <= 3);
    QVERIFY(reader.editor.extraSelections().isEmpty());
}

void TestReadingController::phrase_jumps()
{
    Reader reader;
    reader.prefs.set_dual_highlighting(true);
    const QString text = QStringLiteral("First one here. Second one now. Third one.");
    // The phrases are "First one here." 0..15, " Second one now." 15..31 and " Third one." 31..42.
    // The engine gets each one without its leading blank.
    reader.set_text(text, 20);  // in "Second"

    reader.controller->forward_phrase();
    QVERIFY(reader.controller->phrase_forward());
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), QStringLiteral("Third one."));
    QCOMPARE(reader.words, (QStringList{"Third", "one"}));
    // The jump waits at its last word for play or another jump.
    QVERIFY(!reader.controller->phrase_forward());
    QVERIFY(reader.controller->reading());
    // The caret rests at the jump's last word, "one" at 38.
    QCOMPARE(reader.caret(), 38);

    reader.words.clear();
    reader.controller->backward_phrase();
    QVERIFY(reader.controller->phrase_backward());
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), QStringLiteral("Second one now."));
    QVERIFY(!reader.controller->phrase_backward());

    reader.controller->backward_phrase();
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), QStringLiteral("First one here."));

    // Nothing before the first phrase.
    reader.words.clear();
    // From the first phrase, a backward jump neither sets phrase_backward nor speaks.
    reader.controller->backward_phrase();
    QVERIFY(!reader.controller->phrase_backward());
    QVERIFY(!reader.controller->speaking());
    QVERIFY(reader.words.isEmpty());

    // Play reads on from the word the jump stopped at.
    reader.controller->play();
    QVERIFY(reader.wait_end());
    // After the jump back to the first phrase the caret is at "here", 10, so play reads from there
    // to the end.
    QCOMPARE(reader.engine->last_text(), text.mid(10));
    QVERIFY(!reader.controller->reading());
}

void TestReadingController::backward_jump_data()
{
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("read");
    // "First one here. Second one now. Third one."
    QTest::newRow("inside a phrase") << 20 << "First one here.";
    QTest::newRow("just after a phrase's full stop") << 31 << "First one here.";
    QTest::newRow("on the blank after a full stop") << 32 << "First one here.";
    QTest::newRow("in the last phrase") << 38 << "Second one now.";
}

void TestReadingController::backward_jump()
{
    QFETCH(int, caret);
    QFETCH(QString, read);
    Reader reader;
    reader.set_text(QStringLiteral("First one here. Second one now. Third one."), caret);
    reader.controller->backward_phrase();
    QVERIFY(reader.controller->phrase_backward());
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), read);
}

void TestReadingController::phrase_jump_while_playing_does_nothing()
{
    Reader reader(5.0);
    reader.set_text(QStringLiteral("First one here. Second one now. Third one."));
    reader.controller->play();
    QSignalSpy states(reader.controller.get(), &ReadingController::statesChanged);
    reader.controller->forward_phrase();
    reader.controller->backward_phrase();
    // Each jump action emits statesChanged once, while both jump flags stay false and the reading
    // goes on through the whole text.
    QCOMPARE(states.size(), 2);  // the actions are unchecked again
    QVERIFY(!reader.controller->phrase_forward());
    QVERIFY(!reader.controller->phrase_backward());
    QVERIFY(reader.controller->playing());
    QVERIFY(reader.wait_end());
    QCOMPARE(reader.engine->last_text(), reader.editor.toPlainText());
}

void TestReadingController::edit_while_reading_ends_it()
{
    Reader reader(5.0);
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("One two three four five six seven eight nine ten."));
    bool formatted = false;
    reader.on_word = [&] {
        // Formatting at the first word keeps the reading going; inserting text at the second word
        // ends it.
        if (reader.words.size() == 1) {
            // Formatting keeps the text: reading goes on.
            QTextCursor bold(reader.editor.document());
            bold.setPosition(0);
            bold.setPosition(3, QTextCursor::KeepAnchor);
            QTextCharFormat format;
            format.setFontWeight(QFont::Bold);
            bold.mergeCharFormat(format);
            formatted = reader.controller->reading();
        } else if (reader.words.size() == 2) {
            QTextCursor edit(reader.editor.document());
            edit.setPosition(0);
            edit.insertText(QStringLiteral("Zero "));
        }
    };
    QSignalSpy speaking(reader.controller.get(), &ReadingController::speakingChanged);
    reader.controller->play();
    QVERIFY(reader.wait_words(2));
    QVERIFY(formatted);
    // The caret stays where the edit left it (the phrase's end, moved on by
    // the words put in before it), for the next key to go there.
    QCOMPARE(reader.caret(), 54);
    QVERIFY(!reader.controller->reading());
    QVERIFY(!reader.controller->playing());
    QVERIFY(reader.editor.extraSelections().isEmpty());
    QVERIFY(reader.wait_end());
    // No word notice is recorded after the edit ended the reading.
    QCOMPARE(reader.words.size(), 2);
    QVERIFY(reader.editor.extraSelections().isEmpty());
    QCOMPARE(speaking.last().at(0).toBool(), false);
}

void TestReadingController::the_learner_keeps_the_caret_data()
{
    QTest::addColumn<QString>("by");
    QTest::addColumn<QString>("then");
    // Twelve rows: four ways the learner sets the caret at the second word, each followed by a
    // pause, a stop or reading on to the end.
    for (const char *by : {"Ctrl+End where the caret is", "a click where the caret is",
                           "a press where the caret is, held into the next phrase", "a move"}) {
        for (const char *then : {"pause", "stop", "the end"})
            QTest::addRow("%s, %s", by, then) << by << then;
    }
}

// Once the learner has put the caret somewhere while a text is read, the
// reader leaves it there, when it pauses, stops or reaches the end, and the
// learner's next key goes there.
void TestReadingController::the_learner_keeps_the_caret()
{
    QFETCH(QString, by);
    QFETCH(QString, then);
    Reader reader(5.0);
    reader.prefs.set_dual_highlighting(true);
    // Held, the button is released while the next phrase is read: the
    // reader, which puts the caret at each phrase's end, must not move it
    // from the press on.
    const bool held = by.startsWith(QLatin1String("a press"));
    // With a held press, a first phrase of 14 characters comes before, so the press falls at its
    // end and the release comes at the fifth word, inside the second phrase.
    const QString first = held ? QStringLiteral("One two three.") : QString();
    const QString text = first + (held ? QStringLiteral(" ") : QString())
                         + QStringLiteral("One two three four five six seven eight nine ten.");
    reader.set_text(text);
    // Shown, for the click to land where the caret is drawn.
    reader.editor.resize(600, 200);
    reader.editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&reader.editor));
    int learners = -1;
    QPoint pressed;
    reader.on_word = [&] {
        // The release waits for the fifth word, and the pause or stop then follows there.
        if (held && reader.words.size() == 5) {
            QTest::mouseRelease(reader.editor.viewport(), Qt::LeftButton, Qt::NoModifier, pressed);
        } else if (reader.words.size() != 2) {
            return;
        } else {
            // The caret waits at the phrase's end: of the text, or of the
            // first phrase.
            const int phrase_end = held ? first.size() : text.size();
            QCOMPARE(reader.caret(), phrase_end);
            if (by.startsWith(QLatin1String("Ctrl+End"))) {
                QTest::keyClick(&reader.editor, Qt::Key_End, Qt::ControlModifier);
            } else if (by.startsWith(QLatin1String("a click"))) {
                const QPoint at = reader.editor.cursorRect().center();
                QTest::mouseClick(reader.editor.viewport(), Qt::LeftButton, Qt::NoModifier, at);
            } else if (held) {
                pressed = reader.editor.cursorRect().center();
                QTest::mousePress(reader.editor.viewport(), Qt::LeftButton, Qt::NoModifier, pressed);
            } else {
                QTextCursor cursor(reader.editor.document());
                // The move goes to 8, away from the phrase end the reader set.
                cursor.setPosition(8);
                reader.editor.setTextCursor(cursor);
            }
            // Where the learner left the caret, which the reader must keep from now on.
            learners = reader.caret();
            if (!by.startsWith(QLatin1String("a move")))
                QCOMPARE(learners, phrase_end);  // nothing moved the caret
            if (held)
                return;  // the rest once the button is up
        }
        if (then == QLatin1String("pause"))
            reader.controller->pause();
        else if (then == QLatin1String("stop"))
            reader.controller->stop();
    };
    reader.controller->play();
    QVERIFY(reader.wait_end(30000));
    // Only a pause leaves the reading on.
    QCOMPARE(reader.controller->reading(), then == QLatin1String("pause"));
    QVERIFY(learners >= 0);
    QCOMPARE(reader.caret(), learners);
    // The next key goes there too, not back where the caret was before the
    // reading began.
    QTest::keyClick(&reader.editor, 'X');
    // Typing X at the learner's place shows that the editor's cursor, not only the shown caret, is
    // there.
    QCOMPARE(reader.editor.toPlainText(), QString(text).insert(learners, QLatin1Char('X')));
}

void TestReadingController::keys_go_to_the_learners_caret_data()
{
    QTest::addColumn<bool>("dual");
    QTest::addColumn<int>("select_start");  // -1: the caret at select_end, no selection
    QTest::addColumn<int>("select_end");
    QTest::addColumn<QString>("when");
    // "One two three four. Five six seven eight nine ten."
    for (const bool dual : {false, true}) {
        // Thirty rows: with and without dual highlighting, five moments, and three starting
        // carets: 5 inside "two", 0, and the selection 8..24.
        for (const char *when : {"reading", "paused", "stopped", "the end", "Read Aloud again"}) {
            const char *highlighting = dual ? "dual highlighting" : "the word alone";
            QTest::addRow("%s, caret inside a word, %s", highlighting, when) << dual << -1 << 5 << when;
            QTest::addRow("%s, caret at the start, %s", highlighting, when) << dual << -1 << 0 << when;
            QTest::addRow("%s, a selection read, %s", highlighting, when) << dual << 8 << 24 << when;
        }
    }
}

// The learner who never moved the caret while the reader moved it: the key
// goes where the learner's own caret was before the reading began, whether
// the reading goes on, waits or ended.
void TestReadingController::keys_go_to_the_learners_caret()
{
    QFETCH(bool, dual);
    QFETCH(int, select_start);
    QFETCH(int, select_end);
    QFETCH(QString, when);
    Reader reader(5.0);
    reader.prefs.set_dual_highlighting(dual);
    const QString text = QStringLiteral("One two three four. Five six seven eight nine ten.");
    reader.set_text(text, select_end);
    if (select_start >= 0)
        reader.select(select_start, select_end);
    int reader_caret = -1;  // where the reader put the caret last
    reader.on_word = [&] {
        if (reader.words.size() != 2)
            return;
        // Where the reader has put the caret by the second word.
        reader_caret = reader.caret();
        if (when == QLatin1String("reading"))
            QTest::keyClick(&reader.editor, 'X');
        else if (when == QLatin1String("paused"))
            reader.controller->pause();
        else if (when == QLatin1String("stopped"))
            reader.controller->stop();
    };
    reader.controller->voice_text();
    QVERIFY(reader.wait_end(30000));
    if (when == QLatin1String("Read Aloud again")) {
        // Read from where the reader left the caret, to the end once more.
        reader.on_word = nullptr;
        reader.controller->voice_text();
        QVERIFY(reader.wait_end(30000));
    }
    QVERIFY(reader_caret >= 0);
    if (when != QLatin1String("reading")) {
        // The reader shows where it is (or was) with the caret, elsewhere.
        QVERIFY(reader.caret() != select_end);
        QTest::keyClick(&reader.editor, 'X');
    }
    // X lands at select_end, where the learner's caret was, and a selection that was read is not
    // replaced by it. The caret follows to select_end + 1.
    QCOMPARE(reader.editor.toPlainText(), QString(text).insert(select_end, QLatin1Char('X')));
    QCOMPARE(reader.caret(), select_end + 1);
    QVERIFY(!reader.controller->reading());
    // The learner's caret is the learner's again: the next keys follow it.
    QTest::keyClick(&reader.editor, 'Y');
    QCOMPARE(reader.editor.toPlainText(), QString(text).insert(select_end, QStringLiteral("XY")));
}

void TestReadingController::another_client_takes_the_speech_over()
{
    Reader reader(5.0);
    reader.prefs.set_dual_highlighting(true);
    reader.set_text(QStringLiteral("One two three four five six seven eight nine ten."));
    // A second client on the same speech service. Speaking a suggestion at the second word takes
    // the speech away from the reader.
    SpeechClient row(reader.speech.get());
    reader.on_word = [&] {
        if (reader.words.size() == 2)
            row.speak(QStringLiteral("suggestion"));
    };
    QSignalSpy speaking(reader.controller.get(), &ReadingController::speakingChanged);
    reader.controller->play();
    QVERIFY(reader.wait_end());
    QVERIFY(!reader.controller->reading());
    QVERIFY(!reader.controller->playing());
    QVERIFY(!reader.controller->paused());
    QVERIFY(reader.editor.extraSelections().isEmpty());
    QCOMPARE(speaking.last().at(0).toBool(), false);
    // The reader ends with its two words and speaking false, and the suggestion then runs to its
    // own end.
    QCOMPARE(reader.words.size(), 2);
    QTRY_VERIFY(!row.speaking());
}

void TestReadingController::word_positions_are_checked()
{
    // At 0.5 each character lasts 20 ms, so the calls below are handled before any notice from the
    // engine. Positions count from the start of the text read.
    Reader reader(0.5);  // slow: the test hands the notices itself
    reader.set_text(QStringLiteral("One two"));
    reader.controller->voice_text();
    reader.controller->on_word(4, 3);
    QCOMPARE(painted(reader.editor, kWord), QStringLiteral("two"));
    // A negative start, a word at the end (7) and a position far past the text are all ignored,
    // leaving "two" painted.
    reader.controller->on_word(-1, 3);
    reader.controller->on_word(7, 1);
    reader.controller->on_word(1000, 1);
    QCOMPARE(painted(reader.editor, kWord), QStringLiteral("two"));
    reader.controller->on_word(0, 0);  // no length: the word stays
    QCOMPARE(painted(reader.editor, kWord), QStringLiteral("two"));
    // Stop clears the word highlight as well.
    reader.controller->stop();
    QVERIFY(reader.wait_end());
    QVERIFY(reader.editor.extraSelections().isEmpty());
}

void TestReadingController::invalid_colour_names_keep_the_colours()
{
    Reader reader;
    reader.controller->set_word_highlighting_color(QStringLiteral("#00FF00"));
    reader.controller->set_phrase_highlighting_color(QStringLiteral("#0000FF"));
    // A name that isn't a colour, or an empty one, leaves the colour that was set before.
    reader.controller->set_word_highlighting_color(QStringLiteral("not a colour"));
    reader.controller->set_phrase_highlighting_color(QString());
    QCOMPARE(reader.controller->word_highlighting_color(), QColor(QStringLiteral("#00FF00")));
    QCOMPARE(reader.controller->phrase_highlighting_color(), QColor(QStringLiteral("#0000FF")));
}

QTEST_MAIN(TestReadingController)
#include "test_reading_controller.moc"
