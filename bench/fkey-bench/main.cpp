// fkey-bench [rounds]
//
// The function keys against another application (fkey_helper) on a virtual
// X server of its own (the program starts itself again under xvfb-run):
// copy_ms is from the reading key pressed there (written to an xdotool that
// reads its commands from standard input) until its selection is in the
// editor, paste_ms from approve until the corrected text is reported by the
// application. Medians of the rounds (20 by default); the last
// line holds the figures.
#include "FKeyHelperApp.h"
#include "FKeyHook.h"
#include "OPreferences.h"
#include "ReadingController.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "Timings.h"
#include "X11FKeyPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

// Runs the event loop until done() or the time is up.
template <typename Done>
bool wait_for(Done done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

int fail(const char *what)
{
    std::fprintf(stderr, "fkey-bench: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // On a virtual X server of its own, without a window manager.
    if (qEnvironmentVariableIsEmpty("QUILLORY_FKEY_BENCH_XVFB")) {
        setenv("QUILLORY_FKEY_BENCH_XVFB", "1", 1);
        setenv("QT_QPA_PLATFORM", "xcb", 1);
        std::vector<char *> args = {const_cast<char *>("xvfb-run"), const_cast<char *>("-a"),
                                    const_cast<char *>("-s"),
                                    const_cast<char *>("-screen 0 1280x1024x24")};
        for (int i = 0; i < argc; ++i)
            args.push_back(argv[i]);
        args.push_back(nullptr);
        execvp("xvfb-run", args.data());
        return fail("xvfb-run cannot be started (./scripts/setup installs it)");
    }
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;

    TestServices env;
    if (!env.ok())
        return fail("the settings did not start");
    env.prefs->set_english_dict_configured(true);
    env.prefs->set_voice_configured(true);
    env.prefs->set_credentials_configured(true);
    X11FKeyPlatform platform;
    env.services.fkeys = &platform;
    TextEdit window(env.services);
    window.resize(700, 400);
    window.move(20, 20);
    window.show();
    auto *hook = dynamic_cast<FKeyHook *>(window.platform_hook());
    if (!wait_for([&] { return hook && hook->watching(); }, 10000))
        return fail("the keyboard cannot be observed (no RECORD extension?)");

    FKeyHelperApp helper(QStringLiteral(FKEY_HELPER_PATH));
    if (!helper.start(QStringLiteral("round 0")))
        return fail("the helper application did not start");

    std::vector<double> copy_ms, paste_ms;
    for (int round = 1; round <= rounds; ++round) {
        const QString text = QStringLiteral("Read this line of round %1.").arg(round);
        // The helper holds the text of the last paste-back; this round's
        // text is typed over it and selected.
        if (!helper.focus() || !FKeyHelperApp::key(QStringLiteral("ctrl+a"))
            || !FKeyHelperApp::xdotool({QStringLiteral("type"), text})
            || !wait_for([&] { return helper.text() == text; }, 10000)
            || !FKeyHelperApp::key(QStringLiteral("ctrl+a")))
            return fail("the helper application does not take the keys");

        QElapsedTimer clock;
        clock.start();
        if (!helper.key_now(QStringLiteral("F2")))
            return fail("xdotool cannot press F2");
        if (!wait_for([&] { return window.editor()->toPlainText() == text; }, 10000))
            return fail("the selection did not reach the editor");
        copy_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        window.on_reading_stop();
        wait_for([&] { return !window.reading_controller()->reading(); }, 10000);

        // "Corrected": the approve gives it back.
        const QString corrected = QStringLiteral("Corrected line of round %1.").arg(round);
        window.editor()->setPlainText(corrected);
        clock.restart();
        window.on_apply_approve();
        if (!wait_for([&] { return helper.text() == corrected; }, 10000))
            return fail("the corrected text did not reach the helper application");
        paste_ms.push_back(double(clock.nsecsElapsed()) / 1e6);
        window.to_editing_mode();
    }

    const Timings copy(copy_ms), paste(paste_ms);
    std::printf("copy: median %.1f ms, worst %.1f ms\n", copy.median(), copy.worst());
    std::printf("paste: median %.1f ms, worst %.1f ms\n", paste.median(), paste.worst());
    std::printf("copy_ms=%.1f paste_ms=%.1f rounds=%d\n", copy.median(), paste.median(), rounds);
    return 0;
}
