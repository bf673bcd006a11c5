/*
 * Test doubles for the function-key hook's ports; each counts its calls or records its inputs for
 * tests to inspect. FakeFKeyRig::make_ports builds a fresh set, gives ownership to the returned
 * FKeyPorts and keeps raw pointers, valid only while that owner holds them. application_selects
 * and application_copies_only script the other application: which window has focus, what the
 * selection holds, and what a sent copy puts on the clipboard. press taps a key through FakeKeys
 * and waits for the hook's copyFinished signal to learn the outcome.
 */
#include "FakeFKeyPorts.h"

#include <QSignalSpy>

bool FakeKeys::start(std::function<void(const KeyEvent &)> on_event)
{
    // Counted even when the start is refused.
    ++starts;
    if (refuse_start)
        return false;
    on_event_ = std::move(on_event);
    running_ = true;
    return true;
}

void FakeKeys::stop()
{
    running_ = false;
    on_event_ = {};
}

void FakeKeys::event(int code, bool press, bool ctrl, bool alt)
{
    // Events after stop, or after a refused start, are dropped.
    if (!running_ || !on_event_)
        return;
    KeyEvent key;
    key.code = code;
    key.press = press;
    key.ctrl = ctrl;
    key.alt = alt;
    on_event_(key);
}

void FakeKeys::tap(int code, bool ctrl, bool alt)
{
    // A control chord is a control press, the key's press and release, then the control release;
    // only the release carries ctrl set.
    if (ctrl)
        event(FKeys::kControl, true);
    event(code, true, ctrl, alt);
    event(code, false, ctrl, alt);
    if (ctrl)
        event(FKeys::kControl, false, true);
}

bool FakeFocus::request_activation(quint64 window)
{
    activations.append(window);
    // Activation is recorded even for a gone window, which then fails.
    if (gone.contains(window))
        return false;
    // Without takes_focus the request succeeds but focus stays where it was.
    if (takes_focus)
        focused = window;
    return true;
}

void FakeClipboard::write(const QString &text, const QByteArray &html, const QByteArray &html_format)
{
    ++writes;
    // Resetting clears any other fields first; the html format is kept only in
    // written_html_format.
    data = ClipboardData();
    data.text = text;
    data.html = html;
    written_html = html;
    written_html_format = html_format;
    // Both write paths bump count_ and call the handler, so either looks like a clipboard change.
    ++count_;
    if (handler_)
        handler_();
}

void FakeClipboard::set_by_application(const ClipboardData &content)
{
    data = content;
    ++count_;
    if (handler_)
        handler_();
}

bool FakeInjection::send_copy()
{
    if (fail)
        return false;
    // A failing injection returns before counting, so the counts hold only successful sends.
    ++copies;
    if (on_copy)
        on_copy();
    return true;
}

bool FakeInjection::send_cut()
{
    if (fail)
        return false;
    ++cuts;
    if (on_cut)
        on_cut();
    return true;
}

bool FakeInjection::send_paste()
{
    if (fail)
        return false;
    ++pastes;
    if (on_paste)
        on_paste();
    return true;
}

FKeyPorts FakeFKeyRig::make_ports()
{
    FKeyPorts ports;
    auto keys_port = std::make_unique<FakeKeys>();
    auto focus_port = std::make_unique<FakeFocus>();
    auto injection_port = std::make_unique<FakeInjection>();
    auto clipboard_port = std::make_unique<FakeClipboard>();
    auto selection_port = std::make_unique<FakeSelection>();
    keys = keys_port.get();
    focus = focus_port.get();
    injection = injection_port.get();
    clipboard = clipboard_port.get();
    selection = selection_port.get();
    ports.keys = std::move(keys_port);
    ports.focus = std::move(focus_port);
    ports.injection = std::move(injection_port);
    ports.clipboard = std::move(clipboard_port);
    ports.selection = std::move(selection_port);
    return ports;
}

ClipboardData FakeSelection::read()
{
    ++reads;
    ClipboardData data;
    data.text = state.text;
    data.html = html;
    return data;
}

void FakeSelection::write(const QString &text)
{
    writes.append(text);
    // The fake itself becomes the holder and html is cleared, so a later read returns the text
    // without html.
    state = {kOwnHolder, text};
    html.clear();
}

void FakeFKeyRig::application_selects(quint64 window, const QString &text, const QByteArray &html)
{
    // This sets focus and the copy handler but clears the selection, which is then overwritten.
    application_copies_only(window, text, html);
    selection->state = {window, text};
    selection->html = html;
}

void FakeFKeyRig::application_copies_only(quint64 window, const QString &text, const QByteArray &html)
{
    focus->focused = window;
    selection->state = {};
    selection->html.clear();
    // The handler captures this, so the rig must outlive any copy the hook sends.
    injection->on_copy = [this, text, html] {
        ClipboardData data;
        data.text = text;
        data.html = html;
        clipboard->set_by_application(data);
    };
}

FKeyHook::CopyOutcome FakeFKeyRig::press(FKeyHook *hook, int code, bool ctrl_digit)
{
    QSignalSpy done(hook, &FKeyHook::copyFinished);
    if (ctrl_digit)
        keys->tap(FKeys::fkey_to_digit(code), true);
    else
        keys->tap(code);
    // Outcome -1 means no copyFinished arrived within ten seconds.
    if (!done.wait(10000))
        return FKeyHook::CopyOutcome(-1);
    return done.first().first().value<FKeyHook::CopyOutcome>();
}

std::unique_ptr<PlatformHook> FakeFKeyPlatform::create_hook(const FKeyHookHost &host)
{
    ++hooks_made;
    auto made = std::make_unique<FKeyHook>(rig.make_ports(), host);
    // hook always points to the newest hook, which the caller owns.
    hook = made.get();
    return made;
}
