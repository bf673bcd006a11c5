#pragma once

#include <QColor>
#include <QIcon>
#include <QModelIndexList>
#include <QString>

class QToolButton;
class QWidget;

// Small pieces the pages build alike.

// Gives a control its object name and the name a screen reader says.
template <typename W>
W *named(W *widget, const char *object_name, const QString &accessible_name)
{
    widget->setObjectName(QLatin1String(object_name));
    widget->setAccessibleName(accessible_name);
    return widget;
}

// The icon of a colour button: a 16 by 16 square filled with the colour.
QIcon color_swatch(const QColor &color);

// A tool button with an icon of ":/images/mac-4" (icon is "/name.png"),
// whose tool tip is also its accessible name.
QToolButton *icon_button(const QString &icon, const QString &tip, const QString &object_name, QWidget *parent);

// The indexes in the order of their rows.
QModelIndexList sorted_by_row(QModelIndexList indexes);
