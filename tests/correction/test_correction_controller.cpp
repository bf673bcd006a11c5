// A correction on a QTextEdit with a fake spelling client: which text is
// sent, the length limit, where each error kind is marked, and approving.
#include <QtTest>

#include <QMenu>
#include <QTextBlock>
#include <QTextEdit>

#include "CmTextEdit.h"
#include "CorrectionController.h"
#include "DocumentMarks.h"
#include "ErrorMarks.h"
#include "OPreferences.h"
#include "TestServices.h"

#include <functional>
#include <memory>
#include <vector>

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
    void after_reply() override
    {
        ++replies;
        if (on_reply)
            on_reply();
    }

    QStringList messages;
    QMap<int, WordSuggestion> suggestions;
    int closes = 0;
    int replies = 0;
    std::function<void()> on_reply;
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

// Every run the editor's marks underline, with its colour; runs that touch
// in the same colour read as one.
Marks marks_of(QTextEdit *editor)
{
    Marks marks;
    for (const ErrorMarks::Run &run : ErrorMarks::of(editor)->marks()) {
        const QString color = run.color.name().toUpper();
        if (!marks.isEmpty() && marks.last().first.second == run.start && marks.last().second == color)
            marks.last().first.second = run.end;
        else
            marks.append({{run.start, run.end}, color});
    }
    return marks;
}

// A document with the user's own formats: a highlight, an underline, a
// coloured run and plain text, each holding a word the service reports.
const QString kUserFormats = QStringLiteral(
    "<p>Plain <span style=\"background-color:#00ff00\">helo shade</span> and <u>wrld line</u>, "
    "<span style=\"color:#aa00aa\">teh ink</span>, plain tset.</p>");
// The colours a correction paints with by default.
const QStringList kCorrectionColours{"#ffffe0", "#ffffff", "#ff0000", "#0000ff", "#008000"};

// The format of every character of the document, in order.
QVector<QTextCharFormat> char_formats(const QTextDocument *document)
{
    QVector<QTextCharFormat> formats;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            for (int i = 0; i < it.fragment().length(); ++i)
                formats.append(it.fragment().charFormat());
        }
        formats.append(block.charFormat());  // the paragraph's end
    }
    return formats;
}

// The editor's wavy underlines drawn over the text: "word #COLOUR". Each
// is drawn with its text in the text's own colour, or an underline of the
// user's would hide it: "(hidden)" follows one that is not.
QStringList wavy_selections(const QTextEdit &editor)
{
    QStringList wavy;
    for (const QTextEdit::ExtraSelection &s : editor.extraSelections()) {
        if (s.format.underlineStyle() != QTextCharFormat::WaveUnderline)
            continue;
        const QBrush own = s.cursor.charFormat().foreground();
        const QColor text = own.style() == Qt::NoBrush ? editor.palette().text().color() : own.color();
        const bool drawn = s.format.foreground().style() != Qt::NoBrush && s.format.foreground().color() == text;
        wavy.append(s.cursor.selectedText() + ' ' + s.format.underlineColor().name().toUpper()
                    + (drawn ? "" : " (hidden)"));
    }
    return wavy;
}

// The texts under the editor's extra selections painted in colour.
QStringList painted(const QTextEdit &editor, const QColor &colour)
{
    QStringList texts;
    for (const QTextEdit::ExtraSelection &s : editor.extraSelections()) {
        if (s.format.background().color() == colour)
            texts.append(s.cursor.selectedText());
    }
    return texts;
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
    void reply_after_the_text_went_data();
    void reply_after_the_text_went();
    void approve_clears_marks();
    void one_correction_at_a_time();
    void cancelled_wait_leaves_the_text_unmarked();
    void outcome_reaches_the_window_data();
    void outcome_reaches_the_window();
    void sign_in_leaves_the_document_data();
    void sign_in_leaves_the_document();
    void users_formats_stay_data();
    void users_formats_stay();
    void marks_follow_edits_data();
    void marks_follow_edits();
    void undo_brings_back_the_whole_mark_data();
    void undo_brings_back_the_whole_mark();
    void format_changes_take_no_mark_data();
    void format_changes_take_no_mark();
    void kept_marks_are_bounded();
    void nothing_kept_past_the_correction_data();
    void nothing_kept_past_the_correction();
    void marks_drawn_when_the_hold_ends_data();
    void marks_drawn_when_the_hold_ends();

private:
    void set_text(const QString &text) { editor_->setPlainText(text); }
    // "the helo world" with "helo" (4..8) marked; its marks.
    ErrorMarks *helo_marked()
    {
        set_text("the helo world");
        ErrorMarks *marks = ErrorMarks::of(editor_.get());
        QTextCursor word(editor_->document());
        word.setPosition(4);
        word.setPosition(8, QTextCursor::KeepAnchor);
        return marks->mark(word, "#FF0000") ? marks : nullptr;
    }

    QTemporaryDir dir_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<QTextEdit> editor_;
    Host host_;
    FakeSender sender_;
    QStringList personal_;
    // Called as each reported word is looked up in the personal dictionary,
    // while the reply's marks are laid.
    std::function<void()> on_lookup_;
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
    on_lookup_ = nullptr;
    controller_ = std::make_unique<CorrectionController>(
        editor_.get(), prefs_.get(), &sender_, &host_,
        [this](const QString &word) {
            if (on_lookup_)
                on_lookup_();
            return personal_.contains(word);
        });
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
    QStringList drawn_at_reply;
    host_.on_reply = [&] { drawn_at_reply = wavy_selections(*editor_); };
    // The reply's marks are drawn once, after the last is laid: none while
    // they are laid one by one.
    QStringList drawn_while_laid;
    on_lookup_ = [&] { drawn_while_laid << wavy_selections(*editor_); };
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    on_lookup_ = nullptr;
    QCOMPARE(drawn_while_laid, QStringList());
    QCOMPARE(marks_of(editor_.get()), expected);
    // The marks are drawn before the window hears of the reply (and shows
    // a notice over them, the first time).
    QCOMPARE(drawn_at_reply, wavy_selections(*editor_));
    QCOMPARE(drawn_at_reply.isEmpty(), expected.isEmpty());
    QVERIFY(host_.messages.isEmpty());
    QCOMPARE(host_.suggestions.size(), controller_->xml_builder()->words().size());
}

void TestCorrectionController::region_and_caret()
{
    // A reported word that is no longer where it was is skipped; marking
    // goes on with the next.
    set_text("aaa Helo bbb wrld ccc");
    sender_.reported = {{2, "m"}, {4, "m"}};
    sender_.before_reply = [this] {
        QTextCursor c(editor_->document());
        c.setPosition(4);
        c.setPosition(8, QTextCursor::KeepAnchor);
        c.insertText("Hola");
    };
    QTextCursor c = editor_->textCursor();
    c.setPosition(1);
    c.setPosition(16, QTextCursor::KeepAnchor);
    editor_->setTextCursor(c);
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(marks_of(editor_.get()), (Marks{{{13, 17}, "#FF0000"}}));
    // The region under correction is painted; the caret stands at its end.
    const ErrorMarks::Run area = ErrorMarks::of(editor_.get())->area();
    QCOMPARE(area.start, 0);
    QCOMPARE(area.end, 17);
    QCOMPARE(area.color.name().toUpper(), QString("#FFFFE0"));
    QCOMPARE(editor_->textCursor().position(), 17);
    QVERIFY(!editor_->textCursor().hasSelection());
}

void TestCorrectionController::reply_after_the_text_went_data()
{
    // What happens to "aaa Helo bbb wrld ccc" while the reply is awaited;
    // the reply reports Helo and wrld.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("marked");
    QTest::newRow("a word edited") << "edit" << "wrld";
    QTest::newRow("cleared") << "clear" << "";
    QTest::newRow("a new text with the words") << "replace" << "";
    QTest::newRow("everything typed over") << "type over" << "";
}

void TestCorrectionController::reply_after_the_text_went()
{
    QFETCH(QString, change);
    QFETCH(QString, marked);
    set_text("aaa Helo bbb wrld ccc");
    sender_.reported = {{2, "m"}, {4, "m"}};
    sender_.before_reply = [&] {
        QTextCursor c(editor_->document());
        if (change == QLatin1String("edit")) {
            c.setPosition(4);
            c.setPosition(8, QTextCursor::KeepAnchor);
            c.insertText("Hola");
        } else if (change == QLatin1String("clear")) {
            editor_->clear();
        } else if (change == QLatin1String("replace")) {
            editor_->setPlainText("Helo bbb wrld");
        } else {
            c.select(QTextCursor::Document);
            c.insertText("Helo bbb wrld");
        }
    };
    editor_->moveCursor(QTextCursor::Start);
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(marked_words(editor_.get()).join('|'), marked);
    if (marked.isEmpty())
        QCOMPARE(ErrorMarks::of(editor_.get())->area().end, 0);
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
    QCOMPARE(marks_of(editor_.get()).size(), 2);
    QVERIFY(controller_->on_apply_approve(text));
    QCOMPARE(text, QString("Helo wrld"));
    QVERIFY(marks_of(editor_.get()).isEmpty());
    QCOMPARE(ErrorMarks::of(editor_.get())->area(), ErrorMarks::Run());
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
    QVERIFY(marks_of(editor_.get()).isEmpty());
    // Not even the painted area of the correction stays.
    QCOMPARE(ErrorMarks::of(editor_.get())->area(), ErrorMarks::Run());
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
    QCOMPARE(marks_of(editor_.get()).size(), marks);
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
    QVERIFY(marks_of(editor_.get()).isEmpty());
    QVERIFY(host_.suggestions.isEmpty());
    QVERIFY(!editor_->document()->isModified());
    QVERIFY(!editor_->document()->isUndoAvailable());
}

void TestCorrectionController::users_formats_stay_data()
{
    QTest::addColumn<QString>("ending");  // approve, cancel (the wait), choose
    QTest::addColumn<QString>("word");    // whose suggestion is chosen

    QTest::newRow("approve") << "approve" << QString();
    QTest::newRow("cancel") << "cancel" << QString();
    QTest::newRow("suggestion for a highlighted word") << "choose" << "helo";
    QTest::newRow("suggestion for an underlined word") << "choose" << "wrld";
    QTest::newRow("suggestion for a coloured word") << "choose" << "teh";
    QTest::newRow("suggestion for a plain word") << "choose" << "tset";
}

void TestCorrectionController::users_formats_stay()
{
    QFETCH(QString, ending);
    QFETCH(QString, word);
    TestServices env;
    QVERIFY(env.ok());
    CmTextEdit editor(env.services, nullptr);
    editor.resize(700, 300);
    editor.show();
    editor.setHtml(kUserFormats);
    const QString html = editor.toHtml();
    const QString plain = editor.toPlainText();
    const QVector<QTextCharFormat> before = char_formats(editor.document());
    QVERIFY(!editor.document()->isUndoAvailable());

    CorrectionController controller(&editor, prefs_.get(), &sender_, &host_);
    sender_.reported = {{2, "m"}, {5, "c"}, {7, "g"}, {10, "m"}};
    QStringList painted_while_waiting;
    sender_.before_reply = [&] { painted_while_waiting = painted(editor, QColor("#FFFFE0")); };
    if (ending == QLatin1String("cancel"))
        sender_.outcome = Outcome::Cancelled;
    editor.moveCursor(QTextCursor::Start);
    QCOMPARE(controller.on_correct_text(), CorrectionController::Result::Sent);
    // While the correction runs, its region (around the user's highlight)
    // and its marks are drawn over the text.
    const QStringList region{"Plain ", " and wrld line, teh ink, plain tset."};
    QCOMPARE(painted_while_waiting, region);
    if (ending != QLatin1String("cancel")) {
        QCOMPARE(wavy_selections(editor), (QStringList{"helo #FF0000", "wrld #0000FF", "teh #008000",
                                                        "tset #FF0000"}));
        QCOMPARE(painted(editor, QColor("#FFFFE0")), region);
    }
    QVERIFY(!editor.document()->isModified());
    QVERIFY(!editor.document()->isUndoAvailable());

    int start = plain.size();  // the replaced word and what replaced it
    int old_end = start;
    int new_end = start;
    if (ending == QLatin1String("approve")) {
        QString text;
        QVERIFY(controller.on_apply_approve(text));
    } else if (ending == QLatin1String("choose")) {
        editor.set_suggestions(host_.suggestions);
        start = plain.indexOf(word);
        old_end = start + word.size();
        new_end = start + 3;
        QTextCursor at(editor.document());
        at.setPosition(start + 1);
        env.prompter.choose_action = [](QMenu *menu) -> QAction * {
            QAction *fix = menu->actions().value(0);
            if (fix)
                fix->trigger();
            return fix;
        };
        editor.contextMenu(editor.cursorRect(at).center());
        QCOMPARE(editor.toPlainText(), QString(plain).replace(word, QLatin1String("fix")));
        QCOMPARE(wavy_selections(editor).size(), 3);
        QVERIFY(!wavy_selections(editor).join(' ').contains(word));
    }

    // Every character keeps the user's format; the replacement takes the
    // format of the word it replaced.
    const QVector<QTextCharFormat> after = char_formats(editor.document());
    QCOMPARE(after.size(), before.size() + (new_end - start) - (old_end - start));
    for (int i = 0; i < after.size(); ++i) {
        const int was = i < start ? i : i < new_end ? start : i - new_end + old_end;
        QVERIFY2(after.at(i) == before.at(was), qPrintable(QString::number(i)));
    }
    // Nothing the correction painted reaches the document.
    const QString saved = editor.toHtml().toLower();
    for (const QString &colour : kCorrectionColours)
        QVERIFY2(!saved.contains(colour), qPrintable(colour));

    if (ending == QLatin1String("choose")) {
        // One undo step takes the suggestion back, and no more are needed.
        QVERIFY(editor.document()->isModified());
        editor.undo();
        QCOMPARE(editor.toPlainText(), plain);
        QCOMPARE(editor.toHtml(), html);
        QVERIFY(!editor.document()->isUndoAvailable());
        QVERIFY(!editor.document()->isModified());
    } else {
        QVERIFY(editor.extraSelections().isEmpty());
        QCOMPARE(editor.toHtml(), html);
        QVERIFY(!editor.document()->isUndoAvailable());
        QVERIFY(!editor.document()->isModified());
    }
}

void TestCorrectionController::marks_follow_edits_data()
{
    QTest::addColumn<int>("from");  // the edit: [from, to) becomes text
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("marked");  // the marked text after it

    // "the helo world" with "helo" (4..8) marked; Undo of the edit always
    // brings back "helo" marked.
    QTest::newRow("typed right after the word") << 8 << 8 << "s" << "helo";
    QTest::newRow("typed right before the word") << 4 << 4 << "x" << "helo";
    QTest::newRow("typed inside the word") << 7 << 7 << "l" << "hello";
    QTest::newRow("a letter of the word erased") << 6 << 7 << "" << "heo";
    QTest::newRow("the blank before it erased") << 3 << 4 << "" << "helo";
    QTest::newRow("the word erased") << 4 << 8 << "" << "";
    QTest::newRow("the word with its blanks erased") << 3 << 9 << "" << "";
    QTest::newRow("the word typed over") << 4 << 8 << "hello" << "";
    QTest::newRow("the whole text typed over") << 0 << 14 << "new" << "";
}

void TestCorrectionController::marks_follow_edits()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    QFETCH(QString, marked);
    ErrorMarks *marks = helo_marked();
    QVERIFY(marks);
    QTextCursor edit(editor_->document());
    edit.setPosition(from);
    edit.setPosition(to, QTextCursor::KeepAnchor);
    edit.insertText(text);

    const QString plain = editor_->toPlainText();
    QStringList runs;
    for (const ErrorMarks::Run &run : marks->marks()) {
        runs << plain.mid(run.start, run.end - run.start);
        QVERIFY(!marks->is_marked(run.end));
    }
    QCOMPARE(runs.join('|'), marked);
    // The underline drawn is the mark's.
    QStringList drawn;
    for (const QTextEdit::ExtraSelection &s : editor_->extraSelections())
        drawn << s.cursor.selectedText();
    QCOMPARE(drawn.join('|'), marked);

    // Undo, past a later edit elsewhere, brings the word back with its
    // mark; Redo takes it again, and Undo brings it back again.
    QTextCursor end(editor_->document());
    end.movePosition(QTextCursor::End);
    end.insertText(QStringLiteral("!"));
    for (int round = 0; round < 2; ++round) {
        while (editor_->document()->isUndoAvailable())
            editor_->undo();
        QCOMPARE(editor_->toPlainText(), QStringLiteral("the helo world"));
        QCOMPARE(marked_words(editor_.get()), QStringList{"helo"});
        QCOMPARE(wavy_selections(*editor_), QStringList{"helo #FF0000"});
        while (editor_->document()->isRedoAvailable())
            editor_->redo();
        QCOMPARE(marked_words(editor_.get()).join('|'), marked);
    }
    // A new text leaves nothing to bring back.
    editor_->setPlainText(QStringLiteral("the helo world"));
    edit.setPosition(0);
    edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    edit.removeSelectedText();
    editor_->undo();
    QCOMPARE(editor_->toPlainText(), QStringLiteral("the helo world"));
    QVERIFY(marked_words(editor_.get()).isEmpty());
}

namespace {

// Does to the editor what each step says: a key as QKeySequence writes it
// ("Backspace", "Ctrl+X"), or "type:" and the text typed. Each goes through
// the editor's own key handling, where Qt merges keys into undo steps.
void do_steps(QTextEdit *editor, const QStringList &steps)
{
    for (const QString &step : steps) {
        if (step.startsWith(QLatin1String("type:"))) {
            QTest::keyClicks(editor, step.mid(5));
            continue;
        }
        const int combined = QKeySequence::fromString(step)[0];
        QTest::keyClick(editor, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
}

// Undoes until the text is back (at most ten steps); false when it is not.
bool undo_to(QTextEdit *editor, const QString &text)
{
    for (int i = 0; i < 10 && editor->toPlainText() != text; ++i)
        editor->undo();
    return editor->toPlainText() == text;
}

void select(QTextEdit *editor, int anchor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(anchor);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
}

} // namespace

// A mark comes back whole with Undo when its text is back at its place,
// however the text went: whole or a piece at a time, by keys Qt merges
// into one undo step, typed over, cut.
void TestCorrectionController::undo_brings_back_the_whole_mark_data()
{
    QTest::addColumn<int>("anchor");  // the selection before the steps
    QTest::addColumn<int>("caret");
    QTest::addColumn<QStringList>("steps");

    // "the helo world", "helo" (4..8) marked.
    QTest::newRow("three Backspaces from its end") << 8 << 8 << QStringList{"Backspace", "Backspace", "Backspace"};
    QTest::newRow("four Backspaces from its end")
        << 8 << 8 << QStringList{"Backspace", "Backspace", "Backspace", "Backspace"};
    QTest::newRow("three Deletes from its start") << 4 << 4 << QStringList{"Delete", "Delete", "Delete"};
    QTest::newRow("four Deletes from its start")
        << 4 << 4 << QStringList{"Delete", "Delete", "Delete", "Delete"};
    QTest::newRow("two Backspaces from its middle") << 6 << 6 << QStringList{"Backspace", "Backspace"};
    QTest::newRow("its last letter selected and erased") << 7 << 8 << QStringList{"Delete"};
    QTest::newRow("its first letter selected and erased") << 4 << 5 << QStringList{"Backspace"};
    QTest::newRow("its last letters typed over") << 6 << 8 << QStringList{"type:p"};
    QTest::newRow("its first letters typed over") << 4 << 6 << QStringList{"type:ab"};
    QTest::newRow("the word erased") << 4 << 8 << QStringList{"Delete"};
    QTest::newRow("the word typed over") << 4 << 8 << QStringList{"type:hello"};
    QTest::newRow("the word cut") << 4 << 8 << QStringList{"Ctrl+X"};
    QTest::newRow("the whole text erased") << 0 << 14 << QStringList{"Backspace"};
    QTest::newRow("a letter typed inside, then three Backspaces")
        << 6 << 6 << QStringList{"type:x", "Backspace", "Backspace", "Backspace"};
    QTest::newRow("Backspace, a click elsewhere, Backspace again")
        << 8 << 8 << QStringList{"Backspace", "Ctrl+End", "Ctrl+Left", "Ctrl+Left", "Backspace"};
}

void TestCorrectionController::undo_brings_back_the_whole_mark()
{
    QFETCH(int, anchor);
    QFETCH(int, caret);
    QFETCH(QStringList, steps);
    const QString text = QStringLiteral("the helo world");
    QVERIFY(helo_marked());
    editor_->show();
    QVERIFY(QTest::qWaitForWindowExposed(editor_.get()));
    select(editor_.get(), anchor, caret);
    do_steps(editor_.get(), steps);
    QVERIFY(editor_->toPlainText() != text);
    QVERIFY(!marked_words(editor_.get()).contains(QStringLiteral("helo")));

    // Back, and again after Redo.
    for (int round = 0; round < 2; ++round) {
        QVERIFY(undo_to(editor_.get(), text));
        QCOMPARE(marked_words(editor_.get()), QStringList{"helo"});
        QCOMPARE(wavy_selections(*editor_), QStringList{"helo #FF0000"});
        while (editor_->document()->isRedoAvailable())
            editor_->redo();
        QVERIFY(!marked_words(editor_.get()).contains(QStringLiteral("helo")));
    }
}

// A change of format moves no text: it takes no mark, and nothing is kept
// for its Undo, so a mark cleared after it (an ignored word) stays cleared.
void TestCorrectionController::format_changes_take_no_mark_data()
{
    QTest::addColumn<QString>("format");
    QTest::addColumn<int>("from");  // what the format is given, in "the helo world"
    QTest::addColumn<int>("to");

    for (const QString format : {"bold", "italic", "underline", "colour", "size", "highlight"}) {
        const QByteArray name = format.toLatin1();
        QTest::newRow(name + " on the word") << format << 4 << 8;
        QTest::newRow(name + " on the whole text") << format << 0 << 14;
        QTest::newRow(name + " on a letter of it") << format << 5 << 6;
    }
}

void TestCorrectionController::format_changes_take_no_mark()
{
    QFETCH(QString, format);
    QFETCH(int, from);
    QFETCH(int, to);
    ErrorMarks *marks = helo_marked();
    QVERIFY(marks);
    QTextCursor range(editor_->document());
    range.setPosition(from);
    range.setPosition(to, QTextCursor::KeepAnchor);
    // Given and taken again, many times over.
    for (int i = 0; i < 40; ++i) {
        QTextCharFormat change;
        const bool on = i % 2 == 0;
        if (format == QLatin1String("bold"))
            change.setFontWeight(on ? QFont::Bold : QFont::Normal);
        else if (format == QLatin1String("italic"))
            change.setFontItalic(on);
        else if (format == QLatin1String("underline"))
            change.setFontUnderline(on);
        else if (format == QLatin1String("colour"))
            change.setForeground(on ? Qt::darkGreen : Qt::black);
        else if (format == QLatin1String("size"))
            change.setFontPointSize(on ? 20 : 12);
        else
            change.setBackground(on ? Qt::yellow : Qt::white);
        range.mergeCharFormat(change);
        QCOMPARE(marked_words(editor_.get()), QStringList{"helo"});
    }
    QCOMPARE(marks->kept_for_undo(), 0);

    // The word ignored: Undo of every change leaves it unmarked.
    marks->clear_marks(4, 8);
    while (editor_->document()->isUndoAvailable())
        editor_->undo();
    QVERIFY(marked_words(editor_.get()).isEmpty());
}

// Only the latest marks are kept for Undo, however many edits took them:
// a long marked word loses a letter at either end, each an undo step of
// its own, more often than marks are kept.
void TestCorrectionController::kept_marks_are_bounded()
{
    const int steps = ErrorMarks::kMaxKept + 50;
    const int length = 2 * steps + 100;
    set_text(QString(length, QLatin1Char('x')));
    ErrorMarks *marks = ErrorMarks::of(editor_.get());
    QTextCursor edit(editor_->document());
    edit.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    QVERIFY(marks->mark(edit, "#FF0000"));
    for (int i = 0; i < steps; ++i) {
        const int at = i % 2 == 0 ? 0 : length - i - 1;
        edit.setPosition(at);
        edit.setPosition(at + 1, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    QCOMPARE(editor_->document()->availableUndoSteps(), steps);
    QCOMPARE(marks->kept_for_undo(), ErrorMarks::kMaxKept);

    // Undo brings the mark back as it was before the earliest step kept.
    while (editor_->document()->isUndoAvailable())
        editor_->undo();
    QCOMPARE(editor_->toPlainText().size(), length);
    const int dropped = (steps - ErrorMarks::kMaxKept) / 2;
    QCOMPARE(marks->marks().size(), 1);
    QCOMPARE(marks->marks().first().start, dropped);
    QCOMPARE(marks->marks().first().end, length - dropped);
    QCOMPARE(marks->kept_for_undo(), 0);
}

// A new correction or Approve ends what Undo can bring back: a word whose
// mark an edit took before either comes back unmarked.
void TestCorrectionController::nothing_kept_past_the_correction_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QStringList>("marked");  // after the Undo
    QTest::newRow("Approve") << "approve" << QStringList{};
    QTest::newRow("a new correction") << "correct" << QStringList{"wrld"};
    QTest::newRow("a new correction cancelled") << "cancel" << QStringList{};
}

void TestCorrectionController::nothing_kept_past_the_correction()
{
    QFETCH(QString, ending);
    QFETCH(QStringList, marked);
    set_text("Helo wrld ");
    sender_.reported = {{1, "m"}, {2, "m"}};
    QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    QCOMPARE(marked_words(editor_.get()), (QStringList{"Helo", "wrld"}));
    QTextCursor word(editor_->document());
    word.setPosition(0);
    word.setPosition(4, QTextCursor::KeepAnchor);
    word.removeSelectedText();
    QCOMPARE(marked_words(editor_.get()), QStringList{"wrld"});

    if (ending == QLatin1String("approve")) {
        QString text;
        QVERIFY(controller_->on_apply_approve(text));
    } else {
        sender_.reported = {{1, "m"}};
        if (ending == QLatin1String("cancel"))
            sender_.outcome = Outcome::Cancelled;
        editor_->moveCursor(QTextCursor::Start);
        QCOMPARE(controller_->on_correct_text(), CorrectionController::Result::Sent);
    }
    editor_->undo();
    QCOMPARE(editor_->toPlainText(), QStringLiteral("Helo wrld "));
    QCOMPARE(marked_words(editor_.get()), marked);
}

void TestCorrectionController::marks_drawn_when_the_hold_ends_data()
{
    QTest::addColumn<int>("holds");       // nested
    QTest::addColumn<QString>("change");  // made under the holds
    QTest::addColumn<QStringList>("marked");
    QTest::addColumn<QStringList>("painted");

    const QStringList all{"helo #FF0000", "wrld #0000FF", "teh #008000"};
    QTest::newRow("marks laid") << 1 << "mark" << all << QStringList();
    QTest::newRow("marks laid under two holds") << 2 << "mark" << all << QStringList();
    QTest::newRow("a mark cleared") << 1 << "clear" << QStringList() << QStringList();
    QTest::newRow("everything cleared") << 2 << "clear all" << QStringList() << QStringList();
    QTest::newRow("the region painted")
        << 1 << "paint" << QStringList{"helo #FF0000"} << QStringList{"the helo wrld teh"};
    QTest::newRow("nothing changed") << 1 << "" << QStringList{"helo #FF0000"} << QStringList();
}

void TestCorrectionController::marks_drawn_when_the_hold_ends()
{
    QFETCH(int, holds);
    QFETCH(QString, change);
    QFETCH(QStringList, marked);
    QFETCH(QStringList, painted);
    set_text("the helo wrld teh");
    ErrorMarks *marks = ErrorMarks::of(editor_.get());
    auto range = [this](int from, int to) {
        QTextCursor cursor(editor_->document());
        cursor.setPosition(from);
        cursor.setPosition(to, QTextCursor::KeepAnchor);
        return cursor;
    };
    QVERIFY(marks->mark(range(4, 8), "#FF0000"));
    const QStringList drawn = wavy_selections(*editor_);
    const QColor area("#FFFFE0");

    std::vector<std::unique_ptr<ErrorMarks::Hold>> held;
    for (int i = 0; i < holds; ++i)
        held.push_back(std::make_unique<ErrorMarks::Hold>(marks));
    if (change == QLatin1String("mark")) {
        QVERIFY(marks->mark(range(9, 13), "#0000FF"));
        QVERIFY(marks->mark(range(14, 17), "#008000"));
    } else if (change == QLatin1String("clear")) {
        marks->clear_marks(range(4, 8));
    } else if (change == QLatin1String("clear all")) {
        marks->clear();
    } else if (change == QLatin1String("paint")) {
        QVERIFY(marks->paint_area(range(0, 17), area.name()));
    }
    // The marks hold the change at once; the editor draws it when the
    // last hold ends.
    QStringList words;
    for (const QString &mark : marked)
        words << mark.section(' ', 0, 0);
    QCOMPARE(marked_words(editor_.get()), words);
    while (!held.empty()) {
        QCOMPARE(wavy_selections(*editor_), drawn);
        QVERIFY(::painted(*editor_, area).isEmpty());
        held.pop_back();
    }
    QCOMPARE(wavy_selections(*editor_), marked);
    QCOMPARE(::painted(*editor_, area), painted);
}

QTEST_MAIN(TestCorrectionController)
#include "test_correction_controller.moc"
