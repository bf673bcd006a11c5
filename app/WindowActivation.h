#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QWidget>

// Windows and dialogs the user is to act on take the keyboard when they
// show: installed on the application, it raises and activates each such
// window as it is shown, so Escape, Enter and the shortcuts reach it at
// once, and gives the keyboard back to the window that had it when such a
// window is closed (without a window manager nobody else does). Menus, tool
// tips and the windows that only show something beside the editor (shown
// without activating, or never taking the focus) are left alone.
class WindowActivator : public QObject
{
    Q_OBJECT
public:
    explicit WindowActivator(QObject *parent = nullptr) : QObject(parent) {}

    // Whether a window of this kind takes the keyboard when shown.
    static bool takes_keyboard(const QWidget *window);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    // Raises and activates a window.
    virtual void activate(QWidget *window);

private:
    // Each shown window -> the window that was active when it showed.
    QHash<QWidget *, QPointer<QWidget>> previous_;
};
