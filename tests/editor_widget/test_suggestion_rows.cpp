// The rows of the suggestion menu: their widgets on each screen, the meanings
// broken into lines, what the speaker reads and how rows share the speech.
#include "CmAction.h"
#include "EditorFixture.h"
#include "SpeechClient.h"

#include <QFrame>
#include <QMenu>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QToolButton>
#include <QtTest>

namespace {

// A meaning longer than one line at every width tried here; break_lines at width 50 splits it
// once, before "fur,", as the "long meaning at 50" row shows.
const QString kLong = QStringLiteral(
    "a small domesticated carnivorous mammal with soft fur, a short snout and retractable claws");

} // namespace

// Each *_data slot fills a table that QtTest reads, running the slot of the same name without the
// suffix once per row; QFETCH and QTEST read that row's columns by name.
class TestSuggestionRows : public QObject
{
    Q_OBJECT
private slots:
    void break_lines_data();
    void break_lines();
    void suggestion_row_matrix_data();
    void suggestion_row_matrix();
    void plain_rows_data();
    void plain_rows();
    // Checks that only the text button chooses the suggestion, not a press anywhere in the row.
    void text_button_triggers_the_row();
    void spoken_text_data();
    void spoken_text();
    // The remaining slots cover the voice button: one row speaking at a time, stopping by a second
    // press, and deleting rows while the shared speech engine is in use.
    void speaker_speaks_and_returns_to_rest();
    void second_speaker_takes_over();
    void speaker_twice_stops();
    void destroyed_row_keeps_others_registration();
    // Hover must mark exactly one row at a time, judged by the frame's text colour.
    void hover_frames_one_row();
};

// Columns: the text to break, the width in characters, the text as break_lines leaves it, and the
// number of breaks it returns. Each break puts a newline in front of a blank, so "dddd eeee" at
// the break becomes "dddd\n eeee", and every line after the first starts with a blank.
void TestSuggestionRows::break_lines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("broken");
    QTest::addColumn<int>("breaks");

    QTest::newRow("fits") << "short text" << 20 << "short text" << 0;
    // Twenty characters, trailing blank included, at width 20: nothing moves.
    QTest::newRow("exactly the width") << "aaaa bbbb cccc dddd " << 20 << "aaaa bbbb cccc dddd " << 0;
    // The text is longer than 16 characters, yet a width of 16 leaves it whole with no breaks,
    // unlike width 20 in the rows below.
    QTest::newRow("width too small") << "aaaa bbbb cccc dddd eeee" << 16 << "aaaa bbbb cccc dddd eeee" << 0;
    QTest::newRow("at a blank") << "aaaa bbbb cccc dddd eeee ffff" << 20
                                << "aaaa bbbb cccc dddd\n eeee ffff" << 1;
    // The only blank within the width is after "ab". The break goes at the next blank, at position
    // 26, so a line may run past the width when no better place exists.
    QTest::newRow("blank a little further") << "ab cdefghijklmnopqrstuvwxy zzzzzzzzzzzzz" << 20
                                            << "ab cdefghijklmnopqrstuvwxy\n zzzzzzzzzzzzz" << 1;
    // With no blank, the break goes right after a comma, full stop or hyphen, and a blank is added
    // as the indent.
    QTest::newRow("after a comma") << "aaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbbbbb" << 20
                                   << "aaaaaaaaaaaaaaa,\n bbbbbbbbbbbbbbbbbbbb" << 1;
    QTest::newRow("after a full stop") << "aaaaaaaaaaaaaaa.bbbbbbbbbbbbbbbbbbbb" << 20
                                       << "aaaaaaaaaaaaaaa.\n bbbbbbbbbbbbbbbbbbbb" << 1;
    QTest::newRow("after a hyphen") << "aaaaaaaaaaaaaaaaa-bbbbbbbbbbbbbbbbbbbb" << 20
                                    << "aaaaaaaaaaaaaaaaa-\n bbbbbbbbbbbbbbbbbbbb" << 1;
    // The comma at position 9 wins over the full stop at 18, even though the full stop still lies
    // within the width of 20.
    QTest::newRow("comma before full stop") << "aaaaaaaa,aaaaaaaa.bbbbbbbbbbbbbbbbbbbb" << 20
                                            << "aaaaaaaa,\n aaaaaaaa.bbbbbbbbbbbbbbbbbbbb" << 1;
    // Thirty-eight letters with no blank or punctuation leave no break point, so the text stays
    // whole and the count is 0.
    QTest::newRow("no place to break") << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" << 20
                                       << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa" << 0;
    // Two breaks give three lines. The later lines, with their leading blank, run to 21 and 23
    // characters.
    QTest::newRow("three lines") << "one two three four five six seven eight nine ten eleven twelve" << 20
                                 << "one two three four\n five six seven eight\n nine ten eleven twelve" << 2;
    QTest::newRow("long meaning at 50") << kLong << 50
                                        << "a small domesticated carnivorous mammal with soft\n fur, a short snout and retractable claws"
                                        << 1;
}

// break_lines changes the text in place and returns how many breaks it made; both results are
// checked.
void TestSuggestionRows::break_lines()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    const QString original = text;
    QTEST(CmAction::break_lines(text, width), "breaks");
    QTEST(text, "broken");
    // Nothing of the meaning is lost: only line breaks and indents are added.
    QString rejoined = text;
    // Undoing each break turns "\n " back into a blank. A break after punctuation adds a blank the
    // original lacked, so both sides then drop all blanks before they are compared.
    rejoined.replace(QStringLiteral("\n "), QStringLiteral(" "));
    QString spaced = original;
    QCOMPARE(rejoined.remove(QLatin1Char(' ')), spaced.remove(QLatin1Char(' ')));
}

// Columns: the screen diagonal in inches, the meanings given to the row, and whether a combo box
// shows them. Then the description button's text, the text button's width for a measured width of
// 20, the frame height, and the voice button's minimum size.
void TestSuggestionRows::suggestion_row_matrix_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<QStringList>("meanings");
    QTest::addColumn<bool>("combo");
    QTest::addColumn<QString>("shown");      // the description button's text; null: no box
    QTest::addColumn<int>("button_width");   // of the text button, for a measured width of 20
    QTest::addColumn<int>("frame_height");   // 0: as tall as its lines
    QTest::addColumn<QSize>("voice_minimum");

    // Three short meanings: large and unknown screens list them in a combo box, while small
    // screens show only the first.
    const QStringList three{"a drink", "a meal", "a plant"};
    const QSize free(0, 0);
    // kLong as break_lines splits it at width 50 (see the "long meaning at 50" row), with a blank
    // in front, as the 10-inch rows show it.
    const QString broken = QStringLiteral(
        " a small domesticated carnivorous mammal with soft\n fur, a short snout and retractable claws");
    // On a large screen, in lines of about 40 characters.
    const QString wrapped = QStringLiteral(
        " a small domesticated carnivorous mammal\n with soft fur, a short snout and\n retractable claws");

    // 15.6 inches: large; 0: unknown; 10: small diagonal; 5: small screen too.
    QTest::newRow("large, 3 meanings") << 15.6 << three << true << "" << 75 << 36 << free;
    QTest::newRow("large, 1 meaning") << 15.6 << QStringList{"a drink"} << false << "a drink" << 75 << 36 << free;
    // No meanings give no description widget at all; two empty meanings in the next row give the
    // same.
    QTest::newRow("large, none") << 15.6 << QStringList() << false << QString() << 75 << 36 << free;
    QTest::newRow("large, empty meanings") << 15.6 << QStringList{"", ""} << false << QString() << 75 << 36
                                           << free;
    // On a large screen a long meaning is wrapped into three lines, and the frame grows to fit
    // them instead of the fixed 36.
    QTest::newRow("large, long meaning") << 15.6 << QStringList{kLong} << false << wrapped << 75 << 0 << free;
    // A diagonal of 0 gives the same rows as the large screen.
    QTest::newRow("unknown, 3 meanings") << 0.0 << three << true << "" << 75 << 36 << free;
    QTest::newRow("unknown, long meaning") << 0.0 << QStringList{kLong} << false << wrapped << 75 << 0 << free;
    // On a 10-inch screen the first of three meanings is shown on a button, with a leading blank,
    // and the voice button gets a minimum size of 40 by 25.
    QTest::newRow("10 inch, 3 meanings") << 10.0 << three << false << " a drink" << 75 << 36 << QSize(40, 25);
    // A long meaning on the 10-inch screen is broken at width 50 and the frame is 38 tall, not 36.
    QTest::newRow("10 inch, long meaning") << 10.0 << QStringList{kLong} << false << broken << 75 << 38
                                           << QSize(40, 25);
    QTest::newRow("10 inch, none") << 10.0 << QStringList() << false << QString() << 75 << 36 << QSize(40, 25);
    // On a 5-inch screen the text button narrows to 60 and the voice button's minimum widens to 55
    // by 25.
    QTest::newRow("5 inch, 3 meanings") << 5.0 << three << false << " a drink" << 60 << 36 << QSize(55, 25);
    QTest::newRow("5 inch, 1 meaning") << 5.0 << QStringList{"a drink"} << false << " a drink" << 60 << 36
                                       << QSize(55, 25);
}

void TestSuggestionRows::suggestion_row_matrix()
{
    QFETCH(double, diagonal);
    QFETCH(QStringList, meanings);
    QFETCH(bool, combo);
    QFETCH(QSize, voice_minimum);

    // The diagonal given to the fixture is the only input that differs between the screen cases,
    // so the layout differences in the table follow from it.
    EditorFixture f(diagonal);
    QMenu menu;
    // Arguments: the suggestion, its measured width, the meanings, the parent menu and the
    // fixture's services.
    CmAction row("tea", 20, meanings, &menu, f.services);
    QCOMPARE(row.suggestion_button()->objectName(), QStringLiteral("suggButton"));
    QCOMPARE(row.suggestion_button()->text(), QStringLiteral("tea"));
    QTEST(row.suggestion_button()->width(), "button_width");
    QFETCH(int, frame_height);
    // A height of 0 in the table means the frame has no fixed height. The test then requires at
    // least two visible lines on the description button and a frame taller than that button.
    if (frame_height > 0) {
        QCOMPARE(row.frame()->height(), frame_height);
    } else {
        // Its lines all seen.
        auto *meaning = qobject_cast<QPushButton *>(row.description_widget());
        QVERIFY(meaning);
        QVERIFY(meaning->height() >= meaning->fontMetrics().lineSpacing() * 2);
        QVERIFY(row.frame()->height() > meaning->height());
    }
    QCOMPARE(row.voice_button()->minimumSize(), voice_minimum);
    // The voice button carries no text of its own, so a screen reader relies on its accessible
    // name.
    QVERIFY(!row.voice_button()->accessibleName().isEmpty());

    // The combo box is the description widget exactly when the table says so. It holds one item
    // per meaning, in order, and none can be selected, so it only displays the meanings.
    auto *box = qobject_cast<DescriptionsComboBox *>(row.description_widget());
    QCOMPARE(box != nullptr, combo);
    if (box) {
        QCOMPARE(box->count(), meanings.size());
        auto *items = qobject_cast<QStandardItemModel *>(box->model());
        QVERIFY(items);
        for (int i = 0; i < items->rowCount(); ++i) {
            QCOMPARE(items->item(i)->text(), meanings.at(i));
            QVERIFY(!(items->item(i)->flags() & Qt::ItemIsSelectable));
        }
    } else {
        QFETCH(QString, shown);
        auto *button = qobject_cast<QPushButton *>(row.description_widget());
        // A null text in the table means no description button exists. An empty one means a button
        // with empty text, as in the combo rows.
        QCOMPARE(button != nullptr, !shown.isNull());
        if (button) {
            QCOMPARE(button->objectName(), QStringLiteral("descButton"));
            QCOMPARE(button->text(), shown);
        }
    }

    // A wide text makes a wide button.
    CmAction wide("tea", 100, meanings, &menu, f.services);
    // This holds for every diagonal: a width of 100 gives 196 even on the 5-inch screen, where a
    // width of 20 gives 60.
    QCOMPARE(wide.suggestion_button()->width(), 196);
}

// Rows built with the second constructor: one description and a flag saying whether to show it. A
// null text in "shown" again means no description widget.
void TestSuggestionRows::plain_rows_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<bool>("show_description");
    QTest::addColumn<QString>("shown");  // null: no description widget
    QTest::addColumn<int>("frame_height");

    QTest::newRow("large, no description") << 15.6 << false << QString() << 36;
    QTest::newRow("large, description") << 15.6 << true << "not a word" << 36;
    // Asked to show a null description, the row creates no description widget.
    QTest::newRow("large, empty description") << 15.6 << true << QString() << 36;
    QTest::newRow("10 inch, short description") << 10.0 << true << " not a word" << 36;
    // On the 10-inch screen this constructor breaks kLong into three lines of a different length
    // than the meaning rows, and the frame grows to 38.
    QTest::newRow("10 inch, long description") << 10.0 << true
                                               << " a small domesticated carnivorous\n mammal with soft fur, a short snout\n and retractable claws"
                                               << 38;
}

void TestSuggestionRows::plain_rows()
{
    QFETCH(double, diagonal);
    QFETCH(bool, show_description);
    QFETCH(QString, shown);
    EditorFixture f(diagonal);
    QMenu menu;
    // The table gives only the shown text, so the description is rebuilt from it: kLong for the
    // broken row, null where nothing is shown, and "not a word" otherwise.
    const QString description = shown.contains("small") ? kLong
                                : shown.isNull()           ? QString()
                                                           : QStringLiteral("not a word");
    CmAction row("Ignore Suggestions", 100, description, show_description, &menu, f.services);
    // Rows from this constructor use a different object name from the meaning rows, "suggButton1"
    // instead of "suggButton".
    QCOMPARE(row.suggestion_button()->objectName(), QStringLiteral("suggButton1"));
    // A measured width of 100 gives 143 here, against 196 for a meaning row.
    QCOMPARE(row.suggestion_button()->width(), 143);
    QTEST(row.frame()->height(), "frame_height");
    auto *button = qobject_cast<QPushButton *>(row.description_widget());
    QCOMPARE(button ? button->text() : QString(), shown);
}

void TestSuggestionRows::text_button_triggers_the_row()
{
    EditorFixture f;
    QMenu menu;
    auto *row = new CmAction("tea", 20, QStringList{"a drink"}, &menu, f.services);
    menu.addAction(row);
    // Counts QAction::triggered, the signal a menu entry emits when chosen.
    QSignalSpy triggered(row, &QAction::triggered);
    row->suggestion_button()->click();
    QCOMPARE(triggered.size(), 1);
    // Pressing the frame itself chooses nothing.
    QTest::mouseClick(row->frame(), Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    QCOMPARE(triggered.size(), 1);
}

// The expected speech: the word, then "The meaning is:" and the meanings. With several meanings
// each is followed by ". ", trailing one included; a single meaning has no final full stop; with
// no meaning only the word is read.
void TestSuggestionRows::spoken_text_data()
{
    QTest::addColumn<double>("diagonal");
    QTest::addColumn<QStringList>("meanings");
    QTest::addColumn<QString>("spoken");

    QTest::newRow("three meanings in a list")
        << 15.6 << QStringList{"a drink", "a meal", "a plant"}
        << "tea. The meaning is: a drink. a meal. a plant. ";
    QTest::newRow("one meaning") << 15.6 << QStringList{"a drink"} << "tea. The meaning is: a drink";
    QTest::newRow("no meaning") << 15.6 << QStringList() << "tea";
    // A small screen reads only the first meaning, and its leading blank makes two blanks after
    // the colon.
    QTest::newRow("first of three on a small screen")
        << 10.0 << QStringList{"a drink", "a meal", "a plant"} << "tea. The meaning is:  a drink";
    // The spoken text keeps the meaning as broken, newline and comma included.
    QTest::newRow("broken meaning keeps its comma")
        << 10.0 << QStringList{kLong}
        << "tea. The meaning is:  a small domesticated carnivorous mammal with soft\n fur, a short snout and retractable claws";
}

void TestSuggestionRows::spoken_text()
{
    QFETCH(double, diagonal);
    QFETCH(QStringList, meanings);
    EditorFixture f(diagonal);
    QMenu menu;
    CmAction row("tea", 20, meanings, &menu, f.services);
    QString spoken;
    // spoken_text fills the string it is given rather than returning one.
    row.spoken_text(spoken);
    QTEST(spoken, "spoken");
}

void TestSuggestionRows::speaker_speaks_and_returns_to_rest()
{
    EditorFixture f;
    QMenu menu;
    auto *row = new CmAction("tea", 20, QStringList{"a hot drink"}, &menu, f.services);
    menu.addAction(row);
    // QIcon::cacheKey differs for different icons, so it shows whether the voice button's icon
    // changed.
    const qint64 at_rest = row->voice_button()->icon().cacheKey();
    row->voice_button()->click();
    QVERIFY(row->is_speaking());
    QVERIFY(row->voice_button()->icon().cacheKey() != at_rest);
    // Speech ends by itself, so the state is polled for up to 5 seconds before the icon is
    // compared with the resting one again.
    QTRY_VERIFY_WITH_TIMEOUT(!row->is_speaking(), 5000);
    QCOMPARE(row->voice_button()->icon().cacheKey(), at_rest);
}

void TestSuggestionRows::second_speaker_takes_over()
{
    EditorFixture f;
    QMenu menu;
    // The first row reads kLong so that it is still speaking when the second button is pressed.
    auto *first = new CmAction("tea", 20, QStringList{kLong}, &menu, f.services);
    auto *second = new CmAction("tee", 20, QStringList{"a peg for a golf ball"}, &menu, f.services);
    menu.addAction(first);
    menu.addAction(second);
    first->voice_button()->click();
    QVERIFY(first->is_speaking());
    second->voice_button()->click();
    // Pressing another row's voice button stops the first row at once and starts the second. The
    // first must stay quiet after the second ends.
    QVERIFY(!first->is_speaking());
    QVERIFY(second->is_speaking());
    QTRY_VERIFY_WITH_TIMEOUT(!second->is_speaking(), 5000);
    QVERIFY(!first->is_speaking());
}

void TestSuggestionRows::speaker_twice_stops()
{
    EditorFixture f;
    QMenu menu;
    auto *row = new CmAction("tea", 20, QStringList{kLong}, &menu, f.services);
    menu.addAction(row);
    row->voice_button()->click();
    QVERIFY(row->is_speaking());
    // A second press on the speaking row stops it at once. The 50 ms wait checks that it does not
    // start again.
    row->voice_button()->click();
    QVERIFY(!row->is_speaking());
    QTest::qWait(50);
    QVERIFY(!row->is_speaking());
}

void TestSuggestionRows::destroyed_row_keeps_others_registration()
{
    EditorFixture f;
    QMenu menu;
    auto *row = new CmAction("tea", 20, QStringList{"a hot drink"}, &menu, f.services);
    menu.addAction(row);
    // The row speaks once and finishes, so it has used the shared speech engine before the other
    // client starts.
    row->voice_button()->click();
    QTRY_VERIFY_WITH_TIMEOUT(!row->is_speaking(), 5000);

    // Another client (a reading window, say) speaks; the row then goes.
    SpeechClient reader(f.speech.get());
    QSignalSpy words(&reader, &SpeechClient::wordStarted);
    QSignalSpy ends(&reader, &SpeechClient::finished);
    QCOMPARE(reader.speak(QStringLiteral("one two three four five")), 0);
    // The row is deleted while the reader speaks. All five words and the end must still arrive, so
    // removing an idle row leaves the reader's speech running.
    delete row;
    QVERIFY(ends.wait(5000));
    QCOMPARE(words.size(), 5);

    // And a row that goes while it speaks stops only its own speech.
    auto *speaking = new CmAction("tee", 20, QStringList{kLong}, &menu, f.services);
    speaking->voice_button()->click();
    QVERIFY(speaking->is_speaking());
    // Deleting a row while it speaks must not leave the engine unusable for the reader, whose next
    // speech must start and finish.
    delete speaking;
    QCOMPARE(reader.speak(QStringLiteral("six seven")), 0);
    QVERIFY(ends.wait(5000));
}

void TestSuggestionRows::hover_frames_one_row()
{
    EditorFixture f;
    QMenu menu;
    auto *first = new CmAction("tea", 20, QStringList{"a drink"}, &menu, f.services);
    auto *second = new CmAction("tee", 20, QStringList{"a peg"}, &menu, f.services);
    menu.addAction(first);
    menu.addAction(second);
    // The cursor is moved far off before the menu appears, so neither row starts out hovered.
    QCursor::setPos(5000, 5000);
    menu.show();
    QVERIFY(QTest::qWaitForWindowExposed(&menu));
    QVERIFY(!first->is_hovered() && !second->is_hovered());

    QCursor::setPos(first->frame()->mapToGlobal(first->frame()->rect().center()));
    // Moving the cursor alone does not deliver an event to the frame, so a HoverMove is sent to it
    // directly after each move.
    QEvent poke(QEvent::HoverMove);
    QApplication::sendEvent(first->frame(), &poke);
    QVERIFY(first->is_hovered());
    QCursor::setPos(second->frame()->mapToGlobal(second->frame()->rect().center()));
    QApplication::sendEvent(second->frame(), &poke);
    QVERIFY(second->is_hovered());
    QVERIFY(!first->is_hovered());
    // The hovered frame draws its text in black, while the other frame shows a different colour.
    QCOMPARE(second->frame()->palette().color(QPalette::WindowText), QColor(Qt::black));
    QCOMPARE(first->frame()->palette().color(QPalette::WindowText), QColor("#DDFFD7"));
}

// Creates the application QtTest needs and runs every private slot. The moc include is needed
// because Q_OBJECT is declared in this .cpp file.
QTEST_MAIN(TestSuggestionRows)
#include "test_suggestion_rows.moc"
