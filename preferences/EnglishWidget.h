#pragma once

#include "PreferencesPage.h"

// The "English" page: the English variant, the description window's switches and the personal dictionary; in its first-run form, only the variant choice.
class EnglishWidget : public PreferencesPage
{
    Q_OBJECT
public:
    EnglishWidget(const EditorServices &services, bool first_run, QWidget *parent = nullptr);
};
