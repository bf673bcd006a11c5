#include "WindowActivation.h"

#include <QEvent>
#include <QWidget>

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
    // A spontaneous show is the window system's (a window restored from
    // its icon): the user has chosen where the keyboard goes.
    if (event->type() == QEvent::Show && !event->spontaneous() && watched->isWidgetType()) {
        auto *window = static_cast<QWidget *>(watched);
        if (takes_keyboard(window))
            activate(window);
    }
    return QObject::eventFilter(watched, event);
}

void WindowActivator::activate(QWidget *window)
{
    window->raise();
    window->activateWindow();
}
