#include "NullPlatformHook.h"

#include <QDebug>

int NullPlatformHook::set_fkeys(const QString &, const QString &)
{
    if (!logged_) {
        logged_ = true;
        qDebug().noquote() << QStringLiteral(
                                  "NullPlatformHook::set_fkeys - function keys in other applications are off: %1")
                                  .arg(why_);
    }
    return 0;
}
