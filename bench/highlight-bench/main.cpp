// highlight-bench: how soon the spoken word is painted in the window.
//
// Reads a 200-word text aloud in the real main window (offscreen unless a
// platform is given) with espeak-ng on the silent sink, and measures for every
// word notice the time until the editor's viewport has painted the highlight.

#include "AudioSink.h"
#include "EditorServices.h"
#include "EspeakEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "Prompter.h"
#include "ReadingController.h"
#include "SpeechClient.h"
#include "TextEdit.h"
#include "Timings.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QTemporaryDir>
#include <QTextEdit>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// Times the first paint of the editor's viewport after each word notice.
class TimedApplication : public QApplication
{
public:
    using QApplication::QApplication;

    // The paint is timed after QApplication::notify returns, so the delay includes the viewport's
    // own painting. Only the first paint after a notice counts, because waiting is cleared here.
    // If a new word arrives before that paint, since_word restarts and the earlier word gets no
    // figure.
    bool notify(QObject *receiver, QEvent *event) override
    {
        const bool painting = receiver == viewport && event->type() == QEvent::Paint;
        const bool result = QApplication::notify(receiver, event);
        if (painting && waiting) {
            waiting = false;
            delays.push_back(double(since_word.nsecsElapsed()) / 1e6);
        }
        return result;
    }

    // Null until main sets it to the editor's viewport, so no paint is timed before then.
    QObject *viewport = nullptr;
    QElapsedTimer since_word;
    bool waiting = false;
    std::vector<double> delays;
};

QString bench_text()
{
    static const char *const sentences[] = {
        "The quick brown fox jumps over the lazy dog near the river bank.",
        "Reading aloud helps many people follow a text word by word.",
        "Each spoken word is painted yellow while its phrase turns sky blue.",
        "Mr. Smith left at 5 p.m. and paid 3.50 dollars for the ticket.",
    };
    QStringList words;
    int i = 0;
    // Whole sentences are split on blanks and appended until there are at least 200 words. mid()
    // then trims the list to exactly 200, so the text stops partway through a sentence.
    while (words.size() < 200)
        words += QString::fromLatin1(sentences[i++ % 4]).split(QLatin1Char(' '));
    return words.mid(0, 200).join(QLatin1Char(' '));
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TimedApplication app(argc, argv);
    QTemporaryDir data;
    // The settings go to a fresh temporary directory, which is removed when data goes out of
    // scope.
    OPreferences::set_bundle_path(data.path());
    OPreferences prefs;
    prefs.set_screen_facts(24.0, false);
    if (prefs.init() != 0) {
        std::fprintf(stderr, "highlight-bench: the settings could not be made\n");
        return 1;
    }
    prefs.set_dual_highlighting(true);
    OSpeech speech(std::make_unique<EspeakEngine>(), silent_audio_sinks(20.0));
    if (speech.init_with_configuration(QString(), QString()) != 0) {
        std::fprintf(stderr, "highlight-bench: espeak-ng could not be started\n");
        return 1;
    }
    WidgetPrompter prompter;
    EditorServices services;
    services.prefs = &prefs;
    services.speech = &speech;
    services.prompter = &prompter;
    TextEdit window(services);
    window.resize(1000, 700);
    window.show();
    QTextEdit *editor = window.editor();
    editor->setPlainText(bench_text());
    app.viewport = editor->viewport();

    // Each notice goes through a timed call to the controller.
    ReadingController *reading = window.reading_controller();
    SpeechClient *client = reading->findChild<SpeechClient *>();
    // The direct connection is replaced by a lambda that starts the clock and sets waiting before
    // calling on_word. This way the delay runs from the notice, including the controller's own
    // work.
    QObject::disconnect(client, &SpeechClient::wordStarted, reading, &ReadingController::on_word);
    int words = 0;
    QObject::connect(client, &SpeechClient::wordStarted, reading, [&](int position, int length) {
        ++words;
        app.since_word.start();
        app.waiting = true;
        reading->on_word(position, length);
    });
    // The quit is queued, so it is carried out from the event loop after the finished signal has
    // been delivered.
    QObject::connect(client, &SpeechClient::finished, &app, &QApplication::quit, Qt::QueuedConnection);
    reading->voice_text();
    // Without this check, exec() would wait forever for a finished signal that never comes.
    if (!reading->speaking()) {
        std::fprintf(stderr, "highlight-bench: nothing was read\n");
        return 1;
    }
    app.exec();

    const Timings delays(app.delays);
    // Empty when no paint followed any word notice.
    if (delays.empty()) {
        std::fprintf(stderr, "highlight-bench: no highlight was painted\n");
        return 1;
    }
    // The two counts differ when notices came faster than the paints, since an overtaken word is
    // counted but never timed.
    std::printf("notices=%d painted=%d\n", words, int(delays.size()));
    std::printf("median_ms=%.2f worst_ms=%.2f words=%d\n", delays.median(), delays.worst(), words);
    return 0;
}
