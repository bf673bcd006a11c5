#include "LearningWidget.h"

LearningWidget::LearningWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("LearningPreferences"));
}
