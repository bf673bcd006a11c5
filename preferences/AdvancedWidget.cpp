#include "AdvancedWidget.h"

AdvancedWidget::AdvancedWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("AdvancedPreferences"));
}
