/*
 * Turns a few flags into the main window's decisions: what a close does, which starts the first
 * show schedules, where the tool bars go and how large the preference window becomes. Each
 * function fills a struct whose other fields keep their defaults.
 */
#include "WindowRules.h"

#include "Startup.h"

#include <algorithm>

CloseOutcome close_outcome(bool force_close, bool may_discard, bool editing_mode,
                           bool default_layout_restored)
{
    CloseOutcome outcome;
    outcome.accept = force_close || may_discard;
    // The layout is stored only when the window really closes, in editing mode, and not after the
    // default layout was restored.
    outcome.store_layout = outcome.accept && editing_mode && !default_layout_restored;
    return outcome;
}

FirstShowPlan first_show_plan(bool all_configured, bool prediction_configured, bool hook_exists)
{
    FirstShowPlan plan;
    plan.initial_configuration = !all_configured;
    // A pending first-run configuration holds back the prediction start.
    plan.prediction_start = prediction_configured && !plan.initial_configuration;
    // The hook is made at once only when prediction does not start and no hook exists. For
    // example, everything configured with prediction on gives no immediate hook.
    plan.create_fkey_hook = !plan.prediction_start && !hook_exists;
    return plan;
}

ToolBarLayout tool_bar_layout(bool small_screen, bool portrait, bool left_only_toolbar)
{
    ToolBarLayout layout;
    if (small_screen) {
        // A small screen also keeps the text bar visible, moved to the left; only a larger screen
        // in portrait hides it.
        layout.menus = false;
        layout.alignment_actions = false;
        layout.format_actions_bar = false;
        layout.text_bar_area = Qt::LeftToolBarArea;
    } else if (portrait) {
        layout.text_bar_visible = false;
    }
    if (left_only_toolbar)
        layout.right_bars_area = Qt::LeftToolBarArea;
    return layout;
}

QSize preference_window_size(double device_pixel_ratio, const QSize &screen)
{
    if (device_pixel_ratio <= 1.0)
        return QSize();
    const int scale = window_scale(device_pixel_ratio);
    // For example, with a scale of 2 on a 1920 by 1080 screen, the width is min(1600, 1632) = 1600
    // and the height min(900, 918) = 900.
    const double width = std::min(scale * 800.0, 0.85 * screen.width());
    const double height = std::min(scale * 450.0, 0.85 * screen.height());
    return QSize(static_cast<int>(width), static_cast<int>(height));
}
