#pragma once

#include "PreferencesPage.h"

// The "Prediction" page: how word prediction shows and inserts its candidates.
class WPConfWidget : public PreferencesPage
{
    Q_OBJECT
public:
    WPConfWidget(const EditorServices &services, QWidget *parent = nullptr);
};
