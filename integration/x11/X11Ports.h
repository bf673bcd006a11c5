#pragma once

#include "FKeyPorts.h"

#include <QObject>
#include <QVector>

#include <array>
#include <memory>
#include <thread>

struct _XDisplay;

// A connection to the X server of the session (DISPLAY), closed with the
// object; errors on it are logged and never end the program.
class X11Connection
{
public:
    X11Connection();
    ~X11Connection();
    X11Connection(const X11Connection &) = delete;
    X11Connection &operator=(const X11Connection &) = delete;

    _XDisplay *display() const { return display_; }
    explicit operator bool() const { return display_ != nullptr; }
    // Waits for the server to handle every request; false when one of them
    // failed since the last call.
    bool sync();

private:
    _XDisplay *display_ = nullptr;
};

// Keys observed with the RECORD extension: a context on one connection,
// enabled on a second connection by a thread of its own. The thread only
// translates each key event and queues it to the GUI thread.
class X11KeyPort : public QObject, public KeyPort
{
    Q_OBJECT
public:
    explicit X11KeyPort(QObject *parent = nullptr);
    ~X11KeyPort() override;

    bool start(std::function<void(const KeyEvent &)> on_event) override;
    void stop() override;
    bool running() const override { return running_; }

    // Called on the observer thread for each recorded event.
    void recorded(const unsigned char *data, int size);

private:
    std::function<void(const KeyEvent &)> on_event_;
    X11Connection *control_ = nullptr;
    X11Connection *data_ = nullptr;
    unsigned long context_ = 0;
    std::thread thread_;
    std::array<int, 256> codes_{};  // X key code -> matcher key code
    bool running_ = false;
};

// The focus from the window manager's _NET_ACTIVE_WINDOW, else from the X
// server's input focus; activation by a _NET_ACTIVE_WINDOW request to the
// window manager, else by raising the window and giving it the focus.
class X11FocusPort : public FocusPort
{
public:
    explicit X11FocusPort(std::shared_ptr<X11Connection> connection) : x_(std::move(connection)) {}

    quint64 focused_window() override;
    bool is_own_window(quint64 window) override;
    bool request_activation(quint64 window) override;
    // The class of the window with the input focus inside the window (or
    // the nearest one around it that has one): a frame of the window
    // manager stands for the application inside it.
    QStringList window_class(quint64 window) override;
    // The same client: the ids' client bits (those outside the server's
    // resource id mask) are equal, for the window or one inside it on the
    // way to the input focus.
    bool same_client(quint64 window, quint64 other) override;
    // A Tk application: one whose client registered a Tk interpreter on
    // the root window ("InterpRegistry") with a window that still carries
    // TK_APPLICATION (a window name says nothing: Tk names it after the
    // script).
    bool paste_keeps_selection(quint64 window) override;

private:
    bool window_manager_activates();
    // The windows from the X input focus up to the window when the focus is
    // inside it; else the window alone.
    QVector<unsigned long> focus_path(quint64 window);

    std::shared_ptr<X11Connection> x_;
    // The bits of an id that its client chooses (0: not known yet).
    unsigned long resource_mask_ = 0;
};

// Ctrl+C, Ctrl+X and Ctrl+V sent with XTEST.
class X11InjectionPort : public InjectionPort
{
public:
    explicit X11InjectionPort(std::shared_ptr<X11Connection> connection) : x_(std::move(connection)) {}

    bool send_copy() override;
    bool send_cut() override;
    bool send_paste() override;

private:
    bool send_ctrl_with(unsigned long keysym);

    std::shared_ptr<X11Connection> x_;
};

// The PRIMARY selection: its holder from the X server, its content through
// Qt's clipboard (converted from the holder, or this program's own).
class X11SelectionPort : public SelectionPort
{
public:
    explicit X11SelectionPort(std::shared_ptr<X11Connection> connection) : x_(std::move(connection)) {}

    SelectionState current() override;
    ClipboardData read() override;
    void write(const QString &text) override;

private:
    std::shared_ptr<X11Connection> x_;
};
