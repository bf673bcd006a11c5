/*
 * Keeps the two tool-bar extension icons in a cache per icon and layout direction, so the wrapped
 * style builds each one only once; every other standard icon comes straight from the wrapped
 * style.
 */
#include "SharedIconStyle.h"

#include <QGuiApplication>
#include <QStyleOption>

SharedIconStyle::SharedIconStyle(QStyle *style) : QProxyStyle(style) {}

QIcon SharedIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option, const QWidget *widget) const
{
    if (icon != SP_ToolBarHorizontalExtensionButton && icon != SP_ToolBarVerticalExtensionButton)
        return QProxyStyle::standardIcon(icon, option, widget);
    // The images differ only by the direction of the layout.
    const Qt::LayoutDirection direction = option ? option->direction : QGuiApplication::layoutDirection();
    // Icon n gives key 2n left to right and 2n+1 right to left, so the two directions never share
    // an entry.
    const int key = int(icon) * 2 + (direction == Qt::RightToLeft ? 1 : 0);
    auto found = icons_.constFind(key);
    if (found == icons_.constEnd())
        found = icons_.insert(key, QProxyStyle::standardIcon(icon, option, widget));
    return *found;
}
