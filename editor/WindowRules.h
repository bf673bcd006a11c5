#pragma once

#include <QSize>
#include <Qt>

// The decisions of the main window that need no window: what a close does,
// which deferred starts the first show schedules, where the tool bars go and
// how large the preference window becomes. The window follows them; the
// tests drive them as tables.

struct CloseOutcome
{
    bool accept = false;        // the window closes
    bool store_layout = false;  // geometry and tool-bar state go to the settings
};
// may_discard is the answer of the save question; it is not asked (and not
// used) for a forced close.
CloseOutcome close_outcome(bool force_close, bool may_discard, bool editing_mode,
                           bool default_layout_restored);

struct FirstShowPlan
{
    bool initial_configuration = false;  // the first-run pages (10 ms)
    bool font_layout = true;             // the format at the start of the text (50 ms)
    bool prediction_start = false;       // word prediction (400 ms)
    bool create_fkey_hook = false;       // the function-key integration, at once
};
// all_configured: the three InitialConfig flags are "yes".
FirstShowPlan first_show_plan(bool all_configured, bool prediction_configured, bool hook_exists);

struct ToolBarLayout
{
    bool menus = true;                    // menu bar, account and Help menus
    bool alignment_actions = true;        // Left, Center, Right, Justify
    bool format_actions_bar = true;       // style, font and size combos, Font Color
    Qt::ToolBarArea text_bar_area = Qt::TopToolBarArea;  // "tbFormat"
    bool text_bar_visible = true;
    Qt::ToolBarArea right_bars_area = Qt::RightToolBarArea;  // correction, approve
};
// small_screen: the settings store's small-screen flag with a known diagonal.
ToolBarLayout tool_bar_layout(bool small_screen, bool portrait, bool left_only_toolbar);

// The preference window's size on a high-density screen; an invalid size
// (keep its own) at a ratio of 1.0 or less.
QSize preference_window_size(double device_pixel_ratio, const QSize &screen);
