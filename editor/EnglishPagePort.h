#pragma once

#include <QString>

// What the main window asks of the English preference page, which lives in
// the preferences library above the window: it shows the stored English
// variant each time the preference window opens, and it keeps the personal
// dictionary that "Add to Dictionary" adds to.
class EnglishPagePort
{
public:
    virtual ~EnglishPagePort() = default;
    // Selects the stored variant on the page.
    virtual void load_dictionary_setting() = 0;
    // Stores a word of the editor in the personal dictionary without asking.
    virtual void add_word_from_context_menu(const QString &word) = 0;
};
