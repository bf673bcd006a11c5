#pragma once

#include "PlatformHook.h"

// The function keys this session allows: the X11 ones when Qt runs on X11
// ("xcb"), otherwise a null one that says once in the log why nothing
// happens (native Wayland applications cannot be observed or sent keys).
std::unique_ptr<FKeyPlatform> choose_fkey_platform();
