#pragma once

#include "FKeyPorts.h"
#include "FKeys.h"
#include "PlatformHook.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// The function keys at work on any platform's ports: a recognised key takes
// the selection of the application with the focus and hands it to the main
// window; an approve puts the corrected text on the clipboard, activates
// that application again and, once it has the focus, sends Ctrl+V.
//
// The selection is taken from the X selection (PRIMARY) when the focused
// application holds it: no key is sent, and the user's clipboard stays as it
// was. Otherwise Ctrl+C is sent and the clipboard read as soon as it changes,
// but only to an application where Ctrl+C is a copy: in a terminal it
// interrupts the running command, so there (as in an editor with keys of
// its own) nothing is taken and the user is told, once. Such an application
// gets no Ctrl+V either: the corrected text stays on the clipboard and in
// the X selection, to be pasted with the application's own paste key.
//
// Ctrl+V replaces only while the application still shows the copied text
// selected; many drop their selection when another program takes the X
// selection (the user selecting a word in the editor, or text anywhere
// else) or when the user clicks into them. So the paste-back goes ahead only
// while the holder and text of the X selection are those seen at the copy;
// otherwise the corrected text stays on the clipboard and the user is told
// to paste it there.
//
// Tk applications paste at their caret and leave the selection. There the
// selection is cut first (Ctrl+X, which removes the selection and never
// anything else, in every toolkit), and the corrected text is pasted only
// once the clipboard holds exactly the text that was taken: then the cut
// removed the copied text. Text that was cut although it is not the taken
// one (selected there at the very last moment) is pasted straight back.
//
// Everything runs on the GUI thread, after the key observer has returned:
// the observer only reports, so the application still gets its key. A key
// pressed in one of this program's windows, or while an earlier key is
// still being handled, is only logged. Neither the copied text nor the
// clipboard's content is ever logged, only lengths.
class FKeyHook : public QObject, public PlatformHook
{
    Q_OBJECT
public:
    // The longest wait for the application to fill the clipboard, and for
    // the recorded window to take the focus again.
    static constexpr int kCopyWaitMs = 1000;
    static constexpr int kFocusWaitMs = 1000;

    // NotSelected: nothing selected in an application that takes no Ctrl+C.
    enum class CopyOutcome {
        Delivered, Empty, NothingCopied, OwnWindow, NoFocus, InjectionFailed, NotSelected
    };
    Q_ENUM(CopyOutcome)
    // NoPasteKey: the application takes no Ctrl+V. SelectionChanged: the
    // cut before the paste took another text than the copied one (it went
    // back).
    enum class PasteOutcome {
        Pasted, NoTarget, TargetGone, NoFocus, InjectionFailed, SelectionLost, NoPasteKey,
        SelectionChanged
    };
    Q_ENUM(PasteOutcome)

    FKeyHook(FKeyPorts ports, const FKeyHookHost &host, QObject *parent = nullptr);
    ~FKeyHook() override;

    int set_fkeys(const QString &spelling_key, const QString &reading_key) override;
    void back_corrected_text(const QString &text, const QString &html) override;
    void clear_appl_handle() override;
    void reconnect_keyboard() override;
    void set_prediction_window(quint64 window) override;

    // The window the last text came from (0 when none).
    quint64 appl_handle() const { return appl_handle_; }
    bool watching() const;
    const KeyMatcher &matcher() const { return matcher_; }

    // The messages shown when the text cannot be pasted back: the
    // application is gone or kept away from the focus; its selection is
    // no longer the text that was copied.
    static QString paste_failed_message();
    static QString selection_lost_message();
    // The message when the application takes no Ctrl+V (a terminal).
    static QString paste_key_message();
    // The message when the cut before the paste took another text.
    static QString selection_changed_message();
    // The message when a key found no text to take.
    static QString nothing_taken_message();

signals:
    // A key's action is over (the callback, when there was text, has returned).
    void copyFinished(FKeyHook::CopyOutcome outcome);
    void pasteFinished(FKeyHook::PasteOutcome outcome);

private:
    void on_key_event(const KeyEvent &event);
    void on_fkey_pressed(const KeyMatch &match);
    void on_clipboard_changed();
    // Hands the text to the callback; false (nothing done) when it is empty.
    bool take_text(const ClipboardData &data, const KeyMatch &match);
    void take_copied_text(const KeyMatch &match);
    void finish_copy(CopyOutcome outcome);
    // No text came: logged and said once.
    void nothing_taken(CopyOutcome outcome, const char *why);
    void on_focus_poll();
    // The application has the focus and still shows the copied text
    // selected: Ctrl+V, after a cut where the paste keeps the selection.
    void paste_into_focus();
    void send_paste();
    void on_cut();
    void paste_failed(PasteOutcome outcome, const char *why);
    // The application still shows the copied text selected.
    bool source_still_selected();
    void start_watching();

    FKeyPorts ports_;
    FKeyHookHost host_;
    KeyMatcher matcher_;
    quint64 appl_handle_ = 0;
    quint64 prediction_window_ = 0;
    // The X selection's holder at the copy, and the text copied.
    quint64 source_selection_owner_ = 0;
    QString source_text_;
    // The application takes Ctrl+V as a paste.
    bool source_pastes_ = false;

    // A key's action, from the key to the end of the callback.
    bool action_running_ = false;
    KeyMatch pending_;
    quint64 copy_source_ = 0;
    quint64 copy_start_count_ = 0;
    QTimer copy_timer_;

    // The paste-back, while the recorded window takes the focus.
    quint64 paste_target_ = 0;
    // The text and its HTML forms that go back, for the clipboard again
    // after a cut.
    ClipboardData paste_data_;
    QByteArray paste_html_format_;
    // The cut before the paste, while the clipboard is waited for; the text
    // that it must bring.
    QString cut_expected_;
    quint64 cut_start_count_ = 0;
    QTimer cut_timer_;
    QTimer focus_timer_;
    QElapsedTimer focus_clock_;
    qint64 last_request_ms_ = 0;
};
