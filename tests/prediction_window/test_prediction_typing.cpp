// The typing triggers: which keys predict, what prefix and context reach the
// ranking engine, and how a candidate is inserted, typed into the editor
// widget.
#include "AbbreviationMap.h"
#include "CmTextEdit.h"
#include "ErrorMarks.h"
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "PredictionTyping.h"
#include "SpeechClient.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextEdit>
#include <QtTest>

#include <memory>

namespace {

// Records what typing asks and answers from a fixed list.
class RecordingCandidates : public CandidateSource
{
public:
    // Every request is appended in order, and the same answer is returned for each.
    QList<PredictionRequest> requests;
    QStringList answer;
    // The last number passed to set_candidates_number, which always reports success with 0.
    int number = 8;
    QStringList predict(const PredictionRequest &request) override
    {
        requests << request;
        return answer;
    }
    int set_candidates_number(int n) override
    {
        number = n;
        return 0;
    }
};

// The list is padded with single-blank entries up to eight rows; {"cat","car","care"} becomes the
// three words and five blanks, and a list of eight or more is returned unchanged.
QStringList candidates(const QStringList &words)
{
    QStringList out = words;
    while (out.size() < 8)
        out << QStringLiteral(" ");
    return out;
}

// A main window of its own holding an editor whose typing offers "morning"
// and "more", prediction on.
struct PredictingWindow
{
    // The typing keeps the ranking, and the editor takes over the typing; the raw typing and
    // window pointers are taken before ownership moves.
    PredictingWindow(OPreferences *prefs, OSpeech *speech)
    {
        EditorServices services;
        services.prefs = prefs;
        services.speech = speech;
        services.abbreviations = AbbreviationMap::instance();
        editor = new CmTextEdit(services, &main_window);
        auto ranking = std::make_unique<RecordingCandidates>();
        ranking->answer = candidates({"morning", "more"});
        auto owned = std::make_unique<PredictionTyping>(editor, std::move(ranking), &main_window);
        typing = owned.get();
        window = typing->window();
        editor->set_typing(std::move(owned));
        typing->set_prediction_on(true);
    }

    // The editor is created as a child of this widget, so the editor and its typing go when this
    // member is destroyed.
    QWidget main_window;
    CmTextEdit *editor = nullptr;
    PredictionTyping *typing = nullptr;
    WpWindow *window = nullptr;
};

} // namespace

class TestPredictionTyping : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir data_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<OSpeech> speech_;
    std::unique_ptr<CmTextEdit> editor_;
    WpWindow *window_ = nullptr;
    // ranking_ and typing_ point into objects owned by editor_ through set_typing; they stay valid
    // only until cleanup resets editor_.
    RecordingCandidates *ranking_ = nullptr;
    PredictionTyping *typing_ = nullptr;

    // The request most recently sent to the ranking; at least one must have been made.
    PredictionRequest last() const { return ranking_->requests.last(); }
    void type(const QString &text) { QTest::keyClicks(editor_.get(), text); }
    // A negative caret puts the caret at the end of the text; the recorded requests are cleared so
    // only the keys typed afterwards are checked.
    void set_text(const QString &text, int caret = -1)
    {
        editor_->setPlainText(text);
        QTextCursor c = editor_->textCursor();
        c.setPosition(caret < 0 ? text.size() : caret);
        editor_->setTextCursor(c);
        ranking_->requests.clear();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void key_classes_data();
    void key_classes();
    void prefix_only();
    void capitalised_after_sentence_end();
    void three_context_words();
    void context_stops_at_sentence_start();
    void context_cut_at_300_characters();
    void context_words_data();
    void context_words();
    void prefix_is_word_up_to_caret_data();
    void prefix_is_word_up_to_caret();
    void backtick_types_apostrophe();
    void backspace_in_marked_word_data();
    void backspace_in_marked_word();
    void erase_keys_data();
    void erase_keys();
    void word_end_hides_window();
    void function_key_replaces_typed_word();
    void window_placed_beside_caret();
    void window_wholly_on_screen_data();
    void window_wholly_on_screen();
    void standalone_window_kept_on_screen();
    void window_follows_its_line_data();
    void window_follows_its_line();
    void predict_ahead_f2_with_space_insert();
    void f1_on_blank_row();
    void ctrl_function_key_ignored();
    void caret_move_drops_candidates();
    void change_not_by_the_key_data();
    void change_not_by_the_key();
    void closed_window_offers_nothing_data();
    void closed_window_offers_nothing();
    void prediction_off_asks_nothing();
    void speech_feedback_says_each_word_once_data();
    void speech_feedback_says_each_word_once();
    void candidates_number_reaches_engine_and_window();
    void new_number_of_rows_shows_the_window_again_data();
    void new_number_of_rows_shows_the_window_again();
};

void TestPredictionTyping::initTestCase()
{
    QVERIFY(data_.isValid());
    prefs_ = std::make_unique<OPreferences>(data_.path());
    prefs_->set_screen_facts(15.6, false);
    QCOMPARE(prefs_->init(), 0);
    // A fake speech engine with silent sinks lets speech feedback run without audio output.
    speech_ = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(),
                                        silent_audio_sinks(50.0));
    speech_->init_with_configuration(QString(), QString());
}

// prefs_ is shared by all tests, so every setting a test may change is reset here first.
void TestPredictionTyping::init()
{
    prefs_->set_predict_ahead(false);
    prefs_->set_space_insert(false);
    prefs_->set_speech_feedback(false);
    prefs_->set_standalone_window(false);
    prefs_->set_candidates_number(8);
    EditorServices services;
    services.prefs = prefs_.get();
    services.speech = speech_.get();
    services.abbreviations = AbbreviationMap::instance();
    // The editor has no parent and is a window of its own.
    editor_ = std::make_unique<CmTextEdit>(services, nullptr);
    auto ranking = std::make_unique<RecordingCandidates>();
    ranking_ = ranking.get();
    // Candidate rows are "cat", "car", "care", then blanks; F1, F2 and F3 insert them.
    ranking_->answer = candidates({"cat", "car", "care"});
    auto typing = std::make_unique<PredictionTyping>(editor_.get(), std::move(ranking),
                                                     nullptr);
    typing_ = typing.get();
    window_ = typing_->window();
    editor_->set_typing(std::move(typing));
    typing_->set_prediction_on(true);
    editor_->show();
}

void TestPredictionTyping::cleanup()
{
    editor_.reset();
}

void TestPredictionTyping::key_classes_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("expected");
    const int none = Qt::NoModifier;
    // Plain and shifted letters, and the apostrophe, continue a word.
    QTest::newRow("a") << int(Qt::Key_A) << none << int(TypingKey::WordCharacter);
    QTest::newRow("Shift+Z") << int(Qt::Key_Z) << int(Qt::ShiftModifier) << int(TypingKey::WordCharacter);
    QTest::newRow("apostrophe") << int(Qt::Key_Apostrophe) << none << int(TypingKey::WordCharacter);
    QTest::newRow("backtick") << int(Qt::Key_QuoteLeft) << none << int(TypingKey::Backtick);
    // The backtick is its own class even with Ctrl, unlike Ctrl+A, which is a modified key.
    QTest::newRow("Ctrl+backtick") << int(Qt::Key_QuoteLeft) << int(Qt::ControlModifier) << int(TypingKey::Backtick);
    QTest::newRow("Ctrl+A") << int(Qt::Key_A) << int(Qt::ControlModifier) << int(TypingKey::Modified);
    QTest::newRow("Alt+F1") << int(Qt::Key_F1) << int(Qt::AltModifier) << int(TypingKey::Modified);
    QTest::newRow("blank") << int(Qt::Key_Space) << none << int(TypingKey::Blank);
    QTest::newRow("Backspace") << int(Qt::Key_Backspace) << none << int(TypingKey::Erase);
    QTest::newRow("Delete") << int(Qt::Key_Delete) << none << int(TypingKey::Erase);
    QTest::newRow("digit") << int(Qt::Key_7) << none << int(TypingKey::Digit);
    // A keypad digit is still a digit.
    QTest::newRow("keypad digit") << int(Qt::Key_7) << int(Qt::KeypadModifier) << int(TypingKey::Digit);
    QTest::newRow("full stop") << int(Qt::Key_Period) << none << int(TypingKey::WordEnd);
    QTest::newRow("comma") << int(Qt::Key_Comma) << none << int(TypingKey::WordEnd);
    QTest::newRow("question mark") << int(Qt::Key_Question) << int(Qt::ShiftModifier) << int(TypingKey::WordEnd);
    // Punctuation, Return, Enter, Tab and Insert end a word, and so do no-break space, not sign, A
    // grave and a dead circumflex, while e acute falls under Other.
    QTest::newRow("tilde") << int(Qt::Key_AsciiTilde) << none << int(TypingKey::WordEnd);
    QTest::newRow("Return") << int(Qt::Key_Return) << none << int(TypingKey::WordEnd);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << int(TypingKey::WordEnd);
    QTest::newRow("Tab") << int(Qt::Key_Tab) << none << int(TypingKey::WordEnd);
    QTest::newRow("Insert") << int(Qt::Key_Insert) << none << int(TypingKey::WordEnd);
    QTest::newRow("no-break space") << int(Qt::Key_nobreakspace) << none << int(TypingKey::WordEnd);
    QTest::newRow("not sign") << int(Qt::Key_notsign) << none << int(TypingKey::WordEnd);
    QTest::newRow("A grave") << int(Qt::Key_Agrave) << none << int(TypingKey::WordEnd);
    QTest::newRow("dead circumflex") << int(Qt::Key_Dead_Circumflex) << none << int(TypingKey::WordEnd);
    QTest::newRow("e acute") << int(Qt::Key_Eacute) << none << int(TypingKey::Other);
    QTest::newRow("F1") << int(Qt::Key_F1) << none << int(TypingKey::CandidateKey);
    // F1 to F8 are candidate keys, with Shift too; F9 is not.
    QTest::newRow("Shift+F8") << int(Qt::Key_F8) << int(Qt::ShiftModifier) << int(TypingKey::CandidateKey);
    QTest::newRow("F9") << int(Qt::Key_F9) << none << int(TypingKey::Other);
    QTest::newRow("Shift") << int(Qt::Key_Shift) << int(Qt::ShiftModifier) << int(TypingKey::ShiftOnly);
    QTest::newRow("Left") << int(Qt::Key_Left) << none << int(TypingKey::Other);
}

void TestPredictionTyping::key_classes()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, expected);
    // classify_key is static and needs no editor.
    QCOMPARE(int(PredictionTyping::classify_key(key, Qt::KeyboardModifiers(modifiers))), expected);
}

void TestPredictionTyping::prefix_only()
{
    type(QStringLiteral("th"));
    // Each letter makes its own request: "t", then "th".
    QCOMPARE(ranking_->requests.size(), 2);
    QCOMPARE(ranking_->requests.at(0).prefix, QStringLiteral("t"));
    QCOMPARE(last().prefix, QStringLiteral("th"));
    QVERIFY(last().w1.isEmpty());
    QVERIFY(!last().capitalise);
    QVERIFY(last().context.isEmpty());
    QVERIFY(typing_->prediction_window_shown());
    QCOMPARE(window_->widget()->row_text(0), QStringLiteral("cat"));
}

void TestPredictionTyping::capitalised_after_sentence_end()
{
    // After a full stop and a blank, the capital typed at the sentence start asks for capitalised
    // candidates, with no earlier word.
    set_text(QStringLiteral("I like it. "));
    type(QStringLiteral("Th"));
    QCOMPARE(last().prefix, QStringLiteral("Th"));
    QVERIFY(last().capitalise);
    QVERIFY(last().w1.isEmpty());
}

void TestPredictionTyping::three_context_words()
{
    set_text(QStringLiteral("The cat sat on the "));
    type(QStringLiteral("m"));
    QCOMPARE(last().prefix, QStringLiteral("m"));
    // w1 is the word nearest the prefix and w3 the farthest; the context is the sentence text
    // before the prefix.
    QCOMPARE(last().w1, QStringLiteral("the"));
    QCOMPARE(last().w2, QStringLiteral("on"));
    QCOMPARE(last().w3, QStringLiteral("sat"));
    QCOMPARE(last().context, QStringLiteral("The cat sat on the"));
}

void TestPredictionTyping::context_stops_at_sentence_start()
{
    // The context is trimmed before comparing, since it may carry a blank.
    set_text(QStringLiteral("It rained. Then the cat sat "));
    type(QStringLiteral("o"));
    QCOMPARE(last().w3, QStringLiteral("the"));
    QCOMPARE(last().context.trimmed(), QStringLiteral("Then the cat sat"));

    // A full stop in a number or in "p.m." does not start a sentence.
    set_text(QStringLiteral("It cost 3.50 at 5 p.m. and then the cat sat "));
    type(QStringLiteral("o"));
    QCOMPARE(last().context.trimmed(), QStringLiteral("It cost 3.50 at 5 p.m. and then the cat sat"));

    // Two words only in this sentence: no third word, no context.
    set_text(QStringLiteral("It rained. The cat "));
    // Context text is sent only when three words exist in the sentence: here only "cat" and "The".
    type(QStringLiteral("s"));
    QCOMPARE(last().w2, QStringLiteral("The"));
    QVERIFY(last().w3.isEmpty());
    QVERIFY(last().context.isEmpty());
}

void TestPredictionTyping::context_cut_at_300_characters()
{
    QString text;
    // Eighty words "w00 " to "w79 " make 320 characters; the context is a tail of the trimmed text
    // between 290 and 300 characters long.
    for (int i = 0; i < 80; ++i)
        text += QStringLiteral("w%1 ").arg(i, 2, 10, QLatin1Char('0'));
    set_text(text);
    type(QStringLiteral("t"));
    const QString context = last().context;
    QVERIFY(context.size() <= 300);
    QVERIFY(context.size() >= 290);
    QVERIFY(text.trimmed().endsWith(context));
}

void TestPredictionTyping::context_words_data()
{
    QTest::addColumn<QString>("text");  // the caret at its end
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("w1");
    QTest::addColumn<QString>("w2");
    QTest::addColumn<QString>("w3");
    QTest::addColumn<bool>("capitalise");
    QTest::addColumn<QString>("context");

    // No context word reaches back into the sentence before.
    QTest::newRow("first word of a sentence") << "Dogs bark. The " << "c" << "The" << "" << ""
                                              << false << "";
    QTest::newRow("after a question mark") << "Is it wet? The " << "c" << "The" << "" << "" << false
                                           << "";
    QTest::newRow("after an exclamation mark") << "Run! The " << "c" << "The" << "" << "" << false
                                               << "";
    QTest::newRow("after a colon") << "Note: the " << "c" << "the" << "" << "" << false << "";
    QTest::newRow("second word of a sentence") << "Dogs bark! The cat " << "s" << "cat" << "The"
                                               << "" << false << "";
    // capitalise is set here because the typed "T" is the first letter of a new sentence.
    QTest::newRow("first word typed after a question mark") << "Is it wet? " << "T" << "" << ""
                                                            << "" << true << "";
    // A full stop stops the context words even with no blank after it.
    QTest::newRow("no blank after the full stop") << "Dogs bark.The " << "c" << "The" << "" << ""
                                                  << false << "";
    // The full stop of "Mr." stops the context words; the sentence text
    // goes on past it.
    QTest::newRow("after an abbreviation") << "I saw Mr. Brown " << "a" << "Brown" << "" << ""
                                           << false << "";
    QTest::newRow("sentence with an abbreviation")
        << "I saw Mr. Brown and the cat " << "s" << "cat" << "the" << "and" << false
        << "I saw Mr. Brown and the cat";
    QTest::newRow("sentence after a question mark")
        << "Is it wet? The cat sat " << "o" << "sat" << "cat" << "The" << false << "The cat sat";
    // A new paragraph starts a new sentence text; the words run on.
    QTest::newRow("sentence in the second paragraph")
        << "Dogs bark\nthe cat sat " << "o" << "sat" << "cat" << "the" << false << "the cat sat";
}

void TestPredictionTyping::context_words()
{
    QFETCH(QString, text);
    QFETCH(QString, key);
    set_text(text);
    type(key);
    QCOMPARE(last().prefix, key);
    QTEST(last().w1, "w1");
    QTEST(last().w2, "w2");
    QTEST(last().w3, "w3");
    QTEST(last().capitalise, "capitalise");
    QTEST(last().context.trimmed(), "context");
}

void TestPredictionTyping::prefix_is_word_up_to_caret_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("prefix");
    // The prefix is the word from its start up to the caret after the key; letters after the caret
    // are not part of it: "the hel" plus "l" before "o" gives "hell".
    QTest::newRow("at the end") << "the ca" << 6 << "t" << "cat";
    QTest::newRow("inside a word") << "the helo" << 7 << "l" << "hell";
    // At position 0 the typed "T" is the whole prefix; "cat" after the caret is left out.
    QTest::newRow("at position 0") << "cat" << 0 << "T" << "T";
    QTest::newRow("after a blank") << "the cat" << 4 << "b" << "b";
    QTest::newRow("after an apostrophe") << "John'" << 5 << "s" << "John's";
    // "don'" plus "t" before the last "t" gives "don't", the apostrophe kept inside the word.
    QTest::newRow("inside a contraction") << "don't" << 4 << "t" << "don't";
    // Every paragraph but the first starts past position 0.
    QTest::newRow("second paragraph") << "first line\nthe ca" << 17 << "t" << "cat";
    // 15 falls after "hel" in the third paragraph (4 + 4 + 7).
    QTest::newRow("third paragraph, inside a word") << "one\ntwo\nthe helo" << 15 << "l" << "hell";
    QTest::newRow("second paragraph, after an apostrophe") << "first\nJohn'" << 11 << "s" << "John's";
}

void TestPredictionTyping::prefix_is_word_up_to_caret()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(QString, key);
    QFETCH(QString, prefix);
    set_text(text, caret);
    type(key);
    QCOMPARE(last().prefix, prefix);
}

void TestPredictionTyping::backtick_types_apostrophe()
{
    set_text(QStringLiteral("John"));
    QTest::keyClick(editor_.get(), Qt::Key_QuoteLeft);
    // The backtick key types an apostrophe, which continues the word and is part of the prefix.
    QCOMPARE(editor_->toPlainText(), QStringLiteral("John'"));
    QCOMPARE(last().prefix, QStringLiteral("John'"));
    QVERIFY(editor_->word_continues());
    type(QStringLiteral("s"));
    QCOMPARE(last().prefix, QStringLiteral("John's"));
}

// An erase key in a marked word takes its whole mark and predicts nothing;
// Undo of the keys (one step: Qt merges them) brings back the text and the
// whole mark, Redo takes them again.
void TestPredictionTyping::backspace_in_marked_word_data()
{
    QTest::addColumn<bool>("prediction");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("times");
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("marked_from");  // what stays marked of "helo"
    QTest::addColumn<int>("marked_to");

    // "the helo. world", "helo" (4..8) marked. Qt merges the keys into one
    // undo step.
    for (const bool prediction : {true, false}) {
        const char *on = prediction ? "prediction on" : "prediction off";
        const int bs = Qt::Key_Backspace;
        const int del = Qt::Key_Delete;
        QTest::addRow("%s: Backspace at its end", on) << prediction << 8 << bs << 1 << "the hel. world" << 4 << 7;
        QTest::addRow("%s: three Backspaces at its end", on) << prediction << 8 << bs << 3 << "the h. world" << 4 << 5;
        QTest::addRow("%s: Backspace inside it", on) << prediction << 6 << bs << 1 << "the hlo. world" << 4 << 7;
        QTest::addRow("%s: three Deletes at its start", on) << prediction << 4 << del << 3 << "the o. world" << 4 << 5;
        QTest::addRow("%s: Delete inside it", on) << prediction << 5 << del << 1 << "the hlo. world" << 4 << 7;
        // The step begins with the full stop after the word, and takes the
        // word letter by letter.
        QTest::addRow("%s: Backspaces from after its full stop", on) << prediction << 9 << bs << 5 << "the  world" << 4 << 4;
    }
}

// Erasing in a marked word leaves the rest of the word marked and predicts
// nothing, whether prediction is on or off; Undo brings the whole word back
// marked, Redo erases again.
void TestPredictionTyping::backspace_in_marked_word()
{
    QFETCH(bool, prediction);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(int, times);
    QFETCH(QString, after);
    QFETCH(int, marked_from);
    QFETCH(int, marked_to);
    typing_->set_prediction_on(prediction);
    const QString text = QStringLiteral("the helo. world");
    set_text(text);
    ErrorMarks *marks = editor_->error_marks();
    QTextCursor cursor(editor_->document());
    cursor.setPosition(4);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    marks->mark(cursor, QStringLiteral("#FF0000"));
    const QVector<ErrorMarks::Run> marked = marks->marks();
    const QColor red = marked.first().color;
    // When marked_from equals marked_to nothing of the word is left marked, so no run is expected.
    const QVector<ErrorMarks::Run> rest = marked_from < marked_to
                                              ? QVector<ErrorMarks::Run>{{marked_from, marked_to, red}}
                                              : QVector<ErrorMarks::Run>{};
    cursor.setPosition(caret);
    editor_->setTextCursor(cursor);
    for (int i = 0; i < times; ++i)
        QTest::keyClick(editor_.get(), Qt::Key(key));
    QCOMPARE(editor_->toPlainText(), after);
    QCOMPARE(marks->marks(), rest);
    // No request is made even with prediction on.
    QVERIFY(ranking_->requests.isEmpty());

    // Two rounds check that Undo and Redo can be repeated without losing the mark.
    for (int round = 0; round < 2; ++round) {
        editor_->undo();
        QCOMPARE(editor_->toPlainText(), text);
        QCOMPARE(marks->marks(), marked);
        editor_->redo();
        QCOMPARE(editor_->toPlainText(), after);
        QCOMPARE(marks->marks(), rest);
    }
    // A new edit after Undo is no Redo: a letter of the word erased leaves
    // the rest of it marked.
    editor_->undo();
    // After Undo, removing the "o" at 7 to 8 through a cursor leaves 4 to 7 marked, as a key
    // would.
    cursor.setPosition(7);
    cursor.setPosition(8, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QCOMPARE(marks->marks(), (QVector<ErrorMarks::Run>{{4, 7, red}}));
}

void TestPredictionTyping::erase_keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("prefix"); // empty: no prediction
    // The prefix is the word up to the caret after the erase.
    QTest::newRow("Backspace at the end") << "the cats" << 8 << int(Qt::Key_Backspace) << "cat";
    // Backspace at 7 removes the "t" of "cats", leaving the caret after "ca".
    QTest::newRow("Backspace inside") << "the cats" << 7 << int(Qt::Key_Backspace) << "ca";
    // Erasing the only letter leaves no word, so nothing is predicted.
    QTest::newRow("Backspace of the first letter") << "the c" << 5 << int(Qt::Key_Backspace) << "";
    QTest::newRow("Backspace at 0") << "cat" << 0 << int(Qt::Key_Backspace) << "";
    // Delete at 6 removes the same "t", the caret staying after "ca".
    QTest::newRow("Delete inside") << "the cats" << 6 << int(Qt::Key_Delete) << "ca";
    QTest::newRow("Delete at 0") << "cat" << 0 << int(Qt::Key_Delete) << "";
    // 19 is the end of "first line\nthe cats" (11 + 8).
    QTest::newRow("Backspace in the second paragraph") << "first line\nthe cats" << 19
                                                       << int(Qt::Key_Backspace) << "cat";
    // 10 is just before the "t" of "cats" (2 + 2 + 6).
    QTest::newRow("Delete in the third paragraph") << "a\nb\nthe cats" << 10 << int(Qt::Key_Delete)
                                                   << "ca";
}

void TestPredictionTyping::erase_keys()
{
    QFETCH(QString, text);
    QFETCH(int, caret);
    QFETCH(int, key);
    QFETCH(QString, prefix);
    set_text(text, caret);
    QTest::keyClick(editor_.get(), Qt::Key(key));
    // An empty prefix means no request and no window.
    if (prefix.isEmpty()) {
        QVERIFY(ranking_->requests.isEmpty());
        QVERIFY(!typing_->prediction_window_shown());
    } else {
        QCOMPARE(last().prefix, prefix);
        QVERIFY(typing_->prediction_current());
    }
}

void TestPredictionTyping::word_end_hides_window()
{
    type(QStringLiteral("ca"));
    QVERIFY(typing_->prediction_window_shown());
    QTest::keyClick(editor_.get(), Qt::Key_Comma);
    QVERIFY(!typing_->prediction_window_shown());
    // A word end hides the window and clears its rows to blanks.
    QCOMPARE(window_->widget()->row_text(0), QStringLiteral(" "));
    // After the comma the next letter starts a new word; a digit then continues one.
    QVERIFY(!editor_->word_continues());
    QTest::keyClick(editor_.get(), Qt::Key_5);
    QVERIFY(editor_->word_continues());
}

void TestPredictionTyping::function_key_replaces_typed_word()
{
    set_text(QStringLiteral("the "));
    type(QStringLiteral("ca"));
    // F2 replaces the typed "ca" with the second row "car", the caret put right after it at 7.
    QTest::keyClick(editor_.get(), Qt::Key_F2);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the car"));
    QCOMPARE(editor_->textCursor().position(), 7);
    QCOMPARE(window_->widget()->row_text(0), QStringLiteral(" "));
    QVERIFY(editor_->word_continues());

    // The prediction window's own choice does the same.
    set_text(QStringLiteral("the "));
    type(QStringLiteral("ca"));
    // A choice of row 2 from the widget inserts the third row "care", as F3 would.
    emit window_->widget()->candidateChosen(2);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the care"));

    // In a later paragraph the typed word is the one replaced.
    set_text(QStringLiteral("one\ntwo\nthe "));
    type(QStringLiteral("ca"));
    QTest::keyClick(editor_.get(), Qt::Key_F2);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("one\ntwo\nthe car"));
    // 15 is the end of "one\ntwo\nthe car" (4 + 4 + 7).
    QCOMPARE(editor_->textCursor().position(), 15);
}

void TestPredictionTyping::predict_ahead_f2_with_space_insert()
{
    prefs_->set_predict_ahead(true);
    prefs_->set_space_insert(true);
    set_text(QStringLiteral("the"));
    // With predict-ahead on, the space after "the" predicts the next word with an empty prefix and
    // "the" as w1.
    QTest::keyClick(editor_.get(), Qt::Key_Space);
    QCOMPARE(last().prefix, QString());
    QCOMPARE(last().w1, QStringLiteral("the"));
    QVERIFY(typing_->predicted_ahead());
    QVERIFY(typing_->prediction_current());
    ranking_->requests.clear();
    QTest::keyClick(editor_.get(), Qt::Key_F2);
    // With space insertion on, the second row is inserted with a trailing blank, and a single new
    // request follows with "car" and "the" as w1 and w2.
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the car "));
    // Predicting again for the next word.
    QCOMPARE(ranking_->requests.size(), 1);
    QCOMPARE(last().prefix, QString());
    QCOMPARE(last().w1, QStringLiteral("car"));
    QCOMPARE(last().w2, QStringLiteral("the"));
    QVERIFY(typing_->predicted_ahead());
}

void TestPredictionTyping::f1_on_blank_row()
{
    // All eight rows are blank.
    ranking_->answer = candidates({});
    set_text(QStringLiteral("the "));
    type(QStringLiteral("qz"));
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    // F1 on a blank row inserts nothing and leaves the typed "qz".
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the qz"));
}

void TestPredictionTyping::ctrl_function_key_ignored()
{
    set_text(QStringLiteral("the "));
    type(QStringLiteral("ca"));
    // Ctrl+F3 is a modified key and inserts nothing; Shift+F3 is still a candidate key and inserts
    // the third row "care".
    QTest::keyClick(editor_.get(), Qt::Key_F3, Qt::ControlModifier);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the ca"));
    QTest::keyClick(editor_.get(), Qt::Key_F3, Qt::ShiftModifier);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the care"));
}

void TestPredictionTyping::caret_move_drops_candidates()
{
    set_text(QStringLiteral("one two "));
    type(QStringLiteral("ca"));
    QVERIFY(typing_->prediction_current());
    QTextCursor c = editor_->textCursor();
    c.setPosition(1);
    editor_->setTextCursor(c);
    // Moving the caret drops the candidates and blanks the rows.
    QVERIFY(!typing_->prediction_current());
    QCOMPARE(window_->widget()->row_text(0), QStringLiteral(" "));
    // A click on the stale row and F1 both insert nothing.
    emit window_->widget()->candidateChosen(0); // a click on the stale row
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("one two ca"));
}

// A change of the text not made by the key the candidates were predicted
// for drops them, whatever its length; a change of the word's formats alone
// keeps them. F1 then inserts a candidate only where they are kept.
void TestPredictionTyping::change_not_by_the_key_data()
{
    // In "one two teh" the typed word is 8 to 11.
    QTest::addColumn<int>("from");   // the range changed, in "one two teh"
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("replacement"); // null: made bold instead
    QTest::addColumn<QString>("after_f1");
    QTest::newRow("text added before it") << 0 << 0 << "zero " << "zero one two teh";
    // Even a replacement of the same length drops the candidates, so F1 leaves the new text as it
    // is.
    QTest::newRow("the word replaced, same length") << 8 << 11 << "the" << "one two the";
    QTest::newRow("the word replaced, longer") << 8 << 11 << "then" << "one two then";
    QTest::newRow("the whole text replaced, same length")
        << 0 << 11 << "six six six" << "six six six";
    // A null replacement marks the row where the word is only made bold; F1 then still replaces
    // "teh" with the first row "cat".
    QTest::newRow("the word made bold") << 8 << 11 << QString() << "one two cat";
}

void TestPredictionTyping::change_not_by_the_key()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, replacement);
    prefs_->set_standalone_window(true); // the rows stay on screen
    set_text(QStringLiteral("one two "));
    type(QStringLiteral("teh"));
    QVERIFY(typing_->prediction_current());
    QTextCursor other(editor_->document());
    other.setPosition(from);
    other.setPosition(to, QTextCursor::KeepAnchor);
    // mergeCharFormat changes only the formats, not the characters.
    if (replacement.isNull()) {
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        other.mergeCharFormat(bold);
    } else {
        other.insertText(replacement);
    }
    QCOMPARE(typing_->prediction_current(), replacement.isNull());
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    QTEST(editor_->toPlainText(), "after_f1");
}

// The window closed with its close button takes its candidates along: F1
// inserts none of them, and the next letter shows the window again.
void TestPredictionTyping::closed_window_offers_nothing_data()
{
    QTest::addColumn<bool>("standalone");
    QTest::newRow("beside the caret") << false;
    QTest::newRow("stand-alone") << true;
}

void TestPredictionTyping::closed_window_offers_nothing()
{
    QFETCH(bool, standalone);
    prefs_->set_standalone_window(standalone);
    set_text(QStringLiteral("The "));
    type(QStringLiteral("ca"));
    QVERIFY(typing_->prediction_window_shown());
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // close() stands for the close button; the window must accept closing.
    QVERIFY(window_->close());
    QVERIFY(!window_->isVisible());
    QVERIFY(!typing_->prediction_window_shown());
    // After the close, F1 inserts nothing and does not bring the window back.
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("The ca"));
    QVERIFY(!window_->isVisible());

    // A new letter predicts again and shows the window; F1 then replaces "car" with "cat".
    type(QStringLiteral("r"));
    QVERIFY(typing_->prediction_window_shown());
    QVERIFY(window_->isVisible());
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    QCOMPARE(editor_->toPlainText(), QStringLiteral("The cat"));
}

void TestPredictionTyping::prediction_off_asks_nothing()
{
    typing_->set_prediction_on(false);
    type(QStringLiteral("the ca"));
    // With prediction off, Backspace only erases and F1 inserts nothing; no request is made at
    // all.
    QTest::keyClick(editor_.get(), Qt::Key_Backspace);
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    QVERIFY(ranking_->requests.isEmpty());
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the c"));
}

void TestPredictionTyping::speech_feedback_says_each_word_once_data()
{
    QTest::addColumn<QString>("before");  // typed, and its speech heard out
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("speaks");
    // Only the first blank or full stop after a word speaks it; a second blank, a blank after the
    // full stop, or a letter does not.
    QTest::newRow("blank after a word") << "cat" << " " << true;
    QTest::newRow("second blank") << "cat " << " " << false;
    QTest::newRow("full stop after a word") << "the dog" << "." << true;
    QTest::newRow("blank after a full stop") << "the dog." << " " << false;
    QTest::newRow("letter") << "the dog" << "s" << false;
}

void TestPredictionTyping::speech_feedback_says_each_word_once()
{
    QFETCH(QString, before);
    QFETCH(QString, key);
    prefs_->set_speech_feedback(true);
    auto *feedback = typing_->findChild<SpeechClient *>();
    QVERIFY(feedback);
    type(before);
    // The speech of the text typed before is awaited, so only the key's own speech is seen.
    QTRY_VERIFY(!feedback->speaking());
    type(key);
    QTEST(feedback->speaking(), "speaks");
}

void TestPredictionTyping::candidates_number_reaches_engine_and_window()
{
    // The new number reaches both the ranking and the window's row count, and the call returns 0.
    QCOMPARE(typing_->set_candidates_number(5), 0);
    QCOMPARE(ranking_->number, 5);
    QCOMPARE(window_->widget()->rows_number(), 5);
}

void TestPredictionTyping::new_number_of_rows_shows_the_window_again_data()
{
    QTest::addColumn<QString>("meanwhile");  // before the window comes back
    QTest::addColumn<bool>("shown");
    QTest::newRow("nothing") << "" << true;
    QTest::newRow("prediction switched off") << "off" << false;
    QTest::newRow("the caret moved") << "caret" << false;
    QTest::newRow("a word ended") << "word end" << false;
    QTest::newRow("main window minimised, then restored") << "minimised" << false;
}

// A new number of rows hides the window for a moment and shows it again,
// unless what it offered went meanwhile or the main window was minimised
// (it comes back as the main window is restored).
void TestPredictionTyping::new_number_of_rows_shows_the_window_again()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, shown);
    // A window of its own lets this test minimise and restore the main window.
    PredictingWindow predicting(prefs_.get(), speech_.get());
    QWidget &main_window = predicting.main_window;
    CmTextEdit *editor = predicting.editor;
    PredictionTyping *typing = predicting.typing;
    WpWindow *window = predicting.window;
    main_window.resize(400, 300);
    editor->resize(main_window.size());
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("The m"));
    QVERIFY(window->isVisible());

    // The new number hides the window at once; reshow_timer brings it back later.
    QCOMPARE(typing->set_candidates_number(5), 0);
    QVERIFY(!window->isVisible());
    if (meanwhile == QLatin1String("off")) {
        typing->set_prediction_on(false);
    } else if (meanwhile == QLatin1String("caret")) {
        QTest::keyClick(editor, Qt::Key_Home);
    } else if (meanwhile == QLatin1String("word end")) {
        QTest::keyClick(editor, Qt::Key_Period);
    } else if (meanwhile == QLatin1String("minimised")) {
        main_window.showMinimized();
        QVERIFY(main_window.isMinimized());
    }
    auto *reshow = typing->findChild<QTimer *>(QStringLiteral("reshow_timer"));
    QVERIFY(reshow);
    // The timer is waited out, then pending events run so any show has taken effect.
    QTRY_VERIFY(!reshow->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(window->isVisible(), shown);
    QCOMPARE(typing->prediction_window_shown(), shown);

    if (meanwhile == QLatin1String("minimised")) {
        main_window.showNormal();
        QTRY_VERIFY(window->isVisible());
        QVERIFY(typing->prediction_window_shown());
        // What it offered is still offered.
        QTest::keyClick(editor, Qt::Key_F1);
        // F1 inserts the first offered word, "morning", in place of "m".
        QCOMPARE(editor->toPlainText(), QStringLiteral("The morning"));
    }
}

void TestPredictionTyping::window_placed_beside_caret()
{
    // The editor is made wide enough that the window fits beside the caret.
    editor_->resize(600, 200);
    set_text(QStringLiteral("Some words before the "));
    type(QStringLiteral("t"));
    QVERIFY(typing_->prediction_window_shown());
    const QRect caret = editor_->cursorRect();
    const QPoint corner = editor_->viewport()->mapToGlobal(caret.bottomRight());
    // Right of and below the caret, inside the screen with a margin.
    QVERIFY2(window_->x() > corner.x(), qPrintable(QStringLiteral("%1 <= %2").arg(window_->x()).arg(corner.x())));
    QVERIFY(window_->y() > corner.y());
    // The window stays at least 80 pixels clear of the desktop's right edge.
    QVERIFY(window_->x() + window_->width() <= editor_->desktop_width() - 80);
}

void TestPredictionTyping::window_wholly_on_screen_data()
{
    QTest::addColumn<int>("lines_before");
    QTest::addColumn<bool>("above");
    QTest::newRow("caret on the first line") << 0 << false;
    QTest::newRow("caret in the middle") << 8 << false;
    // 200 lines put the caret on the screen's last line, so the window must go above it.
    QTest::newRow("caret on the last line") << 200 << true;
}

void TestPredictionTyping::window_wholly_on_screen()
{
    QFETCH(int, lines_before);
    QFETCH(bool, above);
    const QRect available = editor_->screen()->availableGeometry();
    editor_->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(editor_.get()));
    set_text(QStringLiteral("line\n").repeated(lines_before) + QStringLiteral("The cat sat on the "));
    // The caret is scrolled into view so its line is on screen before the key.
    editor_->ensureCursorVisible();
    type(QStringLiteral("m"));
    QVERIFY(typing_->prediction_window_shown());

    const QRect caret = editor_->cursorRect();
    // A band across the full available width at the caret's line; the window must not overlap it.
    const QRect line(0, editor_->viewport()->mapToGlobal(caret.topLeft()).y(), available.width(),
                     caret.height());
    const QRect window = window_->frameGeometry();
    QVERIFY2(available.contains(window), qPrintable(QStringLiteral("window (%1,%2 %3x%4) off %5x%6")
                                                        .arg(window.x()).arg(window.y())
                                                        .arg(window.width()).arg(window.height())
                                                        .arg(available.width()).arg(available.height())));
    QVERIFY(!window.intersects(line));
    QCOMPARE(window.bottom() < line.top(), above);
    // F1 inserts the word shown in the first row.
    QTest::keyClick(editor_.get(), Qt::Key_F1);
    // F1 replaces "m" with the first row, "cat".
    QVERIFY(editor_->toPlainText().endsWith(QStringLiteral("The cat sat on the cat")));
}

void TestPredictionTyping::standalone_window_kept_on_screen()
{
    prefs_->set_standalone_window(true);
    PredictingWindow predicting(prefs_.get(), speech_.get());
    QWidget &main_window = predicting.main_window;
    CmTextEdit *editor = predicting.editor;
    PredictionTyping *standalone = predicting.typing;
    WpWindow *window = predicting.window;
    main_window.resize(400, 300);
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    // The geometry is passed as height, then width.
    standalone->set_main_window_geometry(main_window.height(), main_window.width());
    main_window.showMaximized();
    QTRY_VERIFY(main_window.windowState() & Qt::WindowMaximized);
    editor->resize(main_window.size());
    editor->setFocus();

    const QRect available = main_window.screen()->availableGeometry();
    QTest::keyClicks(editor, QStringLiteral("m"));
    QVERIFY(standalone->prediction_window_shown());
    QVERIFY(available.contains(window->frameGeometry()));

    // Left off the screen (a smaller screen before, a move by the user), it
    // comes back when the main window is restored.
    window->move(available.left(), available.bottom() + 40);
    main_window.showNormal();
    QTRY_VERIFY(!(main_window.windowState() & Qt::WindowMaximized));
    // Restoring the main window brings the off-screen window back inside the area.
    QVERIFY(available.contains(window->frameGeometry()));
    // A window on the screen stays where the user put it.
    window->move(available.topLeft() + QPoint(30, 40));
    // Moving the main window leaves a window the user put on the screen where it is.
    main_window.move(main_window.pos() + QPoint(5, 5));
    QTRY_COMPARE(main_window.pos(), available.topLeft() + QPoint(5, 5));
    QCOMPARE(window->pos(), available.topLeft() + QPoint(30, 40));
}

void TestPredictionTyping::window_follows_its_line_data()
{
    // What happens to the editor (a window of its own here) once the window
    // is shown beside the caret on its last line.
    QTest::addColumn<QString>("change");
    QTest::newRow("restored") << "restored";
    QTest::newRow("maximised") << "maximised";
    QTest::newRow("moved") << "moved";
    QTest::newRow("resized") << "resized";
    QTest::newRow("scrolled") << "scrolled";
}

// The window beside the caret goes with the caret's line wherever the
// line goes on the screen: right below it, or right above it when there is
// no room below, never over it; then at the next key too.
void TestPredictionTyping::window_follows_its_line()
{
    QFETCH(QString, change);
    const QRect available = editor_->screen()->availableGeometry();
    // The editor starts at a small size well inside the available area.
    editor_->setGeometry(QRect(available.topLeft() + QPoint(60, 40), QSize(420, 240)));
    // In the restored case the editor starts maximised, so that it can then be restored.
    if (change == QLatin1String("restored"))
        editor_->showMaximized();
    QVERIFY(QTest::qWaitForWindowExposed(editor_.get()));
    // Forty lines before the sentence leave the caret on the visible last line.
    set_text(QStringLiteral("line\n").repeated(40) + QStringLiteral("The cat sat on the "));
    editor_->ensureCursorVisible();
    type(QStringLiteral("m"));
    QVERIFY(typing_->prediction_window_shown());

    // Right below the line or right above it, clear of it: within two lines.
    auto beside = [&](QString *why) {
        const QRect caret = editor_->cursorRect();
        const int top = editor_->viewport()->mapToGlobal(caret.topLeft()).y();
        const QRect line(available.left(), top, available.width(), caret.height());
        const QRect window = window_->frameGeometry();
        *why = QStringLiteral("window %1,%2 %3x%4, line %5-%6")
                   .arg(window.x()).arg(window.y()).arg(window.width()).arg(window.height())
                   .arg(line.top()).arg(line.bottom());
        // The window counts as beside the line when its top is within two caret heights below the
        // line, or its bottom within two caret heights above it.
        const int reach = 2 * caret.height();
        return available.contains(window) && !window.intersects(line)
               && ((window.top() > line.bottom() && window.top() <= line.bottom() + reach)
                   || (window.bottom() < line.top() && window.bottom() >= line.top() - reach));
    };
    QString why;
    QVERIFY2(beside(&why), qPrintable(why));
    // Shown and settled: nothing of the showing is left to place it again,
    // so only the change below can move it.
    QVERIFY(QTest::qWaitForWindowExposed(window_));
    // follow_timer going idle shows that no placing is left pending from the show.
    auto *follow = typing_->findChild<QTimer *>(QStringLiteral("follow_timer"));
    QVERIFY(follow);
    QTRY_VERIFY(!follow->isActive());

    if (change == QLatin1String("restored")) {
        editor_->showNormal();
        QTRY_VERIFY(!(editor_->windowState() & Qt::WindowMaximized));
    } else if (change == QLatin1String("maximised")) {
        editor_->showMaximized();
        QTRY_VERIFY(editor_->windowState() & Qt::WindowMaximized);
    } else if (change == QLatin1String("moved")) {
        const QPoint to = editor_->pos() + QPoint(150, 120);
        editor_->move(to);
        QTRY_COMPARE(editor_->pos(), to);
    } else if (change == QLatin1String("resized")) {
        editor_->resize(editor_->width() - 60, editor_->height() - 100);
    } else {
        // Scrolling up by three caret heights moves the caret's line down the screen.
        editor_->verticalScrollBar()->setValue(editor_->verticalScrollBar()->value()
                                               - 3 * editor_->cursorRect().height());
    }
    QTRY_VERIFY2(beside(&why), qPrintable(why));
    // The next key leaves it beside the line, the text brought into view.
    type(QStringLiteral("a"));
    QVERIFY(typing_->prediction_window_shown());
    QTRY_VERIFY2(beside(&why), qPrintable(why));
    // The typed letter lands after "m", and the window stays beside the line.
    QVERIFY(editor_->toPlainText().endsWith(QStringLiteral("The cat sat on the ma")));
}

QTEST_MAIN(TestPredictionTyping)
#include "test_prediction_typing.moc"
