#pragma once

#include <QColor>
#include <QIcon>

// The icon of a colour button: a 16 by 16 square filled with the colour.
QIcon color_swatch(const QColor &color);
