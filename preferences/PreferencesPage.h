#pragma once

#include "EditorServices.h"

#include <QDialog>
#include <QString>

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

// What the six pages share: the services and the page's tab index (-1 until
// the frame stores it). A page never holds the main window: it emits what the
// user chose, and the frame connects that to the window.
class PreferencesPage : public QDialog
{
    Q_OBJECT
public:
    PreferencesPage(const EditorServices &services, QWidget *parent);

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
    int tab_index_ = -1;
};
