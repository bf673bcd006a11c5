#pragma once

#include "AudioSink.h"

#include <QString>
#include <QThread>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

class SpeechEngine;
class UtteranceStream;

// What the playback thread reports: a word whose audio starts now, or the end
// of an utterance whose audio has all been played.
struct PlaybackNotice
{
    enum Kind { Word, End };
    quint64 utterance = 0;
    Kind kind = Word;
    int position = 0;  // UTF-16 units of the synthesised text
    int length = 0;
    qint64 audio_ms = 0;  // where the word starts in the utterance's audio
};

class SpeechPlayer;

// Synthesis on a thread of its own, playback on another: the engine's audio
// streams to the sink while it is made, and each word is reported when the
// sink's played position reaches it.
class SpeechPipeline
{
public:
    // Called on the playback thread.
    using Notify = std::function<void(const PlaybackNotice &)>;

    SpeechPipeline(SpeechEngine *engine, AudioSinkFactory sinks, Notify notify);
    ~SpeechPipeline();
    SpeechPipeline(const SpeechPipeline &) = delete;
    SpeechPipeline &operator=(const SpeechPipeline &) = delete;

    // Starts an utterance after cancelling the current one.
    void speak(quint64 utterance, const QString &text, const QString &voice_id, int rate);
    // Ends the current utterance at once; it reports nothing more.
    void cancel();
    // The estimated audio position of the utterance playing now, in ms of
    // its audio; -1 when none plays.
    qint64 position_ms() const;

private:
    struct Job
    {
        std::shared_ptr<UtteranceStream> stream;
        QString text;
        QString voice_id;
        int rate = 0;
    };

    void synthesis_loop();

    SpeechEngine *engine_;
    std::shared_ptr<UtteranceStream> current_;

    std::mutex jobs_mutex_;
    std::condition_variable jobs_ready_;
    std::deque<Job> jobs_;
    bool quit_ = false;
    std::thread synthesis_thread_;

    QThread playback_thread_;
    SpeechPlayer *player_ = nullptr;
};
