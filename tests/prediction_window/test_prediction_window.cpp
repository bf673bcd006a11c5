// The prediction window's rows, function keys, meanings panel and hover
// speech, over a meaning table of the test's own.
#include "ExamplesRepo.h"
#include "ExamplesWidget.h"
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "WordFrame.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QElapsedTimer>
#include <QEnterEvent>
#include <QLabel>
#include <QMap>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include <memory>

namespace {

// Builds an Examples table from plain strings, one add_example call per string, passing its UTF-8
// bytes and a byte count that includes the added line feed; "A name." goes in as 8 bytes.
Examples meanings(const QStringList &texts)
{
    Examples e;
    for (const QString &text : texts) {
        const QByteArray line = text.toUtf8() + '\n'; // as read, with its line feed
        e.add_example(line.constData(), line.size());
    }
    return e;
}

// Delivers an enter event synchronously through sendEvent at local point (3,3), with the global
// point mapped from it. Hover handling therefore runs before the call returns, without moving the
// real pointer.
void enter(QWidget *w)
{
    QEnterEvent event(QPointF(3, 3), QPointF(3, 3), w->mapToGlobal(QPoint(3, 3)));
    QApplication::sendEvent(w, &event);
}

} // namespace

// Each test function builds its own window through make_window. The preferences, the speech object
// and the meaning table are built once in initTestCase and shared by every test, so init resets
// the preferences a test may change.
class TestPredictionWindow : public QObject
{
    Q_OBJECT
private:
    // Holds the preference files; initTestCase stops at once if it could not be created.
    QTemporaryDir data_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<OSpeech> speech_;
    // Non-owning: the engine itself is owned by speech_ after initTestCase, so this pointer is
    // valid only while speech_ lives.
    FakeSpeechEngine *engine_ = nullptr;
    // The shared meaning table that every row looks its word up in.
    ExamplesRepo descriptions_;

    // The widget is made with new and passed to set_widget; the caller gets it only as a raw
    // pointer through the out parameter, and the returned unique_ptr holds only the window.
    std::unique_ptr<WpWindow> make_window(WpWidget **widget)
    {
        auto window = std::make_unique<WpWindow>(nullptr);
        *widget = new WpWidget(prefs_.get(), speech_.get(), &descriptions_);
        window->set_widget(*widget);
        return window;
    }

private slots:
    void initTestCase();
    void init();
    void rows_and_numbers();
    void empty_entry_clears_its_row();
    void function_keys_data();
    void function_keys();
    void click_chooses_row();
    void description_fallbacks_data();
    void description_fallbacks();
    void meanings_filled_with_the_row();
    void break_line_data();
    void break_line();
    void panel_texts();
    void meanings_wholly_on_screen_data();
    void meanings_wholly_on_screen();
    void hover_speaks_once_after_pause();
    void blank_row_never_spoken();
    void hidden_window_tells_editor();
    void tool_window_title_whole_data();
    void tool_window_title_whole();
};

void TestPredictionWindow::initTestCase()
{
    QVERIFY(data_.isValid());
    prefs_ = std::make_unique<OPreferences>(data_.path());
    prefs_->set_screen_facts(15.6, false);
    QCOMPARE(prefs_->init(), 0);
    auto engine = std::make_unique<FakeSpeechEngine>();
    engine_ = engine.get();
    // engine_ is read before the move, because the local unique_ptr is empty once its engine has
    // moved into OSpeech.
    speech_ = std::make_unique<OSpeech>(std::move(engine), silent_audio_sinks(50.0));
    speech_->init_with_configuration(QString(), QString());
    // Only these four words have meanings. "tree" has three, so tests can reach the third label
    // and the ordinal phrases. Words used elsewhere, such as "car", "zzz" and "zebra", have none.
    descriptions_.add_examples("cat", meanings({QStringLiteral("A small furry animal.")}));
    descriptions_.add_examples("Paris", meanings({QStringLiteral("The capital of France.")}));
    descriptions_.add_examples("John", meanings({QStringLiteral("A name.")}));
    descriptions_.add_examples("tree", meanings({QStringLiteral("A tall plant with a trunk."),
                                                 QStringLiteral("A diagram with branches."),
                                                 QStringLiteral("A shoe form.")}));
}

// Runs before every test function, so a row count, a speech switch or a window mode changed by one
// test does not carry into the next.
void TestPredictionWindow::init()
{
    prefs_->set_candidates_number(8);
    prefs_->set_speak_words(true);
    prefs_->set_standalone_window(false);
}

// Fills all eight rows, then cuts the count to five. Frames past the count are hidden, and any
// index outside the rows in use reads as an empty QString.
void TestPredictionWindow::rows_and_numbers()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    window->show();
    const QStringList words{"the", "then", "there", "they", "this", "that", "these", "those"};
    for (int i = 0; i < 8; ++i)
        widget->set_row_text(words.at(i), i, true);
    QCOMPARE(widget->row_text(7), QStringLiteral("those"));
    // A count that is accepted returns 0.
    QCOMPARE(widget->set_rows_number(5), 0);
    QVERIFY(widget->frame(4)->isVisible());
    QVERIFY(!widget->frame(5)->isVisible());
    QCOMPARE(widget->row_text(5), QString()); // beyond the rows in use
    QCOMPARE(widget->row_text(-1), QString());
    // Counts 0 and 9 are refused with -1, and the count set before, 5, stays.
    QCOMPARE(widget->set_rows_number(0), -1);
    QCOMPARE(widget->set_rows_number(9), -1);
    QCOMPARE(widget->rows_number(), 5);
    widget->clear_rows();
    // A cleared row reads as a single blank, which differs from the empty string returned for an
    // index outside the rows.
    QCOMPARE(widget->row_text(0), QStringLiteral(" "));
    // The label named fLabel2 reads "F3 " with a trailing blank: labels count from F1 at index 0.
    QCOMPARE(widget->findChild<QLabel *>(QStringLiteral("fLabel2"))->text(), QStringLiteral("F3 "));
}

// An empty string clears only its own row to the one-blank placeholder; row 0 keeps "cat".
void TestPredictionWindow::empty_entry_clears_its_row()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    widget->set_row_text(QStringLiteral("cat"), 0, true);
    widget->set_row_text(QStringLiteral("car"), 1, true);
    widget->set_row_text(QString(), 1, true);
    QCOMPARE(widget->row_text(1), QStringLiteral(" "));
    QCOMPARE(widget->row_text(0), QStringLiteral("cat"));
}

// The value in chosen is the row index expected from candidateChosen. -2 also expects no signal,
// but first makes the test cut the rows to five.
void TestPredictionWindow::function_keys_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("chosen"); // -1: nothing
    // Key Fn chooses row n-1, so F3 gives 2 and F8 gives 7. Shift still chooses a row; Ctrl or Alt
    // chooses nothing, and F9 has no row.
    QTest::newRow("F3") << int(Qt::Key_F3) << int(Qt::NoModifier) << 2;
    QTest::newRow("Shift+F3") << int(Qt::Key_F3) << int(Qt::ShiftModifier) << 2;
    QTest::newRow("Ctrl+F3") << int(Qt::Key_F3) << int(Qt::ControlModifier) << -1;
    QTest::newRow("Alt+F1") << int(Qt::Key_F1) << int(Qt::AltModifier) << -1;
    QTest::newRow("F8") << int(Qt::Key_F8) << int(Qt::NoModifier) << 7;
    // F8 would choose row 7, which is past the five rows in use, so nothing is chosen.
    QTest::newRow("F8 beyond 5 rows") << int(Qt::Key_F8) << int(Qt::NoModifier) << -2;
    QTest::newRow("F9") << int(Qt::Key_F9) << int(Qt::NoModifier) << -1;
}

void TestPredictionWindow::function_keys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, chosen);
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    if (chosen == -2)
        widget->set_rows_number(5);
    QSignalSpy spy(widget, &WpWidget::candidateChosen);
    // The key is sent to the window, not to the widget that emits the signal.
    QTest::keyClick(window.get(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Both -1 and -2 take this branch and expect no signal.
    if (chosen < 0) {
        QCOMPARE(spy.size(), 0);
    } else {
        QCOMPARE(spy.size(), 1);
        QCOMPARE(spy.at(0).at(0).toInt(), chosen);
    }
    // The meanings panel passes the keys on the same way.
    WordFrame *row = widget->frame(0);
    // A fresh spy, so that only the key sent to the panel is counted.
    QSignalSpy panel_spy(widget, &WpWidget::candidateChosen);
    QTest::keyClick(row->examples_widget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(panel_spy.size(), chosen < 0 ? 0 : 1);
}

// A left click on row 1's frame must emit candidateChosen once, with index 1.
void TestPredictionWindow::click_chooses_row()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    window->show();
    widget->set_row_text(QStringLiteral("cat"), 0, true);
    widget->set_row_text(QStringLiteral("car"), 1, true);
    QSignalSpy spy(widget, &WpWidget::candidateChosen);
    QTest::mouseClick(widget->frame(1), Qt::LeftButton);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toInt(), 1);
}

// Shows how a row finds its word: as typed, with the capital lowered, with the first letter
// raised, or with a possessive "'s" or "'" ending removed. Possessive rows label their meaning
// "Belonging to" plus the remaining word as typed.
void TestPredictionWindow::description_fallbacks_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("found");
    QTest::addColumn<bool>("possessive");
    QTest::addColumn<QString>("first_label");
    QTest::newRow("as it stands") << "cat" << true << false << "A small furry animal.";
    QTest::newRow("capital lowered") << "Cat" << true << false << "A small furry animal.";
    QTest::newRow("first letter raised") << "paris" << true << false << "The capital of France.";
    // "John's" loses "'s" and finds "John". "john's" finds it only after raising the first letter,
    // yet its label keeps "john".
    QTest::newRow("possessive") << "John's" << true << true << "Belonging to John";
    QTest::newRow("possessive plural") << "cat'" << true << true << "Belonging to cat";
    QTest::newRow("possessive raised") << "john's" << true << true << "Belonging to john";
    // Both labels trim to empty, since " " is compared after trimming. "'s" leaves no word once
    // the ending is removed, so it is neither found nor possessive.
    QTest::newRow("unknown") << "zzz" << false << false << " ";
    QTest::newRow("too short for an ending") << "'s" << false << false << " ";
}

void TestPredictionWindow::description_fallbacks()
{
    QFETCH(QString, word);
    QFETCH(bool, found);
    QFETCH(bool, possessive);
    QFETCH(QString, first_label);
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    widget->set_row_text(word, 0, true);
    WordFrame *row = widget->frame(0);
    QCOMPARE(row->has_meanings(), found);
    QCOMPARE(row->is_possessive(), possessive);
    // Compared after trimming, because short meanings are padded with blanks (see panel_texts).
    QCOMPARE(row->examples_widget()->label_text(0).trimmed(), first_label.trimmed());
    // The button offers the meanings only when there are some.
    enter(row);
    QCOMPARE(row->description_button()->isEnabled(), found);
}

// Row 0 gets "tree", whose three meanings must already be in the panel's labels, and then "zzz",
// which must leave the first label hidden instead of showing the old meanings.
void TestPredictionWindow::meanings_filled_with_the_row()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    window->show();
    widget->set_row_text(QStringLiteral("tree"), 0, true);
    ExamplesWidget *panel = widget->frame(0)->examples_widget();
    // The panel is filled when the row gets its word, not when it paints.
    QVERIFY(panel->label_shown(2));
    QCOMPARE(panel->label_text(1), QStringLiteral("A diagram with branches."));
    widget->set_row_text(QStringLiteral("zzz"), 0, true);
    QVERIFY(!panel->label_shown(0));
}

// break_line breaks a text once, near column 36. It breaks at the last blank, which becomes a
// newline, or just after a comma or full stop, which stays. In the first row the blank sits at
// index 32, so the text splits there.
void TestPredictionWindow::break_line_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("at");
    QTest::addColumn<QString>("expected");
    QTest::newRow("at a blank") << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa bbbbbbbbbbbbbbb" << 36
                                << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\nbbbbbbbbbbbbbbb";
    QTest::newRow("after a comma, which stays")
        << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,bbbbbbbbbbbbbbbbb" << 36
        << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa,\nbbbbbbbbbbbbbbbbb";
    QTest::newRow("after a full stop, which stays")
        << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.bbbbbbbbbbbbbbbbb" << 36
        << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa.\nbbbbbbbbbbbbbbbbb";
    // The only blank is at index 4, too far back, so the 53 characters come back unbroken.
    QTest::newRow("blank too far back") << "aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb" << 36
                                        << "aaaa bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb";
    QTest::newRow("short text") << "a b" << 36 << "a b";
}

void TestPredictionWindow::break_line()
{
    QFETCH(QString, text);
    QFETCH(int, at);
    QFETCH(QString, expected);
    QCOMPARE(ExamplesWidget::break_line(text, at), expected);
}

void TestPredictionWindow::panel_texts()
{
    ExamplesWidget panel(nullptr);
    // 80 characters: broken near 36 and 72, at blanks.
    const QString eighty = QStringLiteral(
        "One two three four five six seven eight nine ten eleven twelve thirteen fourteen");
    QCOMPARE(eighty.size(), 80);
    panel.show_descriptions(meanings({eighty}), false, QStringLiteral("count"));
    const QStringList lines = panel.label_text(0).split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 3);
    // 80 characters make three lines, and the first one ends at a blank somewhere between 20 and
    // 36 characters.
    QVERIFY(lines.at(0).size() <= 36 && lines.at(0).size() >= 20);
    QVERIFY(!panel.label_shown(1));

    // A short one-line meaning is padded to 20 characters.
    panel.show_descriptions(meanings({QStringLiteral("A pet.")}), false, QStringLiteral("cat"));
    // leftJustified(20) pads "A pet." (6 characters) with 14 blanks.
    QCOMPARE(panel.label_text(0), QStringLiteral("A pet.").leftJustified(20));

    // Three meanings, all spoken.
    panel.show_descriptions(meanings({"First.", "Second one here ok.", "Third."}), false,
                            QStringLiteral("tree"));
    QVERIFY(panel.label_shown(2));
    // The first meaning is introduced with "The meaning of <word> is" and each later one with "The
    // <ordinal> meaning is", all joined by single blanks.
    QCOMPARE(panel.spoken_text(QStringLiteral("tree")),
             QStringLiteral("The meaning of tree is First. The second meaning is Second one "
                            "here ok. The third meaning is Third."));
    panel.clear_labels();
    // With its labels cleared, the panel has nothing to speak, so it returns an empty QString.
    QCOMPARE(panel.spoken_text(QStringLiteral("tree")), QString());
}

// Places the window flush against the bottom edge, the right edge, or both edges of the screen's
// available area.
void TestPredictionWindow::meanings_wholly_on_screen_data()
{
    QTest::addColumn<bool>("at_right");
    QTest::addColumn<bool>("at_bottom");
    QTest::newRow("bottom edge") << false << true;
    QTest::newRow("right edge") << true << false;
    QTest::newRow("bottom right corner") << true << true;
}

void TestPredictionWindow::meanings_wholly_on_screen()
{
    QFETCH(bool, at_right);
    QFETCH(bool, at_bottom);
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    // Every row shows "tree", so whichever row is used opens a panel with all three meanings.
    for (int i = 0; i < 8; ++i)
        widget->set_row_text(QStringLiteral("tree"), i, true);
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    const QRect available = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // QRect::right() is left + width - 1, hence the + 1. With an available area of 0..1919 and a
    // frame 400 wide, x = 1920 - 400 = 1520.
    window->move(at_right ? available.right() + 1 - frame.width() : available.left(),
                 at_bottom ? available.bottom() + 1 - frame.height() : available.top());
    // QTRY keeps polling, since the window manager may apply the move after this call.
    QTRY_VERIFY(available.contains(window->frameGeometry()));

    // At the bottom, the last row is used, whose panel lies nearest the bottom edge; otherwise the
    // first row is used.
    WordFrame *row = widget->frame(at_bottom ? 7 : 0);
    enter(row);
    row->on_description_button_clicked();
    ExamplesWidget *panel = row->examples_widget();
    QVERIFY(panel->isVisible());
    QVERIFY(panel->label_shown(2));
    const QRect placed = panel->frameGeometry();
    // The panel's whole frame must lie inside the available area; on failure its rectangle is
    // printed.
    QVERIFY2(available.contains(placed),
             qPrintable(QStringLiteral("meanings at (%1,%2 %3x%4)")
                            .arg(placed.x()).arg(placed.y()).arg(placed.width()).arg(placed.height())));
}

void TestPredictionWindow::hover_speaks_once_after_pause()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    window->show();
    widget->set_row_text(QStringLiteral("cat"), 0, true);
    widget->set_row_text(QStringLiteral("car"), 1, true);
    QTimer *timer = widget->findChild<QTimer *>(QStringLiteral("speakTimer"));
    QVERIFY(timer);
    QSignalSpy fired(timer, &QTimer::timeout);
    // When the pause first ends, from the framing: a loaded machine makes
    // it late, never early.
    QElapsedTimer since;
    qint64 first_fired = -1;
    // Records the milliseconds from the row's framing to the first timeout. The timer is the
    // connection's context, so the lambda goes away with it.
    connect(timer, &QTimer::timeout, timer, [&] {
        if (first_fired < 0)
            first_fired = since.elapsed();
    });

    // Started just before the enter event, so the time measured covers only the pause.
    since.start();
    enter(widget->frame(1));
    QVERIFY(widget->frame(1)->is_active());
    QCOMPARE(widget->spoken_index(), 1);
    QVERIFY(timer->isActive());
    QCOMPARE(timer->interval(), 400);
    QTRY_COMPARE(engine_->last_text(), QStringLiteral("car"));
    QCOMPARE(fired.size(), 1);
    // Only a floor of 150 ms, below the 400 ms interval, is checked; no upper bound is checked.
    QVERIFY2(first_fired >= 150, qPrintable(QString::number(first_fired)));

    // Framing the same row again does not speak it again.
    enter(widget->frame(1));
    // Framing the row already spoken leaves the timer stopped.
    QVERIFY(!timer->isActive());
    // Another row frames itself, unframes the old one and restarts the pause.
    enter(widget->frame(0));
    QVERIFY(widget->frame(0)->is_active());
    QVERIFY(!widget->frame(1)->is_active());
    QVERIFY(timer->isActive());
    // QTRY waits for the second timeout before the engine is expected to say "cat".
    QTRY_COMPARE(fired.size(), 2);
    QTRY_COMPARE(engine_->last_text(), QStringLiteral("cat"));
}

// After clear_rows, row 0 holds only a blank. Framing it, asking it to be spoken, or opening its
// meanings must not start speech or show the panel, and the engine's last text must stay as it
// was.
void TestPredictionWindow::blank_row_never_spoken()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    window->show();
    widget->set_row_text(QStringLiteral("zebra"), 0, true);
    widget->clear_rows();
    const QString before = engine_->last_text();
    enter(widget->frame(0));
    widget->speak_active_index_text();
    QVERIFY(!widget->speaking());
    widget->frame(0)->on_description_button_clicked();
    QVERIFY(!widget->frame(0)->examples_widget()->isVisible());
    // Lets queued events and timers run for 50 ms before the engine's text is compared.
    QTest::qWait(50);
    QCOMPARE(engine_->last_text(), before);
}

void TestPredictionWindow::hidden_window_tells_editor()
{
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    // The spy is attached before show, so a signal from showing would count too; exactly one is
    // expected, from hide.
    QSignalSpy hidden(window.get(), &WpWindow::windowHidden);
    window->show();
    widget->set_row_text(QStringLiteral("tree"), 0, true);
    enter(widget->frame(0));
    widget->frame(0)->on_description_button_clicked();
    QVERIFY(widget->frame(0)->examples_widget()->isVisible());
    window->hide();
    QCOMPARE(hidden.size(), 1);
    QVERIFY(!widget->frame(0)->examples_widget()->isVisible());
}

void TestPredictionWindow::tool_window_title_whole_data()
{
    QTest::addColumn<int>("point_size");  // the window's font; 0: the program's
    // The 20-point row checks that the width follows a larger title font.
    QTest::newRow("program font") << 0;
    QTest::newRow("larger font") << 20;
}

// A tool window's decorations: a title and a close button, no maximise or
// minimise button; the window is wide enough for its whole title between
// the window manager's icon and close button.
void TestPredictionWindow::tool_window_title_whole()
{
    QFETCH(int, point_size);
    WpWidget *widget = nullptr;
    auto window = make_window(&widget);
    const Qt::WindowFlags flags = window->windowFlags();
    // Masking with WindowType_Mask separates the window type from the hint bits, so the type must
    // be exactly Qt::Tool.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
    // CustomizeWindowHint turns off the default decorations, so only the hints set along with it
    // decide which of them appear.
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(flags & Qt::WindowTitleHint);
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
    QCOMPARE(window->windowTitle(), QStringLiteral("Word Prediction"));

    if (point_size > 0) {
        QFont font = window->font();
        font.setPointSize(point_size);
        window->setFont(font);
    }
    // The window is sized from its layout before it is shown, so the width measured below is the
    // one the layout asks for.
    window->adjustSize();
    window->show();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    QFont bold = window->font();
    bold.setBold(true);
    // The title is measured in a bold copy of the window's font.
    const QFontMetrics metrics(bold);
    const int title = metrics.horizontalAdvance(window->windowTitle());
    // The window must be at least as wide as the title plus two line heights: a 150 px title with
    // 20 px lines needs 190 px. The failure message prints the title width without that margin.
    QVERIFY2(window->width() >= title + 2 * metrics.height(),
             qPrintable(QStringLiteral("%1 < %2").arg(window->width()).arg(title)));
    // The rows take the width; their words fill it.
    widget->set_row_text(QStringLiteral("cat"), 0, true);
    // After a row gets a word, the widget itself must still be at least as wide as the title.
    QVERIFY(widget->width() >= title);
}

// QTEST_MAIN makes the application and runs each private slot. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPredictionWindow)
#include "test_prediction_window.moc"
