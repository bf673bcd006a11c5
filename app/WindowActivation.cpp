#include "WindowActivation.h"

#include <algorithm>

#include <QApplication>
#include <QEvent>

bool WindowActivator::takes_keyboard(const QWidget *window)
{
    if (!window || !window->isWindow())
        return false;
    const Qt::WindowType type = window->windowType();
    return type != Qt::Popup && type != Qt::ToolTip
        && !window->testAttribute(Qt::WA_ShowWithoutActivating)
        && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus);
}

namespace {

// Shown and not minimised.
bool open(const QWidget *window)
{
    return window && window->isVisible() && !window->isMinimized();
}

// The modal dialog that keeps the user from acting on a window, if any: as
// Qt decides, an application-modal dialog blocks every window but itself and
// the windows it owns, a window-modal one the windows it was opened from.
QWidget *blocking_dialog(const QWidget *window)
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal)
        return nullptr;
    for (const QWidget *w = window; w; w = w->parentWidget()) {
        if (w == modal)
            return nullptr;
    }
    if (modal->windowModality() == Qt::ApplicationModal)
        return modal;
    for (const QWidget *w = modal->parentWidget(); w; w = w->parentWidget()) {
        if (w == window)
            return modal;
    }
    return nullptr;
}

// The user moves the mouse, clicks or types: from then on, the keyboard is
// where the user has put it.
bool is_user_input(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        return event->spontaneous();
    default:
        return false;
    }
}

} // namespace

bool WindowActivator::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (is_user_input(event))
        returning_ = nullptr;
    if (!watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *window = static_cast<QWidget *>(watched);
    if (type == QEvent::WindowActivate) {
        // Sent to each window that shares the activation; the active one
        // decides.
        if (window == QApplication::activeWindow())
            activated(window);
        return QObject::eventFilter(watched, event);
    }
    // A spontaneous show or hide is the window system's (a window restored
    // from its icon or minimised): the user has chosen where the keyboard
    // goes.
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous() || !takes_keyboard(window))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::Show) {
        QWidget *active = QApplication::activeWindow();
        previous_.insert(window, active != window ? active : nullptr);
        returning_ = nullptr;
        activate(window);
    } else {
        // Back to the window that had the keyboard, else to the owner.
        QWidget *back = previous_.take(window);
        if (!open(back))
            back = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        // A window hidden before the window system gave it the keyboard may
        // still get it afterwards: it hands it back then.
        remember_hidden(window, back);
        // Qt lets go of the keyboard as the window hides.
        if ((!QApplication::activeWindow() || QApplication::activeWindow() == window) && open(back)) {
            returning_ = back;
            activate(back);
        }
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivator::activated(QWidget *window)
{
    // The window system gave the keyboard to a window the program had hidden
    // by then (a dialog shown and hidden at once): keys would go to it
    // unseen, and no window manager hands the keyboard on, as it believes
    // the window below still has it.
    if (!window->isVisible()) {
        QWidget *back = nullptr;
        for (const auto &hidden : qAsConst(hidden_)) {
            if (hidden.first == window)
                back = hidden.second;
        }
        if (!open(back))
            back = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (open(back) && !blocking_dialog(back))
            give_back(back);
        return;
    }
    // A click on a blocked window activates it (with a window manager or
    // without), yet its keys would go nowhere.
    if (QWidget *dialog = blocking_dialog(window)) {
        if (takes_keyboard(dialog))
            activate(dialog);
        return;
    }
    // A window manager gives the keyboard to a window of its choice once the
    // window that had it is gone, before or after the one asked for, or
    // instead of it: the first other window to take it before the user acts
    // gives it back.
    if (!returning_ || returning_ == window)
        return;
    QWidget *back = returning_;
    returning_ = nullptr;
    if (open(back) && !blocking_dialog(back))
        activate(back);
}

void WindowActivator::remember_hidden(QWidget *window, QWidget *back)
{
    // Forgets the windows gone or shown again.
    hidden_.erase(std::remove_if(hidden_.begin(), hidden_.end(),
                                 [window](const QPair<QPointer<QWidget>, QPointer<QWidget>> &hidden) {
                                     return !hidden.first || hidden.first == window
                                            || hidden.first->isVisible();
                                 }),
                  hidden_.end());
    if (back)
        hidden_.append(qMakePair(QPointer<QWidget>(window), QPointer<QWidget>(back)));
}

void WindowActivator::give_back(QWidget *window)
{
    activate(window);
    if (focus_port_)
        focus_port_->refocus(window);
}

void WindowActivator::activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
}
