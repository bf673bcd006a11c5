#pragma once

#include "PreferencesPage.h"

// The "Advanced" page: the editor's font, the function keys and the default layout.
class AdvancedWidget : public PreferencesPage
{
    Q_OBJECT
public:
    AdvancedWidget(const EditorServices &services, QWidget *parent = nullptr);
};
