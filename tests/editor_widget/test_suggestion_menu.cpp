// The suggestion menu of a marked word and what its rows do to the text.
#include "CmAction.h"
#include "EditorFixture.h"
#include "X11Input.h"

#include <QAbstractItemView>
#include <QFrame>
#include <QMenu>
#include <QMimeData>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

#include <algorithm>

namespace {

// The editor on "text", shown, with the records of words.
// Sets *seen when the key is released in the watched widget.
class KeyWatch : public QObject
{
public:
    KeyWatch(int key, bool *seen) : key_(key), seen_(seen) {}
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Only a release of the watched key sets the flag. The static_cast is sound because the
        // event type is checked first. Presses and other keys leave it alone, and the flag is
        // never cleared here.
        if (event->type() == QEvent::KeyRelease && static_cast<QKeyEvent *>(event)->key() == key_)
            *seen_ = true;
        // Returning false lets every event, including the watched release, go on to the widget, so
        // watching never changes what the editor does.
        return false;
    }

private:
    // The Qt key code compared against QKeyEvent::key(), such as Qt::Key_Menu.
    int key_;
    // Written through on a match. The pointed-to bool must outlive the filter's installation, as a
    // local in the same test scope does.
    bool *seen_;
};

// Every menu test builds on this fixture: an editor with the given text, its host window shown,
// and the word records installed. Marks are added afterwards by each test.
struct MenuFixture : EditorFixture
{
    // The diagonal is passed straight to EditorFixture. The 15.6 default is overridden only by the
    // rows of menu_fits_the_available_area that use 10.0.
    MenuFixture(const QString &text, const QList<WordSuggestion> &records, double diagonal = 15.6)
        : EditorFixture(diagonal)
    {
        // The editor pointer comes from make_editor. The host is shown only after the editor
        // exists, so cursor rectangles and menu positions refer to a laid-out window.
        editor = make_editor(text);
        host->show();
        // Records are keyed by their id, which is what menu_word_id() later reports. With two
        // records of the same id, QMap::insert keeps only the later one.
        QMap<int, WordSuggestion> words;
        for (const WordSuggestion &r : records)
            words.insert(r.id, r);
        editor->set_suggestions(words);
    }

    // The viewport point inside the character at position.
    QPoint point_at(int position) const
    {
        // A fresh cursor on the document is used, never the editor's own, so measuring a point
        // never moves the caret or clears a selection.
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        const QRect before = editor->cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect after = editor->cursorRect(cursor);
        return QPoint((before.left() + after.left()) / 2, before.center().y());
    }
    // The viewport point of the boundary before the character at position.
    QPoint boundary_at(int position) const
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        // Unlike point_at, this lands exactly on the caret line before the character.
        // click_beside_a_word needs it to click the very end of a word or a point inside a gap of
        // blanks.
        return editor->cursorRect(cursor).center();
    }

    // Opens the menu at the point and chooses the row whose text is chosen
    // (none when empty); returns the texts of the rows shown.
    QStringList open_menu(const QPoint &point, const QString &chosen = QString())
    {
        // The chooser outlives this call, since the editor runs it when its menu opens, so chosen
        // is captured by value. The first row whose text equals chosen is triggered and returned.
        // An empty chosen matches nothing, and the menu then closes with no row taken.
        prompter.choose_action = [chosen](QMenu *menu) -> QAction * {
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                if (!chosen.isEmpty() && action->text() == chosen) {
                    action->trigger();
                    return action;
                }
            }
            return nullptr;
        };
        // A menu counts as shown only if prompter.menus grew during contextMenu(). An empty result
        // therefore means no menu at all, not a menu without rows.
        const int shown = prompter.menus.size();
        // Cleared first so the texts returned belong only to this opening, not to an earlier one
        // in the same test.
        prompter.menu_texts.clear();
        editor->contextMenu(point);
        // contextMenu() runs the chooser synchronously, so by this line any chosen row has already
        // been triggered and the text may have changed.
        return prompter.menus.size() > shown ? prompter.menu_texts : QStringList();
    }

    QString text() const { return editor->toPlainText(); }

    // Set once in the constructor; every helper of the fixture reads the editor through this
    // pointer.
    CmTextEdit *editor = nullptr;
};

// Meanings so long that a menu with them is wider than a 1280-pixel screen.
const QString kBullfighter = QStringLiteral(
    "The principal bullfighter, who is appointed to make the final passes with the red cape and "
    "kills a bull in an arena before many spectators on a feast day in the afternoon");
// Both long meanings run to well over a hundred characters: kBullfighter is listed as 170 and
// kRelieved as 160 by menu_is_as_wide_as_its_texts_data. This forces line breaking or elision.
// kRelieved serves two suggestions of "beleived", and kBullfighter three rows of "housses".
const QString kRelieved = QStringLiteral(
    "Extremely pleased and relieved that something unpleasant has been avoided or has ended, as "
    "when a danger passes before anyone is hurt or a long wait is finally over at last");

// The records of "beleived" or "housses" in "I beleived it." or "Two housses here.",
// the word at 2..10 or 4..11.
QList<WordSuggestion> long_meaning_records(const QString &word)
{
    // "beleived" gets record id 2. Its first suggestion carries three meanings, one of them long,
    // and the extra id-42 item repeats the misspelled word itself.
    if (word == QLatin1String("beleived")) {
        return {record(1, "I", SpellErrorType::NoError),
                record(2, word, SpellErrorType::Misspelled,
                       {item(1, "believed",
                             {"Accept as true; take to be true.", kRelieved,
                              "Be confident about something."}),
                        item(2, "relieved", {kRelieved}), item(3, "bereaved", {"Sorrowful through loss."}),
                        item(42, word, {"Not a word."})})};
    }
    // Any other word, "teh" included, falls through to the "housses" records.
    // menu_is_as_wide_as_its_texts replaces these for "teh" before using them.
    return {record(1, "Two", SpellErrorType::NoError),
            record(2, word, SpellErrorType::Misspelled,
                   {item(1, "houses", {"Dwellings that serve as living quarters for families."}),
                    item(2, "horses", {"Hoofed animals that are ridden.", kBullfighter}),
                    item(3, "toreador", {kBullfighter}), item(42, word, {kBullfighter})})};
}

// The whole text of a row's meaning and how the row shows it.
QString meaning_text(CmAction *row)
{
    // A row's meaning widget is either a DescriptionsComboBox, whose current entry is the text, or
    // a push button. A missing widget or any other type yields an empty string, so rows without a
    // meaning compare as equal in both helpers.
    if (auto *box = qobject_cast<DescriptionsComboBox *>(row->description_widget()))
        return box->currentText();
    auto *button = qobject_cast<QPushButton *>(row->description_widget());
    return button ? button->text() : QString();
}
// Same dispatch as meaning_text, but returns what is actually drawn, which can be shortened. Here
// the button branch needs an ElidingButton, so a plain QPushButton reads as empty.
QString meaning_shown(CmAction *row)
{
    if (auto *box = qobject_cast<DescriptionsComboBox *>(row->description_widget()))
        return box->shown_text();
    auto *button = qobject_cast<ElidingButton *>(row->description_widget());
    return button ? button->shown_text() : QString();
}

} // namespace

// Each foo_data slot feeds the rows of the test slot foo. QtTest runs initTestCase before all of
// them and cleanupTestCase after.
class TestSuggestionMenu : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void rows_of_a_marked_word_data();
    void rows_of_a_marked_word();
    void no_menu_without_mark_or_record();
    void undo_brings_back_the_word_and_its_menu_data();
    void undo_brings_back_the_word_and_its_menu();
    void word_in_second_paragraph();
    void speaker_of_a_row_speaks();
    void duplicate_words_resolved_by_neighbours();
    void click_beside_a_word_data();
    void click_beside_a_word();
    void mouse_buttons_open_the_menu();
    void correction_data();
    void correction();
    void correction_is_one_undo_step();
    void undo_of_a_chosen_suggestion_data();
    void undo_of_a_chosen_suggestion();
    void records_follow_undo_and_redo_data();
    void records_follow_undo_and_redo();
    void ignored_word_never_marked_again_data();
    void ignored_word_never_marked_again();
    void ignore_clears_word_and_following_mark_data();
    void ignore_clears_word_and_following_mark();
    void add_to_dictionary();
    void menu_fits_the_available_area_data();
    void menu_fits_the_available_area();
    void menu_is_as_wide_as_its_texts_data();
    void menu_is_as_wide_as_its_texts();
    void menu_keeps_clear_of_the_word_data();
    void menu_keeps_clear_of_the_word();
    void mime_filter_has_no_side_effect();
    void pasted_images_refused_with_message();
    void dropped_images_refused_with_message();
    void pasted_text_gets_plain_apostrophes();
    void message_box_dropped_while_busy();
    void descriptions_without_word_at_caret();
    void keys_choose_a_framed_row_data();
    void keys_choose_a_framed_row();
    void escape_closes_the_meanings_only();
    void keys_open_and_close_the_meanings_data();
    void keys_open_and_close_the_meanings();
    void closed_list_leaves_the_frame_data();
    void closed_list_leaves_the_frame();
    void context_menu_key_at_the_caret_data();
    void context_menu_key_at_the_caret();
    void alt_with_a_letter_is_no_text_data();
    void alt_with_a_letter_is_no_text();
    void menu_from_the_keys_frames_its_first_row_data();
    void menu_from_the_keys_frames_its_first_row();

private:
    // Started in initTestCase only when running on X11 and stopped in cleanupTestCase. The
    // X11-driven tests rely on a window manager for window activation and keyboard focus.
    QProcess wm_;  // the window manager of QUILLORY_TEST_WM
};

void TestSuggestionMenu::initTestCase()
{
    // A failed start fails initTestCase, and QtTest then runs none of the other slots.
    if (x11_input::on_x11())
        QVERIFY2(x11_input::start_window_manager(wm_), "the window manager does not run");
}

void TestSuggestionMenu::cleanupTestCase()
{
    // Called unconditionally, including on platforms where initTestCase never started the process.
    x11_input::stop_window_manager(wm_);
}

void TestSuggestionMenu::rows_of_a_marked_word_data()
{
    // The error type is stored as an int and turned back into SpellErrorType in the test, so the
    // data column needs no registered enum type.
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("rows");

    // The suggestion rows are the same for every type. Only the closing rows differ: Misspelled
    // adds "Add to Dictionary", Confused names the word in its ignore row, and Grammar has the
    // bare ignore row.
    QTest::newRow("misspelled") << int(SpellErrorType::Misspelled)
                                << QStringList{"the", "tea", "Ignore Suggestions", "Add to Dictionary"};
    QTest::newRow("confused") << int(SpellErrorType::Confused)
                              << QStringList{"the", "tea", "Ignore Suggestions for:  teh"};
    QTest::newRow("grammar") << int(SpellErrorType::Grammar)
                             << QStringList{"the", "tea", "Ignore Suggestions"};
}

void TestSuggestionMenu::rows_of_a_marked_word()
{
    QFETCH(int, type);
    // The id-42 item repeats the word "teh", and none of the expected row lists contain "teh" as a
    // suggestion. "tea" has an empty meaning list, yet it still gets a row.
    const QList<SuggestionItem> suggestions{item(1, "the", {"a word before a noun"}),
                                            item(42, "teh", {"not a word", "second"}),
                                            item(2, "tea", {})};
    MenuFixture f("I like teh cup.", {record(1, "I", SpellErrorType::NoError),
                                      record(2, "like", SpellErrorType::NoError),
                                      record(3, "teh", SpellErrorType(type), suggestions)});
    mark(f.editor, 7, 10);
    // The click at 8 lands inside "teh". QTEST compares the returned row texts with the "rows"
    // column.
    QTEST(f.open_menu(f.point_at(8)), "rows");
    QCOMPARE(f.editor->menu_word_id(), 3);
    // menu_cursor() selects exactly the word the menu belongs to, not the clicked position alone.
    QCOMPARE(f.editor->menu_cursor().selectedText(), QStringLiteral("teh"));
}

void TestSuggestionMenu::no_menu_without_mark_or_record()
{
    // Only "two" has a record, and it is never marked, so neither condition for a menu holds for
    // any word here.
    MenuFixture f("one two three", {record(2, "two", SpellErrorType::Misspelled, {item(1, "too")})});
    // Not marked.
    QVERIFY(f.open_menu(f.point_at(5)).isEmpty());
    // Marked, but no record for the word.
    mark(f.editor, 8, 13);
    // "three" at 8..13 is marked, but no record names it, so still no menu opens.
    QVERIFY(f.open_menu(f.point_at(9)).isEmpty());
    // Stronger than the empty row lists: the prompter was never asked to show a menu at all.
    QCOMPARE(f.prompter.menus.size(), 0);
}

void TestSuggestionMenu::undo_brings_back_the_word_and_its_menu_data()
{
    // The edit of "I like teh cup." (teh at 7..10 marked): [from, to) becomes text.
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("to");
    QTest::addColumn<QString>("text");
    // The rows cover both the word alone and the whole text, each either deleted or overwritten
    // with other text.
    QTest::newRow("the word erased") << 7 << 10 << "";
    QTest::newRow("the word typed over") << 7 << 10 << "tea";
    QTest::newRow("everything erased") << 0 << 15 << "";
    QTest::newRow("everything pasted over") << 0 << 15 << "Other words.";
}

void TestSuggestionMenu::undo_brings_back_the_word_and_its_menu()
{
    QFETCH(int, from);
    QFETCH(int, to);
    QFETCH(QString, text);
    MenuFixture f("I like teh cup.", {record(1, "I", SpellErrorType::NoError),
                                      record(2, "like", SpellErrorType::NoError),
                                      record(3, "teh", SpellErrorType::Misspelled, {item(1, "the")}),
                                      record(4, "cup", SpellErrorType::NoError)});
    mark(f.editor, 7, 10);
    // The selection [from, to) is replaced by the data's text, and an empty text simply deletes
    // it. Each variant touches the marked word.
    f.editor->setTextCursor(selection(f.editor->document(), from, to));
    f.editor->insertPlainText(text);
    // Any edit over the marked word drops every mark, including the whole-text replacements, which
    // remove the text the marks lay in.
    QVERIFY(f.editor->error_marks()->marks().isEmpty());

    // A single Undo must bring back the text, the mark on 7..9 but not 10, and a working menu
    // whose first row is the suggestion "the".
    f.editor->undo();
    QCOMPARE(f.text(), QStringLiteral("I like teh cup."));
    QVERIFY(marked_at(f.editor, 7) && marked_at(f.editor, 9) && !marked_at(f.editor, 10));
    QCOMPARE(f.open_menu(f.point_at(8)).value(0), QStringLiteral("the"));
}

void TestSuggestionMenu::word_in_second_paragraph()
{
    // "First line here." plus the paragraph break is 17 positions, so "wrld" starts at 19 (after
    // "A ") and ends at 23. Positions in the second paragraph count the break as one.
    MenuFixture f("First line here.\nA wrld apart.",
                  {record(5, "wrld", SpellErrorType::Misspelled, {item(1, "world")})});
    mark(f.editor, 19, 23);
    // Choosing "world" rewrites the word inside the second paragraph. The first paragraph and the
    // following " apart." stay as they were.
    const QStringList rows = f.open_menu(f.point_at(20), "world");
    QCOMPARE(rows.first(), QStringLiteral("world"));
    QCOMPARE(f.text(), QStringLiteral("First line here.\nA world apart."));
    QVERIFY(!marked_at(f.editor, 19));
}

void TestSuggestionMenu::speaker_of_a_row_speaks()
{
    MenuFixture f("a wrld b", {record(2, "wrld", SpellErrorType::Misspelled,
                                      {item(1, "world", {"the earth and all its people"})})});
    mark(f.editor, 2, 6);
    QString spoken;
    bool speaking = false;
    // The chooser acts inside the open menu: it clicks the first row's voice button and records
    // whether speech started. It then returns nullptr, so no suggestion is applied.
    f.prompter.choose_action = [&](QMenu *menu) -> QAction * {
        auto *row = qobject_cast<CmAction *>(menu->actions().first());
        // spoken is handed to the row before the click. The expected value below is the
        // suggestion, a full stop, the phrase "The meaning is:" and the row's meaning.
        row->spoken_text(spoken);
        row->voice_button()->click();
        speaking = row->is_speaking();
        return nullptr;
    };
    f.editor->contextMenu(f.point_at(3));
    QVERIFY(speaking);
    QCOMPARE(spoken, QStringLiteral("world. The meaning is: the earth and all its people"));
}

void TestSuggestionMenu::duplicate_words_resolved_by_neighbours()
{
    // Both "teh" records have the same word but different ids (1 and 4) and different suggestions.
    // Only the position clicked can tell them apart.
    MenuFixture f("teh cat and teh dog",
                  {record(1, "teh", SpellErrorType::Misspelled, {item(1, "the")}),
                   record(2, "cat", SpellErrorType::NoError),
                   record(3, "and", SpellErrorType::NoError),
                   record(4, "teh", SpellErrorType::Misspelled, {item(1, "ten")}),
                   record(5, "dog", SpellErrorType::NoError)});
    mark(f.editor, 0, 3);
    mark(f.editor, 12, 15);
    // The second occurrence is opened first, so a lookup that just took the first or the last
    // record of "teh" would fail one of the two checks.
    QCOMPARE(f.open_menu(f.point_at(13)).first(), QStringLiteral("ten"));
    QCOMPARE(f.editor->menu_word_id(), 4);
    QCOMPARE(f.open_menu(f.point_at(1)).first(), QStringLiteral("the"));
    QCOMPARE(f.editor->menu_word_id(), 1);
}

void TestSuggestionMenu::click_beside_a_word_data()
{
    QTest::addColumn<int>("type");
    // Used for the gap and word-end rows, where clicking inside a character would land on the
    // wrong side.
    QTest::addColumn<bool>("boundary");  // a click on the boundary before "at", else inside it
    QTest::addColumn<int>("at");
    // -1 is not a record id; it stands for "no menu opened".
    QTest::addColumn<int>("id");  // -1: no menu

    // "some  thing here" with "some" (1) to be merged with "thing" (2), or misspelled.
    QTest::newRow("merged: on the gap") << int(SpellErrorType::Merged) << true << 5 << 1;
    // With a merge, the mark covers "some", the gap and "thing". A click inside "thing" belongs to
    // record 2, while a click on the gap belongs to record 1.
    QTest::newRow("merged: on the next word") << int(SpellErrorType::Merged) << false << 7 << 2;
    // A misspelled word still answers a click exactly at its end (boundary 4). One position
    // further into the gap answers nothing.
    QTest::newRow("misspelled: exactly at its end") << int(SpellErrorType::Misspelled) << true << 4 << 1;
    QTest::newRow("misspelled: on the gap after") << int(SpellErrorType::Misspelled) << true << 5 << -1;
}

void TestSuggestionMenu::click_beside_a_word()
{
    QFETCH(int, type);
    QFETCH(bool, boundary);
    QFETCH(int, at);
    QFETCH(int, id);
    // For a merge, "thing" becomes the MergedNext partner and the mark is stretched to 11, so it
    // spans both words and the gap.
    const bool merged = SpellErrorType(type) == SpellErrorType::Merged;
    MenuFixture f("some  thing here",
                  {record(1, "some", SpellErrorType(type), {item(1, "something")}),
                   record(2, "thing", merged ? SpellErrorType::MergedNext : SpellErrorType::NoError,
                          {item(1, "something")}),
                   record(3, "here", SpellErrorType::NoError)});
    mark(f.editor, 0, merged ? 11 : 4);
    const QStringList rows = f.open_menu(boundary ? f.boundary_at(at) : f.point_at(at));
    // When no menu opened, menu_word_id() says nothing about this click, so the result is mapped
    // to -1 before comparing.
    QCOMPARE(rows.isEmpty() ? -1 : f.editor->menu_word_id(), id);
}

void TestSuggestionMenu::mouse_buttons_open_the_menu()
{
    MenuFixture f("a wrld b", {record(2, "wrld", SpellErrorType::Misspelled, {item(1, "world")})});
    mark(f.editor, 2, 6);
    // A plain left click on a marked word opens its menu; the prompter's count goes from 0 to 1.
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, Qt::NoModifier, f.point_at(3));
    QCOMPARE(f.prompter.menus.size(), 1);
    // A right press goes through the context-menu request instead.
    QTest::mousePress(f.editor->viewport(), Qt::RightButton, Qt::NoModifier, f.point_at(3));
    // The right press alone adds no menu. Only the context-menu request emitted next does,
    // bringing the count to 2.
    QCOMPARE(f.prompter.menus.size(), 1);
    emit f.editor->customContextMenuRequested(f.point_at(3));
    QCOMPARE(f.prompter.menus.size(), 2);
    // A plain double click is a single press: the menu again, no word selected.
    QTest::mouseDClick(f.editor->viewport(), Qt::LeftButton, Qt::NoModifier, f.point_at(3));
    // At least one more menu must open. Checking >= 3 rather than == 3 lets the double click's own
    // press events open more than one. No word selection may be left behind.
    QVERIFY(f.prompter.menus.size() >= 3);
    QVERIFY(!f.editor->textCursor().hasSelection());
    // A click on unmarked text opens nothing.
    const int menus = f.prompter.menus.size();
    // Position 0 is "a", which is unmarked, so the count must not change.
    QTest::mouseClick(f.editor->viewport(), Qt::LeftButton, Qt::NoModifier, f.point_at(0));
    QCOMPARE(f.prompter.menus.size(), menus);
}

void TestSuggestionMenu::correction_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("word_start");
    // word_start..word_end is the word's own text, the part its record names. mark_end can reach
    // past it: over the following punctuation for Dp, and over the gap and partner for a merge.
    QTest::addColumn<int>("word_end");
    QTest::addColumn<int>("mark_end");
    QTest::addColumn<int>("click");
    QTest::addColumn<QString>("suggestion");
    QTest::addColumn<QString>("result");

    // Shorthand for the common Misspelled type in the rows below.
    const int m = int(SpellErrorType::Misspelled);
    QTest::newRow("plain") << "a wrld b" << m << 2 << 6 << 6 << 3 << "world" << "a world b";
    // The punctuation rows check what happens to a mark right after the word when the suggestion
    // ends in one. A following comma is absorbed ("etc," becomes "etc."), and a following full
    // stop is not doubled. A quote, dash or close bracket stays, with the suggestion placed before
    // it.
    QTest::newRow("full stop takes a comma") << "see etc, and" << m << 4 << 7 << 7 << 5 << "etc."
                                             << "see etc. and";
    QTest::newRow("full stop takes a full stop") << "see etc. And" << m << 4 << 7 << 7 << 5 << "etc."
                                                 << "see etc. And";
    QTest::newRow("comma after a quote") << "say \"etc\", ok" << m << 5 << 8 << 8 << 6 << "etc."
                                         << "say \"etc.\" ok";
    QTest::newRow("a dash stays") << "see etc - and" << m << 4 << 7 << 7 << 5 << "etc."
                                  << "see etc. - and";
    QTest::newRow("a close bracket stays") << "(see etc) now" << m << 5 << 8 << 8 << 6 << "etc."
                                           << "(see etc.) now";
    // The suggestion "too" has no punctuation of its own, so the comma after the word is kept
    // untouched.
    QTest::newRow("no mark in the suggestion") << "one two, three" << m << 4 << 7 << 7 << 5 << "too"
                                               << "one too, three";
    // Dp marks reach 8 and cover the punctuation. The suggestion "dog," replaces "dog;" whole,
    // while in the hyphen row "dog-" becomes "dog,-".
    QTest::newRow("dp") << "the dog; ran" << int(SpellErrorType::Dp) << 4 << 7 << 8 << 5 << "dog,"
                        << "the dog, ran";
    QTest::newRow("dp, a hyphen stays") << "the dog- ran" << int(SpellErrorType::Dp) << 4 << 7 << 8 << 5
                                        << "dog," << "the dog,- ran";
    // A question-mark suggestion takes the place of the full stop that followed the word.
    QTest::newRow("question mark takes a full stop") << "is it so. No" << m << 6 << 8 << 8 << 7 << "so?"
                                                     << "is it so? No";
    // Merged rows replace the whole span "some thing" (or "some  thing") with the one suggestion.
    // The click can be in either word, and in the second paragraph the span starts at 3 and ends
    // at 14.
    QTest::newRow("merged, from the first word") << "some thing here" << int(SpellErrorType::Merged)
                                                 << 0 << 4 << 10 << 1 << "something" << "something here";
    QTest::newRow("merged, from the second word") << "some thing here" << int(SpellErrorType::MergedNext)
                                                  << 5 << 10 << 10 << 7 << "something"
                                                  << "something here";
    QTest::newRow("merged in a second paragraph") << "x.\nsome  thing" << int(SpellErrorType::Merged)
                                                  << 3 << 7 << 14 << 4 << "something" << "x.\nsomething";
}

namespace {

// The records of a correction_data row: the word's, and for a word to be
// merged its partner's ("some thing"), which shares its suggestions.
QList<WordSuggestion> correction_records(SpellErrorType kind, const QString &word,
                                         const QList<SuggestionItem> &suggestions)
{
    // A word to be merged gets its partner as a second record with the same suggestions. "thing"
    // and "some" are fixed here because the merged rows of correction_data all use that text.
    if (kind == SpellErrorType::Merged)
        return {record(1, word, kind, suggestions), record(2, "thing", SpellErrorType::MergedNext, suggestions)};
    if (kind == SpellErrorType::MergedNext)
        return {record(1, "some", SpellErrorType::Merged, suggestions), record(2, word, kind, suggestions)};
    // Every other type is a single record with id 1.
    return {record(1, word, kind, suggestions)};
}

// A row of the correction table: the text, the marked word and the
// suggestion chosen for it.
struct CorrectionRow
{
    QString text;
    SpellErrorType kind;
    QString word;
    // For a MergedNext row the mark starts at 0, at the partner "some", not at the clicked word,
    // so the mark spans the full pair.
    int mark_start;
    int mark_end;
    // A document position, turned into a viewport point with point_at.
    int click;
    QString suggestion;
};

// QFETCH reads the current data row of the running test function, so this helper works only when
// called from correction or undo_of_a_chosen_suggestion. The "result" column is left for the
// caller to fetch.
CorrectionRow correction_row()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, word_start);
    QFETCH(int, word_end);
    QFETCH(int, mark_end);
    QFETCH(int, click);
    QFETCH(QString, suggestion);
    const SpellErrorType kind = SpellErrorType(type);
    // The word is cut from the text by its positions. For "see etc, and" with 4..7 it is "etc",
    // which is what the record names.
    return {text, kind, text.mid(word_start, word_end - word_start),
            kind == SpellErrorType::MergedNext ? 0 : word_start, mark_end, click, suggestion};
}

} // namespace

void TestSuggestionMenu::correction()
{
    const CorrectionRow row = correction_row();
    const QString &text = row.text;
    const QString &word = row.word;
    const QString &suggestion = row.suggestion;
    // Each row gets exactly one suggestion, so the chosen row is also the first row of the menu.
    MenuFixture f(text, correction_records(row.kind, word, {item(1, suggestion)}));
    mark(f.editor, row.mark_start, row.mark_end);
    // Opening and choosing happen in one call, and the first row shown must be the chosen
    // suggestion.
    QCOMPARE(f.open_menu(f.point_at(row.click), suggestion).first(), suggestion);
    QTEST(f.text(), "result");
    // No position may stay marked, including the punctuation or partner the mark reached over.
    for (int i = 0; i < f.text().length(); ++i)
        QVERIFY2(!marked_at(f.editor, i), qPrintable(QString::number(i)));
    // The record now holds the suggestion and no longer answers for the old word.
    QCOMPARE(f.editor->suggestions_by_id().value(f.editor->menu_word_id()).word, suggestion);
    QVERIFY(!f.editor->suggestions_by_word().contains(word));
    QVERIFY(f.editor->word_continues());
}

void TestSuggestionMenu::correction_is_one_undo_step()
{
    MenuFixture f("some thing here", {record(1, "some", SpellErrorType::Merged, {item(1, "something")}),
                                      record(2, "thing", SpellErrorType::MergedNext, {item(1, "something")})});
    mark(f.editor, 0, 10);
    // Emptying the undo stack first means the single Undo below can only reverse the correction.
    f.editor->document()->clearUndoRedoStacks();
    f.open_menu(f.point_at(1), "something");
    QCOMPARE(f.text(), QStringLiteral("something here"));
    f.editor->undo();
    // One Undo restores both merged words and the blank between them, so the correction counts as
    // one undo step.
    QCOMPARE(f.text(), QStringLiteral("some thing here"));
}

// Undo of a chosen suggestion brings back the word with its mark and its
// record, so its menu opens again, by the mouse or by Shift+F10; Redo
// takes them again, and a second Undo brings them back again.
void TestSuggestionMenu::undo_of_a_chosen_suggestion_data()
{
    // Reuses the correction rows, so every correction is also checked for Undo and Redo.
    correction_data();
}

void TestSuggestionMenu::undo_of_a_chosen_suggestion()
{
    const CorrectionRow row = correction_row();
    QFETCH(QString, result);
    const QString &text = row.text;
    const QString &word = row.word;
    const QString &suggestion = row.suggestion;
    const int click = row.click;
    // The extra suggestion "other" makes two suggestion rows, which is why the comparison below
    // takes the first two.
    MenuFixture f(text, correction_records(row.kind, word, {item(1, suggestion), item(2, "other")}));
    mark(f.editor, row.mark_start, row.mark_end);
    // Marks and word keys are captured before anything is chosen. Each Undo must return exactly to
    // this state.
    const QVector<ErrorMarks::Run> marks = f.editor->error_marks()->marks();
    const QMultiMap<QString, WordSuggestion> listed = f.editor->suggestions_by_word();
    const QStringList rows = f.open_menu(f.point_at(click));
    QCOMPARE(rows.mid(0, 2), (QStringList{suggestion, "other"}));

    // Two rounds show that the choose, Undo, Redo, Undo cycle can be repeated without drifting.
    for (int round = 0; round < 2; ++round) {
        f.open_menu(f.point_at(click), suggestion);
        QCOMPARE(f.text(), result);
        QVERIFY(f.editor->error_marks()->marks().isEmpty());
        f.editor->undo();
        QCOMPARE(f.text(), text);
        QCOMPARE(f.editor->error_marks()->marks(), marks);
        QCOMPARE(f.editor->suggestions_by_word().keys(), listed.keys());
        QCOMPARE(f.editor->suggestions_by_id().value(f.editor->menu_word_id()).word, word);
        // The reopened menu must list exactly the rows of the first opening, closing rows
        // included.
        QCOMPARE(f.open_menu(f.point_at(click)), rows);

        // Shift+F10 at the caret in the word opens it too.
        QStringList shown;
        // This chooser only records the row texts and chooses nothing, so the text stays as Undo
        // left it.
        f.prompter.choose_action = [&shown](QMenu *menu) -> QAction * {
            for (QAction *action : menu->actions())
                shown.append(action->text());
            return nullptr;
        };
        QTextCursor caret = f.editor->textCursor();
        // The caret goes to the same position that was clicked, inside or at the edge of the
        // marked word.
        caret.setPosition(click);
        f.editor->setTextCursor(caret);
        QTest::keyClick(f.editor, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(shown, rows);

        // Redo reapplies the correction, the mark goes again, and the record again names the
        // suggestion.
        f.editor->redo();
        QCOMPARE(f.text(), result);
        QVERIFY(f.editor->error_marks()->marks().isEmpty());
        // The record holds the chosen suggestion again.
        QCOMPARE(f.editor->suggestions_by_id().value(f.editor->menu_word_id()).word, suggestion);
        QVERIFY(!f.editor->suggestions_by_word().contains(word));
        // Undo again leaves marks and records as at the start of the round, ready for the next
        // one.
        f.editor->undo();
        QCOMPARE(f.editor->error_marks()->marks(), marks);
        QCOMPARE(f.editor->suggestions_by_word().keys(), listed.keys());
    }
}

void TestSuggestionMenu::records_follow_undo_and_redo_data()
{
    // Step letters are separated by single blanks; A picks "world" and B picks "house".
    QTest::addColumn<QString>("steps");  // A, B: a suggestion chosen; u: Undo; r: Redo; t: a key typed
    QTest::addColumn<QStringList>("words");   // the records' words
    QTest::addColumn<QStringList>("listed");  // the words with menus, marked

    const QStringList both{"hous", "wrld"};
    // listed is given sorted because it is compared with uniqueKeys() and with the sorted marked
    // texts.
    QTest::newRow("one chosen, Undo") << "A u" << QStringList{"wrld", "hous"} << both;
    QTest::newRow("one chosen, Undo, Redo") << "A u r" << QStringList{"world", "hous"} << QStringList{"hous"};
    QTest::newRow("two chosen, Undo the second") << "A B u" << QStringList{"world", "hous"}
                                                 << QStringList{"hous"};
    QTest::newRow("two chosen, Undo both") << "A B u u" << QStringList{"wrld", "hous"} << both;
    QTest::newRow("two chosen, Undo both, Redo one") << "A B u u r" << QStringList{"world", "hous"}
                                                     << QStringList{"hous"};
    QTest::newRow("two chosen, Undo both, Redo both") << "A B u u r r" << QStringList{"world", "house"}
                                                      << QStringList();
    // Typing after an Undo empties the redo stack, so the later r does nothing. The key goes at
    // the end, away from both words.
    QTest::newRow("Undo, then a key: no Redo") << "A u t r" << QStringList{"wrld", "hous"} << both;
    QTest::newRow("Undo, a key, its Undo and Redo") << "A u t u r" << QStringList{"wrld", "hous"} << both;
}

// The records of chosen suggestions follow Undo and Redo step by step: each
// says the word the text holds, and only the marked words have menus.
void TestSuggestionMenu::records_follow_undo_and_redo()
{
    QFETCH(QString, steps);
    QFETCH(QStringList, words);
    QFETCH(QStringList, listed);
    // "wrld" at 2..6, "hous" at 11..15.
    MenuFixture f("a wrld and hous.", {record(1, "a", SpellErrorType::NoError),
                                       record(2, "wrld", SpellErrorType::Misspelled, {item(1, "world")}),
                                       record(3, "and", SpellErrorType::NoError),
                                       record(4, "hous", SpellErrorType::Misspelled, {item(1, "house")})});
    mark(f.editor, 2, 6);
    mark(f.editor, 11, 15);
    for (const QString &step : steps.split(' ')) {
        // The steps run in order against one fixture, so each one acts on whatever state the
        // earlier steps left.
        if (step == QLatin1String("A")) {
            f.open_menu(f.point_at(3), "world");
        } else if (step == QLatin1String("B")) {
            // After "world", one letter longer.
            f.open_menu(f.point_at(f.text().indexOf(QLatin1String("hous")) + 1), "house");
        } else if (step == QLatin1String("u")) {
            f.editor->undo();
        } else if (step == QLatin1String("r")) {
            f.editor->redo();
        } else {
            // A "t" step puts the caret at the very end of the text and types an X there, an edit
            // that touches neither word.
            QTextCursor end(f.editor->document());
            end.movePosition(QTextCursor::End);
            f.editor->setTextCursor(end);
            QTest::keyClick(f.editor, Qt::Key_X);
        }
    }
    // Records 2 and 4 are the two marked words. Their stored word must follow each step: the
    // original before a choice, the suggestion after it.
    const QMap<int, WordSuggestion> records = f.editor->suggestions_by_id();
    QCOMPARE((QStringList{records.value(2).word, records.value(4).word}), words);
    // uniqueKeys() comes back sorted, so the expected list is written in alphabetical order.
    QCOMPARE(f.editor->suggestions_by_word().uniqueKeys(), listed);
    // The text under each mark is collected and sorted, so marks and menu records must agree word
    // for word.
    QStringList marked;
    for (const ErrorMarks::Run &run : f.editor->error_marks()->marks())
        marked << f.text().mid(run.start, run.end - run.start);
    marked.sort();
    QCOMPARE(marked, listed);
}

// An ignored word, or one added to the dictionary, never gets its mark
// back, whatever was done to it before and however far Undo and Redo go.
void TestSuggestionMenu::ignored_word_never_marked_again_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("choice");

    // Two choices times six preparatory edits give twelve rows.
    for (const QString choice : {"Ignore Suggestions", "Add to Dictionary"}) {
        const QByteArray name = ", then " + choice.toLatin1();
        for (const QString before : {"bold", "bold on the whole text", "colour", "a bigger size",
                                     "erased, then back by Undo", "a letter typed inside and erased"}) {
            QTest::newRow(before.toLatin1() + name) << before << choice;
        }
    }
}

void TestSuggestionMenu::ignored_word_never_marked_again()
{
    QFETCH(QString, before);
    QFETCH(QString, choice);
    const QString text = QStringLiteral("I like teh cup.");
    MenuFixture f(text, {record(1, "I", SpellErrorType::NoError), record(2, "like", SpellErrorType::NoError),
                         record(3, "teh", SpellErrorType::Misspelled, {item(1, "the")}),
                         record(4, "cup", SpellErrorType::NoError)});
    mark(f.editor, 7, 10);
    // Only the rows naming the whole text select 0..15; every other row works on "teh" at 7..10.
    QTextCursor edit = before.contains(QLatin1String("whole")) ? selection(f.editor->document(), 0, 15)
                                                               : selection(f.editor->document(), 7, 10);
    QTextCharFormat format;
    if (before.startsWith(QLatin1String("bold"))) {
        format.setFontWeight(QFont::Bold);
        edit.mergeCharFormat(format);
    } else if (before == QLatin1String("colour")) {
        format.setForeground(Qt::darkGreen);
        edit.mergeCharFormat(format);
    } else if (before == QLatin1String("a bigger size")) {
        format.setFontPointSize(20);
        edit.mergeCharFormat(format);
    } else if (before.startsWith(QLatin1String("erased"))) {
        // Deleted and restored by Undo, so the mark has already been through one Undo before the
        // choice.
        edit.removeSelectedText();
        f.editor->undo();
    } else {
        edit.setPosition(8);
        edit.insertText(QStringLiteral("x"));
        edit.setPosition(8);
        edit.setPosition(9, QTextCursor::KeepAnchor);
        edit.removeSelectedText();
    }
    // Each preparatory edit leaves the text and the mark over "teh" as they were. Formatting and
    // self-undoing edits keep the mark.
    QCOMPARE(f.text(), text);
    QVERIFY(marked_at(f.editor, 7) && marked_at(f.editor, 9));

    // Choosing Ignore or Add removes the mark immediately.
    f.open_menu(f.point_at(8), choice);
    QVERIFY(f.editor->error_marks()->marks().isEmpty());
    for (int round = 0; round < 2; ++round) {
        // Undo is stepped all the way back, and after each step no mark may return; Redo then goes
        // all the way forward. The two rounds repeat this full sweep.
        while (f.editor->document()->isUndoAvailable()) {
            f.editor->undo();
            QVERIFY2(f.editor->error_marks()->marks().isEmpty(), qPrintable(f.text()));
        }
        while (f.editor->document()->isRedoAvailable())
            f.editor->redo();
        QVERIFY(f.editor->error_marks()->marks().isEmpty());
    }
}

void TestSuggestionMenu::ignore_clears_word_and_following_mark_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("mark_end");
    QTest::addColumn<bool>("next_marked_after");
    // kept_end 8 means the range [8, 8) is empty, so nothing from 8 on stays marked.
    QTest::addColumn<int>("kept_end");  // [8, kept_end) stays marked

    // The word is always "dog" at 4..7.
    QTest::newRow("dp covers the comma") << "the dog, ran" << int(SpellErrorType::Dp) << 8 << false << 8;
    QTest::newRow("merged covers the blank") << "the dog ran" << int(SpellErrorType::Merged) << 8 << false
                                             << 8;
    QTest::newRow("merged, the next word keeps its mark") << "the dog ran" << int(SpellErrorType::Merged)
                                                          << 11 << false << 11;
    QTest::newRow("word only") << "the dog, ran" << int(SpellErrorType::Grammar) << 7 << false << 8;
}

void TestSuggestionMenu::ignore_clears_word_and_following_mark()
{
    QFETCH(QString, text);
    QFETCH(int, type);
    QFETCH(int, mark_end);
    // "ran" as MergedNext matters only for the Merged rows, where it is the partner of "dog".
    MenuFixture f(text, {record(2, "dog", SpellErrorType(type), {item(1, "cat")}),
                         record(3, "ran", SpellErrorType::MergedNext, {item(1, "cat")})});
    mark(f.editor, 4, mark_end);
    // An unrelated mark on "t" at 0..1 must survive the ignore.
    mark(f.editor, 0, 1);  // another word's mark stays
    // Exactly one rehighlight signal must fire for the ignore.
    QSignalSpy rehighlight(f.editor, &CmTextEdit::rehighlight);
    // The ignore row is chosen by its translated text. Only its first 18 characters, exactly
    // "Ignore Suggestions", are compared because a Confused word's row adds the word after them.
    QCOMPARE(f.open_menu(f.point_at(5), f.editor->tr("Ignore Suggestions")).last().left(18),
             QStringLiteral("Ignore Suggestions"));
    QCOMPARE(rehighlight.size(), 1);
    // The word itself, 4..7, and position 7 just after it lose their marks in every row.
    for (int i = 4; i <= 7; ++i)
        QVERIFY2(!marked_at(f.editor, i), qPrintable(QString::number(i)));
    QTEST(marked_at(f.editor, 7), "next_marked_after");
    QFETCH(int, kept_end);
    // From 8 on, a position stays marked exactly when it lies below kept_end. In the merged 11 row
    // that is "ran" at 8..10.
    for (int i = 8; i < text.size(); ++i)
        QVERIFY2(marked_at(f.editor, i) == (i < kept_end), qPrintable(QString::number(i)));
    QVERIFY(marked_at(f.editor, 0));
    QCOMPARE(f.text(), text);
    // The records stay.
    QVERIFY(f.editor->suggestions_by_word().contains("dog"));
}

void TestSuggestionMenu::add_to_dictionary()
{
    // The word not in the dictionary is at 3..11 in "my Quillory text".
    MenuFixture f("my Quillory text", {record(2, "Quillory", SpellErrorType::Misspelled, {item(1, "Quilt")})});
    mark(f.editor, 3, 11);
    f.open_menu(f.point_at(4), "Add to Dictionary");
    // The host receives the word once, exactly as written, and the text is left unchanged.
    QCOMPARE(f.host->added_words, QStringList{"Quillory"});
    QVERIFY(!marked_at(f.editor, 4));
    QCOMPARE(f.text(), QStringLiteral("my Quillory text"));
}

void TestSuggestionMenu::menu_fits_the_available_area_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<double>("diagonal");
    // Widths other than 0 are a made-up area 800 high at the origin, against which the menu is
    // fitted and shown.
    QTest::addColumn<int>("width");  // of the available area; 0: the screen's, the menu shown on it
    // False only for the 360-pixel row, where the suggestion buttons themselves must shrink.
    QTest::addColumn<bool>("texts_kept");  // the text buttons keep their widths

    QTest::newRow("beleived, 1280 pixels") << "beleived" << 15.6 << 1280 << true;
    QTest::newRow("housses, 1280 pixels") << "housses" << 15.6 << 1280 << true;
    QTest::newRow("beleived, 600 pixels, 10 inch") << "beleived" << 10.0 << 600 << true;
    QTest::newRow("housses, 700 pixels, 10 inch") << "housses" << 10.0 << 700 << true;
    QTest::newRow("beleived, 600 pixels") << "beleived" << 15.6 << 600 << true;
    QTest::newRow("housses, 360 pixels") << "housses" << 15.6 << 360 << false;
    QTest::newRow("beleived, shown on the screen") << "beleived" << 15.6 << 0 << true;
    QTest::newRow("housses, shown on the screen") << "housses" << 15.6 << 0 << true;
}

void TestSuggestionMenu::menu_fits_the_available_area()
{
    QFETCH(QString, word);
    QFETCH(double, diagonal);
    QFETCH(int, width);
    QFETCH(bool, texts_kept);
    const bool beleived = word == QLatin1String("beleived");
    MenuFixture f(beleived ? "I beleived it." : "Two housses here.", long_meaning_records(word), diagonal);
    mark(f.editor, beleived ? 2 : 4, beleived ? 10 : 11);
    QScreen *screen = QGuiApplication::primaryScreen();
    // The area is either the fake one or the primary screen's available geometry.
    const QRect available = width > 0 ? QRect(0, 0, width, 800) : screen->availableGeometry();

    bool checked = false;
    // Runs inside the open menu via the chooser. A failing QVERIFY returns only from this lambda,
    // so checked stays false and the outer QVERIFY(checked) reports it.
    const auto check = [&](QMenu *menu) {
        QList<CmAction *> rows;
        const QList<QAction *> actions = menu->actions();
        for (QAction *action : actions) {
            rows.append(qobject_cast<CmAction *>(action));
            QVERIFY(rows.last());
        }
        const auto text_widths = [&rows] {
            QList<int> widths;
            for (CmAction *row : qAsConst(rows))
                widths.append(row->suggestion_button()->width());
            return widths;
        };
        // As the editor opens it, and as its rows were made.
        const int opened = menu->sizeHint().width();
        // Fitting to an unbounded area gives the natural suggestion widths to compare against
        // later.
        CmAction::fit_menu(menu, QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX));
        const QList<int> natural = text_widths();
        // Too wide for the narrow areas; a wide screen takes the menu as it
        // is, its long meanings broken into lines.
        if (width > 0 && width < 1280)
            QVERIFY(menu->sizeHint().width() > available.width());

        // Refitting to the area must bring the menu's width within it. The failure message shows
        // the width reached.
        CmAction::fit_menu(menu, available);
        QVERIFY2(menu->sizeHint().width() <= available.width(),
                 qPrintable(QString::number(menu->sizeHint().width())));
        // On the real screen the editor's own fitting already matched the screen, so refitting
        // changes nothing.
        if (width == 0)
            QCOMPARE(opened, menu->sizeHint().width());
        if (texts_kept)
            QCOMPARE(text_widths(), natural);
        else
            QVERIFY(text_widths() != natural);
        // When the area is wider than this machine's screen, the menu cannot be shown there. It is
        // enough that some meaning was capped below its natural width; the placement checks are
        // skipped.
        if (available.width() > screen->availableGeometry().width()) {
            // Too wide for this screen to show: the long meanings were narrowed.
            QVERIFY(std::any_of(rows.cbegin(), rows.cend(), [](CmAction *row) {
                QWidget *meaning = row->description_widget();
                return meaning && meaning->maximumWidth() < meaning->sizeHint().width();
            }));
            checked = true;
            return;
        }
        // Opened in the area's corner, or by the right edge of the screen:
        // every button is in the area and within its row. (The offscreen
        // platform would put a window frame round it, which a desktop's
        // menus do not have.)
        menu->setWindowFlag(Qt::FramelessWindowHint);
        // The menu pops up 40 pixels below the area's top-left corner, or 20 pixels from the
        // screen's right edge, so its own edge-avoidance is exercised too.
        menu->popup(width > 0 ? available.topLeft() + QPoint(0, 40)
                              : QPoint(available.right() - 20, available.top() + 40));
        QVERIFY(QTest::qWaitForWindowExposed(menu));
        // Counts rows whose meaning is drawn shortened; at least one must be, because the long
        // meanings cannot fit whole.
        int cut = 0;
        for (CmAction *row : qAsConst(rows)) {
            // Each row's frame, in global coordinates, must lie inside the area, and the message
            // gives its geometry.
            const QRect frame(row->frame()->mapToGlobal(QPoint(0, 0)), row->frame()->size());
            QVERIFY2(available.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                               .arg(frame.x()).arg(frame.y())
                                                               .arg(frame.width()).arg(frame.height())));
            // The voice button, suggestion button and meaning widget must each sit inside their
            // row's frame. A row without a meaning has a null widget and is skipped.
            for (QWidget *button : {static_cast<QWidget *>(row->voice_button()),
                                    static_cast<QWidget *>(row->suggestion_button()),
                                    row->description_widget()}) {
                if (!button)
                    continue;
                const QRect placed(button->mapToGlobal(QPoint(0, 0)), button->size());
                QVERIFY2(frame.contains(placed), qPrintable(button->objectName()));
            }
            // Text too long for its box is cut short, and whole in the tool tip.
            const QString text = row->suggestion_button()->text();
            const QString shown = row->suggestion_button()->shown_text();
            // A suggestion gets a tool tip only when it is shortened, and the tip then holds the
            // whole text.
            QCOMPARE(row->suggestion_button()->toolTip(), shown == text ? QString() : text);
            if (texts_kept)
                QCOMPARE(shown, text);
            const QString meaning = meaning_text(row);
            const QString meaning_seen = meaning_shown(row);
            // A shortened meaning must contain the character checked below and carry the whole
            // meaning as its tool tip. A meaning drawn whole has no tool tip.
            if (meaning_seen != meaning) {
                ++cut;
                QVERIFY2(meaning_seen.contains(QChar(0x2026)), qPrintable(meaning_seen));
                QCOMPARE(row->description_widget()->toolTip(), meaning);
            } else if (row->description_widget()) {
                QVERIFY(row->description_widget()->toolTip().isEmpty());
            }
        }
        QVERIFY(cut > 0);
        // The menu is hidden here, and the chooser returns nullptr, so nothing is applied.
        menu->hide();
        checked = true;
    };
    f.prompter.choose_action = [&check](QMenu *menu) -> QAction * {
        check(menu);
        return nullptr;
    };
    // Positions 4 and 6 are inside "beleived" (2..10) and "housses" (4..11).
    f.editor->contextMenu(f.point_at(beleived ? 4 : 6));
    QVERIFY(checked);
}

void TestSuggestionMenu::menu_is_as_wide_as_its_texts_data()
{
    QTest::addColumn<QString>("word");
    QTest::newRow("beleived, meanings of 160 characters") << "beleived";
    QTest::newRow("housses, meanings of 170 characters") << "housses";
    QTest::newRow("teh, short meanings and none") << "teh";
}

// On a 1280-pixel screen the menu takes the width of its texts, within a
// limit: long meanings are broken into lines, not laid out in one; a row
// without a meaning shows no empty box.
void TestSuggestionMenu::menu_is_as_wide_as_its_texts()
{
    QFETCH(QString, word);
    const bool teh = word == QLatin1String("teh");
    const bool beleived = word == QLatin1String("beleived");
    QList<WordSuggestion> records = long_meaning_records(word);
    QString text = beleived ? "I beleived it." : "Two housses here.";
    int start = beleived ? 2 : 4;
    if (teh) {
        text = "I like teh cup.";
        start = 7;
        // Here "tea" has one real meaning plus an empty one, and "ten" only empty ones. The check
        // expects a meaning widget on "tea" alone, so empty strings count as no meaning.
        records = {record(1, "I", SpellErrorType::NoError),
                   record(3, "teh", SpellErrorType::Confused,
                          {item(1, "the", {}), item(2, "tea", {"A hot drink.", QString()}),
                           item(3, "ten", {QString(), QString()}), item(42, "teh", {})})};
    }
    MenuFixture f(text, records);
    mark(f.editor, start, start + word.size());

    bool checked = false;
    const auto check = [&](QMenu *menu) {
        // On a 1280 by 800 area the menu may take at most 1280 * 2 / 3 = 853 pixels, with integer
        // division.
        CmAction::fit_menu(menu, QRect(0, 0, 1280, 800));
        const int width = menu->sizeHint().width();
        QVERIFY2(width <= 1280 * 2 / 3, qPrintable(QString::number(width)));
        for (QAction *action : menu->actions()) {
            auto *row = qobject_cast<CmAction *>(action);
            QVERIFY(row);
            QWidget *meaning = row->description_widget();
            if (teh) {
                // Only "tea" has a meaning; the list of one is a box.
                QCOMPARE(meaning != nullptr, row->text() == QLatin1String("tea"));
                if (meaning)
                    QCOMPARE(meaning_text(row), QStringLiteral("A hot drink."));
                continue;
            }
            auto *button = qobject_cast<ElidingButton *>(meaning);
            // Only button meanings that were broken into lines are checked; single-line meanings
            // and drop-downs are skipped.
            if (!button || !button->text().contains(QLatin1Char('\n')))
                continue;
            // Broken into lines of about 50 characters, each whole but the
            // last; the row is as tall as its lines.
            const QStringList lines = button->text().split(QLatin1Char('\n'));
            // At most three lines. Every line but the last is at most kMeaningLine + 9 characters
            // and drawn unshortened; only the last may be elided.
            QVERIFY(lines.size() <= 3);
            for (int i = 0; i + 1 < lines.size(); ++i) {
                QVERIFY2(lines.at(i).size() <= CmAction::kMeaningLine + 9, qPrintable(lines.at(i)));
                QCOMPARE(button->shown_text().split(QLatin1Char('\n')).at(i), lines.at(i));
            }
            QVERIFY(row->frame()->height() >= button->height());
            // The button is at least as tall as its lines at the font's line spacing, and its row
            // frame is at least as tall as the button.
            QVERIFY(button->height() >= button->fontMetrics().lineSpacing() * lines.size());
            checked = true;
        }
        // The "teh" rows have no broken meanings, so reaching this point is itself the check. For
        // the long words, checked is set only after at least one broken meaning was found.
        if (teh)
            checked = true;
    };
    f.prompter.choose_action = [&check](QMenu *menu) -> QAction * {
        check(menu);
        return nullptr;
    };
    f.editor->contextMenu(f.point_at(start + 1));
    QVERIFY(checked);
}

void TestSuggestionMenu::menu_keeps_clear_of_the_word_data()
{
    QTest::addColumn<int>("lines_before");
    QTest::addColumn<bool>("above");
    QTest::newRow("word at the top: below its line") << 0 << false;
    // Eighty lines push the word to the bottom of a screen-sized editor, leaving no room for the
    // menu below it.
    QTest::newRow("word at the screen's foot: above its line") << 80 << true;
}

// The menu opens where the learner still sees the word: below the word's
// line, or above it when there is no room below, on the screen.
void TestSuggestionMenu::menu_keeps_clear_of_the_word()
{
    QFETCH(int, lines_before);
    QFETCH(bool, above);
    // Each "line\n" is 5 positions, so the word starts at lines_before * 5 + 2. With 80 lines that
    // is 402.
    const QString text = QStringLiteral("line\n").repeated(lines_before) + QStringLiteral("a wrld b");
    const int start = lines_before * 5 + 2;
    MenuFixture f(text, {record(2, "wrld", SpellErrorType::Misspelled,
                                {item(1, "world", {kRelieved}), item(2, "weld", {})})});
    QScreen *screen = QGuiApplication::primaryScreen();
    const QRect available = screen->availableGeometry();
    // The host fills the available screen area, so the word's line is where the screen actually
    // is.
    f.host->setGeometry(available);
    f.editor->resize(available.size());
    QVERIFY(QTest::qWaitForWindowExposed(f.host.get()));
    mark(f.editor, start, start + 4);
    // Moving to the end scrolls the word into view when eighty lines come before it.
    f.editor->moveCursor(QTextCursor::End);
    f.editor->ensureCursorVisible();

    QRect menu_rect;
    f.prompter.choose_action = [&](QMenu *menu) -> QAction * {
        // The menu's rectangle as the editor placed it: the prompter's recorded position with the
        // menu's size hint.
        menu_rect = QRect(f.prompter.menu_at, menu->sizeHint());
        return nullptr;
    };
    f.editor->contextMenu(f.point_at(start + 1));
    QVERIFY(menu_rect.isValid());
    QTextCursor word(f.editor->document());
    word.setPosition(start);
    const QRect caret = f.editor->cursorRect(word);
    // The word's line is a full-width band at the caret's global y, one caret high. The menu must
    // not overlap it anywhere across the screen.
    const QRect line(available.left(), f.editor->viewport()->mapToGlobal(caret.topLeft()).y(),
                     available.width(), caret.height());
    QVERIFY2(!menu_rect.intersects(line),
             qPrintable(QStringLiteral("menu %1,%2 %3x%4, line at %5 to %6")
                            .arg(menu_rect.x()).arg(menu_rect.y()).arg(menu_rect.width())
                            .arg(menu_rect.height()).arg(line.top()).arg(line.bottom())));
    // Above means the whole menu ends before the line starts; the row data says which side is
    // expected.
    QCOMPARE(menu_rect.bottom() < line.top(), above);
    QVERIFY(available.contains(menu_rect));
}

// The editor's protected mime handlers, reached as a subclass would.
class MimeProbe : public CmTextEdit
{
public:
    using CmTextEdit::CmTextEdit;
    using CmTextEdit::canInsertFromMimeData;
    using CmTextEdit::insertFromMimeData;
};

// The mime check alone must never show a message: repeated refusals of an image or a file leave
// the prompter empty.
void TestSuggestionMenu::mime_filter_has_no_side_effect()
{
    EditorFixture f;
    FakeHost host;
    MimeProbe editor(f.services, &host);
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    QMimeData file;
    // A local file URL ending in .png is refused like image data.
    file.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
    QMimeData text;
    text.setText("words");
    for (int i = 0; i < 5; ++i) {
        QVERIFY(!editor.canInsertFromMimeData(&image));
        QVERIFY(!editor.canInsertFromMimeData(&file));
    }
    // Plain text is still accepted by the same check.
    QVERIFY(editor.canInsertFromMimeData(&text));
    QVERIFY(f.prompter.messages.isEmpty());
}

void TestSuggestionMenu::pasted_images_refused_with_message()
{
    EditorFixture f;
    FakeHost host;
    MimeProbe editor(f.services, &host);
    editor.setPlainText("kept");
    QMimeData image;
    image.setImageData(QImage(4, 4, QImage::Format_RGB32));
    image.setText("alt text");
    // The image data carries text as well, yet nothing is inserted. One message appears, as a
    // sheet, and the host's progress is hidden once.
    editor.insertFromMimeData(&image);
    QCOMPARE(f.prompter.message_texts(), QStringList{"Images are not allowed."});
    QVERIFY(f.prompter.messages.first().sheet);
    QCOMPARE(host.progress_hidden, 1);
    QCOMPARE(editor.toPlainText(), QStringLiteral("kept"));
}

void TestSuggestionMenu::dropped_images_refused_with_message()
{
    EditorFixture f;
    CmTextEdit *editor = f.make_editor("kept");
    f.host->show();
    QMimeData file;
    file.setUrls({QUrl::fromLocalFile("/tmp/picture.png")});
    const QPoint at(10, 10);
    // The drag is accepted when it enters, so the later drop reaches the editor.
    QDragEnterEvent enter(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    // Drag moves over the viewport must not produce the message; only the drop does.
    for (int i = 0; i < 3; ++i) {
        QDragMoveEvent move(at, Qt::CopyAction, &file, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(editor->viewport(), &move);
    }
    QVERIFY(f.prompter.messages.isEmpty());
    QDropEvent drop(at, Qt::CopyAction | Qt::MoveAction, &file, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(editor->viewport(), &drop);
    // The drop is not accepted, so the source does not treat the file as moved.
    QVERIFY(!drop.isAccepted());  // the source keeps its file
    // QTRY waits, because the message can arrive after sendEvent returns.
    QTRY_COMPARE(f.prompter.message_texts(), QStringList{"Images are not allowed."});
    QCOMPARE(editor->toPlainText(), QStringLiteral("kept"));
}

void TestSuggestionMenu::pasted_text_gets_plain_apostrophes()
{
    EditorFixture f;
    FakeHost host;
    MimeProbe editor(f.services, &host);
    QMimeData text;
    // The typographic apostrophe and both backticks are expected to come out as plain apostrophes.
    text.setText(QString::fromUtf8("it\u2019s `quoted`"));
    text.setHtml("<b>it's</b>");
    editor.insertFromMimeData(&text);
    QCOMPARE(editor.toPlainText(), QStringLiteral("it's 'quoted'"));
    // The HTML with bold is ignored and the plain text is inserted, so the first fragment is not
    // bold.
    QVERIFY(!editor.document()->begin().begin().fragment().charFormat().font().bold());
    QVERIFY(f.prompter.messages.isEmpty());
}

void TestSuggestionMenu::message_box_dropped_while_busy()
{
    EditorFixture f;
    CmTextEdit *editor = f.make_editor();
    editor->set_busy(true);
    // While busy, a message is dropped rather than held back: after busy ends, only "shown" is
    // delivered.
    editor->show_message_box("dropped");
    QVERIFY(f.prompter.messages.isEmpty());
    editor->set_busy(false);
    editor->show_message_box("shown");
    QCOMPARE(f.prompter.message_texts(), QStringList{"shown"});
    QVERIFY(!editor->is_busy());
}

void TestSuggestionMenu::descriptions_without_word_at_caret()
{
    EditorFixture f;
    CmTextEdit *editor = f.make_editor(" word");
    QTextCursor caret = editor->textCursor();
    caret.setPosition(0);
    editor->setTextCursor(caret);
    // Caret 0 sits before the blank of " word", where there is no word. The call returns -1 and
    // shows one message.
    QCOMPARE(editor->show_descriptions_for_cursor_word(), -1);
    QCOMPARE(f.prompter.messages.size(), 1);
    QVERIFY(f.prompter.messages.first().text.startsWith("There's no word under the cursor.\n"));

    // Right after the last letter of a word the word counts.
    caret.setPosition(5);
    editor->setTextCursor(caret);
    // Caret 5 is just after the last letter. It counts as in the word, the call returns 0 and no
    // new message appears.
    QCOMPARE(editor->show_descriptions_for_cursor_word(), 0);
    QCOMPARE(f.prompter.messages.size(), 1);
}

namespace {

// The rows of "housses" in "Two housses here.", the word at 4..11: three
// suggestions, the second with two meanings in a drop-down.
MenuFixture *housses_menu()
{
    // Allocated with new and returned to the caller, which holds it in a unique_ptr.
    auto *f = new MenuFixture(
        "Two housses here.",
        {record(1, "Two", SpellErrorType::NoError),
         record(2, "housses", SpellErrorType::Misspelled,
                {item(1, "houses", {"Dwellings."}),
                 item(2, "horses", {"Hoofed animals.", "Animals that are ridden."}),
                 item(3, "hostess", {"A woman who receives guests."})})});
    // The mark covers "housses" at 4..11.
    mark(f->editor, 4, 11);
    return f;
}

// Shows the menu as the user sees it, away from the mouse pointer.
void popup(QMenu *menu)
{
    // The pointer goes to (5000, 5000), away from the menu opened at the origin, so no row is
    // framed by hovering.
    QCursor::setPos(5000, 5000);
    menu->popup(QPoint(0, 0));
    QVERIFY(QTest::qWaitForWindowExposed(menu));
}

// A key as the keyboard delivers it: to the focus widget of the topmost popup.
void press(Qt::Key key)
{
    // The key goes to the focus widget of the topmost popup, or to the popup itself. A missing
    // popup fails the QVERIFY, which returns only from this helper.
    QWidget *popup = QApplication::activePopupWidget();
    QVERIFY(popup);
    QTest::keyClick(popup->focusWidget() ? popup->focusWidget() : popup, key);
}

// The rows drawn framed, as the row under the mouse pointer is.
QStringList framed_rows(QMenu *menu)
{
    QStringList framed;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        auto *row = qobject_cast<CmAction *>(action);
        // A row counts as framed when its frame's WindowText colour is black.
        if (row && row->frame()->palette().color(QPalette::WindowText) == QColor(Qt::black))
            framed.append(row->text());
    }
    return framed;
}

} // namespace

void TestSuggestionMenu::keys_choose_a_framed_row_data()
{
    // -1 in the list is not a key. It marks that the pointer moves onto the first row after the
    // keys.
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("framed");
    QTest::addColumn<bool>("pointer_on_first");
    QTest::newRow("Down") << QList<int>{Qt::Key_Down} << "houses" << false;
    QTest::newRow("Down, Down") << QList<int>{Qt::Key_Down, Qt::Key_Down} << "horses" << false;
    QTest::newRow("Down three times") << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Down}
                                      << "hostess" << false;
    QTest::newRow("Down, Down, Up")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, Qt::Key_Up} << "houses" << false;
    // With the pointer merely resting on the first row, the keys decide, and two Downs frame
    // "horses".
    QTest::newRow("Down, Down, the pointer resting on the first row")
        << QList<int>{Qt::Key_Down, Qt::Key_Down} << "horses" << true;
    QTest::newRow("no keys, the pointer moved onto the first row")
        << QList<int>{} << "houses" << true;
    QTest::newRow("Down, Down, then the pointer moved onto the first row")
        << QList<int>{Qt::Key_Down, Qt::Key_Down, -1} << "houses" << true;
}

void TestSuggestionMenu::keys_choose_a_framed_row()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, framed);
    QFETCH(bool, pointer_on_first);
    std::unique_ptr<MenuFixture> f(housses_menu());
    QStringList drawn;
    f->prompter.choose_action = [&](QMenu *menu) -> QAction * {
        popup(menu);
        QFrame *first = qobject_cast<CmAction *>(menu->actions().first())->frame();
        // The pointer is put over the first row before any key, but no event is sent, so it is
        // only resting there.
        if (pointer_on_first)
            QCursor::setPos(first->mapToGlobal(first->rect().center()));
        for (int key : keys) {
            if (key != -1)
                press(Qt::Key(key));
        }
        // The pointer moving over the first row (-1 among the keys: after them).
        if (pointer_on_first && (keys.isEmpty() || keys.last() == -1)) {
            // A HoverMove sent to the first row's frame counts as a real pointer move, and the
            // expected frame goes back to "houses".
            QEvent moved(QEvent::HoverMove);
            QApplication::sendEvent(first, &moved);
        }
        // The first row is repainted at once before the frame colours are read.
        first->repaint();
        drawn = framed_rows(menu);
        // Return chooses the framed row, and the text must then hold that suggestion.
        press(Qt::Key_Return);
        return nullptr;
    };
    f->editor->contextMenu(f->point_at(5));
    QCOMPARE(drawn, QStringList{framed});
    QCOMPARE(f->text(), QStringLiteral("Two %1 here.").arg(framed));
}

void TestSuggestionMenu::escape_closes_the_meanings_only()
{
    std::unique_ptr<MenuFixture> f(housses_menu());
    bool menu_open_after = false;
    bool list_open_after = true;
    f->prompter.choose_action = [&](QMenu *menu) -> QAction * {
        // menu->exec() blocks in its own loop, so the steps are queued to run inside it. The
        // timer's context is the menu, and its captures refer to locals that outlive exec.
        QTimer::singleShot(0, menu, [&, menu] {
            if (!QTest::qWaitForWindowExposed(menu))
                return;
            // Row 1 is "horses", the only row with two meanings in a drop-down.
            auto *row = qobject_cast<CmAction *>(menu->actions().at(1));
            auto *meanings = qobject_cast<DescriptionsComboBox *>(row->description_widget());
            if (meanings) {
                QTest::mouseClick(meanings, Qt::LeftButton);
                if (QTest::qWaitFor([&] { return meanings->view()->isVisible(); })) {
                    press(Qt::Key_Escape);
                    // A short wait lets the Escape be processed before the list and the menu are
                    // checked.
                    QTest::qWait(50);
                    list_open_after = meanings->view()->isVisible();
                    menu_open_after = menu->isVisible();
                }
            }
            // Hiding ends exec in every path, including when the list never opened.
            menu->hide();
        });
        QCursor::setPos(5000, 5000);
        // exec returns the triggered action or null; here nothing is chosen, so the text stays.
        return menu->exec(QPoint(0, 0));
    };
    f->editor->contextMenu(f->point_at(5));
    QVERIFY(!list_open_after);
    QVERIFY(menu_open_after);
    QCOMPARE(f->text(), QStringLiteral("Two housses here."));
}

namespace {

// Keys as the keyboard delivers them, each written as QKeySequence writes it
// ("Alt+Down"): to the window of the topmost popup, where the shortcuts see
// the key first and the press then goes to the topmost popup of that moment.
void press_keys(const QStringList &keys)
{
    for (const QString &text : keys) {
        // QKeySequence::fromString packs the key and its modifiers into one int. For "Alt+Down"
        // the mask splits it into Qt::Key_Down and Qt::AltModifier.
        const int combined = QKeySequence::fromString(text)[0];
        QWidget *popup = QApplication::activePopupWidget();
        QVERIFY2(popup && popup->windowHandle(), qPrintable(text));
        // Sent to the popup's window rather than a widget, so shortcuts see the key before it is
        // delivered.
        QTest::keyClick(popup->windowHandle(), Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
}

} // namespace

// The list of further meanings of the framed row opens with Right or
// Alt+Down, as a drop-down does, and Escape, Left or Alt+Up close just the
// list: the menu stays, with its framed row, and the keys go on in it.
void TestSuggestionMenu::keys_open_and_close_the_meanings_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<bool>("list_open");
    QTest::addColumn<QString>("framed");

    QTest::newRow("Right") << QStringList{"Down", "Down", "Right"} << true << "horses";
    QTest::newRow("Alt+Down") << QStringList{"Down", "Down", "Alt+Down"} << true << "horses";
    // "houses" has one meaning and no drop-down, so Right opens nothing.
    QTest::newRow("Right on a row of one meaning")
        << QStringList{"Down", "Right"} << false << "houses";
    QTest::newRow("Right, Escape") << QStringList{"Down", "Down", "Right", "Escape"} << false
                                   << "horses";
    QTest::newRow("Right, Left") << QStringList{"Down", "Down", "Right", "Left"} << false
                                 << "horses";
    QTest::newRow("Alt+Down, Alt+Up") << QStringList{"Down", "Down", "Alt+Down", "Alt+Up"}
                                      << false << "horses";
    // A second Alt+Down closes the list the first one opened.
    QTest::newRow("Alt+Down twice") << QStringList{"Down", "Down", "Alt+Down", "Alt+Down"}
                                    << false << "horses";
    QTest::newRow("Alt+Down, Escape") << QStringList{"Down", "Down", "Alt+Down", "Escape"}
                                      << false << "horses";
    QTest::newRow("Alt+Down, F4") << QStringList{"Down", "Down", "Alt+Down", "F4"} << false
                                  << "horses";
    // After the list closes, Down goes on from "horses" to "hostess", and Up goes back to
    // "houses".
    QTest::newRow("Right, Left, Down")
        << QStringList{"Down", "Down", "Right", "Left", "Down"} << false << "hostess";
    QTest::newRow("Right, Escape, Up")
        << QStringList{"Down", "Down", "Right", "Escape", "Up"} << false << "houses";
}

void TestSuggestionMenu::keys_open_and_close_the_meanings()
{
    QFETCH(QStringList, keys);
    QFETCH(bool, list_open);
    QFETCH(QString, framed);
    std::unique_ptr<MenuFixture> f(housses_menu());
    // Starts opposite to the expected value, so a chooser that never ran fails the comparison.
    bool list_was_open = !list_open;
    bool menu_was_open = false;
    QStringList drawn;
    f->prompter.choose_action = [&](QMenu *menu) -> QAction * {
        popup(menu);
        auto *meanings = qobject_cast<DescriptionsComboBox *>(
            qobject_cast<CmAction *>(menu->actions().at(1))->description_widget());
        // Without a drop-down on row 1, the menu is closed at once and the later comparisons fail.
        if (!meanings) {
            menu->hide();
            return nullptr;
        }
        press_keys(keys);
        // Read right after the keys, before Escape and Return change anything.
        list_was_open = meanings->view()->isVisible();
        menu_was_open = menu->isVisible();
        drawn = framed_rows(menu);
        // The list closed, Return chooses the framed row.
        if (list_was_open)
            press_keys({"Escape"});
        // Once the list is closed, Return chooses the framed row. The hide after it makes sure the
        // menu is gone even if Return left it open.
        if (menu->isVisible())
            press_keys({"Return"});
        menu->hide();
        return nullptr;
    };
    f->editor->contextMenu(f->point_at(5));
    QCOMPARE(list_was_open, list_open);
    QVERIFY(menu_was_open);
    QCOMPARE(drawn, QStringList{framed});
    QCOMPARE(f->text(), QStringLiteral("Two %1 here.").arg(framed));
}

// After a list of meanings closes, the frame stays on the row the learner
// framed, however the pointer rests, until the pointer really moves, and
// Return chooses that row. The list pops up over the rows below its own:
// the window system tells the menu that the pointer left it (the menu then
// has no current row), and when the list goes, it tells the row uncovered
// under the resting pointer that the pointer entered it (an Enter, a
// hover), though the pointer never moved.
void TestSuggestionMenu::closed_list_leaves_the_frame_data()
{
    QTest::addColumn<QStringList>("keys");  // after Down, Down: the list opens and closes
    QTest::addColumn<QString>("event");     // what the row under the resting pointer gets
    QTest::addColumn<bool>("moves");        // then the pointer moves a little on that row
    QTest::addColumn<QString>("framed");

    // Four ways to open and close the list, times three resting-pointer events plus one real move,
    // give sixteen rows.
    const QList<QStringList> keys{{"Right", "Escape"}, {"Right", "Left"}, {"Alt+Down", "Alt+Up"},
                                  {"Alt+Down", "F4"}};
    for (const QStringList &k : keys) {
        const QByteArray name = k.join(", ").toLatin1();
        for (const QString event : {"Enter", "HoverEnter", "HoverMove"}) {
            QTest::newRow(name + ", " + event.toLatin1() + " at the resting pointer")
                << k << event << false << "horses";
        }
        // Only after a real move does the row under the pointer, "hostess", take the frame.
        QTest::newRow(name + ", then the pointer moves") << k << "Enter" << true << "hostess";
    }
}

void TestSuggestionMenu::closed_list_leaves_the_frame()
{
    QFETCH(QStringList, keys);
    QFETCH(QString, event);
    QFETCH(bool, moves);
    QFETCH(QString, framed);
    std::unique_ptr<MenuFixture> f(housses_menu());
    bool list_was_open = false;
    QStringList drawn;
    f->prompter.choose_action = [&](QMenu *menu) -> QAction * {
        popup(menu);
        // Rows 1 and 2 are "horses" and "hostess".
        auto *horses = qobject_cast<CmAction *>(menu->actions().at(1));
        QFrame *hostess = qobject_cast<CmAction *>(menu->actions().at(2))->frame();
        auto *meanings = qobject_cast<DescriptionsComboBox *>(horses->description_widget());
        if (!meanings) {
            menu->hide();
            return nullptr;
        }
        // Two Downs frame "horses", then the first key opens its list.
        press_keys({"Down", "Down", keys.first()});
        list_was_open = meanings->view()->isVisible();
        // The pointer rests on the row below, under the open list.
        const QPoint rest = hostess->mapToGlobal(hostess->rect().center());
        QCursor::setPos(rest);
        QCoreApplication::processEvents();
        QEvent left(QEvent::Leave);
        QApplication::sendEvent(menu, &left);
        // The second key closes the list. If it is still open, the row is abandoned and the
        // comparisons fail.
        press_keys({keys.last()});
        if (meanings->view()->isVisible()) {
            menu->hide();
            return nullptr;
        }
        if (event == QLatin1String("Enter")) {
            // The uncovered row then gets an Enter or a hover at its centre, though the pointer
            // has not moved.
            QEnterEvent enter(hostess->rect().center(), hostess->rect().center(), rest);
            QApplication::sendEvent(hostess, &enter);
        } else {
            const QEvent::Type type = event == QLatin1String("HoverEnter") ? QEvent::HoverEnter
                                                                          : QEvent::HoverMove;
            QHoverEvent hover(type, hostess->rect().center(), hostess->rect().center());
            QApplication::sendEvent(hostess, &hover);
        }
        // A move of 4 pixels on the same row is a real move and must frame "hostess".
        if (moves) {
            QCursor::setPos(rest + QPoint(4, 0));
            QHoverEvent hover(QEvent::HoverMove, hostess->rect().center() + QPoint(4, 0),
                              hostess->rect().center());
            QApplication::sendEvent(hostess, &hover);
        }
        drawn = framed_rows(menu);
        press_keys({"Return"});
        menu->hide();
        return nullptr;
    };
    f->editor->contextMenu(f->point_at(5));
    QVERIFY(list_was_open);
    QCOMPARE(drawn, QStringList{framed});
    QCOMPARE(f->text(), QStringLiteral("Two %1 here.").arg(framed));
}

// The Menu key and Shift+F10 (the context-menu key of keyboards without a
// Menu key) open the menu of the marked word at the caret, wherever the
// mouse pointer rests; on a word without a mark they open nothing.
void TestSuggestionMenu::context_menu_key_at_the_caret_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("caret");
    QTest::addColumn<bool>("opens");

    // "a wrld b", the word at 2..6 marked.
    for (const QString key : {"Menu", "Shift+F10"}) {
        const QByteArray name = key.toLatin1();
        // Carets 2 and 6 are the edges of "wrld" (2..6), and 4 is inside it. Caret 8 is the end of
        // the text, after the unmarked "b".
        QTest::newRow(name + ", caret inside the word") << key << 4 << true;
        QTest::newRow(name + ", caret before the word") << key << 2 << true;
        QTest::newRow(name + ", caret after the word") << key << 6 << true;
        QTest::newRow(name + ", caret on a word without a mark") << key << 8 << false;
    }
    // F10 alone and Ctrl+Shift+F10 are not the context-menu key and must open nothing.
    QTest::newRow("F10 alone") << "F10" << 4 << false;
    QTest::newRow("Ctrl+Shift+F10") << "Ctrl+Shift+F10" << 4 << false;
}

void TestSuggestionMenu::context_menu_key_at_the_caret()
{
    QFETCH(QString, key);
    QFETCH(int, caret);
    QFETCH(bool, opens);
    MenuFixture f("a wrld b", {record(2, "wrld", SpellErrorType::Misspelled, {item(1, "world")})});
    mark(f.editor, 2, 6);
    QTextCursor cursor = f.editor->textCursor();
    cursor.setPosition(caret);
    f.editor->setTextCursor(cursor);
    f.editor->setFocus();
    // The pointer rests on the other word.
    QCursor::setPos(f.editor->viewport()->mapToGlobal(f.point_at(0)));
    QStringList rows;
    f.prompter.choose_action = [&](QMenu *menu) -> QAction * {
        for (QAction *action : menu->actions())
            rows.append(action->text());
        return nullptr;
    };
    if (key == QLatin1String("Menu")) {
        // The real key from the X server: Qt's X11 platform makes it a
        // request to the window, which hands it to the focus widget.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("the Menu key becomes a request in the X11 platform; test_suggestion_menu_x11 has these rows");
        // A real Menu key goes to the active window's focus widget, so activation and focus are
        // awaited first.
        QWidget *window = f.editor->window();
        window->activateWindow();
        QTRY_VERIFY(window->isActiveWindow());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(f.editor));
        // The key's release reaching the editor shows the whole press went through, so the rows
        // are read only after it.
        bool released = false; // the key went all the way through
        KeyWatch watch(Qt::Key_Menu, &released);
        f.editor->installEventFilter(&watch);
        // xdotool must run and exit with 0.
        QCOMPARE(QProcess::execute(QStringLiteral("xdotool"), {QStringLiteral("key"), QStringLiteral("Menu")}), 0);
        QTRY_VERIFY(released);
    } else {
        // Split into key and modifiers, as press_keys does, and sent straight to the editor.
        const int combined = QKeySequence::fromString(key)[0];
        QTest::keyClick(f.editor, Qt::Key(combined & ~Qt::KeyboardModifierMask),
                        Qt::KeyboardModifiers(combined & Qt::KeyboardModifierMask));
    }
    // Rows appear exactly when a menu should open. The menu cursor then selects "wrld", whichever
    // edge the caret was on.
    QCOMPARE(rows.isEmpty(), !opens);
    if (opens) {
        QCOMPARE(rows.first(), QStringLiteral("world"));
        QCOMPARE(f.editor->menu_cursor().selectedText(), QStringLiteral("wrld"));
    }
    QCOMPARE(f.text(), QStringLiteral("a wrld b"));
    // The word was found with a cursor of the menu's own: the learner's
    // caret is where it was.
    QCOMPARE(f.editor->textCursor().position(), caret);
    // The caret is at its old position with no selection, so finding the word did not move it.
    QVERIFY(!f.editor->textCursor().hasSelection());
}

void TestSuggestionMenu::alt_with_a_letter_is_no_text_data()
{
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("typed");
    QTest::newRow("a") << int(Qt::NoModifier) << "xa";
    QTest::newRow("Shift+A") << int(Qt::ShiftModifier) << "xA";
    QTest::newRow("Alt+A") << int(Qt::AltModifier) << "x";
    QTest::newRow("Alt+Shift+A") << int(Qt::AltModifier | Qt::ShiftModifier) << "x";
    // AltGr where a layout reports it as Ctrl+Alt: a character of the layout.
    QTest::newRow("Ctrl+Alt+A") << int(Qt::ControlModifier | Qt::AltModifier) << "xa";
}

// Alt+A opens the Account menu; where no menu takes it, it is no text.
void TestSuggestionMenu::alt_with_a_letter_is_no_text()
{
    QFETCH(int, modifiers);
    MenuFixture f("x", {});
    f.editor->moveCursor(QTextCursor::End);
    // Only a key press is sent, carrying the text "a" or "A"; the expected text shows whether it
    // was inserted.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_A, Qt::KeyboardModifiers(modifiers),
                    modifiers & Qt::ShiftModifier ? QStringLiteral("A") : QStringLiteral("a"));
    QApplication::sendEvent(f.editor, &press);
    QTEST(f.text(), "typed");
}

void TestSuggestionMenu::menu_from_the_keys_frames_its_first_row_data()
{
    QTest::addColumn<QString>("opened_by");  // the keys, as xdotool names them, or a right click
    QTest::addColumn<QString>("pointer");    // where the pointer rests as the menu opens
    QTest::addColumn<bool>("moved");         // then the pointer moves onto "Ignore Suggestions"
    QTest::addColumn<QString>("framed");     // the row framed for Return (none: empty)
    QTest::addColumn<QString>("text");       // after Return

    const QString ignore = QStringLiteral("Ignore Suggestions");
    const QString corrected = QStringLiteral("Two houses here.");
    const QString kept = QStringLiteral("Two housses here.");
    // Two ways of naming the keys times four pointer cases, plus the right click, give nine rows.
    for (const QString keys : {"Menu", "shift+F10"}) {
        const QByteArray name = keys.toLatin1();
        QTest::newRow(name + ", the pointer away") << keys << "away" << false << "houses" << corrected;
        QTest::newRow(name + ", the pointer resting where Ignore Suggestions opens")
            << keys << "ignore" << false << "houses" << corrected;
        QTest::newRow(name + ", the pointer resting where the first row opens")
            << keys << "first" << false << "houses" << corrected;
        // Only a real move of the pointer, after the menu opens, frames "Ignore Suggestions".
        // Return then ignores, and the text stays.
        QTest::newRow(name + ", then the pointer moved from the first row onto Ignore Suggestions")
            << keys << "first" << true << ignore << kept;
    }
    // Opened by the pointer, above the menu: nothing framed, Return closes it.
    QTest::newRow("a right click, nothing framed") << "right click" << "away" << false << "" << kept;
}

// A menu asked for from the keyboard frames its first suggestion, whatever
// the pointer rests on as it opens; only the pointer's own move frames
// another row. Return chooses the framed row; with none framed it closes
// the menu and the keys go to the text again. Keys and pointer through the
// X server.
void TestSuggestionMenu::menu_from_the_keys_frames_its_first_row()
{
    QFETCH(QString, opened_by);
    QFETCH(QString, pointer);
    QFETCH(bool, moved);
    QFETCH(QString, framed);
    QFETCH(QString, text);
    // Every step goes through the X server, so the test is skipped elsewhere.
    if (!x11_input::on_x11())
        QSKIP("keys and pointer through the X server: test_suggestion_menu_x11 has these rows");
    std::unique_ptr<MenuFixture> f(housses_menu());
    // Position 6 is inside "housses" at 4..11.
    const int caret = 6;  // inside "housses"
    QTextCursor cursor = f->editor->textCursor();
    cursor.setPosition(caret);
    f->editor->setTextCursor(cursor);
    QWidget *window = f->editor->window();
    QVERIFY(QTest::qWaitForWindowExposed(window));
    window->activateWindow();
    f->editor->setFocus();
    QVERIFY2(x11_input::keyboard_with(window), "the window never gets the keyboard");
    // The pointer starts 40 pixels outside the window's top-right corner, off the menu.
    const QPoint away = window->frameGeometry().topRight() + QPoint(40, 40);
    QVERIFY(x11_input::move_pointer(away));

    const auto open = [&] {
        if (opened_by == QLatin1String("right click"))
            return x11_input::click(f->editor->viewport()->mapToGlobal(f->point_at(caret)), 3);
        return x11_input::press_keys({opened_by});
    };
    // Each menu, really shown where the program opens it, and driven once
    // shown (it takes the keys and the pointer until it closes).
    QRect first_row;
    QRect ignore_row;
    QStringList drawn;
    QString trouble;
    int menus = 0;
    std::function<void(QMenu *)> drive;
    // Counts the menus and queues drive into the menu's own loop. exec, at the position the editor
    // chose, then blocks until the menu closes.
    f->prompter.choose_action = [&](QMenu *menu) -> QAction * {
        ++menus;
        QTimer::singleShot(0, menu, [&, menu] { drive(menu); });
        return menu->exec(f->prompter.menu_at);
    };
    // The global rectangle of the first row whose text starts with the prefix, or an invalid
    // rectangle if there is none.
    const auto row_rect = [](QMenu *menu, const QString &row_text) {
        for (QAction *action : menu->actions()) {
            auto *row = qobject_cast<CmAction *>(action);
            if (row && row->text().startsWith(row_text))
                return QRect(row->frame()->mapToGlobal(QPoint(0, 0)), row->frame()->size());
        }
        return QRect();
    };
    // Waits up to 60 seconds for the menu to be exposed and to become the active popup. Otherwise
    // it records the trouble and hides the menu so exec returns.
    const auto shown = [&](QMenu *menu) {
        if (QTest::qWaitForWindowExposed(menu, 60000) && QTest::qWaitFor([menu] {
                return QApplication::activePopupWidget() == menu;
            }, 60000))
            return true;
        trouble = QStringLiteral("the menu is not shown");
        menu->hide();
        return false;
    };

    // Where the menu opens: its rows, once, the pointer away.
    drive = [&](QMenu *menu) {
        if (!shown(menu))
            return;
        first_row = row_rect(menu, QStringLiteral("houses"));
        ignore_row = row_rect(menu, QStringLiteral("Ignore"));
        if (!x11_input::press_keys({QStringLiteral("Escape")}))
            trouble = QStringLiteral("Escape did not reach the menu");
    };
    QVERIFY(open());
    // Waits until no popup is left before checking the results of the first opening.
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 60000);
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    QCOMPARE(menus, 1);
    QVERIFY(first_row.isValid() && ignore_row.isValid());
    QCOMPARE(f->text(), QStringLiteral("Two housses here."));

    // The pointer rests there as the menu opens again.
    if (pointer == QLatin1String("ignore"))
        QVERIFY(x11_input::move_pointer(ignore_row.center()));
    else if (pointer == QLatin1String("first"))
        QVERIFY(x11_input::move_pointer(first_row.center()));
    drive = [&](QMenu *menu) {
        if (!shown(menu))
            return;
        // What the window system says of a resting pointer as the menu
        // maps (it entered a row) is handled by now.
        QTest::qWait(300);
        if (moved && !x11_input::move_pointer(ignore_row.center() + QPoint(5, 0)))
            trouble = QStringLiteral("the pointer did not move");
        // After a real move, waits up to 10 seconds for the moved-to row to be the only one
        // framed.
        if (moved && !QTest::qWaitFor([&] { return framed_rows(menu) == QStringList{framed}; }, 10000))
            trouble = QStringLiteral("the pointer's move frames no row");
        drawn = framed_rows(menu);
        if (!x11_input::press_keys({QStringLiteral("Return")}))
            trouble = QStringLiteral("Return did not reach the program");
    };
    QVERIFY(open());
    QVERIFY2(trouble.isEmpty(), qPrintable(trouble));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), 60000);
    QCOMPARE(menus, 2);
    QCOMPARE(drawn, framed.isEmpty() ? QStringList() : QStringList{framed});
    QCOMPARE(f->text(), text);
    // The mark at 5 survives only when Return closed a menu with nothing framed. After Ignore the
    // text is the same but the mark is gone.
    QCOMPARE(marked_at(f->editor, 5), text == QLatin1String("Two housses here.") && framed.isEmpty());
    // The menu gave the keys back to the text.
    QVERIFY(x11_input::keyboard_with(window));
    const QString before = f->text();
    const int at = f->editor->textCursor().position();
    // A typed Z must land at the caret, which shows the keyboard went back to the text.
    QVERIFY(x11_input::type_text(QStringLiteral("Z")));
    QCOMPARE(f->text(), QString(before).insert(at, QLatin1Char('Z')));
}

// QTEST_MAIN supplies main and the application object. The .moc include is needed because the
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TestSuggestionMenu)
#include "test_suggestion_menu.moc"
