/*
 * Turns a colour into a button icon through a filled pixmap.
 */
#include "ColorSwatch.h"

#include <QPixmap>

QIcon color_swatch(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}
