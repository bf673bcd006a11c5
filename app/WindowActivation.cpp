#include "WindowActivation.h"

#include <QEvent>
#include <QWidget>

bool WindowActivator::takes_keyboard(const QWidget *window)
{
    if (!window || !window->isWindow())
        return false;
    switch (window->windowType()) {
    case Qt::Popup:
    case Qt::ToolTip:
    case Qt::SplashScreen:
    case Qt::Desktop:
        return false;
    default:
        break;
    }
    return !window->testAttribute(Qt::WA_ShowWithoutActivating)
        && !window->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus)
        && !window->windowFlags().testFlag(Qt::X11BypassWindowManagerHint);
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
