// speech-bench: how closely word notices follow the audio.
//
// Speaks a few sentences with espeak-ng through the default sink (the audio
// device, or the silent sink at real-time pace when there is none) and
// measures the time from speak_text to the first word notice and, for every
// word notice, the drift between the audio position when it arrives and the
// position where the word's audio starts.
//
//   speech-bench                  the benchmark
//   speech-bench --say "text"     reads the text aloud and prints its notices

#include "AudioSink.h"
#include "EspeakEngine.h"
#include "OSpeech.h"
#include "Timings.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStringList>
#include <QTextStream>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// One spoken text's state, shared between speak and notify through the callback's data value.
struct Run
{
    OSpeech *speech = nullptr;
    QElapsedTimer since_speak;
    bool echo = false;
    bool ended = false;
    // Stays -1 until the first word notice arrives.
    double first_notice_ms = -1.0;
    // One entry for each word notice that came with a playback position.
    QVector<double> drifts;
    QEventLoop *loop = nullptr;
    QString text;
};

// data carries the Run's address. Each call drains every queued event until SPEECH_EVENT_NONE,
// since one callback may stand for several events.
void notify(quintptr, quintptr data)
{
    Run *run = reinterpret_cast<Run *>(data);
    for (;;) {
        const SpeechEventCode code = run->speech->get_speech_event();
        if (code == SPEECH_EVENT_NONE)
            break;
        // Times count from just before speak_text was called.
        const double at = double(run->since_speak.nsecsElapsed()) / 1e6;
        // End of stream marks the run done and leaves the event loop, but draining goes on so that
        // no queued event is left behind.
        if (code == SPEECH_EVENT_END_OF_STREAM) {
            if (run->echo)
                std::printf("%8.1f ms  end of speech\n", at);
            run->ended = true;
            if (run->loop)
                run->loop->quit();
            continue;
        }
        int position = 0;
        int length = 0;
        run->speech->get_speech_word_params(&position, &length);
        if (run->first_notice_ms < 0)
            run->first_notice_ms = at;
        const qint64 playing = run->speech->playback_position_ms();
        // A negative position means none is known and no drift is recorded. Drift is the playback
        // position minus the word's audio start, so it is positive when the audio is already past
        // the word's start.
        if (playing >= 0)
            run->drifts.append(double(playing - run->speech->last_word_audio_ms()));
        if (run->echo)
            std::printf("%8.1f ms  word %d+%d \"%s\"\n", at, position, length,
                        qPrintable(run->text.mid(position, length)));
    }
}

// True only when end of stream arrives within 60 s. The callback is set before speak_text so that
// no early notice is missed.
bool speak(OSpeech &speech, Run &run, const QString &text)
{
    run.speech = &speech;
    run.text = text;
    QEventLoop loop;
    run.loop = &loop;
    if (speech.set_speech_end_callback(&notify, reinterpret_cast<quintptr>(&run)) != 0)
        return false;
    run.since_speak.start();
    if (speech.speak_text(text) != 0)
        return false;
    // Upper bound, so a missing end of stream cannot block forever.
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    // The end may already have come by this point, and then the loop is not entered.
    if (!run.ended)
        loop.exec();
    // Removed before run goes out of scope, so the callback no longer holds its address.
    speech.unset_speech_callbacks(&notify, reinterpret_cast<quintptr>(&run));
    run.loop = nullptr;
    return run.ended;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // Used only for the sink labels in the output.
    const bool device = DeviceSink::device_available();

    OSpeech speech(std::make_unique<EspeakEngine>(), default_audio_sinks());
    if (speech.init_with_configuration(QString(), QString()) != 0) {
        std::fprintf(stderr, "speech-bench: the speech service did not start\n");
        return 1;
    }
    std::printf("voice: %s, %d words per minute, sink: %s\n", qPrintable(speech.voice()),
                speech.rate(), device ? "audio device" : "silent");

    // --say mode echoes every notice and exits 1 when no end of speech arrives.
    if (args.size() >= 3 && args.at(1) == QLatin1String("--say")) {
        Run run;
        run.echo = true;
        return speak(speech, run, args.at(2)) ? 0 : 1;
    }

    const QStringList sentences{
        QStringLiteral("Hello big world."),
        QStringLiteral("The quick brown fox jumps over the lazy dog."),
        QStringLiteral("Reading aloud helps people who find spelling hard to check their own writing."),
        QStringLiteral("It costs 3.50 dollars, and the shop opens at 9 in the morning."),
        QStringLiteral("Orvane Quillory reads every word of this sentence, one after another."),
    };
    std::vector<double> first_notices;
    QVector<double> drifts;
    int words = 0;
    for (const QString &sentence : sentences) {
        Run run;
        if (!speak(speech, run, sentence)) {
            std::fprintf(stderr, "speech-bench: no end of speech for \"%s\"\n", qPrintable(sentence));
            return 1;
        }
        // Worst absolute drift per sentence. The printed word count is the number of notices that
        // had a position.
        double worst = 0.0;
        for (double drift : qAsConst(run.drifts))
            worst = std::max(worst, std::fabs(drift));
        std::printf("%-80s first notice %6.1f ms, %2d words, worst drift %5.1f ms\n",
                    qPrintable(sentence), run.first_notice_ms, int(run.drifts.size()), worst);
        first_notices.push_back(run.first_notice_ms);
        drifts += run.drifts;
        words += int(run.drifts.size());
    }

    double drift_sum = 0.0;
    double drift_max = 0.0;
    for (double drift : qAsConst(drifts)) {
        drift_sum += std::fabs(drift);
        drift_max = std::max(drift_max, std::fabs(drift));
    }
    // Mean of absolute drifts; -1 means no drift was recorded.
    const double drift_mean = drifts.isEmpty() ? -1.0 : drift_sum / drifts.size();
    // A sentence without any word notice enters -1 here, since first_notice_ms stays at -1.
    const Timings first(first_notices);
    std::printf("sink=%s sentences=%d words=%d first_notice_ms=%.1f first_notice_max_ms=%.1f "
                "drift_ms=%.1f drift_max_ms=%.1f\n",
                device ? "device" : "silent", int(sentences.size()), words, first.median(),
                first.worst(), drift_mean, drift_max);
    return 0;
}
