#pragma once

#include "PreferencesPage.h"

// The "Speech" page: voice, rate, speech feedback and the highlighting colours; in its first-run form, the voice step of the first start.
class SpeechWidget : public PreferencesPage
{
    Q_OBJECT
public:
    SpeechWidget(const EditorServices &services, bool first_run, QWidget *parent = nullptr);
};
