#pragma once

#include <QIcon>
#include <QString>

// An icon of one of the program's own PNG images (and its "@2x" double for
// high-density screens, when there is one), decoded when it is first drawn
// at a size rather than when it is made. The window makes some forty icons
// before its first frame; most are drawn at one size only, and some (hidden
// tool bars, menus, the other state of a toggle) not at all until later.
// Drawn, the icon looks as QIcon(path) would: the best-fitting image, scaled
// down smoothly, and the style's rendering for the disabled, active and
// selected modes.
QIcon image_icon(const QString &path);
