#include "EnglishWidget.h"

EnglishWidget::EnglishWidget(const EditorServices &services, bool /*first_run*/, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("EnglishPreferences"));
}
