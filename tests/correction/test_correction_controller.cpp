// A correction on a QTextEdit with a fake spelling client: which text is
// sent, the length limit, where each error kind is marked, and approving.
#include <QtTest>

#include <QTextBlock>
#include <QTextEdit>

#include "CorrectionController.h"
#include "OPreferences.h"
#include "TestServices.h"

using Outcome = SpellingSender::Outcome;
Q_DECLARE_METATYPE(SpellingSender::Outcome)
using Marks = QList<QPair<QPair<int, int>, QString>>; // (start, end), colour

namespace {

class Host : public CorrectionHost
{
public:
    void show_message_box(const QString &text) override { messages.append(text); }
    void set_suggestions(const QMap<int, WordSuggestion> &words) override { suggestions = words; }
    void close_main_window() override { ++closes; }
    void after_reply() override { ++replies; }

    QStringList messages;
    QMap<int, WordSuggestion> suggestions;
    int closes = 0;
    int replies = 0;
};

// Answers each request with a reply reporting the given words.
class FakeSender : public SpellingSender
{
public:
    Outcome send_text_to_server(const QString &elements, bool, QByteArray &reply) override
    {
        sent.append(elements);
        if (before_reply)
            before_reply();
        if (outcome != Outcome::Corrected)
            return outcome;
        QByteArray body = "<r>";
        for (auto it = reported.begin(); it != reported.end(); ++it)
            body += "<wd id='" + QByteArray::number(it.key()) + "' errType='" + it.value()
                    + "'><sugg id='1' val='fix'><desc>a meaning</desc></sugg></wd>";
        reply = body + "</r>";
        return Outcome::Corrected;
    }

    QMap<int, QByteArray> reported; // word number -> reply code
    QStringList sent;
    std::function<void()> before_reply;
    Outcome outcome = Outcome::Corrected; // any other comes without a reply
};

// Every run of characters carrying a wavy underline, with its colour.
Marks marks_of(QTextDocument *document)
{
    Marks marks;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat f = fragment.charFormat();
            if (f.underlineStyle() != QTextCharFormat::WaveUnderline)
                continue;
            const QString color = f.underlineColor().name().toUpper();
            const int start = fragment.position(), end = start + fragment.length();
            if (!marks.isEmpty() && marks.last().first.second == start && marks.last().second == color)
                marks.last().first.second = end;
            else
                marks.append({{start, end}, color});
        }
    }
    return marks;
}

} // namespace

class TestCorrectionController : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void text_for_action_data();
    void text_for_action();
    void limits_data();
    void limits();
    void marking_data();
    void marking();
    void region_and_caret();
    void approve_clears_marks();
    void one_correction_at_a_time();
    void cancelled_wait_leaves_the_text_unmarked();
    void outcome_reaches_the_window_data();
    void outcome_reaches_the_window();
    void sign_in_leaves_the_document_data();
    void sign_in_leaves_the_document();

private:
    void set_text(const QString &text) { editor_->setPlainText(text); }

    QTemporaryDir dir_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<QTextEdit> editor_;
    Host host_;
    FakeSender sender_;
    QStringList personal_;
    std::unique_ptr<CorrectionController> controller_;
};

void TestCorrectionController::initTestCase()
{
    prefs_ = test_preferences(dir_.path());
    QVERIFY(prefs_);
}

void TestCorrectionController::init()
{
    editor_ = std::make_unique<QTextEdit>();
    host_ = Host();
    sender_.reported.clear();
    sender_.sent.clear();
    sender_.before_reply = nullptr;
    sender_.outcome = SpellingSender::Outcome::Corrected;
    personal_.clear();
    controller_ = std::make_unique<CorrectionController>(
        editor_.get(), prefs_.get(), &sender_, &host_,
        [this](const QString &word) { return personal_.contains(word); });
}

void TestCorrectionController::text_for_action_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("anchor");   // -1: no selection
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("start");

    QTest::newRow("selection inside words") << "Helo wrld today" << 1 << 7 << "Helo wrld" << 0;
    QTest::newRow("selection backwards") << "Helo wrld today" << 7 << 1 << "Helo wrld" << 0;
    QTest::newRow("selection of whole words") << "one two three" << 4 << 7 << "two" << 4;
    QTest::newRow("caret inside a word") << "one two three" << -1 << 5 << "two three" << 4;
    QTest::newRow("caret at the start") << "one two" << -1 << 0 << "one two" << 0;
    QTest::newRow("caret after the last word") << "one two   " << -1 << 9 << "one two   " << 0;
    QTest::newRow("empty document") << "" << -1 << 0 << "" << 0;
}

void TestCorrectionController::text_for_action()
{
    QFETCH(QString, text);
    QFETCH(int, anchor);
    QFETCH(int, position);
    QFETCH(QString, expected);
    QFETCH(int, start);

    set_text(text);
    QTextCursor c = editor_->textCursor();
    c.setPosition(anchor < 0 ? position : anchor);
    c.setPosition(position, anchor < 0 ? QTextCursor::MoveAnchor : QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);

    QString chosen;
    QCOMPARE(controller_->text_for_action(chosen), start);
    QCOMPARE(chosen, expected);
    QCOMPARE(controller_->correction_area().selectionStart(), start);
}

void TestCorrectionController::limits_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("message");

    const QString longest = QString("word ").repeated(639) + "words";
    QTest::newRow("3200 characters") << "  " + longest + "\n" << int(CorrectionController::Result::Sent)
                                     << QString();
    QTest::newRow("3201 characters") << longest + "s" << int(CorrectionController::Result::TooLong)
                                     << CorrectionMessages::kTooLong;
    QTest::newRow("nothing") << "   " << int(CorrectionController::Result::Empty)
                             << CorrectionMessages::kSelectText;
    QTest::newRow("no word") << "?! ..." << int(CorrectionController::Result::NoWords)
                             << CorrectionMessages::kSelectSome;
}

void TestCorrectionController::limits()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, message);

    set_text(text);
    editor_->moveCursor(QTextCursor::Start);
    QCOMPARE(int(controller_->on_correct_text()), result);
    QCOMPARE(host_.messages, message.isEmpty() ? QStringList() : QStringList{message});
    QCOMPARE(sender_.sent.size(), message.isEmpty() ? 1 : 0);
    QVERIFY(!controller_->is_correcting());
}

void TestCorrectionController::marking_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reported"); // "number:code ..."
    QTest::addColumn<Marks>("expected");

    const QString red = "#FF0000", blue = "#0000FF", green = "#008000";
    QTest::newRow("misspelled") << "Helo wrld" << "1:m" << Marks{{{0, 4}, red}};
    QTest::newRow("confused") << "their cat" << "1:c" << Marks{{{0, 5}, blue}};
    QTest::newRow("grammar") << "we was" << "2:g" << Marks{{{3, 6}, green}};
    QTest::newRow("merged and the next word") << "to gether now" << "1:nm"
                                              << Marks{{{0, 9}, red}};
    QTest::newRow("merged then misspelled") << "to gether wrld" << "1:nm 3:m"
                                            << Marks{{{0, 9}, red}, {{10, 14}, red}};
    QTest::newRow("dp takes the next character") << "word, next" << "1:dp" << Marks{{{0, 5}, green}};
    QTest::newRow("curly apostrophe") << QString::fromUtf8("I can\u2019t go to the libary.")
                                      << "2:m 6:m" << Marks{{{2, 7}, red}, {{18, 24}, red}};
    QTest::newRow("whole words only") << "Brandon and Brandon and" << "2:g 4:g"
                                      << Marks{{{8, 11}, green}, {{20, 23}, green}};
    QTest::newRow("same word twice, second reported") << "teh cat teh" << "3:m"
                                                      << Marks{{{8, 11}, red}};
    QTest::newRow("personal dictionary word") << "Quillory wrld" << "1:m 2:m"
                                              << Marks{{{9, 13}, red}};
    QTest::newRow("several lines") << "Helo\nwrld" << "2:m" << Marks{{{5, 9}, red}};
    QTest::newRow("third line") << "one\ntwo\nHelo wrld" << "4:m" << Marks{{{13, 17}, red}};
    // The same misspelling again: each report marks its own place.
    QTest::newRow("same misspelling twice in a row") << "teh teh" << "1:m 2:m"
                                                     << Marks{{{0, 3}, red}, {{4, 7}, red}};
    QTest::newRow("same misspelling twice apart") << "teh cat teh" << "1:m 3:m"
                                                  << Marks{{{0, 3}, red}, {{8, 11}, red}};
    QTest::newRow("same misspelling three times") << "teh teh, teh" << "1:m 2:m 3:m"
                                                  << Marks{{{0, 3}, red}, {{4, 7}, red}, {{9, 12}, red}};
    QTest::newRow("same word twice, first reported") << "teh cat teh" << "1:m"
                                                     << Marks{{{0, 3}, red}};
    QTest::newRow("same word on two lines") << "teh\nteh" << "1:m 2:m"
                                            << Marks{{{0, 3}, red}, {{4, 7}, red}};
}

void TestCorrectionController::marking()
{
    QFETCH(QString, text);
    QFETCH(QString, reported);
    QFETCH(Marks, expected);

    personal_ = QStringList{"Quillory"};
    for (const QString &item : reported.split(' ')) {
        const QStringList parts = item.split(':');
        sender_.reported.insert(parts[0].toInt(), parts[1].toLatin1());
    }
    set_text(text);
    editor_->moveCursor(QTextCursor::Start);
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(marks_of(editor_->document()), expected);
    QVERIFY(host_.messages.isEmpty());
    QCOMPARE(host_.suggestions.size(), controller_->xml_builder()->words().size());
}

void TestCorrectionController::region_and_caret()
{
    // A reported word that is no longer where it was is skipped; marking
    // goes on with the next.
    set_text("aaa Helo bbb wrld ccc");
    sender_.reported = {{1, "m"}, {3, "m"}};
    sender_.before_reply = [this] {
        QTextCursor c(editor_->document());
        c.setPosition(4);
        c.setPosition(8, QTextCursor::KeepAnchor);
        c.insertText("Hola");
    };
    QTextCursor c = editor_->textCursor();
    c.setPosition(4);
    c.setPosition(16, QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(marks_of(editor_->document()), (Marks{{{13, 17}, "#FF0000"}}));
    // The region under correction is painted; the caret stands at its end.
    QTextCursor probe(editor_->document());
    probe.setPosition(5);
    QCOMPARE(probe.charFormat().background().color().name().toUpper(), QString("#FFFFE0"));
    probe.setPosition(19);
    QCOMPARE(probe.charFormat().background().color().name().toUpper(), QString("#FFFFFF"));
    QCOMPARE(editor_->textCursor().position(), 17);
    QVERIFY(!editor_->textCursor().hasSelection());
}

void TestCorrectionController::approve_clears_marks()
{
    QString text;
    set_text("   ");
    QVERIFY(!controller_->on_apply_approve(text));
    QCOMPARE(host_.messages, QStringList{CorrectionMessages::kNoText});

    set_text("Helo wrld ");
    sender_.reported = {{1, "m"}, {2, "m"}};
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(marks_of(editor_->document()).size(), 2);
    QVERIFY(controller_->on_apply_approve(text));
    QCOMPARE(text, QString("Helo wrld"));
    QVERIFY(marks_of(editor_->document()).isEmpty());
    QTextCursor probe(editor_->document());
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().background().color().name().toUpper(), QString("#FFFFFF"));
}

void TestCorrectionController::one_correction_at_a_time()
{
    set_text("Helo");
    CorrectionController::Result inner = CorrectionController::Result::Sent;
    bool approved = true;
    sender_.before_reply = [&] {
        inner = controller_->on_correct_text();
        QString text;
        approved = controller_->on_apply_approve(text);
    };
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(inner, CorrectionController::Result::Busy);
    QVERIFY(!approved);
    QCOMPARE(sender_.sent.size(), 1);
}

void TestCorrectionController::cancelled_wait_leaves_the_text_unmarked()
{
    set_text("Helo wrld");
    sender_.outcome = SpellingSender::Outcome::Cancelled;
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(controller_->last_outcome(), SpellingSender::Outcome::Cancelled);
    QCOMPARE(editor_->toPlainText(), QString("Helo wrld"));
    QVERIFY(marks_of(editor_->document()).isEmpty());
    // Not even the painted area of the correction stays.
    QTextCursor probe(editor_->document());
    probe.setPosition(2);
    QCOMPARE(probe.charFormat().background().color().name().toUpper(), QString("#FFFFFF"));
    QVERIFY(host_.messages.isEmpty());
}

void TestCorrectionController::outcome_reaches_the_window_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("marks");
    QTest::addColumn<int>("closes");
    QTest::newRow("corrected: marked") << Outcome::Corrected << 1 << 0;
    QTest::newRow("failed") << Outcome::Failed << 0 << 0;
    QTest::newRow("cancelled") << Outcome::Cancelled << 0 << 0;
    // No credentials given: the program ends, the ordinary way.
    QTest::newRow("declined: the window closes") << Outcome::Declined << 0 << 1;
}

void TestCorrectionController::outcome_reaches_the_window()
{
    QFETCH(Outcome, outcome);
    QFETCH(int, marks);
    QFETCH(int, closes);
    set_text("Helo");
    sender_.reported = {{1, "m"}};
    sender_.outcome = outcome;
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(controller_->last_outcome(), outcome);
    QCOMPARE(marks_of(editor_->document()).size(), marks);
    QCOMPARE(host_.closes, closes);
}

void TestCorrectionController::sign_in_leaves_the_document_data()
{
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<int>("replies");
    QTest::addColumn<int>("closes");
    QTest::newRow("corrected: the window hears of it") << Outcome::Corrected << 1 << 0;
    QTest::newRow("cancelled") << Outcome::Cancelled << 0 << 0;
    QTest::newRow("declined: the window closes") << Outcome::Declined << 0 << 1;
}

void TestCorrectionController::sign_in_leaves_the_document()
{
    QFETCH(Outcome, outcome);
    QFETCH(int, replies);
    QFETCH(int, closes);
    // The user's saved text, which holds a word of the sign-in request.
    set_text("Welcome back, my essay");
    editor_->document()->setModified(false);
    sender_.reported = {{1, "m"}};
    sender_.outcome = outcome;
    QCOMPARE(controller_->sign_in("Welcome to Orvane."), CorrectionController::Result::Sent);
    QCOMPARE(sender_.sent.size(), 1);
    QCOMPARE(controller_->last_outcome(), outcome);
    QCOMPARE(host_.replies, replies);
    QCOMPARE(host_.closes, closes);
    QCOMPARE(editor_->toPlainText(), QString("Welcome back, my essay"));
    QVERIFY(marks_of(editor_->document()).isEmpty());
    QVERIFY(host_.suggestions.isEmpty());
    QVERIFY(!editor_->document()->isModified());
    QVERIFY(!editor_->document()->isUndoAvailable());
}

QTEST_MAIN(TestCorrectionController)
#include "test_correction_controller.moc"
