#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

// Where small tool windows go so that they are wholly on the screen. All
// rectangles are global; a window's size is that of its frame (title bar
// included).

// The top-left of a window of `frame` size moved the least so that it lies
// wholly inside `available` (at its top-left corner when it is larger).
QPoint kept_inside(const QPoint &top_left, const QSize &frame, const QRect &available);

// A window beside a line of text: `wanted` is its top-left below the line
// (line: the line's rectangle). Moved left as far as needed to fit; when
// there is no room below the line it goes above it, as far from it as it
// was wanted below. It never covers the line while either side has room,
// and it stays inside `available` in any case.
QPoint beside_line(const QPoint &wanted, const QSize &frame, const QRect &line,
                   const QRect &available);

// The available area of the screen holding the global point, else of the
// widget's own screen; an empty rectangle without any screen.
QRect available_area_at(const QPoint &global, const QWidget *widget);

// What the window manager's frame adds around the client area of the
// top-level `window`. Before its first show nothing is known yet; the frame
// of `reference` (a window shown by the same window manager) stands in.
QMargins frame_margins(const QWidget *window, const QWidget *reference);

// A frame as the toolkit reads it, or none while it cannot be one: the
// toolkit reads the frame from the window tree, and while the window
// manager frames a window anew (shown again after a minimise) it reads the
// client at the frame's very corner, or a frame smaller than the client.
QMargins settled_frame(const QMargins &read);

// The client geometry of a window whose frame adds `margins` around a client
// of `size`: the frame wanted with its top-left at `frame_top_left`, wholly
// inside `available` (the client made smaller, as far as `minimum` allows,
// when it does not fit) and, with a valid `line`, beside that line as
// beside_line() puts it.
QRect placed_client(const QPoint &frame_top_left, const QSize &size, const QSize &minimum,
                    const QMargins &margins, const QRect &available, const QRect &line = QRect());

// Places the top-level `window` as placed_client() says, with the frame the
// window manager gives it: before it is shown that of `reference` stands in,
// and the window is placed again with its own once it is on the screen.
// Returns the frame's top-left as placed.
QPoint place_window(QWidget *window, const QPoint &frame_top_left, const QRect &available,
                    const QWidget *reference, const QRect &line = QRect());

// Places `window` centred over the window `over`, inside the available area
// of the screen `over` is on.
void centre_window_over(QWidget *window, const QWidget *over);

// Asks the window manager to give the top-level `window` a title bar
// without buttons to minimise or maximise it, each time it is shown: the
// Motif hints leave those buttons to some window managers (openbox), a tool
// bar's window type takes them away. Other window managers frame it as
// before.
void offer_no_minimise_or_maximise(QWidget *window);
