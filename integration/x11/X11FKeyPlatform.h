#pragma once

#include "PlatformHook.h"

// The function keys on an X11 session: the hook on the X11 ports and Qt's
// clipboard.
class X11FKeyPlatform : public FKeyPlatform
{
public:
    std::unique_ptr<PlatformHook> create_hook(const FKeyHookHost &host) override;
};
