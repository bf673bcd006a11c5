#include "X11FKeyPlatform.h"

#include "FKeyHook.h"
#include "QtClipboardPort.h"
#include "X11Ports.h"

std::unique_ptr<PlatformHook> X11FKeyPlatform::create_hook(const FKeyHookHost &host)
{
    auto connection = std::make_shared<X11Connection>();
    FKeyPorts ports;
    ports.keys = std::make_unique<X11KeyPort>();
    ports.focus = std::make_unique<X11FocusPort>(connection);
    ports.injection = std::make_unique<X11InjectionPort>(connection);
    ports.clipboard = std::make_unique<QtClipboardPort>();
    ports.selection = std::make_unique<X11SelectionPort>(connection);
    return std::make_unique<FKeyHook>(std::move(ports), host);
}
