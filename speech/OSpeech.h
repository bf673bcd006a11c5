#pragma once

#include "AudioSink.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class OPreferences;
class QObject;
class SpeechEngine;
class SpeechPipeline;
class SpokenText;
struct PlaybackNotice;

// What OSpeech::get_speech_event reports.
enum SpeechEventCode {
    SPEECH_EVENT_NONE = 0,
    SPEECH_EVENT_WORD_BOUNDARY = 1,
    SPEECH_EVENT_END_OF_STREAM = 2,
};

// A speaking client's notify function: the first value is always 0, the
// second the value given at registration.
typedef void (*SpeechNotifyCallback)(quintptr, quintptr);

// The text-to-speech service: the current voice and rate, asynchronous
// speaking, stopping, the voice list, and word-boundary and end-of-speech
// notices for one registered client at a time.
//
// Every operation is called on the GUI thread. Synthesis and playback run on
// threads of their own; notices reach the registered function on the GUI
// thread, queued, in order, each word when its audio starts playing and the
// end when the audio has been played. Inside the notify function the client
// takes the notice with get_speech_event and, for a word, its position and
// length (UTF-16 units of the text given to speak_text) with
// get_speech_word_params.
class OSpeech
{
public:
    // The process-wide service on espeak-ng, created on first use; null when
    // it cannot be allocated.
    static OSpeech *instance();

    // A service on the given engine and sinks (tests and tools).
    OSpeech(std::unique_ptr<SpeechEngine> engine, AudioSinkFactory sinks);
    ~OSpeech();
    OSpeech(const OSpeech &) = delete;
    OSpeech &operator=(const OSpeech &) = delete;

    // Starts the engine with the configured voice and rate; 0 or -1. The
    // settings are the process-wide store's unless a store is given.
    int init();
    int init(OPreferences *prefs);
    // The start-up decision, given the configured voice and rate texts.
    int init_with_configuration(const QString &configured_voice, const QString &configured_rate);
    // Starts the engine alone (espeak-ng loads its libraries and reads its
    // voices), on whichever thread calls it: it touches nothing else of the
    // service, so the window goes on meanwhile, and init then finds the
    // engine started. 0 or -1; init says why.
    int start_engine();
    int init_named(const QString &description);
    int read_voice_rate();
    int set_voice(const QString &description);
    int set_speech_rate(int words_per_minute);
    int speak_text(const QString &text);
    int stop();
    static int stop_speaking();
    // (token id, description) of every installed voice.
    QList<QPair<QString, QString>> list_voices() const;

    int set_speech_end_callback(SpeechNotifyCallback callback, quintptr data);
    // Removes the caller's own registration, never another client's.
    int unset_speech_callbacks(SpeechNotifyCallback callback, quintptr data);
    SpeechEventCode get_speech_event();
    int get_speech_word_params(int *position, int *length);
    void clear_speech_events();

    // Description of the current voice; empty until known.
    QString voice() const { return voice_; }
    // Current rate in words per minute; -1 until known.
    int rate() const { return rate_; }

    // The voice rate scale (-10..10) against words per minute.
    static int rate_from_words_per_minute(int words_per_minute);
    static int words_per_minute_from_rate(int rate);
    // A configured rate text as a number; -1 when empty or not a decimal integer.
    static int parse_configured_rate(const QString &text);

    // Where the last word taken with get_speech_event starts in its audio,
    // and where the audio being played is now (ms); -1 when unknown.
    qint64 last_word_audio_ms() const { return last_word_audio_ms_; }
    qint64 playback_position_ms() const;

private:
    struct Registration
    {
        quint64 id = 0;  // 0: none
        SpeechNotifyCallback callback = nullptr;
        quintptr data = 0;
        bool same_client(const Registration &other) const
        {
            return callback == other.callback && data == other.data;
        }
    };
    struct Revoked
    {
        Registration client;
        quint64 up_to = 0;  // registrations up to this id are gone
    };
    struct Utterance
    {
        quint64 id = 0;            // 0: nothing is being spoken
        quint64 registration = 0;  // who hears its notices; 0: nobody
        std::shared_ptr<SpokenText> text;
    };
    struct Notice
    {
        quint64 seq = 0;  // order of posting, for clearing word notices
        SpeechEventCode code = SPEECH_EVENT_NONE;
        int position = 0;
        int length = 0;
        qint64 audio_ms = -1;
        bool taken = false;
    };

    // Makes the installed voice with this description current; false when
    // no installed voice has it.
    bool select_voice(const QString &description);
    void cancel_utterance();
    void post_end_notice(const Registration &target);
    void deliver_playback(const PlaybackNotice &notice, quint64 seq);
    void deliver_end(const Registration &target);
    void dispatch(const Registration &target, Notice notice);
    bool revoked(const Registration &target) const;
    void ensure_pipeline();

    friend void ospeech_shut_down();
    void shut_down();

    std::unique_ptr<SpeechEngine> engine_;
    AudioSinkFactory sinks_;
    std::unique_ptr<SpeechPipeline> pipeline_;
    QObject *dispatcher_ = nullptr;
    bool engine_ready_ = false;

    QString voice_;
    int rate_ = -1;
    QString voice_id_;  // the engine's current voice
    int engine_rate_ = 0;  // the engine's current rate on the voice scale

    Registration current_;
    quint64 registrations_ = 0;
    QVector<Revoked> revoked_;
    int ends_in_flight_ = 0;
    Utterance live_;
    quint64 utterances_ = 0;
    std::atomic<quint64> notices_{0};
    quint64 cleared_below_ = 0;

    Notice *dispatching_ = nullptr;
    bool word_known_ = false;
    int word_position_ = 0;
    int word_length_ = 0;
    qint64 last_word_audio_ms_ = -1;
};
