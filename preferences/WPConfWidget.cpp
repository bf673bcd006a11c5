#include "WPConfWidget.h"

WPConfWidget::WPConfWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("PredictionPreferences"));
}
