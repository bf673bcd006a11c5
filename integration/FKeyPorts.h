#pragma once

#include "FKeys.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <functional>
#include <memory>

// The five small ports the function-key integration works through; the
// X11 implementation lives in x11/, in-memory fakes in the tests. All of
// them are used on the GUI thread.

// Observes the keyboard of the whole session (never takes a key away from
// the application that gets it).
class KeyPort
{
public:
    virtual ~KeyPort() = default;
    // Starts reporting every key event to on_event, on the GUI thread and
    // after the observer has returned. False when the keyboard cannot be
    // observed (the reason has been logged).
    virtual bool start(std::function<void(const KeyEvent &)> on_event) = 0;
    virtual void stop() = 0;
    virtual bool running() const = 0;
};

// Which window has the keyboard focus, and giving it back.
class FocusPort
{
public:
    virtual ~FocusPort() = default;
    // The top-level window with the keyboard focus; 0 when none.
    virtual quint64 focused_window() = 0;
    // The window is one of this program's own.
    virtual bool is_own_window(quint64 window) = 0;
    // Asks for the window to be activated; false when it is gone. The focus
    // may follow later (the window manager decides).
    virtual bool request_activation(quint64 window) = 0;
    // The instance and class names of the window's application (X11's
    // WM_CLASS); empty when unknown.
    virtual QStringList window_class(quint64 window) = 0;
    // `other` (e.g. the holder of the selection) belongs to the application
    // of the focused `window`: the same X client.
    virtual bool same_client(quint64 window, quint64 other) = 0;
    // The application of the window pastes beside its selection instead of
    // replacing it (Tk on X11 inserts at its caret and leaves the selected
    // text where it is).
    virtual bool paste_keeps_selection(quint64 window) = 0;
};

// Sends key strokes to the window with the focus.
class InjectionPort
{
public:
    virtual ~InjectionPort() = default;
    // Ctrl+C, Ctrl+X and Ctrl+V; every key pressed is released again, also
    // when a later step fails. False when nothing could be sent.
    virtual bool send_copy() = 0;
    virtual bool send_cut() = 0;
    virtual bool send_paste() = 0;
};

// What the clipboard offers.
struct ClipboardData
{
    QString text;          // the text as text
    QByteArray html;       // the "HTML Format" block, else text/html (as offered)
    QByteArray bytes;      // text/plain bytes, when there is no text
};

// The system clipboard.
class ClipboardPort
{
public:
    virtual ~ClipboardPort() = default;
    // Counts the changes of the clipboard's owner or content.
    virtual quint64 change_count() const = 0;
    // Called on the GUI thread after each change.
    virtual void set_change_handler(std::function<void()> handler) = 0;
    virtual ClipboardData read() = 0;
    // Puts text with its HTML forms on the clipboard (html and html_format
    // may be empty).
    virtual void write(const QString &text, const QByteArray &html,
                       const QByteArray &html_format) = 0;
};

// What an application shows selected, as the window system offers it to
// other programs (X11's PRIMARY selection).
struct SelectionState
{
    quint64 owner = 0; // who holds it (0: nobody)
    QString text;
};

// The selection the window system offers. An application may drop its own
// selection when another program takes this one (GTK applications do): a
// paste there would then insert instead of replacing.
class SelectionPort
{
public:
    virtual ~SelectionPort() = default;
    // Its holder and text now (the text empty when nobody holds it or it
    // cannot be read).
    virtual SelectionState current() = 0;
    // What its holder offers, as for a copy (text, HTML; bytes when there
    // is no text).
    virtual ClipboardData read() = 0;
    // Offers the text as the selection (this program holds it then).
    virtual void write(const QString &text) = 0;
};

struct FKeyPorts
{
    std::unique_ptr<KeyPort> keys;
    std::unique_ptr<FocusPort> focus;
    std::unique_ptr<InjectionPort> injection;
    std::unique_ptr<ClipboardPort> clipboard;
    std::unique_ptr<SelectionPort> selection;
};
