#pragma once

#include "FKeyHook.h"
#include "FKeyPorts.h"
#include "PlatformHook.h"

#include <QHash>
#include <QSet>
#include <QStringList>

#include <functional>

// In-memory ports of the function-key integration. A test plays the user
// (keys), the window system (focus) and the other application (what Ctrl+C
// and Ctrl+V do there).
class FakeKeys : public KeyPort
{
public:
    bool start(std::function<void(const KeyEvent &)> on_event) override;
    void stop() override;
    bool running() const override { return running_; }

    // Reports one event as the observer would (the hook then queues its
    // action: let the event loop run).
    void event(int code, bool press, bool ctrl = false, bool alt = false);
    // A press and release of a key, with Ctrl or Alt held around it.
    void tap(int code, bool ctrl = false, bool alt = false);

    bool refuse_start = false;
    int starts = 0;

private:
    std::function<void(const KeyEvent &)> on_event_;
    bool running_ = false;
};

class FakeFocus : public FocusPort
{
public:
    quint64 focused_window() override { return focused; }
    bool is_own_window(quint64 window) override { return own.contains(window); }
    bool request_activation(quint64 window) override;
    QStringList window_class(quint64 window) override { return classes.value(window); }
    bool same_client(quint64 window, quint64 other) override
    {
        return clients.value(window, window) == clients.value(other, other);
    }
    bool paste_keeps_selection(quint64 window) override { return pastes_beside.contains(window); }

    quint64 focused = 0;
    QHash<quint64, QStringList> classes;  // WM_CLASS by window; none when missing
    QHash<quint64, quint64> clients;      // the client of a window (itself when missing)
    QSet<quint64> own;
    QSet<quint64> pastes_beside; // applications whose paste keeps their selection (Tk)
    QSet<quint64> gone;          // windows that no longer exist
    bool takes_focus = true;     // an activated window gets the focus
    QList<quint64> activations;  // windows asked for
};

// The clipboard, and what the other application does with the keys sent to
// it.
class FakeClipboard : public ClipboardPort
{
public:
    quint64 change_count() const override { return count_; }
    void set_change_handler(std::function<void()> handler) override { handler_ = std::move(handler); }
    ClipboardData read() override { return data; }
    void write(const QString &text, const QByteArray &html, const QByteArray &html_format) override;

    // Another application takes the clipboard (the change is reported).
    void set_by_application(const ClipboardData &content);

    ClipboardData data;
    // The last write of this program: the HTML forms.
    QByteArray written_html;
    QByteArray written_html_format;
    int writes = 0;

private:
    quint64 count_ = 0;
    std::function<void()> handler_;
};

// The X selection: what the applications show selected.
class FakeSelection : public SelectionPort
{
public:
    SelectionState current() override { return state; }
    ClipboardData read() override;
    void write(const QString &text) override;

    SelectionState state;
    QByteArray html;  // offered beside the text
    int reads = 0;
    QStringList writes;
    // The holder after this program's write.
    static constexpr quint64 kOwnHolder = 1;
};

class FakeInjection : public InjectionPort
{
public:
    bool send_copy() override;
    bool send_cut() override;
    bool send_paste() override;

    // What Ctrl+C does in the focused application (e.g. set the clipboard,
    // at once or later); nothing when empty.
    std::function<void()> on_copy;
    // What Ctrl+X does there.
    std::function<void()> on_cut;
    // What Ctrl+V does there.
    std::function<void()> on_paste;
    bool fail = false;
    int copies = 0;
    int cuts = 0;
    int pastes = 0;
};

// The hook on the fakes, which stay reachable for the test (the hook owns
// them).
struct FakeFKeyRig
{
    FakeKeys *keys = nullptr;
    FakeFocus *focus = nullptr;
    FakeInjection *injection = nullptr;
    FakeClipboard *clipboard = nullptr;
    FakeSelection *selection = nullptr;

    // Fresh fakes, handed over as ports; the pointers above stay valid while
    // the hook that owns the ports lives.
    FKeyPorts make_ports();

    // The application `window` has the focus and shows text selected: it
    // offers it as the X selection (with html), and Ctrl+C there puts text
    // (and html) on the clipboard at once.
    void application_selects(quint64 window, const QString &text, const QByteArray &html = QByteArray());
    // The same, but the application offers no X selection (nobody holds it).
    void application_copies_only(quint64 window, const QString &text,
                                 const QByteArray &html = QByteArray());
    // Presses the key (or Ctrl and its digit) and runs the event loop until
    // the hook's action is over; its outcome (-1 when it never ended).
    FKeyHook::CopyOutcome press(FKeyHook *hook, int code, bool ctrl_digit = false);
};

// A platform whose hooks work on fakes; the rig of the last hook made.
class FakeFKeyPlatform : public FKeyPlatform
{
public:
    std::unique_ptr<PlatformHook> create_hook(const FKeyHookHost &host) override;

    FakeFKeyRig rig;
    FKeyHook *hook = nullptr;
    int hooks_made = 0;
};
