#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// The start of a span of `length` moved the least into [low, high).
int kept_within(int start, int length, int low, int high)
{
    return std::max(low, std::min(start, high - length));
}

} // namespace

QPoint kept_inside(const QPoint &top_left, const QSize &frame, const QRect &available)
{
    if (!available.isValid())
        return top_left;
    return QPoint(kept_within(top_left.x(), frame.width(), available.left(),
                              available.left() + available.width()),
                  kept_within(top_left.y(), frame.height(), available.top(),
                              available.top() + available.height()));
}

QPoint beside_line(const QPoint &wanted, const QSize &frame, const QRect &line,
                   const QRect &available)
{
    if (!available.isValid())
        return wanted;
    const int top = available.top();
    const int end = available.top() + available.height();  // just below the area
    const int line_end = line.top() + line.height();
    const int gap = std::max(0, wanted.y() - line_end);
    int y = wanted.y();
    if (y + frame.height() > end) {
        const int above = line.top() - gap - frame.height();
        if (above >= top) {
            y = above;
        } else {
            // Room on neither side: the side with more of it, still on the
            // screen.
            y = end - line_end >= line.top() - top ? line_end : line.top() - frame.height();
        }
    }
    return kept_inside(QPoint(wanted.x(), y), frame, available);
}

QRect available_area_at(const QPoint &global, const QWidget *widget)
{
    QScreen *screen = QGuiApplication::screenAt(global);
    if (!screen && widget)
        screen = widget->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}
