#include "FKeyPlatformChoice.h"

#include "NullPlatformHook.h"
#include "X11FKeyPlatform.h"

#include <QGuiApplication>

std::unique_ptr<FKeyPlatform> choose_fkey_platform()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("xcb"))
        return std::make_unique<X11FKeyPlatform>();
    return std::make_unique<NullFKeyPlatform>(
        QStringLiteral("they need an X11 session, and this one runs on \"%1\"").arg(platform));
}
