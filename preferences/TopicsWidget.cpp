#include "TopicsWidget.h"

TopicsWidget::TopicsWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("TopicsPreferences"));
}
