#pragma once

#include "WindowActivation.h"

#include <memory>

class X11Connection;

// The X server's own focus, moved away from a window and back to it at once:
// Qt's X11 platform learns which of its windows has the keyboard from the
// focus events alone. Through a connection of its own, opened at first use.
class X11KeyboardReturn : public KeyboardFocusPort
{
public:
    X11KeyboardReturn();
    ~X11KeyboardReturn() override;

    // The port for the platform Qt runs on: one on X11, none elsewhere.
    static std::unique_ptr<KeyboardFocusPort> for_platform();

    void refocus(QWidget *window) override;

private:
    std::unique_ptr<X11Connection> connection_;
};
