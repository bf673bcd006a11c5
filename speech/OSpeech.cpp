/*
 * Runs one process-wide speech service: an engine, a factory for audio sinks, and a dispatcher
 * object on the application thread. speak_text hands text to a SpeechPipeline, whose playback
 * notices are queued to the dispatcher and become word-boundary and end events for the one current
 * registered callback, which reads each event through get_speech_event while it runs. Utterances,
 * registrations and notices each carry increasing counters, so late notices for purged speech,
 * replaced or departed clients, or cleared events are dropped. init must succeed before speaking,
 * choosing a voice or setting a rate, and shut_down releases the pipeline, dispatcher and engine
 * in that order.
 */
#include "OSpeech.h"

#include "EspeakEngine.h"
#include "OPreferences.h"
#include "SpeechEngine.h"
#include "SpeechPipeline.h"
#include "SpeechText.h"
#include "Singleton.h"

#include <QCoreApplication>
#include <QDebug>
#include <QObject>

#include <cstdio>
#include <new>

namespace {

const char kNotInitialised[] = "the speech engine is not initialised";

} // namespace

// Registered with qAddPostRoutine, so it runs while the application object is being destroyed.
void ospeech_shut_down()
{
    if (OSpeech *speech = ProcessSingleton<OSpeech>::existing())
        speech->shut_down();
}

OSpeech *OSpeech::instance()
{
    // A failed allocation yields null instead of throwing. Without an application object no post
    // routine is added, and teardown is left to the destructor.
    return ProcessSingleton<OSpeech>::get([] {
        OSpeech *speech =
            new (std::nothrow) OSpeech(std::make_unique<EspeakEngine>(), default_audio_sinks());
        // The engine and its threads are released once, when the process ends.
        if (speech && QCoreApplication::instance())
            qAddPostRoutine(ospeech_shut_down);
        return speech;
    });
}

OSpeech::OSpeech(std::unique_ptr<SpeechEngine> engine, AudioSinkFactory sinks)
    : engine_(std::move(engine)), sinks_(std::move(sinks)), dispatcher_(new QObject)
{
    // Queued notices run on the application's thread. Without an application the dispatcher stays
    // on the constructing thread.
    if (QCoreApplication *app = QCoreApplication::instance())
        dispatcher_->moveToThread(app->thread());
}

OSpeech::~OSpeech()
{
    shut_down();
}

// Can run twice, from the post routine and then the destructor: the second pass resets empty
// members and deletes a null pointer. Afterwards init returns -1 because the engine is gone.
void OSpeech::shut_down()
{
    // The pipeline first: nothing is posted to the dispatcher afterwards, and
    // deleting the dispatcher drops what was posted but not yet delivered.
    pipeline_.reset();
    delete dispatcher_;
    dispatcher_ = nullptr;
    engine_.reset();
    engine_ready_ = false;
    live_ = Utterance();
}

int OSpeech::rate_from_words_per_minute(int words_per_minute)
{
    // Integer division truncates, e.g. 170 gives 0, 50 gives -10, 300 gives 250 / 12 = 20, so 10,
    // and 181 gives 0.
    return (words_per_minute - 50) / 12 - 10;
}

int OSpeech::words_per_minute_from_rate(int rate)
{
    // The inverse gives 170 for 0, 50 for -10 and 290 for 10, so 300 does not round-trip.
    return 12 * rate + 170;
}

int OSpeech::parse_configured_rate(const QString &text)
{
    // Decimal only. Empty or non-numeric text such as "fast" gives -1, and init_with_configuration
    // treats any value not above 0 as unset.
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : -1;
}

int OSpeech::init()
{
    return init(OPreferences::instance());
}

int OSpeech::init(OPreferences *prefs)
{
    QString voice;
    QString rate;
    if (prefs) {
        voice = prefs->get_voice();
        rate = prefs->get_voice_rate();
    }
    return init_with_configuration(voice, rate);
}

int OSpeech::start_engine()
{
    QString error;
    // Starts the engine without recording readiness and drops its error text.
    return engine_ ? engine_->init(&error) : -1;
}

int OSpeech::init_with_configuration(const QString &configured_voice, const QString &configured_rate)
{
    // Parsed before the shut-down check. An unusable value falls through to the engine's default
    // rate at the end.
    const int rate = parse_configured_rate(configured_rate);
    if (!engine_) {
        qCritical() << "OSpeech::init - the service has been shut down";
        return -1;
    }
    // The engine starts once. Later calls only choose the voice and rate again.
    if (!engine_ready_) {
        QString error;
        if (engine_->init(&error) != 0) {
            qCritical().noquote() << "OSpeech::init - the speech engine could not be started: " + error;
            std::fprintf(stderr, "OSpeech::init - the speech engine could not be started: %s\n",
                         error.toLocal8Bit().constData());
            return -1;
        }
        engine_ready_ = true;
    }
    const SpeechVoice fallback = engine_->default_voice();
    if (fallback.id.isEmpty()) {
        qCritical().noquote() << "OSpeech::init - no default voice: no English voice is installed";
        return -1;
    }
    if (fallback.name.isEmpty()) {
        qCritical().noquote() << "OSpeech::init - the default voice has no name";
        return -1;
    }
    qDebug().noquote() << "OSpeech::init - the default voice is: " + fallback.name;
    // Every init resets the engine rate to the engine's default, discarding an earlier
    // set_speech_rate.
    engine_rate_ = engine_->default_rate();

    if (configured_voice.isEmpty()) {
        voice_id_ = fallback.id;
        voice_ = fallback.name;
        qDebug().noquote() << "OSpeech::init - as the current voice set the default voice: " + voice_;
        return read_voice_rate();
    }

    if (select_voice(configured_voice)) {
        qDebug().noquote() << "OSpeech::init - as current voice set the configured voice: " + voice_;
    } else {
        voice_id_ = fallback.id;
        voice_ = fallback.name;
        qDebug().noquote() << "OSpeech::init - default voice: " + voice_
                           << "set as current instead of configured: " + configured_voice;
    }
    // A configured rate outside 50..300 fails set_speech_rate and leaves the default rate in
    // place.
    if (rate > 0 && set_speech_rate(rate) == 0)
        return 0;
    return read_voice_rate();
}

int OSpeech::init_named(const QString &description)
{
    if (description.isEmpty())
        return -1;
    if (!engine_ready_) {
        qCritical().noquote() << QStringLiteral("OSpeech::init_named - no voice can be chosen: ") + kNotInitialised;
        return -1;
    }
    if (select_voice(description)) {
        qDebug().noquote() << "OSpeech::init_named - as current voice set the configured voice: " + voice_;
        return 0;
    }
    qDebug().noquote() << "OSpeech::init_named - configured voice was not found: " + description;
    return -1;
}

bool OSpeech::select_voice(const QString &description)
{
    // Matches the display name exactly, and the first match wins. When nothing matches, the
    // current voice is left as it was.
    for (const SpeechVoice &candidate : engine_->voices()) {
        if (candidate.name == description) {
            voice_id_ = candidate.id;
            voice_ = candidate.name;
            return true;
        }
    }
    return false;
}

int OSpeech::read_voice_rate()
{
    if (!engine_ready_) {
        qCritical().noquote() << QStringLiteral("OSpeech::read_voice_rate - the voice rate is unknown: ") + kNotInitialised;
        return -1;
    }
    // Turns the engine's rate back into words per minute, e.g. engine rate 2 gives 194.
    rate_ = words_per_minute_from_rate(engine_rate_);
    qDebug().noquote() << "OSpeech::read_voice_rate - the voice rate is: " + QString::number(rate_);
    return 0;
}

int OSpeech::set_voice(const QString &description)
{
    // Stopping comes first, so choosing even the same voice ends running speech with an end
    // notice.
    stop();
    if (description == voice_)
        return 0;
    return init_named(description);
}

int OSpeech::set_speech_rate(int words_per_minute)
{
    // The range is checked before readiness, so an out-of-range value is reported even before
    // init.
    if (words_per_minute < 50 || words_per_minute > 300) {
        qCritical().noquote() << "OSpeech::set_speech_rate - rate is out of range: "
                                     + QString::number(words_per_minute);
        return -1;
    }
    const int rate = rate_from_words_per_minute(words_per_minute);
    if (!engine_ready_) {
        qCritical().noquote() << QStringLiteral("OSpeech::set_speech_rate - the engine rate %1 is not set: %2")
                                     .arg(rate)
                                     .arg(QLatin1String(kNotInitialised));
        return -1;
    }
    // Applies from the next utterance on.
    engine_rate_ = rate;
    qDebug().noquote() << QStringLiteral("OSpeech::set_speech_rate - the voice rate is set: %1, engine rate: %2")
                              .arg(words_per_minute)
                              .arg(rate);
    rate_ = words_per_minute;
    return 0;
}

void OSpeech::ensure_pipeline()
{
    if (pipeline_)
        return;
    // Created on first use. Each notice takes the next sequence number when it is queued, which
    // lets clear_speech_events drop every notice numbered before the clearing.
    pipeline_ = std::make_unique<SpeechPipeline>(
        engine_.get(), sinks_, [this](const PlaybackNotice &notice) {
            const quint64 seq = ++notices_;
            QMetaObject::invokeMethod(
                dispatcher_, [this, notice, seq] { deliver_playback(notice, seq); },
                Qt::QueuedConnection);
        });
}

int OSpeech::speak_text(const QString &text)
{
    if (text.isEmpty())
        return -1;
    if (!engine_ready_) {
        qCritical().noquote() << QStringLiteral("OSpeech::speak_text - nothing is spoken: ") + kNotInitialised;
        return -1;
    }
    ensure_pipeline();
    // Purged speech sends no end notice: its registration hears the new
    // speech instead, and that speech's end.
    cancel_utterance();
    // The new utterance reports to whichever client is registered now. SpokenText later maps
    // spoken positions back onto the caller's text.
    live_.id = ++utterances_;
    live_.registration = current_.id;
    live_.text = std::make_shared<SpokenText>(text);
    pipeline_->speak(live_.id, live_.text->spoken(), voice_id_, engine_rate_);
    return 0;
}

void OSpeech::cancel_utterance()
{
    if (live_.id && pipeline_)
        pipeline_->cancel();
    // Emptying live_ makes deliver_playback ignore any queued notice still carrying the old
    // utterance id.
    live_ = Utterance();
}

int OSpeech::stop()
{
    cancel_utterance();
    // Stopping always ends with an end notice to the current registration.
    if (current_.id)
        post_end_notice(current_);
    return 0;
}

int OSpeech::stop_speaking()
{
    if (OSpeech *speech = ProcessSingleton<OSpeech>::existing())
        speech->stop();
    return 0;
}

QList<QPair<QString, QString>> OSpeech::list_voices() const
{
    QList<QPair<QString, QString>> voices;
    if (!engine_ready_)
        return voices;
    for (const SpeechVoice &voice : engine_->voices()) {
        if (voice.id.isEmpty() || voice.name.isEmpty())
            continue;
        qDebug().noquote() << "voice: " + voice.name + " id: " + voice.id;
        voices.append(qMakePair(voice.id, voice.name));
    }
    return voices;
}

int OSpeech::set_speech_end_callback(SpeechNotifyCallback callback, quintptr data)
{
    // Pending word notices of the old registration are dropped even when no callback is given.
    // Each call gets a fresh id, even for the same client.
    clear_speech_events();
    if (!callback) {
        qCritical() << "OSpeech::set_speech_end_callback - no notify function given";
        return -1;
    }
    Registration next;
    next.id = ++registrations_;
    next.callback = callback;
    next.data = data;
    // For example, client A holds registration 3 while its speech plays. If A registers again as
    // 4, the speech reports to 4; if client B registers instead, A gets an end notice and the
    // speech reports to no one.
    if (current_.id && live_.id && live_.registration == current_.id) {
        if (current_.same_client(next)) {
            // The same client again: its running speech stays its own.
            live_.registration = next.id;
        } else {
            // The replaced client hears that its speech is over for it.
            post_end_notice(current_);
            live_.registration = 0;
        }
    }
    current_ = next;
    return 0;
}

int OSpeech::unset_speech_callbacks(SpeechNotifyCallback callback, quintptr data)
{
    Registration owner;
    owner.callback = callback;
    owner.data = data;
    // Notices still on their way to this client's earlier registrations are
    // dropped: the client may be gone when they arrive.
    if (ends_in_flight_ > 0)
        revoked_.append({owner, registrations_});
    if (!current_.id || !current_.same_client(owner)) {
        qDebug() << "OSpeech::unset_speech_callbacks - the caller is not the registered client";
        return 0;
    }
    clear_speech_events();
    if (live_.registration == current_.id)
        live_.registration = 0;
    current_ = Registration();
    return 0;
}

void OSpeech::clear_speech_events()
{
    // Every notice numbered so far falls below the new bound.
    cleared_below_ = notices_.load() + 1;
    // The notice now being delivered becomes unreadable, so get_speech_event returns
    // SPEECH_EVENT_NONE.
    if (dispatching_)
        dispatching_->taken = true;
}

SpeechEventCode OSpeech::get_speech_event()
{
    // Only meaningful inside a callback, and each notice can be read once. A word boundary also
    // stores the values that get_speech_word_params returns.
    if (!dispatching_ || dispatching_->taken)
        return SPEECH_EVENT_NONE;
    dispatching_->taken = true;
    if (dispatching_->code == SPEECH_EVENT_WORD_BOUNDARY) {
        word_known_ = true;
        word_position_ = dispatching_->position;
        word_length_ = dispatching_->length;
        last_word_audio_ms_ = dispatching_->audio_ms;
    }
    return dispatching_->code;
}

int OSpeech::get_speech_word_params(int *position, int *length)
{
    // Reports the last word read through get_speech_event, which may belong to earlier speech.
    if (!word_known_ || !position || !length) {
        qDebug() << "OSpeech::get_speech_word_params - no word is being spoken";
        return -1;
    }
    *position = word_position_;
    *length = word_length_;
    return 0;
}

qint64 OSpeech::playback_position_ms() const
{
    return pipeline_ ? pipeline_->position_ms() : -1;
}

void OSpeech::post_end_notice(const Registration &target)
{
    // After shut_down there is no dispatcher, so nothing is posted or counted.
    if (!dispatcher_)
        return;
    ++ends_in_flight_;
    QMetaObject::invokeMethod(
        dispatcher_, [this, target] { deliver_end(target); }, Qt::QueuedConnection);
}

bool OSpeech::revoked(const Registration &target) const
{
    for (const Revoked &gone : revoked_) {
        // Only ids issued up to the revocation count, so a registration made after
        // unset_speech_callbacks still hears its ends.
        if (gone.client.same_client(target) && target.id <= gone.up_to)
            return true;
    }
    return false;
}

void OSpeech::deliver_end(const Registration &target)
{
    // The end of speech that was purged or stopped never reaches a newer
    // registration of the same client, nor a client that has left.
    const bool deliver = target.id == current_.id
                         || (!(current_.id && current_.same_client(target)) && !revoked(target));
    // Counted down before the delivery check, so a dropped notice also releases the revocation
    // list. For example, client A stops as registration 3 and re-registers as 4 before delivery:
    // target 3 differs from current 4 but is the same client, so the notice is dropped.
    if (--ends_in_flight_ == 0)
        revoked_.clear();
    if (!deliver)
        return;
    Notice notice;
    notice.code = SPEECH_EVENT_END_OF_STREAM;
    dispatch(target, notice);
}

void OSpeech::deliver_playback(const PlaybackNotice &playback, quint64 seq)
{
    // A notice for any utterance other than the live one, or after cancellation, is ignored.
    if (!live_.id || live_.id != playback.utterance)
        return;  // purged
    const quint64 registration = live_.registration;
    Notice notice;
    notice.seq = seq;
    notice.audio_ms = playback.audio_ms;
    if (playback.kind == PlaybackNotice::End) {
        notice.code = SPEECH_EVENT_END_OF_STREAM;
        // Cleared before the callback runs, so the callback can start new speech without
        // cancelling this one.
        live_ = Utterance();
    } else {
        notice.code = SPEECH_EVENT_WORD_BOUNDARY;
        live_.text->to_original(playback.position, playback.length, &notice.position, &notice.length);
    }
    // Speech whose client was replaced or unregistered still runs but reports to no one.
    if (registration && registration == current_.id)
        dispatch(current_, notice);
}

void OSpeech::dispatch(const Registration &target, Notice notice)
{
    // Clearing drops the current registration's pending word notices; an end
    // notice always arrives, so the client's state can reset.
    if (notice.code == SPEECH_EVENT_WORD_BOUNDARY && target.id == current_.id
        && notice.seq < cleared_below_)
        return;
    // dispatching_ points to this local copy only while the callback runs. Restoring the outer
    // pointer keeps a notice being read further out readable after a nested dispatch.
    Notice *outer = dispatching_;
    dispatching_ = &notice;
    target.callback(0, target.data);
    dispatching_ = outer;
}
