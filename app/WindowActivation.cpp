#include "WindowActivation.h"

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

bool WindowActivator::eventFilter(QObject *watched, QEvent *event)
{
    // A spontaneous show or hide is the window system's (a window restored
    // from its icon or minimised): the user has chosen where the keyboard
    // goes.
    const QEvent::Type type = event->type();
    if ((type != QEvent::Show && type != QEvent::Hide) || event->spontaneous()
        || !watched->isWidgetType())
        return QObject::eventFilter(watched, event);
    auto *window = static_cast<QWidget *>(watched);
    if (!takes_keyboard(window))
        return QObject::eventFilter(watched, event);
    if (type == QEvent::Show) {
        QWidget *active = QApplication::activeWindow();
        previous_.insert(window, active != window ? active : nullptr);
        activate(window);
    } else if (!QApplication::activeWindow() || QApplication::activeWindow() == window) {
        // Qt lets go of the keyboard as the window hides: back to the window
        // that had it, else to the owner.
        const auto open = [](const QWidget *w) { return w && w->isVisible() && !w->isMinimized(); };
        QWidget *back = previous_.take(window);
        if (!open(back))
            back = window->parentWidget() ? window->parentWidget()->window() : nullptr;
        if (open(back))
            activate(back);
    } else {
        previous_.remove(window);
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivator::activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
}
