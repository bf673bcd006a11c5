#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QObject>
#include <QPointer>
#include <QWidget>

// The window system's part in giving the keyboard back: has it tell the
// toolkit again that a window has the keyboard, which the toolkit learns
// from the window system's focus events alone (asking for the focus a window
// has already brings none). The platform's integration implements it; the
// program installs it in its WindowActivator.
class KeyboardFocusPort
{
public:
    virtual ~KeyboardFocusPort() = default;
    virtual void refocus(QWidget *window) = 0;
};

// Windows and dialogs the user is to act on take the keyboard when they
// show: installed on the application, it raises and activates each such
// window as it is shown, so Escape, Enter and the shortcuts reach it at
// once, and gives the keyboard back to the window that had it when such a
// window is closed (without a window manager nobody else does; a window
// manager may hand it to another window of the program instead, which is
// then corrected), whether or not it ever had the keyboard: one hidden
// before the window system gave it the keyboard, and given it afterwards,
// hands it back then. A window a modal dialog blocks never keeps the keyboard:
// activated, by a click or otherwise, it passes it on to the dialog. Menus,
// tool tips and the windows that only show something beside the editor
// (shown without activating, or never taking the focus) are left alone.
class WindowActivator : public QObject
{
    Q_OBJECT
public:
    explicit WindowActivator(QObject *parent = nullptr) : QObject(parent) { }

    // Whether a window of this kind takes the keyboard when shown.
    static bool takes_keyboard(const QWidget *window);

    // The window system's part in giving the keyboard back (none: the
    // activation alone). Not owned.
    void set_focus_port(KeyboardFocusPort *port) { focus_port_ = port; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Raises and activates a window.
    virtual void activate(QWidget *window);
    // Gives the keyboard back to a window that the window system believes
    // has it already, while Qt believes a hidden window has it: activates
    // it, and has the window system tell Qt so (the focus port).
    virtual void give_back(QWidget *window);

private:
    // A window of the program has taken the keyboard.
    void activated(QWidget *window);
    void remember_hidden(QWidget *window, QWidget *back);

    // Each shown window -> the window that was active when it showed.
    QHash<QWidget *, QPointer<QWidget>> previous_;
    // The hidden windows and the window each gives the keyboard back to.
    QList<QPair<QPointer<QWidget>, QPointer<QWidget>>> hidden_;
    // The window given the keyboard back as a window closed, until another
    // window takes it or the user acts.
    QPointer<QWidget> returning_;
    KeyboardFocusPort *focus_port_ = nullptr;
};
