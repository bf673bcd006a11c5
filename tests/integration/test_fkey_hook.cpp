// The flow of the function keys on the in-memory ports: a key pressed in
// another application brings its selection to the window's callback, an
// approve pastes the corrected text back into that application.
#include "FakeFKeyPorts.h"

#include <QSignalSpy>
#include <QTest>


namespace {

// Distinct window handles: init lists the first three as the hook's own windows, and the last two
// are the focused windows of other applications.
constexpr quint64 kMainWindow = 100;
constexpr quint64 kPredictionWindow = 101;
constexpr quint64 kPreferencesWindow = 102;
constexpr quint64 kBrowser = 500;
constexpr quint64 kTerminal = 501;

// In init, set_fkeys gets F6 first and F5 second, and the tests check the result: F6 delivers with
// spelling set (correction) and F5 delivers without it (reading).
const int kF5 = FKeys::fkey_code(QStringLiteral("F5"));
const int kF6 = FKeys::fkey_code(QStringLiteral("F6"));

// One record per callback call, holding its four arguments in the order the callback receives
// them.
struct Delivered
{
    QString text;
    QString html;
    bool spelling = false;
    bool digit = false;
};

// The window's side: what the callback received.
struct Window
{
    // Every callback call is appended in order, so a size of exactly 1 proves the text was
    // delivered once and only once.
    QList<Delivered> received;
    QStringList messages;
    int minimised = 0;

    // The cast is sound only because init registers this Window's address as host.user_data.
    static void callback(const QString &text, void *user_data, const QString &html, bool spelling,
                         bool digit)
    {
        static_cast<Window *>(user_data)->received.append({text, html, spelling, digit});
    }
};

// Log lines of the test, to prove what never reaches the log.
QStringList *captured_log = nullptr;
// While installed, the handler collects every log line into captured_log. With captured_log null,
// lines are dropped instead of printed.
void capture(QtMsgType, const QMessageLogContext &, const QString &message)
{
    if (captured_log)
        captured_log->append(message);
}

} // namespace

// Each test gets a new FKeyHook from init, wired to window_ through the host callbacks, and loses
// it in cleanup. The rig's ports are the only way the hook sees keys, focus, the clipboard, the X
// selection and injected keys.
class TestFKeyHook : public QObject
{
    Q_OBJECT

    FakeFKeyRig rig_;
    // Its address goes into the hook as user_data. init resets it by assignment, so the address
    // stays the same across tests.
    Window window_;
    // Rebuilt for each test, so a paste target or a pending action left by one test never reaches
    // the next.
    std::unique_ptr<FKeyHook> hook_;

    // The other application offers its selection as the X selection, and
    // copies it to the clipboard on Ctrl+C.
    void browser_selects(const QString &text, const QByteArray &html = QByteArray())
    {
        // Registers the browser as offering this text in the X selection, as well as copying it on
        // Ctrl+C.
        rig_.application_selects(kBrowser, text, html);
    }
    // It offers no X selection: only Ctrl+C copies.
    void browser_copies(const QString &text, const QByteArray &html = QByteArray())
    {
        // The Ctrl+C path alone: the hook must inject a copy and read the clipboard to get this
        // text.
        rig_.application_copies_only(kBrowser, text, html);
    }

    // With ctrl_digit set, the key arrives in its Ctrl-and-digit form instead of as the function
    // key; the data rows of reading_key_and_digit_forms use this.
    FKeyHook::CopyOutcome press(int code, bool ctrl_digit = false)
    {
        return rig_.press(hook_.get(), code, ctrl_digit);
    }

    // The spy exists before back_corrected_text runs, so a pasteFinished emitted synchronously is
    // caught. The isEmpty check skips the wait in that case, because wait() would miss a signal
    // that has already arrived.
    FKeyHook::PasteOutcome approve(const QString &text, const QString &html = QString())
    {
        QSignalSpy done(hook_.get(), &FKeyHook::pasteFinished);
        hook_->back_corrected_text(text, html);
        // On a 5 s timeout it returns a cast of -1 instead of calling first() on an empty spy.
        if (done.isEmpty() && !done.wait(5000))
            return FKeyHook::PasteOutcome(-1);
        return done.first().first().value<FKeyHook::PasteOutcome>();
    }

private slots:
    void initTestCase()
    {
        // Registration lets QSignalSpy keep these enum arguments in its QVariants and lets the
        // value<>() calls read them back.
        qRegisterMetaType<FKeyHook::CopyOutcome>();
        qRegisterMetaType<FKeyHook::PasteOutcome>();
    }

    void init()
    {
        // Clears received texts, messages and the minimise count, keeping the address handed to
        // the hook below.
        window_ = Window();
        FKeyHookHost host;
        host.callback = &Window::callback;
        host.user_data = &window_;
        host.main_window = kMainWindow;
        // The hook's minimise and message requests only count and record here, so tests can assert
        // whether the window was minimised and which message was shown.
        host.minimise = [this] { ++window_.minimised; };
        host.message = [this](const QString &text) { window_.messages.append(text); };
        // make_ports hands the hook the rig's ports, which the tests then steer through
        // rig_.focus, rig_.clipboard, rig_.selection, rig_.injection and rig_.keys.
        hook_ = std::make_unique<FKeyHook>(rig_.make_ports(), host);
        hook_->set_prediction_window(kPredictionWindow);
        // A key pressed while one of these is focused must give OwnWindow and copy nothing;
        // key_in_our_own_windows_records_nothing covers all three.
        rig_.focus->own = {kMainWindow, kPredictionWindow, kPreferencesWindow};
        // Every test starts with the browser focused, so press() goes to an application other than
        // the hook's own windows.
        rig_.focus->focused = kBrowser;
        // 0 means at least one key is active. both_keys_disabled_watch_nothing shows -1 when both
        // are Disabled.
        QCOMPARE(hook_->set_fkeys(QStringLiteral("F6"), QStringLiteral("F5")), 0);
        // watching() reports whether the keyboard observer is running. Without it, a tapped key
        // reaches nothing.
        QVERIFY(hook_->watching());
    }
    // Destroys the hook before init builds the next one.
    void cleanup() { hook_.reset(); }

    void correction_key_brings_the_selection_data()
    {
        QTest::addColumn<bool>("offers_selection");
        // No key is sent, and the user's clipboard stays as it was.
        QTest::newRow("taken from the X selection the application offers") << true;
        QTest::newRow("copied with Ctrl+C from an application offering none") << false;
    }
    void correction_key_brings_the_selection()
    {
        QFETCH(bool, offers_selection);
        const QByteArray html =
            "<html><body><!--StartFragment--><b>Ths</b> is wrong<!--EndFragment--></body></html>";
        if (offers_selection)
            browser_selects(QStringLiteral("Ths is wrong"), html);
        else
            browser_copies(QStringLiteral("Ths is wrong"), html);
        // The selection path must leave the user's clipboard untouched. Only the Ctrl+C path
        // changes it, hence the comparison below.
        const quint64 clipboard_before = rig_.clipboard->change_count();
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        // One injected copy exactly when no X selection is offered.
        QCOMPARE(rig_.injection->copies, offers_selection ? 0 : 1);
        QCOMPARE(rig_.clipboard->change_count() == clipboard_before, offers_selection);
        QCOMPARE(window_.received.size(), 1);
        QCOMPARE(window_.received[0].text, QStringLiteral("Ths is wrong"));
        // Only the part between the StartFragment and EndFragment markers is delivered as HTML:
        // "<b>Ths</b> is wrong", without the html and body wrappers.
        QCOMPARE(window_.received[0].html, QStringLiteral("<b>Ths</b> is wrong"));
        QVERIFY(window_.received[0].spelling);
        QVERIFY(!window_.received[0].digit);
        // The browser is remembered as the window an approve will paste into.
        QCOMPARE(hook_->appl_handle(), kBrowser);
        QVERIFY(window_.messages.isEmpty());
    }

    // The X selection is taken when the focused application holds it;
    // Ctrl+C is sent only where it copies (never to a terminal, where it
    // interrupts the running command); when no text comes, one message.
    void where_the_text_comes_from_data()
    {
        // Each row sets the focused application's window class, who holds the X selection and its
        // text, and whether Ctrl+C copies. It then gives the copy outcome, the delivered text
        // (empty for none) and how many copy keys must be injected.
        QTest::addColumn<QStringList>("window_class");
        QTest::addColumn<QString>("holder");   // of the X selection
        QTest::addColumn<QString>("offered");  // the X selection's text
        QTest::addColumn<bool>("copies");      // Ctrl+C copies there
        QTest::addColumn<FKeyHook::CopyOutcome>("outcome");
        QTest::addColumn<QString>("received");
        QTest::addColumn<int>("copy_keys");
        const QStringList browser{QStringLiteral("Navigator"), QStringLiteral("firefox")};
        const QStringList xterm{QStringLiteral("xterm"), QStringLiteral("XTerm")};
        const QString selected = QStringLiteral("selected");
        const QString copied = QStringLiteral("copied");
        const QString stale = QStringLiteral("stale words");
        const auto delivered = FKeyHook::CopyOutcome::Delivered;
        const auto not_selected = FKeyHook::CopyOutcome::NotSelected;
        // With the selection taken, no copy key is sent (0), and the X selection's text is what
        // arrives.
        QTest::newRow("browser: its own selection")
            << browser << "application" << selected << true << delivered << selected << 0;
        // Handle kItsOtherWindow belongs to the application through focus->clients, so its
        // selection counts as the application's own.
        QTest::newRow("browser: its selection held by another of its windows")
            << browser << "its other window" << selected << true << delivered << selected << 0;
        // A selection held by another application is ignored; Ctrl+C is sent once and its "copied"
        // text arrives.
        QTest::newRow("browser: another application's older selection")
            << browser << "other application" << stale << true << delivered << copied << 1;
        QTest::newRow("browser: nobody holds the selection")
            << browser << "nobody" << QString() << true << delivered << copied << 1;
        QTest::newRow("browser: its selection offers no text")
            << browser << "application" << QString() << true << delivered << copied << 1;
        // copies=false clears on_copy in the test body, so the injected Ctrl+C copies nothing and
        // NothingCopied comes with no delivery.
        QTest::newRow("browser: nothing selected, Ctrl+C copies nothing")
            << browser << "nobody" << QString() << false << FKeyHook::CopyOutcome::NothingCopied
            << QString() << 1;
        // An empty class list is handled like the browser: Ctrl+C is sent.
        QTest::newRow("window of no known class: another application's selection")
            << QStringList() << "other application" << stale << true << delivered << copied << 1;
        QTest::newRow("xterm: its own selection")
            << xterm << "application" << selected << true << delivered << selected << 0;
        // For xterm, a selection not its own gives NotSelected, and no copy key is sent at all.
        QTest::newRow("xterm: another application's older selection")
            << xterm << "other application" << stale << true << not_selected << QString() << 0;
        QTest::newRow("xterm: nobody holds the selection")
            << xterm << "nobody" << QString() << true << not_selected << QString() << 0;
        QTest::newRow("xterm: its selection offers no text")
            << xterm << "application" << QString() << true << not_selected << QString() << 0;
        // Each of these classes is expected to behave like xterm in the row added below: a foreign
        // selection gives NotSelected and zero copy keys.
        const QList<QStringList> others = {
            {QStringLiteral("gnome-terminal-server"), QStringLiteral("Gnome-terminal")},
            {QStringLiteral("konsole"), QStringLiteral("konsole")},
            {QStringLiteral("urxvt"), QStringLiteral("URxvt")},
            {QStringLiteral("kitty"), QStringLiteral("kitty")},
            {QStringLiteral("emacs"), QStringLiteral("Emacs")}};
        for (const QStringList &window_class : others) {
            // Each row is named by the class's second entry, for example "konsole: another
            // application's older selection".
            QTest::addRow("%s: another application's older selection", qPrintable(window_class[1]))
                << window_class << "other application" << stale << true << not_selected << QString() << 0;
        }
    }
    void where_the_text_comes_from()
    {
        QFETCH(QStringList, window_class);
        QFETCH(QString, holder);
        QFETCH(QString, offered);
        QFETCH(bool, copies);
        QFETCH(FKeyHook::CopyOutcome, outcome);
        QFETCH(QString, received);
        QFETCH(int, copy_keys);
        // Local handles for the focused application and a second window of it, kept apart from the
        // window constants at the top.
        constexpr quint64 kApplication = 600;
        constexpr quint64 kItsOtherWindow = 601;
        // Ctrl+C in the application puts "copied" on the clipboard, so a delivered "copied" proves
        // the Ctrl+C path and "selected" proves the X selection path.
        rig_.application_copies_only(kApplication, QStringLiteral("copied"));
        if (!copies)
            rig_.injection->on_copy = nullptr;
        rig_.focus->classes.insert(kApplication, window_class);
        rig_.focus->clients.insert(kItsOtherWindow, kApplication);
        // "nobody" maps to handle 0, an unheld X selection.
        const QHash<QString, quint64> holders = {{QStringLiteral("application"), kApplication},
                                                 {QStringLiteral("its other window"), kItsOtherWindow},
                                                 {QStringLiteral("other application"), kBrowser},
                                                 {QStringLiteral("nobody"), 0}};
        // QHash::value returns 0 for an unknown key, so a misspelt holder would silently become
        // "nobody" without this check.
        QVERIFY(holders.contains(holder));
        rig_.selection->state = {holders.value(holder), offered};

        QCOMPARE(press(kF6), outcome);
        QCOMPARE(rig_.injection->copies, copy_keys);
        // An empty expected text means failure: nothing delivered, no paste target kept and
        // exactly one nothing_taken message.
        if (received.isEmpty()) {
            QVERIFY(window_.received.isEmpty());
            QCOMPARE(hook_->appl_handle(), quint64(0));
            QCOMPARE(window_.messages, QStringList{FKeyHook::nothing_taken_message()});
        } else {
            QCOMPARE(window_.received.size(), 1);
            QCOMPARE(window_.received[0].text, received);
            QCOMPARE(hook_->appl_handle(), kApplication);
            QVERIFY(window_.messages.isEmpty());
        }
    }

    // A terminal gets no Ctrl+V: the corrected text waits on the clipboard
    // and in the X selection, for the terminal's own paste key.
    void terminal_gets_no_paste_key()
    {
        rig_.application_selects(kTerminal, QStringLiteral("Ths is wrong"));
        // The xterm class makes the hook treat the terminal as a window that must not get Ctrl+C
        // or Ctrl+V.
        rig_.focus->classes.insert(kTerminal, {QStringLiteral("xterm"), QStringLiteral("XTerm")});
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(rig_.injection->copies, 0);
        QCOMPARE(window_.received.value(0).text, QStringLiteral("Ths is wrong"));
        // The user is now in the editor window when approving.
        rig_.focus->focused = kMainWindow;
        QCOMPARE(approve(QStringLiteral("This is wrong")), FKeyHook::PasteOutcome::NoPasteKey);
        QCOMPARE(rig_.injection->pastes, 0);
        // Without a paste key nothing is done to the windows: no minimise and no activation of the
        // terminal.
        QCOMPARE(window_.minimised, 0);
        QVERIFY(rig_.focus->activations.isEmpty());
        QCOMPARE(window_.messages, QStringList{FKeyHook::paste_key_message()});
        QCOMPARE(rig_.clipboard->read().text, QStringLiteral("This is wrong"));
        // The corrected text is put both on the clipboard and, exactly once, into the X selection,
        // so the terminal's own paste can reach it.
        QCOMPARE(rig_.selection->writes, QStringList{QStringLiteral("This is wrong")});
        // The first approve already dropped the target, so a repeat has nowhere to go.
        QCOMPARE(approve(QStringLiteral("This is wrong")), FKeyHook::PasteOutcome::NoTarget);

        // A browser afterwards is pasted into again.
        browser_selects(QStringLiteral("abc"));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(approve(QStringLiteral("abc")), FKeyHook::PasteOutcome::Pasted);
        QCOMPARE(rig_.injection->pastes, 1);
    }

    void reading_key_and_digit_forms_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("digit");
        QTest::addColumn<bool>("spelling");
        // The key decides spelling (F6 true, F5 false), and digit reports whether the
        // Ctrl-and-digit form was used, whichever key it was.
        QTest::newRow("F5 reads") << kF5 << false << false;
        QTest::newRow("Ctrl and 5 reads") << kF5 << true << false;
        QTest::newRow("Ctrl and 6 corrects") << kF6 << true << true;
    }
    void reading_key_and_digit_forms()
    {
        QFETCH(int, key);
        QFETCH(bool, digit);
        QFETCH(bool, spelling);
        browser_copies(QStringLiteral("Read me"));
        QCOMPARE(press(key, digit), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(window_.received.size(), 1);
        QCOMPARE(window_.received[0].spelling, spelling);
        QCOMPARE(window_.received[0].digit, digit);
    }

    void a_later_clipboard_change_is_waited_for()
    {
        // No text is registered before this. The clipboard fills only 50 ms after the injected
        // Ctrl+C, so a Delivered with "slow app" proves the hook waits for a clipboard change
        // instead of reading at once.
        rig_.injection->on_copy = [this] {
            QTimer::singleShot(50, [this] {
                ClipboardData data;
                data.text = QStringLiteral("slow app");
                rig_.clipboard->set_by_application(data);
            });
        };
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        // value(0) gives an empty record if nothing arrived, so the comparison fails instead of
        // indexing out of range.
        QCOMPARE(window_.received.value(0).text, QStringLiteral("slow app"));
    }

    void nothing_copied_is_not_the_old_clipboard()
    {
        ClipboardData old;
        old.text = QStringLiteral("copied an hour ago");
        // Set before the press, this text is already on the clipboard. Delivering it would pass
        // off an old copy as the selection, so only a change after the copy key counts.
        rig_.clipboard->set_by_application(old);
        // Nothing is selected: Ctrl+C leaves the clipboard alone.
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::NothingCopied);
        QVERIFY(window_.received.isEmpty());
        QCOMPARE(hook_->appl_handle(), quint64(0));
        QCOMPARE(window_.messages, QStringList{FKeyHook::nothing_taken_message()});
    }

    void empty_copy_and_byte_only_text()
    {
        // Ctrl+C yields an empty text, which gives Empty and the same single nothing_taken message
        // as the other failures.
        browser_copies(QString());
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Empty);
        QVERIFY(window_.received.isEmpty());
        QCOMPARE(window_.messages, QStringList{FKeyHook::nothing_taken_message()});

        // This copy carries only raw bytes and HTML, with no text. The bytes become the delivered
        // text, and the HTML is not delivered even though it has both markers.
        rig_.injection->on_copy = [this] {
            ClipboardData data;
            data.bytes = "only bytes";
            data.html = "<!--StartFragment-->x<!--EndFragment-->";
            rig_.clipboard->set_by_application(data);
        };
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(window_.received.value(0).text, QStringLiteral("only bytes"));
        QCOMPARE(window_.received.value(0).html, QString());
    }

    void html_without_markers_gives_plain_text_only()
    {
        // Without the StartFragment and EndFragment markers no HTML is delivered, only the plain
        // text.
        browser_copies(QStringLiteral("plain"), "<meta charset='utf-8'><b>plain</b>");
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(window_.received.value(0).html, QString());
    }

    void long_selection_is_cut_on_a_character()
    {
        // 8189 ASCII units, then an emoji of two UTF-16 units, then "tail". A result of exactly
        // 8189 shows the cut dropped the whole emoji and kept no lone half of its surrogate pair.
        browser_copies(QString(8189, QLatin1Char('a')) + QString::fromUtf8("😀tail"));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(window_.received.value(0).text.size(), 8189);
    }

    void key_in_our_own_windows_records_nothing_data()
    {
        QTest::addColumn<quint64>("window");
        QTest::newRow("main window") << kMainWindow;
        QTest::newRow("prediction window") << kPredictionWindow;
        QTest::newRow("preference window") << kPreferencesWindow;
    }
    // With one of the hook's own windows focused, the browser's registered copy must never be
    // taken.
    void key_in_our_own_windows_records_nothing()
    {
        QFETCH(quint64, window);
        browser_copies(QStringLiteral("should not be copied"));
        rig_.focus->focused = window;
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::OwnWindow);
        QCOMPARE(rig_.injection->copies, 0);
        QVERIFY(window_.received.isEmpty());
        QCOMPARE(hook_->appl_handle(), quint64(0));
        // An approve afterwards pastes nowhere.
        QCOMPARE(approve(QStringLiteral("text")), FKeyHook::PasteOutcome::NoTarget);
        QCOMPARE(rig_.injection->pastes, 0);
    }

    void no_focus_and_failed_injection()
    {
        // A focused handle of 0 means no focused window: NoFocus, before any key is injected.
        rig_.focus->focused = 0;
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::NoFocus);
        rig_.focus->focused = kBrowser;
        // With injection failing, the copy key cannot be sent, giving InjectionFailed.
        rig_.injection->fail = true;
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::InjectionFailed);
        QVERIFY(window_.received.isEmpty());
        // Each key said so once.
        QCOMPARE(window_.messages,
                 (QStringList{FKeyHook::nothing_taken_message(), FKeyHook::nothing_taken_message()}));
    }

    // Here keys come through rig_.keys->tap, the path a real key takes, instead of calling press()
    // directly, so two keys can overlap.
    void a_key_during_an_action_is_left()
    {
        // The first key waits for the clipboard; a second one meanwhile is
        // only logged.
        QSignalSpy done(hook_.get(), &FKeyHook::copyFinished);
        // The clipboard is filled once the second key is in: the first
        // action is surely still waiting for it then, however slow the machine.
        rig_.injection->on_copy = nullptr;
        // on_copy was cleared above, so this copy puts nothing on the clipboard, and the first
        // action stays waiting until the clipboard is filled below.
        rig_.keys->tap(kF6);
        // Waits until the first key's Ctrl+C has been injected, so F5 is certain to come while it
        // waits.
        QTRY_COMPARE(rig_.injection->copies, 1);
        rig_.keys->tap(kF5);
        ClipboardData data;
        data.text = QStringLiteral("once");
        // This fills the clipboard for the waiting first action only.
        rig_.clipboard->set_by_application(data);
        QTRY_COMPARE(done.size(), 1);
        // Leaves time for a second action to run, had F5 started one. Still one copyFinished and
        // one copy afterwards show it was dropped.
        QTest::qWait(50);
        QCOMPARE(done.size(), 1);
        QCOMPARE(rig_.injection->copies, 1);
        QCOMPARE(window_.received.size(), 1);
    }

    void approve_pastes_back_into_the_application()
    {
        browser_selects(QStringLiteral("Ths is wrong"));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        // Meanwhile the user works in the editor.
        rig_.focus->focused = kMainWindow;
        QString pasted;
        // The text is recorded only if the browser is focused when Ctrl+V is injected, which
        // proves the hook activated the target before pasting.
        rig_.injection->on_paste = [this, &pasted] {
            if (rig_.focus->focused == kBrowser)
                pasted = rig_.clipboard->read().text;
        };
        // The approved HTML has a body font style and a span whose font list is 'Arial,Helvetica',
        // one quoted string.
        const QString html = QStringLiteral(
            "<html><body style=\"font-family:'Sans';\">\n<p style=\"margin:0\">"
            "<span style=\" font-family:'Arial,Helvetica';\">This is wrong</span></p></body></html>");
        QCOMPARE(approve(QStringLiteral("This is wrong"), html), FKeyHook::PasteOutcome::Pasted);
        QCOMPARE(pasted, QStringLiteral("This is wrong"));
        // The hook's window is minimised once and the browser is activated first, before the
        // paste.
        QCOMPARE(window_.minimised, 1);
        QCOMPARE(rig_.focus->activations.value(0), kBrowser);
        // The target is cleared after a paste, so the same text cannot be pasted twice.
        QCOMPARE(hook_->appl_handle(), quint64(0));
        QVERIFY(window_.messages.isEmpty());
        // The HTML forms carry the fragment with its font list quoted.
        QVERIFY(rig_.clipboard->written_html_format.startsWith("Version:0.9\r\n"));
        // The font list is split so that each family is quoted on its own: 'Arial','Helvetica'.
        QVERIFY(rig_.clipboard->written_html_format.contains("font-family:'Arial','Helvetica';"));
        // The StartFragment marker sits right before the first paragraph, so the body wrapper is
        // outside the fragment.
        QVERIFY(rig_.clipboard->written_html.contains("<!--StartFragment--><p style=\"margin:0\">"));
        // A second approve has nowhere to go.
        QCOMPARE(approve(QStringLiteral("This is wrong")), FKeyHook::PasteOutcome::NoTarget);
        QCOMPARE(rig_.injection->pastes, 1);
        // Its paste replaces the selection: nothing is cut first.
        QCOMPARE(rig_.injection->cuts, 0);
    }

    // An application whose paste keeps its selection (Tk) gets Ctrl+X
    // first; the corrected text goes in only when the cut brought exactly
    // the copied text, and whatever else was cut goes back.
    void paste_beside_the_selection_cuts_it_first_data()
    {
        // The columns give the X selection's text at the approve, what Ctrl+X puts on the
        // clipboard ("-" for nothing), when it does so (-1 for at once, else milliseconds) and the
        // paste outcome expected.
        QTest::addColumn<QString>("selected"); // at the approve
        QTest::addColumn<QString>("cut");      // what Ctrl+X puts on the clipboard ("-": nothing)
        QTest::addColumn<int>("cut_after_ms"); // -1: at once
        QTest::addColumn<FKeyHook::PasteOutcome>("outcome");
        const QString text = QStringLiteral("Ths is wrong\n");
        const auto pasted = FKeyHook::PasteOutcome::Pasted;
        const auto lost = FKeyHook::PasteOutcome::SelectionLost;
        QTest::newRow("the copied text is cut") << text << text << -1 << pasted;
        QTest::newRow("the copied text is cut a moment later") << text << text << 50 << pasted;
        // A cut that lacks the copied text's final line break still counts as the same text, and
        // the paste proceeds.
        QTest::newRow("the copied text without its line break")
            << text << QStringLiteral("Ths is wrong") << -1 << pasted;
        // The selection already differs when the approve comes, so no Ctrl+X is sent (cuts stays
        // 0) and the outcome is SelectionLost.
        QTest::newRow("another text selected before the approve: no cut")
            << QStringLiteral("wrong") << QStringLiteral("wrong") << -1 << lost;
        // The selection matched, so Ctrl+X is sent, but it brings other text. That text is pasted
        // back and SelectionChanged is reported.
        QTest::newRow("another text selected as the cut came")
            << text << QStringLiteral("wrong") << -1 << FKeyHook::PasteOutcome::SelectionChanged;
        // Ctrl+X leaves the clipboard unchanged, so nothing was cut and nothing is pasted.
        QTest::newRow("nothing selected any more as the cut came") << text << QStringLiteral("-") << -1 << lost;
    }
    void paste_beside_the_selection_cuts_it_first()
    {
        QFETCH(QString, selected);
        QFETCH(QString, cut);
        QFETCH(int, cut_after_ms);
        QFETCH(FKeyHook::PasteOutcome, outcome);
        const QString copied = QStringLiteral("Ths is wrong\n");
        const QString corrected = QStringLiteral("This is wrong");
        browser_selects(copied);
        // The browser is marked as an application whose paste keeps its selection, which makes the
        // approve send Ctrl+X first.
        rig_.focus->pastes_beside = {kBrowser};
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        rig_.focus->focused = kMainWindow;
        rig_.selection->state = {kBrowser, selected};
        // The clipboard holds other text before the approve, so a cut that puts nothing can be
        // told apart from one that brings the copied text.
        rig_.clipboard->set_by_application({QStringLiteral("the user's copy"), {}, {}});
        // Captured by reference: the timer in this lambda fires during approve's wait, while the
        // locals still exist.
        rig_.injection->on_cut = [&] {
            if (cut == QLatin1String("-"))
                return;
            auto application_cuts = [this, cut] { rig_.clipboard->set_by_application({cut, {}, {}}); };
            if (cut_after_ms < 0)
                application_cuts();
            else
                QTimer::singleShot(cut_after_ms, application_cuts);
        };
        QStringList pasted;
        rig_.injection->on_paste = [&] { pasted.append(rig_.clipboard->read().text); };
        QCOMPARE(approve(corrected), outcome);
        QCOMPARE(hook_->appl_handle(), quint64(0));
        // Ctrl+X is sent only when the X selection at the approve still holds the copied text.
        QCOMPARE(rig_.injection->cuts, selected == copied ? 1 : 0);
        if (outcome == FKeyHook::PasteOutcome::Pasted) {
            QCOMPARE(pasted, QStringList{corrected});
            QVERIFY(window_.messages.isEmpty());
        } else if (outcome == FKeyHook::PasteOutcome::SelectionChanged) {
            // Put back where it was; the clipboard keeps it.
            QCOMPARE(pasted, QStringList{cut});
            // The cut text goes back by a paste and stays on the clipboard.
            QCOMPARE(rig_.clipboard->read().text, cut);
            QCOMPARE(window_.messages, QStringList{FKeyHook::selection_changed_message()});
        } else {
            QVERIFY(pasted.isEmpty());
            // When nothing is pasted, the corrected text stays on the clipboard for the user.
            QCOMPARE(rig_.clipboard->read().text, corrected);
            QCOMPARE(window_.messages, QStringList{FKeyHook::selection_lost_message()});
        }
        // Over: a key is handled again, and an approve has nowhere to go.
        QCOMPARE(approve(corrected), FKeyHook::PasteOutcome::NoTarget);
        // Focus moved to the editor above. Back on the browser, whose selection is still
        // registered, a new key must be handled normally.
        rig_.focus->focused = kBrowser;
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
    }

    // Ctrl+V replaces only what the application still shows selected: the
    // X selection's holder and text are those of the copy, else nothing is
    // pasted and the corrected text waits on the clipboard.
    void paste_back_needs_the_copied_selection_data()
    {
        // The columns give the text copied, who holds the X selection at the approve and its text,
        // whether that change happens only while focus returns to the browser, and the outcome
        // expected.
        QTest::addColumn<QString>("copied");
        QTest::addColumn<quint64>("owner"); // the X selection at the approve
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("while_focusing"); // it changes as the focus comes back
        QTest::addColumn<FKeyHook::PasteOutcome>("outcome");
        const QString text = QStringLiteral("Ths is wrong");
        const auto pasted = FKeyHook::PasteOutcome::Pasted;
        const auto lost = FKeyHook::PasteOutcome::SelectionLost;
        QTest::newRow("still selected") << text << kBrowser << text << false << pasted;
        // "one\ntwo" matches "one\r\ntwo\n": the kind of line break and a trailing break are
        // ignored in the comparison.
        QTest::newRow("other line breaks and a break at the end")
            << QStringLiteral("one\ntwo") << kBrowser << QStringLiteral("one\r\ntwo\n") << false << pasted;
        // Trailing blanks and tabs of the copied text are ignored: "Ths is wrong \t" matches "Ths
        // is wrong".
        QTest::newRow("blanks at the end") << text + QStringLiteral(" \t") << kBrowser << text << false << pasted;
        QTest::newRow("a word selected in the editor")
            << text << kMainWindow << QStringLiteral("is") << false << lost;
        // Same text but held by the editor window, not the browser: the holder must match as well.
        QTest::newRow("the same text selected in the editor") << text << kMainWindow << text << false << lost;
        // Handle 0: nobody holds the selection.
        QTest::newRow("selection let go (a click in the application)")
            << text << quint64(0) << QString() << false << lost;
        QTest::newRow("another text selected in the application")
            << text << kBrowser << QStringLiteral("wrong") << false << lost;
        QTest::newRow("text selected in another application")
            << text << kTerminal << QStringLiteral("ls -l") << false << lost;
        QTest::newRow("lost as the focus comes back")
            << text << kMainWindow << QStringLiteral("is") << true << lost;
    }
    void paste_back_needs_the_copied_selection()
    {
        QFETCH(QString, copied);
        QFETCH(quint64, owner);
        QFETCH(QString, selected);
        QFETCH(bool, while_focusing);
        QFETCH(FKeyHook::PasteOutcome, outcome);
        browser_selects(copied);
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        rig_.focus->focused = kMainWindow;
        if (while_focusing) {
            // The browser does not take focus on activation. Only the timer gives it focus, and it
            // changes the selection just before, so the check has to happen after the focus comes
            // back.
            rig_.focus->takes_focus = false;
            QTimer::singleShot(50, [&] {
                rig_.selection->state = {owner, selected};
                rig_.focus->focused = kBrowser;
            });
        } else {
            rig_.selection->state = {owner, selected};
        }
        QCOMPARE(approve(QStringLiteral("This is wrong")), outcome);
        QCOMPARE(hook_->appl_handle(), quint64(0));
        // In every row the corrected text is left on the clipboard, pasted or not.
        QCOMPARE(rig_.clipboard->read().text, QStringLiteral("This is wrong"));
        if (outcome == FKeyHook::PasteOutcome::Pasted) {
            QCOMPARE(rig_.injection->pastes, 1);
            QVERIFY(window_.messages.isEmpty());
            return;
        }
        QCOMPARE(rig_.injection->pastes, 0);
        QCOMPARE(window_.messages, QStringList{FKeyHook::selection_lost_message()});
        // Found before the approve: the window stays.
        QCOMPARE(window_.minimised, while_focusing ? 1 : 0);
        // Nowhere to go afterwards.
        QCOMPARE(approve(QStringLiteral("This is wrong")), FKeyHook::PasteOutcome::NoTarget);
    }

    void application_offering_no_selection_gets_no_blind_paste()
    {
        // The X selection holds another application's text at the copy: the
        // application's own selection cannot be checked.
        browser_copies(QStringLiteral("Ths"));
        // At the copy, the terminal holds the X selection, so the browser's own selection cannot
        // be checked at the approve, and no paste is attempted.
        rig_.selection->state = {kTerminal, QStringLiteral("ls -l")};
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(approve(QStringLiteral("This")), FKeyHook::PasteOutcome::SelectionLost);
        QCOMPARE(rig_.injection->pastes, 0);
        QCOMPARE(rig_.clipboard->read().text, QStringLiteral("This"));
        QCOMPARE(window_.messages, QStringList{FKeyHook::selection_lost_message()});
    }

    void focus_taken_later_is_waited_for_data()
    {
        QTest::addColumn<bool>("when_asked_again");
        QTest::newRow("the window takes the focus by itself") << false;
        // The window manager ignored the first request (it was busy with the
        // minimising): only a repeated request brings the window up.
        QTest::newRow("the window takes the focus when asked again") << true;
    }
    void focus_taken_later_is_waited_for()
    {
        QFETCH(bool, when_asked_again);
        browser_selects(QStringLiteral("abc"));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        rig_.focus->focused = kMainWindow;
        // At first, activating the browser does not focus it.
        rig_.focus->takes_focus = false;
        // After 100 ms, the row either lets the next activation succeed or focuses the browser
        // directly. Pasted in both cases shows the hook keeps waiting, and in the first case keeps
        // asking again.
        QTimer::singleShot(100, [this, when_asked_again] {
            if (when_asked_again)
                rig_.focus->takes_focus = true;
            else
                rig_.focus->focused = kBrowser;
        });
        QCOMPARE(approve(QStringLiteral("abc")), FKeyHook::PasteOutcome::Pasted);
        QCOMPARE(rig_.injection->pastes, 1);
    }

    void target_gone_or_unfocused_pastes_nothing_and_says_so_data()
    {
        QTest::addColumn<bool>("gone");
        QTest::addColumn<FKeyHook::PasteOutcome>("outcome");
        QTest::newRow("window closed") << true << FKeyHook::PasteOutcome::TargetGone;
        QTest::newRow("window keeps away from the focus") << false << FKeyHook::PasteOutcome::NoFocus;
    }
    void target_gone_or_unfocused_pastes_nothing_and_says_so()
    {
        QFETCH(bool, gone);
        QFETCH(FKeyHook::PasteOutcome, outcome);
        browser_selects(QStringLiteral("Ths"));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        rig_.focus->focused = kMainWindow;
        // A gone window gives TargetGone. A window that never takes focus gives NoFocus. Each case
        // injects no paste and shows one paste_failed message.
        if (gone)
            rig_.focus->gone.insert(kBrowser);
        else
            rig_.focus->takes_focus = false;
        QCOMPARE(approve(QStringLiteral("This")), outcome);
        QCOMPARE(rig_.injection->pastes, 0);
        QCOMPARE(window_.messages, QStringList{FKeyHook::paste_failed_message()});
        // The corrected text stays on the clipboard.
        QCOMPARE(rig_.clipboard->read().text, QStringLiteral("This"));
    }

    void approve_without_text_or_after_editing_mode_does_nothing()
    {
        browser_selects(QStringLiteral("abc"));
        QCOMPARE(press(kF6), FKeyHook::CopyOutcome::Delivered);
        QSignalSpy done(hook_.get(), &FKeyHook::pasteFinished);
        // An empty text emits no pasteFinished right away and keeps the browser as target.
        hook_->back_corrected_text(QString(), QString());
        QVERIFY(done.isEmpty());
        QCOMPARE(hook_->appl_handle(), kBrowser);
        // Clearing the handle, which the test names leaving editing mode, drops the target, so the
        // next approve gives NoTarget.
        hook_->clear_appl_handle();
        QCOMPARE(approve(QStringLiteral("abc")), FKeyHook::PasteOutcome::NoTarget);
        // Neither approve wrote the clipboard: an empty text and a missing target both stop before
        // any write.
        QCOMPARE(rig_.clipboard->writes, 0);
    }

    void both_keys_disabled_watch_nothing()
    {
        // Both keys Disabled gives -1 and stops the keyboard observer.
        QCOMPARE(hook_->set_fkeys(QStringLiteral("Disabled"), QStringLiteral("Disabled")), -1);
        QVERIFY(!hook_->watching());
        browser_copies(QStringLiteral("abc"));
        rig_.keys->tap(kF6);
        // Leaves time for a tapped key to be handled, had it been seen. No copy was injected, so
        // it was not.
        QTest::qWait(20);
        QCOMPARE(rig_.injection->copies, 0);
        // One key again: watched again.
        QCOMPARE(hook_->set_fkeys(QStringLiteral("Disabled"), QStringLiteral("F2")), 0);
        QVERIFY(hook_->watching());
    }

    void observer_that_cannot_start_is_tried_again()
    {
        QCOMPARE(hook_->set_fkeys(QStringLiteral("Disabled"), QStringLiteral("Disabled")), -1);
        // With the observer refusing to start, set_fkeys still returns 0, but watching() stays
        // false until reconnect_keyboard is called once starting is allowed.
        rig_.keys->refuse_start = true;
        QCOMPARE(hook_->set_fkeys(QStringLiteral("F6"), QStringLiteral("F5")), 0);
        QVERIFY(!hook_->watching());
        rig_.keys->refuse_start = false;
        hook_->reconnect_keyboard();
        QVERIFY(hook_->watching());
    }

    void selected_text_never_reaches_the_log()
    {
        QStringList log;
        captured_log = &log;
        // The previous handler is kept so it can be restored after the two actions.
        const QtMessageHandler previous = qInstallMessageHandler(capture);
        const QString secret = QStringLiteral("my private words");
        // The secret passes through both the text and the HTML fragment, so neither path may log
        // it.
        browser_selects(secret, "<!--StartFragment-->" + secret.toUtf8() + "<!--EndFragment-->");
        const auto copied = press(kF6);
        // A gone target makes the approve fail with TargetGone, a path that writes log lines.
        rig_.focus->gone.insert(kBrowser);
        const auto pasted = approve(secret + QStringLiteral(" fixed"));
        // Restored before any QCOMPARE, since a failing QCOMPARE returns at once and would leave
        // capture installed for later tests.
        qInstallMessageHandler(previous);
        captured_log = nullptr;
        QCOMPARE(copied, FKeyHook::CopyOutcome::Delivered);
        QCOMPARE(pasted, FKeyHook::PasteOutcome::TargetGone);
        // A non-empty log proves the handler really captured the hook's lines, so the loop below
        // checks something.
        QVERIFY(!log.isEmpty());
        // "private" appears only in the secret, so any line containing it leaked the selected
        // text.
        for (const QString &line : log)
            QVERIFY2(!line.contains(QStringLiteral("private")), qPrintable(line));
    }
};

// Runs under a QCoreApplication with no GUI. Its event loop drives the timers, QTRY_COMPARE and
// the signal waits used above.
QTEST_GUILESS_MAIN(TestFKeyHook)
#include "test_fkey_hook.moc"
