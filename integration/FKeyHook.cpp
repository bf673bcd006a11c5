/*
 * Watches the keyboard for two configured function keys, takes the selected text of the focused
 * foreign window, and later pastes a corrected version back into it. Only one key is handled at a
 * time. on_fkey_pressed reads the application's X selection or sends Ctrl+C and waits on the
 * clipboard's change count. take_text hands the text and HTML to the host callback, and
 * finish_copy releases the lock and emits copyFinished. back_corrected_text puts the correction on
 * the clipboard, checks that the selection is unchanged, activates the source window and polls for
 * focus, then sends Ctrl+V (after a Ctrl+X where needed). Failures go through paste_failed.
 * appl_handle_, source_selection_owner_ and source_text_ carry the copy's source over to the
 * paste.
 */
#include "FKeyHook.h"

#include "ClipboardExchange.h"

#include <QDebug>
#include <QPointer>

namespace {

const char *role_name(const KeyMatch &match)
{
    return match.role == KeyMatch::Role::Spelling ? "F-Key-Spelling" : "F-Key-Reading";
}

} // namespace

FKeyHook::FKeyHook(FKeyPorts ports, const FKeyHookHost &host, QObject *parent)
    : QObject(parent), ports_(std::move(ports)), host_(host)
{
    setObjectName(QStringLiteral("fkeyHook"));
    // When the clipboard has not changed kCopyWaitMs after a Ctrl+C, the copy ends as
    // NothingCopied. After a Ctrl+X, the paste ends as SelectionLost.
    copy_timer_.setSingleShot(true);
    connect(&copy_timer_, &QTimer::timeout, this, [this] {
        qDebug() << "FKeyHook - the clipboard did not change within" << kCopyWaitMs << "ms";
        nothing_taken(CopyOutcome::NothingCopied, "Ctrl+C copied nothing");
    });
    cut_timer_.setSingleShot(true);
    connect(&cut_timer_, &QTimer::timeout, this, [this] {
        qDebug() << "FKeyHook - the clipboard did not change within" << kCopyWaitMs << "ms of Ctrl+X";
        paste_failed(PasteOutcome::SelectionLost, "Ctrl+X cut nothing: nothing is selected there");
    });
    focus_timer_.setInterval(10);
    connect(&focus_timer_, &QTimer::timeout, this, &FKeyHook::on_focus_poll);
    // The handler captures this; the destructor clears it before the object goes away.
    ports_.clipboard->set_change_handler([this] { on_clipboard_changed(); });
}

FKeyHook::~FKeyHook()
{
    ports_.clipboard->set_change_handler({});
    ports_.keys->stop();
}

bool FKeyHook::watching() const
{
    return ports_.keys->running();
}

int FKeyHook::set_fkeys(const QString &spelling_key, const QString &reading_key)
{
    const QLatin1Char f('F');
    if (!spelling_key.startsWith(f) && !reading_key.startsWith(f)) {
        matcher_.set_keys(-1, -1);
        ports_.keys->stop();
        qDebug() << "FKeyHook::set_fkeys - both keys disabled: the keyboard is not watched";
        return -1;
    }
    // One name starting with 'F' is enough to get this far; the keyboard is then watched only
    // while the matcher reports itself active. The result is 0, and -1 only above.
    matcher_.set_keys(FKeys::fkey_code(spelling_key), FKeys::fkey_code(reading_key));
    if (matcher_.active())
        start_watching();
    else
        ports_.keys->stop();
    return 0;
}

void FKeyHook::start_watching()
{
    // A second start is avoided; once started, the observer hands every key event to on_key_event.
    if (ports_.keys->running())
        return;
    if (ports_.keys->start([this](const KeyEvent &event) { on_key_event(event); }))
        qDebug() << "FKeyHook - watching the keyboard for the function keys";
}

void FKeyHook::reconnect_keyboard()
{
    // The observer never stops for an action, so there is nothing to put
    // back unless it stopped by itself.
    if (matcher_.active())
        start_watching();
}

// Forgets the copy's source, so source_still_selected is false and a paste has no target until a
// new copy records one.
void FKeyHook::clear_appl_handle()
{
    appl_handle_ = 0;
    source_selection_owner_ = 0;
    source_text_.clear();
    source_pastes_ = false;
}

void FKeyHook::set_prediction_window(quint64 window)
{
    prediction_window_ = window;
}

void FKeyHook::on_key_event(const KeyEvent &event)
{
    const KeyMatch match = matcher_.feed(event);
    if (!match)
        return;
    qDebug().noquote() << QStringLiteral("FKeyHook - %1 DOWN: %2")
                              .arg(QLatin1String(role_name(match)))
                              .arg(match.code);
    // A key that comes while an action or a cut wait is running is dropped, not queued.
    if (action_running_ || cut_timer_.isActive()) {
        qDebug() << "FKeyHook - the last function key is still being handled; this one is left";
        return;
    }
    // The action runs after the observer's report has returned.
    action_running_ = true;
    // action_running_ stays set until finish_copy. The match is kept in pending_ because the
    // delayed action and on_clipboard_changed read it later.
    pending_ = match;
    QTimer::singleShot(0, this, [this] { on_fkey_pressed(pending_); });
}

void FKeyHook::on_fkey_pressed(const KeyMatch &match)
{
    qDebug() << "FKeyHook::on_fkey_pressed - entered";
    // Clearing first makes a paste-back target only the source of the latest key.
    clear_appl_handle();
    const quint64 window = ports_.focus->focused_window();
    if (!window) {
        nothing_taken(CopyOutcome::NoFocus, "no window has the keyboard focus");
        return;
    }
    qDebug() << "FKeyHook::on_fkey_pressed - focus window:" << window;
    // A key pressed in the program's own windows ends the action at once as OwnWindow, and no text
    // is taken.
    if (window == host_.main_window || window == prediction_window_
        || ports_.focus->is_own_window(window)) {
        qDebug() << (window == host_.main_window ? "FKeyHook::on_fkey_pressed - F-key in main window"
                     : window == prediction_window_
                         ? "FKeyHook::on_fkey_pressed - F-key in prediction window"
                         : "FKeyHook::on_fkey_pressed - F-key in one of the program's windows");
        finish_copy(CopyOutcome::OwnWindow);
        return;
    }
    // copy_source_ is handed on to appl_handle_ only when take_text succeeds; finish_copy resets
    // it.
    copy_source_ = window;
    const QStringList window_class = ports_.focus->window_class(window);
    // Also decides the paste-back, should this key bring text.
    source_pastes_ = FKeys::copy_paste_keys_safe(window_class);
    qDebug() << "FKeyHook::on_fkey_pressed - window class:" << window_class
             << (source_pastes_ ? "" : "(no Ctrl+C or Ctrl+V there)");
    // The selection the application itself offers: no key needed.
    const SelectionState selection = ports_.selection->current();
    // The X selection is used only when its owner belongs to the focused window's client. If it
    // offers no text, the code falls through to Ctrl+C.
    if (selection.owner && ports_.focus->same_client(window, selection.owner)) {
        qDebug() << "FKeyHook::on_fkey_pressed - taken from the application's X selection";
        if (take_text(ports_.selection->read(), match))
            return;
        qDebug() << "FKeyHook::on_fkey_pressed - its X selection offers no text";
    } else {
        qDebug() << "FKeyHook::on_fkey_pressed - the X selection is not the application's (holder"
                 << selection.owner << ")";
    }
    if (!source_pastes_) {
        nothing_taken(CopyOutcome::NotSelected, "nothing selected, and Ctrl+C is no copy there");
        return;
    }
    // The count is read before Ctrl+C is sent, so a change made during the send is seen right
    // away. Otherwise copy_timer_ waits for on_clipboard_changed.
    copy_start_count_ = ports_.clipboard->change_count();
    if (!ports_.injection->send_copy()) {
        nothing_taken(CopyOutcome::InjectionFailed, "Ctrl+C could not be sent");
        return;
    }
    qDebug() << "FKeyHook::on_fkey_pressed - Ctrl+C sent";
    if (ports_.clipboard->change_count() != copy_start_count_)
        take_copied_text(match);
    else
        copy_timer_.start(kCopyWaitMs);
}

void FKeyHook::on_clipboard_changed()
{
    // A change during a cut wait goes to on_cut. Any other change counts only while copy_timer_
    // runs and the count differs from the one taken before Ctrl+C.
    if (cut_timer_.isActive() && ports_.clipboard->change_count() != cut_start_count_) {
        cut_timer_.stop();
        on_cut();
        return;
    }
    if (!copy_timer_.isActive() || ports_.clipboard->change_count() == copy_start_count_)
        return;
    copy_timer_.stop();
    take_copied_text(pending_);
}

void FKeyHook::take_copied_text(const KeyMatch &match)
{
    if (!take_text(ports_.clipboard->read(), match))
        nothing_taken(CopyOutcome::Empty, "the copy holds no text");
}

bool FKeyHook::take_text(const ClipboardData &data, const KeyMatch &match)
{
    using namespace ClipboardExchange;
    // Text is cut to kMaxTextUnits code units, and the HTML fragment is read only when there is
    // text. Raw bytes are used only when there is no text, cut to kMax8BitBytes without splitting
    // UTF-8.
    QString text = cut_utf16(data.text, kMaxTextUnits);
    QString html;
    if (!text.isEmpty())
        html = QString::fromUtf8(fragment_between_markers(html_as_utf8(data.html)));
    else if (!data.bytes.isEmpty())
        text = QString::fromUtf8(cut_utf8(data.bytes, kMax8BitBytes));
    if (text.isEmpty()) {
        qDebug() << "FKeyHook::on_fkey_pressed - textToCorrect: empty";
        return false;
    }
    qDebug() << "FKeyHook::on_fkey_pressed - text taken:" << text.size() << "characters, HTML"
             << html.size() << "characters";
    // The application's selection as the X selection offers it, to be
    // checked again before the paste-back. When it does not hold the copied
    // text (some applications offer none), nothing will be pasted blind.
    const SelectionState selection = ports_.selection->current();
    // When no owner is recorded, source_selection_owner_ stays 0, and every later paste through
    // Ctrl+V fails as SelectionLost.
    if (selection.owner && same_selected_text(selection.text, text)) {
        source_selection_owner_ = selection.owner;
    } else {
        qDebug() << "FKeyHook::on_fkey_pressed - the X selection does not hold the copied text"
                 << "(holder" << selection.owner << "): an approve will not paste it back";
    }
    source_text_ = text;
    appl_handle_ = copy_source_;
    // The callback may destroy this object; the guarded pointer lets finish_copy run only if it
    // survived.
    const QPointer<FKeyHook> self(this);
    if (host_.callback)
        host_.callback(text, host_.user_data, html, match.role == KeyMatch::Role::Spelling,
                       match.digit);
    if (self)
        finish_copy(CopyOutcome::Delivered);
    return true;
}

void FKeyHook::nothing_taken(CopyOutcome outcome, const char *why)
{
    qCritical() << "FKeyHook::on_fkey_pressed - no text taken:" << why;
    const QPointer<FKeyHook> self(this);
    // The same message is shown for every copy outcome. The guard below protects finish_copy in
    // case the handler destroyed this object.
    if (host_.message)
        host_.message(nothing_taken_message());
    if (self)
        finish_copy(outcome);
}

void FKeyHook::finish_copy(CopyOutcome outcome)
{
    // Releases the one-action lock so the next key is handled. appl_handle_ is left alone, so a
    // delivered copy keeps its paste target.
    action_running_ = false;
    copy_source_ = 0;
    emit copyFinished(outcome);
}

QString FKeyHook::paste_failed_message()
{
    return tr("The corrected text could not be pasted back:\n"
              "the application it came from is closed\n"
              "or did not take the keyboard focus.\n\n"
              "The text is on the clipboard;\n"
              "paste it there with Ctrl+V.");
}

QString FKeyHook::selection_lost_message()
{
    return tr("The corrected text was not pasted back:\n"
              "the text you chose in the application it came from\n"
              "is no longer selected there.\n\n"
              "The corrected text is on the clipboard;\n"
              "select the old text there again\n"
              "and paste it with Ctrl+V.");
}

QString FKeyHook::paste_key_message()
{
    return tr("The corrected text was not pasted back:\n"
              "the application it came from\n"
              "(a terminal, or an editor with keys of its own)\n"
              "does not paste with Ctrl+V.\n\n"
              "The corrected text is on the clipboard;\n"
              "paste it there with that application's own paste key\n"
              "(in a terminal: Shift+Insert, Ctrl+Shift+V\n"
              "or the middle mouse button).");
}

QString FKeyHook::selection_changed_message()
{
    return tr("The corrected text was not pasted back:\n"
              "the text selected in the application it came from\n"
              "changed at the last moment.\n"
              "That text is back in its place.\n\n"
              "Select the old text there again\n"
              "and press the key again.");
}

QString FKeyHook::nothing_taken_message()
{
    return tr("No selected text was found\n"
              "in the application.\n\n"
              "Select the text there first,\n"
              "then press the key again.");
}

bool FKeyHook::source_still_selected()
{
    // False when no owner was recorded at copy time. Otherwise true only if the same owner still
    // offers text equal under same_selected_text rules.
    if (!source_selection_owner_)
        return false;
    const SelectionState now = ports_.selection->current();
    return now.owner == source_selection_owner_
           && ClipboardExchange::same_selected_text(now.text, source_text_);
}

void FKeyHook::back_corrected_text(const QString &text, const QString &html)
{
    // Empty text is ignored without any signal.
    if (text.isEmpty())
        return;
    if (!appl_handle_) {
        qDebug() << "FKeyHook::back_corrected_text - no application to give the text back to";
        emit pasteFinished(PasteOutcome::NoTarget);
        return;
    }
    using namespace ClipboardExchange;
    const QByteArray fragment = paste_fragment(html).toUtf8();
    // An empty fragment leaves both HTML flavours empty, so only plain text goes out. paste_data_
    // and paste_html_format_ are kept because on_cut must write them again after Ctrl+X has
    // replaced the clipboard.
    paste_data_ = {text, fragment.isEmpty() ? QByteArray() : html_document(fragment), {}};
    paste_html_format_ = fragment.isEmpty() ? QByteArray() : html_format_block(fragment);
    ports_.clipboard->write(paste_data_.text, paste_data_.html, paste_html_format_);
    qDebug() << "FKeyHook::back_corrected_text - on the clipboard:" << text.size()
             << "characters, HTML fragment" << fragment.size() << "bytes";
    if (!source_pastes_) {
        // Its own paste key pastes the X selection in some applications
        // (xterm), the clipboard in others.
        ports_.selection->write(text);
        appl_handle_ = 0;
        paste_failed(PasteOutcome::NoPasteKey, "the application takes no Ctrl+V");
        return;
    }
    // Checked here before the window is minimised, and again in paste_into_focus just before the
    // keys are sent.
    if (!source_still_selected()) {
        appl_handle_ = 0;
        paste_failed(PasteOutcome::SelectionLost, "the copied text is no longer selected there");
        return;
    }
    // From here on, paste_target_ drives the focus poll. appl_handle_ is cleared so that a
    // repeated approve finds no target.
    paste_target_ = appl_handle_;
    appl_handle_ = 0;
    if (host_.minimise)
        host_.minimise();
    if (!ports_.focus->request_activation(paste_target_)) {
        paste_failed(PasteOutcome::TargetGone, "the window is gone");
        return;
    }
    focus_clock_.start();
    last_request_ms_ = 0;
    // The first poll runs at once. The timer starts only if that poll neither pasted nor failed,
    // that is, paste_target_ is still set.
    on_focus_poll();
    if (paste_target_)
        focus_timer_.start();
}

void FKeyHook::on_focus_poll()
{
    // A zero target means the paste already ended some other way.
    if (!paste_target_) {
        focus_timer_.stop();
        return;
    }
    if (ports_.focus->focused_window() == paste_target_) {
        focus_timer_.stop();
        paste_into_focus();
        return;
    }
    const qint64 elapsed = focus_clock_.elapsed();
    // The limit kFocusWaitMs counts from focus_clock_, started at the first activation request.
    if (elapsed >= kFocusWaitMs) {
        focus_timer_.stop();
        paste_failed(PasteOutcome::NoFocus, "the window did not take the focus");
        return;
    }
    // The window manager may have moved the focus on after the minimising:
    // the request is repeated now and then.
    if (elapsed - last_request_ms_ >= 200) {
        // Example: with last_request_ms_ 0 and elapsed 210, the request is sent and 210 is
        // recorded, so the next one waits until elapsed 410.
        last_request_ms_ = elapsed;
        if (!ports_.focus->request_activation(paste_target_)) {
            focus_timer_.stop();
            paste_failed(PasteOutcome::TargetGone, "the window is gone");
        }
    }
}

void FKeyHook::paste_into_focus()
{
    // Clearing paste_target_ first stops any further poll; target keeps the window for the check
    // below.
    const quint64 target = paste_target_;
    paste_target_ = 0;
    // The last moment to find the selection gone.
    if (!source_still_selected()) {
        paste_failed(PasteOutcome::SelectionLost, "the copied text is no longer selected there");
        return;
    }
    // Where a paste would keep the old text selected, that text is cut with Ctrl+X first. The
    // paste follows in on_cut when the clipboard changes, or the cut timer ends it as
    // SelectionLost.
    if (!ports_.focus->paste_keeps_selection(target)) {
        send_paste();
        return;
    }
    // The copied text is kept in cut_expected_ because clear_appl_handle empties source_text_, and
    // on_cut compares against it.
    cut_expected_ = source_text_;
    clear_appl_handle();
    cut_start_count_ = ports_.clipboard->change_count();
    if (!ports_.injection->send_cut()) {
        paste_failed(PasteOutcome::InjectionFailed, "Ctrl+X could not be sent");
        return;
    }
    qDebug() << "FKeyHook::back_corrected_text - Ctrl+X sent: the paste there keeps the selection";
    if (ports_.clipboard->change_count() != cut_start_count_)
        on_cut();
    else
        cut_timer_.start(kCopyWaitMs);
}

void FKeyHook::on_cut()
{
    // The cut text is compared with the copied text, ignoring the kind of line breaks and trailing
    // blanks.
    if (!ClipboardExchange::same_selected_text(ports_.clipboard->read().text, cut_expected_)) {
        // Whatever was cut is on the clipboard, as the application put it
        // there: the paste puts it back in its place.
        const bool put_back = ports_.injection->send_paste();
        paste_failed(PasteOutcome::SelectionChanged,
                     put_back ? "Ctrl+X cut another text than the copied one; it was pasted back"
                              : "Ctrl+X cut another text than the copied one; Ctrl+V could not be sent");
        return;
    }
    // Ctrl+X replaced the clipboard, so the correction is written again before Ctrl+V is sent.
    ports_.clipboard->write(paste_data_.text, paste_data_.html, paste_html_format_);
    send_paste();
}

void FKeyHook::send_paste()
{
    // The source is cleared before sending, so a later approve without a new copy gets NoTarget.
    clear_appl_handle();
    if (!ports_.injection->send_paste()) {
        paste_failed(PasteOutcome::InjectionFailed, "Ctrl+V could not be sent");
        return;
    }
    qDebug() << "FKeyHook::back_corrected_text - Ctrl+V sent";
    emit pasteFinished(PasteOutcome::Pasted);
}

void FKeyHook::paste_failed(PasteOutcome outcome, const char *why)
{
    qCritical() << "FKeyHook::back_corrected_text - nothing pasted back:" << why;
    // Resets the target, the expected cut text and the copy's source, so no later poll, cut or
    // paste uses this attempt.
    paste_target_ = 0;
    cut_expected_.clear();
    clear_appl_handle();
    // SelectionLost, NoPasteKey and SelectionChanged each get their own text; every other outcome
    // shares paste_failed_message.
    if (host_.message)
        host_.message(outcome == PasteOutcome::SelectionLost      ? selection_lost_message()
                      : outcome == PasteOutcome::NoPasteKey       ? paste_key_message()
                      : outcome == PasteOutcome::SelectionChanged ? selection_changed_message()
                                                                  : paste_failed_message());
    emit pasteFinished(outcome);
}
