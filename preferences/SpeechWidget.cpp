#include "SpeechWidget.h"

SpeechWidget::SpeechWidget(const EditorServices &services, bool /*first_run*/, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("SpeechPreferences"));
}
