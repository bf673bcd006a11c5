#include "ScreenPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>
#include <QWidget>
#include <QtPlatformHeaders/QXcbWindowFunctions>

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

QMargins settled_frame(const QMargins &read)
{
    const bool smaller = read.left() < 0 || read.top() < 0 || read.right() < 0 || read.bottom() < 0;
    const bool at_corner = read.left() == 0 && read.top() == 0 && !read.isNull();
    return smaller || at_corner ? QMargins() : read;
}

QMargins frame_margins(const QWidget *window, const QWidget *reference)
{
    const QWindow *handle = window->windowHandle();
    const QMargins own = handle ? settled_frame(handle->frameMargins()) : QMargins();
    return own.isNull() && reference ? frame_margins(reference, nullptr) : own;
}

QRect placed_client(const QPoint &frame_top_left, const QSize &size, const QSize &minimum,
                    const QMargins &margins, const QRect &available, const QRect &line)
{
    QSize client = size;
    if (available.isValid())
        client = client.boundedTo(available.size().shrunkBy(margins)).expandedTo(minimum);
    const QSize frame = client.grownBy(margins);
    const QPoint top_left = line.isValid() ? beside_line(frame_top_left, frame, line, available)
                                           : kept_inside(frame_top_left, frame, available);
    return QRect(top_left + QPoint(margins.left(), margins.top()), client);
}

namespace {

struct Placement
{
    QPoint frame_top_left;
    QRect available;
    QRect line;
};

QPoint place_in(QWidget *window, const Placement &wanted, const QMargins &margins)
{
    // The size a first show would give it, which placing would otherwise keep.
    if (!window->isVisible() && !window->testAttribute(Qt::WA_Resized))
        window->adjustSize();
    const QRect client = placed_client(wanted.frame_top_left, window->size(),
                                       window->minimumSize(), margins, wanted.available,
                                       wanted.line);
    // The client's geometry: unlike a move, it means the same before and
    // after the window manager has framed the window.
    window->setGeometry(client);
    return client.topLeft() - QPoint(margins.left(), margins.top());
}

// A window placed before the window manager framed it is placed again, once
// it is on the screen, with the frame it really got.
class FrameCorrection : public QObject
{
public:
    FrameCorrection(QWidget *window, const Placement &wanted) : QObject(window), window_(window)
    {
        setObjectName(QStringLiteral("frameCorrection"));
        aim(wanted);
        window->installEventFilter(this);
    }

    void aim(const Placement &wanted) { wanted_ = wanted; }

    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Hide) {
            retire();
        } else if (const QWindow *handle = window_->windowHandle(); handle && handle->isExposed()) {
            const QMargins real = settled_frame(handle->frameMargins());
            if (!real.isNull()) {
                retire();
                // Placed again with them, whatever was guessed: the margins
                // known when it was placed may have been another window's,
                // or none. Nothing moves when it already stands there.
                place_in(window_, wanted_, real);
            }
        }
        return false;
    }

private:
    // Done with at once, though deleted later: a placement in the same pass
    // (a window hidden, placed and shown again) gets a correction of its own.
    void retire()
    {
        window_->removeEventFilter(this);
        setObjectName(QString());
        deleteLater();
    }

    QWidget *window_;
    Placement wanted_;
};

} // namespace

QPoint place_window(QWidget *window, const QPoint &frame_top_left, const QRect &available,
                    const QWidget *reference, const QRect &line)
{
    const QMargins margins = frame_margins(window, reference);
    const Placement wanted{frame_top_left, available, line};
    const QPoint placed = place_in(window, wanted, margins);
    auto *pending = window->findChild<FrameCorrection *>(QStringLiteral("frameCorrection"),
                                                         Qt::FindDirectChildrenOnly);
    // Shown but not on the screen yet (shown again after a minimise, say),
    // or framed only half yet, its frame is not known either: the window
    // manager frames it anew.
    const QWindow *handle = window->windowHandle();
    const bool framing = handle && !handle->frameMargins().isNull()
                         && settled_frame(handle->frameMargins()).isNull();
    if (pending)
        pending->aim(wanted);
    else if (!window->isVisible() || !handle || !handle->isExposed() || framing)
        new FrameCorrection(window, wanted);
    return placed;
}

void centre_window_over(QWidget *window, const QWidget *over)
{
    const QRect frame = over->frameGeometry();
    const QSize size = window->size().grownBy(frame_margins(window, over));
    place_window(window, frame.center() - QPoint(size.width() / 2, size.height() / 2),
                 available_area_at(frame.center(), over), over);
}

namespace {

// Sets the window type as the window is made, before it is mapped (the
// show event comes between the two). A native handle asked for earlier
// would make the widgets of the window's parent native too.
class TitleBarOnly : public QObject
{
public:
    explicit TitleBarOnly(QWidget *window) : QObject(window)
    {
        setObjectName(QStringLiteral("titleBarOnly"));
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show) {
            if (QWindow *handle = static_cast<QWidget *>(watched)->windowHandle())
                QXcbWindowFunctions::setWmWindowType(handle, QXcbWindowFunctions::Toolbar);
        }
        return false;
    }
};

} // namespace

void offer_no_minimise_or_maximise(QWidget *window)
{
    if (!window->findChild<TitleBarOnly *>(QStringLiteral("titleBarOnly"), Qt::FindDirectChildrenOnly))
        new TitleBarOnly(window);
}
