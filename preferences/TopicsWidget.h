#pragma once

#include "PreferencesPage.h"

// The "Topics" page: the topics in use and all topics; import, export, load, unload, delete.
class TopicsWidget : public PreferencesPage
{
    Q_OBJECT
public:
    TopicsWidget(const EditorServices &services, QWidget *parent = nullptr);
};
