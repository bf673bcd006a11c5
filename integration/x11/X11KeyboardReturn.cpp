// Qt headers first: the X11 headers define names (None, Bool) that Qt's own
// headers use.
#include "X11KeyboardReturn.h"

#include "X11Ports.h"

#include <QGuiApplication>
#include <QWidget>

#include <X11/Xlib.h>

X11KeyboardReturn::X11KeyboardReturn() = default;

X11KeyboardReturn::~X11KeyboardReturn() = default;

std::unique_ptr<KeyboardFocusPort> X11KeyboardReturn::for_platform()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return nullptr;
    return std::make_unique<X11KeyboardReturn>();
}

void X11KeyboardReturn::refocus(QWidget *window)
{
    if (!window)
        return;
    if (!connection_)
        connection_ = std::make_unique<X11Connection>();
    Display *display = connection_->display();
    if (!display)
        return;
    XSetInputFocus(display, PointerRoot, RevertToPointerRoot, CurrentTime);
    XSetInputFocus(display, Window(window->winId()), RevertToParent, CurrentTime);
    XFlush(display);
}
