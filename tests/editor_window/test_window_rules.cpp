/*
 * Tests the main window's decision functions on plain values: when a close is accepted and the
 * layout stored, what the first show sets up, and where tool bars go on small, portrait and
 * left-only screens. It also checks the size the preference window opens at, and where a window is
 * placed beside a line of text with or without its frame. QTEST_APPLESS_MAIN runs them without a
 * QApplication, so none of these functions may need one. Each _data slot fills rows that its
 * partner reads with QFETCH and QTEST.
 */
#include "ScreenPlacement.h"
#include "WindowRules.h"

#include <QtTest>

// Lets QMargins be held in the QVariant-based data columns.
Q_DECLARE_METATYPE(QMargins)

// The main window's decisions that need no window.
class TestWindowRules : public QObject
{
    Q_OBJECT
private slots:
    void close_matrix_data();
    void close_matrix();
    void first_show_data();
    void first_show();
    void tool_bar_layout_data();
    void tool_bar_layout();
    void preference_window_data();
    void preference_window();
    void beside_a_line_data();
    void beside_a_line();
    void placed_with_its_frame_data();
    void placed_with_its_frame();
    void frame_read_while_framing_data();
    void frame_read_while_framing();
};

void TestWindowRules::close_matrix_data()
{
    QTest::addColumn<bool>("force");
    QTest::addColumn<bool>("may_discard");
    QTest::addColumn<bool>("editing");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<bool>("accept");
    QTest::addColumn<bool>("store");
    // Covers all 16 combinations of the four flags. A close is accepted when it is forced or the
    // user agreed to discard, and the layout is stored only for an accepted close in editing mode
    // of a window that is not restored. For example, force=1, answer=0, editing=1, restored=0
    // accepts and stores.
    for (int force = 0; force < 2; ++force)
        for (int discard = 0; discard < 2; ++discard)
            for (int editing = 0; editing < 2; ++editing)
                for (int restored = 0; restored < 2; ++restored) {
                    const bool accept = force || discard;
                    QTest::addRow("force=%d answer=%d editing=%d restored=%d", force, discard, editing, restored)
                        << bool(force) << bool(discard) << bool(editing) << bool(restored) << accept
                        << (accept && editing && !restored);
                }
}

void TestWindowRules::close_matrix()
{
    QFETCH(bool, force);
    QFETCH(bool, may_discard);
    QFETCH(bool, editing);
    QFETCH(bool, restored);
    const CloseOutcome outcome = close_outcome(force, may_discard, editing, restored);
    QTEST(outcome.accept, "accept");
    QTEST(outcome.store_layout, "store");
}

void TestWindowRules::first_show_data()
{
    QTest::addColumn<bool>("configured");
    QTest::addColumn<bool>("prediction");
    QTest::addColumn<bool>("hook");
    QTest::addColumn<bool>("initial");
    QTest::addColumn<bool>("predict");
    QTest::addColumn<bool>("create_hook");
    // Initial configuration runs only when nothing is configured yet, and prediction starts only
    // when configured with prediction. Otherwise the function key hook is created unless one
    // already exists, so "configured, prediction" creates none.
    QTest::newRow("first run") << false << false << false << true << false << true;
    QTest::newRow("first run, prediction configured") << false << true << false << true << false << true;
    QTest::newRow("configured, no prediction") << true << false << false << false << false << true;
    QTest::newRow("configured, prediction") << true << true << false << false << true << false;
    QTest::newRow("hook exists") << true << false << true << false << false << false;
}

void TestWindowRules::first_show()
{
    QFETCH(bool, configured);
    QFETCH(bool, prediction);
    QFETCH(bool, hook);
    const FirstShowPlan plan = first_show_plan(configured, prediction, hook);
    QTEST(plan.initial_configuration, "initial");
    // Font layout runs on every first show, whatever the flags.
    QVERIFY(plan.font_layout);
    QTEST(plan.prediction_start, "predict");
    QTEST(plan.create_fkey_hook, "create_hook");
}

void TestWindowRules::tool_bar_layout_data()
{
    QTest::addColumn<bool>("small");
    QTest::addColumn<bool>("portrait");
    QTest::addColumn<bool>("left_only");
    QTest::addColumn<bool>("menus");
    QTest::addColumn<int>("text_area");
    QTest::addColumn<bool>("text_visible");
    QTest::addColumn<int>("right_area");
    const int top = Qt::TopToolBarArea, left = Qt::LeftToolBarArea, right = Qt::RightToolBarArea;
    // Small screens drop the menus and put the text bar on the left, where it stays visible even
    // in portrait. A portrait desktop hides the text bar, and left-only moves the right-hand bars
    // to the left at either size.
    QTest::newRow("desktop") << false << false << false << true << top << true << right;
    QTest::newRow("portrait") << false << true << false << true << top << false << right;
    QTest::newRow("left only") << false << false << true << true << top << true << left;
    QTest::newRow("small") << true << false << false << false << left << true << right;
    QTest::newRow("small portrait") << true << true << false << false << left << true << right;
    QTest::newRow("small, left only") << true << false << true << false << left << true << left;
}

void TestWindowRules::tool_bar_layout()
{
    QFETCH(bool, small);
    QFETCH(bool, portrait);
    QFETCH(bool, left_only);
    const ToolBarLayout layout = ::tool_bar_layout(small, portrait, left_only);
    QTEST(layout.menus, "menus");
    // Small screens also lose the alignment actions and the format tool bar.
    QCOMPARE(layout.alignment_actions, !small);
    QCOMPARE(layout.format_actions_bar, !small);
    QTEST(int(layout.text_bar_area), "text_area");
    QTEST(layout.text_bar_visible, "text_visible");
    QTEST(int(layout.right_bars_area), "right_area");
}

void TestWindowRules::preference_window_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("size");
    // An invalid size means the window keeps its own size at ratio 1.0. The other rows fit 800x450
    // times the whole part of the ratio, kept within 85 % of the screen: 2.0 gives 1600x900 on
    // 1920x1080, 1.5 gives 800x450, and 3.0 gives 2400x1350, cut to 2176x1224 on 2560x1440.
    QTest::newRow("1.0 keeps its size") << 1.0 << QSize(1920, 1080) << QSize();
    QTest::newRow("2.0 on 1920x1080") << 2.0 << QSize(1920, 1080) << QSize(1600, 900);
    QTest::newRow("1.5 is scale 1") << 1.5 << QSize(1920, 1080) << QSize(800, 450);
    QTest::newRow("3.0 limited by the screen") << 3.0 << QSize(2560, 1440) << QSize(2176, 1224);
}

void TestWindowRules::preference_window()
{
    QFETCH(double, ratio);
    QFETCH(QSize, screen);
    QTEST(preference_window_size(ratio, screen), "size");
}

void TestWindowRules::beside_a_line_data()
{
    // A 1280x800 screen whose task bar takes the bottom 40 pixels; a window
    // of 200x150 with its title bar, wanted 10 pixels below a line 20 high.
    QTest::addColumn<QRect>("line");
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("frame");
    QTest::addColumn<QPoint>("placed");
    QTest::addColumn<bool>("clear_of_line");
    const QSize frame(200, 150);
    const QSize tall(200, 400);
    const QSize taller_than_both(200, 700);
    QTest::newRow("room below")
        << QRect(100, 300, 2, 20) << QPoint(110, 330) << frame << QPoint(110, 330) << true;
    // 610 + 150 = 760 ends exactly at the bottom of the available area, which still counts as
    // room.
    QTest::newRow("just room below")
        << QRect(100, 580, 2, 20) << QPoint(110, 610) << frame << QPoint(110, 610) << true;
    // 611 + 150 = 761 passes the bottom at 760, so the window goes above: line top 581, minus the
    // 10 pixel gap, minus 150, gives 421.
    QTest::newRow("one pixel short below: above")
        << QRect(100, 581, 2, 20) << QPoint(110, 611) << frame << QPoint(110, 421) << true;
    QTest::newRow("last line: above")
        << QRect(100, 740, 2, 20) << QPoint(110, 770) << frame << QPoint(110, 580) << true;
    // 1260 + 200 overruns the 1280 width, so x is pulled back to 1280 - 200 = 1080; in the left
    // case x is pushed to 0 the same way.
    QTest::newRow("right edge: moved left")
        << QRect(1250, 300, 2, 20) << QPoint(1260, 330) << frame << QPoint(1080, 330) << true;
    QTest::newRow("bottom-right corner")
        << QRect(1250, 740, 2, 20) << QPoint(1260, 770) << frame << QPoint(1080, 580) << true;
    QTest::newRow("left of the screen")
        << QRect(-50, 300, 2, 20) << QPoint(-40, 330) << frame << QPoint(0, 330) << true;
    // With the gap, a 400 high window fits above only from a line top of 410 down: 410 - 10 - 400
    // = 0.
    QTest::newRow("just room above")
        << QRect(100, 410, 2, 20) << QPoint(110, 440) << tall << QPoint(110, 0) << true;
    // At 409 the gap fits on neither side (439 + 400 = 839 below), so the window stands right
    // above the line: 409 - 400 = 9.
    QTest::newRow("above without the gap")
        << QRect(100, 409, 2, 20) << QPoint(110, 439) << tall << QPoint(110, 9) << true;
    // Here 361 + 400 overruns 760 and there is no room above, so the window sits right under the
    // line's bottom at 350 and ends at 750.
    QTest::newRow("below without the gap")
        << QRect(100, 330, 2, 20) << QPoint(110, 361) << tall << QPoint(110, 350) << true;
    // A 700 high window fits on neither side. It takes the side with more room, ending at the
    // bottom edge (60 + 700 = 760) or starting at the top, and so covers the line.
    QTest::newRow("no room either side, more below") << QRect(100, 300, 2, 20) << QPoint(110, 330)
                                                     << taller_than_both << QPoint(110, 60) << false;
    QTest::newRow("no room either side, more above") << QRect(100, 500, 2, 20) << QPoint(110, 530)
                                                     << taller_than_both << QPoint(110, 0) << false;
}

void TestWindowRules::beside_a_line()
{
    QFETCH(QRect, line);
    QFETCH(QPoint, wanted);
    QFETCH(QSize, frame);
    QFETCH(bool, clear_of_line);
    const QRect available(0, 0, 1280, 760);
    const QPoint placed = beside_line(wanted, frame, line, available);
    QTEST(placed, "placed");
    const QRect window(placed, frame);
    // Stretching the line across the whole screen width tests only vertical overlap, whatever the
    // window's x.
    const QRect line_across(available.left(), line.top(), available.width(), line.height());
    QCOMPARE(!window.intersects(line_across), clear_of_line);
    // The window stays on the screen unless it is taller than the whole available height.
    QVERIFY(available.contains(window) || frame.height() > available.height());
}

void TestWindowRules::placed_with_its_frame_data()
{
    // The same screen; a client of 200x150 wanted 10 pixels below a line 20
    // high, framed as window managers do: none, a thin border with a title
    // bar, a thick one.
    QTest::addColumn<QMargins>("margins");
    QTest::addColumn<QRect>("line");  // invalid: anywhere on the screen
    QTest::addColumn<QPoint>("wanted");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("client");
    QTest::addColumn<bool>("clear_of_line");
    const QMargins none;
    const QMargins title(1, 19, 1, 1);
    const QMargins thick(4, 30, 4, 4);
    const QSize size(200, 150);
    QTest::newRow("no frame, room below") << none << QRect(100, 300, 2, 20) << QPoint(110, 330)
                                          << size << QRect(110, 330, 200, 150) << true;
    // The wanted point is the frame's corner: with the 1 pixel border and 19 pixel title bar, the
    // client starts at 111, 349.
    QTest::newRow("title bar below the line") << title << QRect(100, 300, 2, 20) << QPoint(110, 330)
                                              << size << QRect(111, 349, 200, 150) << true;
    // The 170 high frame goes above the line at 740 - 10 - 170 = 560, so the client's top is 560 +
    // 19 = 579.
    QTest::newRow("title bar above the last line")
        << title << QRect(100, 740, 2, 20) << QPoint(110, 770) << size << QRect(111, 579, 200, 150)
        << true;
    QTest::newRow("no frame, just room below") << none << QRect(100, 560, 2, 20) << QPoint(110, 590)
                                               << size << QRect(110, 590, 200, 150) << true;
    // The 184 high thick frame overruns below (590 + 184 = 774), so it goes above: 560 - 10 - 184
    // = 366. That puts the client at 366 + 30 = 396 and x at 110 + 4 = 114.
    QTest::newRow("thick frame, no room below")
        << thick << QRect(100, 560, 2, 20) << QPoint(110, 590) << size << QRect(114, 396, 200, 150)
        << true;
    // A client too tall for the screen is cut to 760 - 19 - 1 = 740 and its frame put at the top,
    // where it covers the line.
    QTest::newRow("taller than the screen") << title << QRect(100, 300, 2, 20) << QPoint(110, 330)
                                            << QSize(200, 900) << QRect(111, 19, 200, 740) << false;
    // With no line, the 202x170 frame is only kept on the screen: 1280 - 202 = 1078 and 760 - 170
    // = 590, plus the border and title bar.
    QTest::newRow("no line, bottom-right corner") << title << QRect() << QPoint(1200, 700) << size
                                                  << QRect(1079, 609, 200, 150) << true;
}

void TestWindowRules::placed_with_its_frame()
{
    QFETCH(QMargins, margins);
    QFETCH(QRect, line);
    QFETCH(QPoint, wanted);
    QFETCH(QSize, size);
    QFETCH(bool, clear_of_line);
    const QRect available(0, 0, 1280, 760);
    const QRect client = placed_client(wanted, size, QSize(100, 100), margins, available, line);
    QTEST(client, "client");
    const QRect frame = client.marginsAdded(margins);
    // Unlike beside_line, the framed window always stays on the screen, since a too-tall client is
    // shortened.
    QVERIFY(available.contains(frame));
    const QRect line_across(available.left(), line.top(), available.width(), line.height());
    QCOMPARE(!frame.intersects(line_across), clear_of_line);
}

// The frame as the toolkit reads it while the window manager frames a window
// anew (readings seen under openbox right after a restore) is no frame:
// placed with it, the window would cover the line it is to stand beside.
void TestWindowRules::frame_read_while_framing_data()
{
    QTest::addColumn<QMargins>("read");
    QTest::addColumn<QMargins>("settled");
    const QMargins none;
    QTest::newRow("framed") << QMargins(1, 20, 1, 5) << QMargins(1, 20, 1, 5);
    QTest::newRow("a title bar alone") << QMargins(0, 20, 0, 0) << QMargins(0, 20, 0, 0);
    QTest::newRow("side borders alone") << QMargins(2, 0, 2, 0) << QMargins(2, 0, 2, 0);
    QTest::newRow("no frame") << none << none;
    // A reading with neither a left nor a top margin but a right or bottom one, or with any
    // negative side, settles to no frame; the other rows come back unchanged.
    QTest::newRow("client at the frame's corner") << QMargins(0, 0, 2, 25) << none;
    QTest::newRow("frame shorter than the client") << QMargins(1, 20, 1, -256) << none;
    QTest::newRow("frame smaller than the client") << QMargins(0, 0, -199, -255) << none;
}

void TestWindowRules::frame_read_while_framing()
{
    QFETCH(QMargins, read);
    QTEST(settled_frame(read), "settled");
}

QTEST_APPLESS_MAIN(TestWindowRules)
#include "test_window_rules.moc"
