#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// Called on the GUI thread with the text copied from another application:
// the plain text, the caller's data, the HTML fragment (possibly empty),
// whether the correction (spelling) key was pressed (false: the reading
// key) and whether the Ctrl-and-digit form of the key was used.
using FKeyCallback = void (*)(const QString &text, void *user_data, const QString &html,
                              bool spelling, bool digit);

// The function-key integration as the main window sees it.
class PlatformHook
{
public:
    virtual ~PlatformHook() = default;
    // Chooses the keys by name ("F2" to "F8", or "Disabled"). 0, or -1 when
    // neither name is a key (nothing is watched then).
    virtual int set_fkeys(const QString &spelling_key, const QString &reading_key) = 0;
    // Gives the approved text back to the application it came from (when
    // there is one): on the clipboard, then pasted into that application.
    virtual void back_corrected_text(const QString &text, const QString &html) = 0;
    // Forgets the application the last text came from.
    virtual void clear_appl_handle() = 0;
    // Watches the keyboard again after an approve.
    virtual void reconnect_keyboard() {}
    // Does nothing; kept so that the interface stays as the window knows it.
    virtual void reserved(int) {}

    // The stand-alone prediction window (its native id), or 0: a key pressed
    // there is one of ours.
    virtual void set_prediction_window(quint64 window) = 0;
};

// What the hook needs of the main window.
struct FKeyHookHost
{
    FKeyCallback callback = nullptr;
    void *user_data = nullptr;
    quint64 main_window = 0;  // its native id
    // Minimises the main window before the paste-back.
    std::function<void()> minimise;
    // Tells the user something (one message box).
    std::function<void(const QString &)> message;
};

// What the program chooses at start for its platform: makes the hook when
// the main window asks for it.
class FKeyPlatform
{
public:
    virtual ~FKeyPlatform() = default;
    virtual std::unique_ptr<PlatformHook> create_hook(const FKeyHookHost &host) = 0;
};
