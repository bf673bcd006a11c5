#pragma once

#include <QModelIndexList>
#include <QString>

class QToolButton;
class QWidget;

// Small pieces the Learning and Topics pages build alike.

// A tool button with an icon of ":/images/mac-4" (icon is "/name.png"),
// whose tool tip is also its accessible name.
QToolButton *icon_button(const QString &icon, const QString &tip, const QString &object_name, QWidget *parent);

// The indexes in the order of their rows.
QModelIndexList sorted_by_row(QModelIndexList indexes);
