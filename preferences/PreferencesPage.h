#pragma once

#include "EditorServices.h"

#include <QDialog>
#include <QString>

class TextEdit;

// The two message boxes of every preference page: modal sheets of the page,
// through the services' prompter.
// The text in a box with one OK button.
void information_message_box(Prompter *prompter, QWidget *page, const QString &text);
// The text with Yes and No, Yes the default; true only for Yes (Escape or
// closing the box is No).
bool question_message_box(Prompter *prompter, QWidget *page, const QString &text);

// The notice after a change that takes effect at the next start.
QString restart_notice();
// The same after restoring the default layout or unloading topics.
QString restart_notice_this();

// What the six pages share: the services, the main window (set by the frame
// after construction, before the page becomes a tab; null in a first-run
// form), and the page's tab index (-1 until the frame stores it).
class PreferencesPage : public QDialog
{
    Q_OBJECT
public:
    PreferencesPage(const EditorServices &services, QWidget *parent);

    void set_main_window(TextEdit *main_window) { main_window_ = main_window; }
    TextEdit *main_window() const { return main_window_; }
    void set_tab_index(int index) { tab_index_ = index; }
    int tab_index() const { return tab_index_; }

public slots:
    // The tab window changed its tab: page_shown() when it is this page's.
    void currentTabChanged(int index);

protected:
    // This page became the current tab.
    virtual void page_shown() {}

    void inform(const QString &text) { information_message_box(services_.prompter, this, text); }
    bool ask(const QString &text) { return question_message_box(services_.prompter, this, text); }

    EditorServices services_;
    TextEdit *main_window_ = nullptr;
    int tab_index_ = -1;
};
