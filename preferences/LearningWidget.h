#pragma once

#include "PreferencesPage.h"

// The "Learning" page: learning words into topics from the editor's text or a file.
class LearningWidget : public PreferencesPage
{
    Q_OBJECT
public:
    LearningWidget(const EditorServices &services, QWidget *parent = nullptr);
};
