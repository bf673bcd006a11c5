/*
 * Helpers the preference pages share for building controls: icon tool buttons whose tool tip is
 * also the accessible name, flat colour-swatch icons, and model indexes put in row order.
 */
#include "PageControls.h"

#include <QIcon>
#include <QPixmap>
#include <QToolButton>

#include <algorithm>

QToolButton *icon_button(const QString &icon, const QString &tip, const QString &object_name, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setIcon(QIcon(QStringLiteral(":/images/mac-4") + icon));
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setObjectName(object_name);
    return button;
}

QModelIndexList sorted_by_row(QModelIndexList indexes)
{
    // std::sort is not stable, so indexes on the same row (different columns) keep no particular
    // order among themselves.
    std::sort(indexes.begin(), indexes.end(),
              [](const QModelIndex &a, const QModelIndex &b) { return a.row() < b.row(); });
    return indexes;
}

QIcon color_swatch(const QColor &color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}
