/*
 * Runs the two threads behind SpeechPipeline. speak makes a bounded UtteranceStream, queues a Job
 * that the synthesis thread fills through the engine and then finishes, and posts the same stream
 * to SpeechPlayer on the playback thread. The player moves samples into the sink on a short timer
 * and reports words and the end through notify. Cancelling is a flag on the stream that both
 * threads check, and the player keeps its last position under a mutex so position_ms can be read
 * from other threads.
 */
#include "SpeechPipeline.h"

#include "SpeechEngine.h"
#include "UtteranceStream.h"

#include <QDebug>
#include <QTimer>

#include <chrono>
#include <limits>

namespace {

// Player timer interval: word notices trail the sink's position by about this much.
const int kTickMs = 5;
// How far synthesis may run ahead of playback before write blocks; e.g. at 22050 Hz the stream
// holds up to 220500 unread samples.
const int kMaxAheadSeconds = 10;

// Monotonic nanoseconds, used to extrapolate the position between ticks.
qint64 steady_ns()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

// Runs on the playback thread: feeds the sink from the current stream on a
// short timer and reports the words and the end as the sink plays them.
class SpeechPlayer : public QObject
{
public:
    SpeechPlayer(AudioSinkFactory sinks, SpeechPipeline::Notify notify);
    ~SpeechPlayer() override;

    void play(std::shared_ptr<UtteranceStream> stream);
    qint64 position_ms() const;

private:
    void tick();
    void finish_stream();

    AudioSinkFactory sinks_;
    SpeechPipeline::Notify notify_;
    std::unique_ptr<AudioSink> sink_;
    std::shared_ptr<UtteranceStream> stream_;
    QTimer *timer_ = nullptr;

    // The position at the last tick, for estimates from other threads.
    mutable std::mutex position_mutex_;
    // -1 while no stream plays; with the time taken, the rate and the sink speed it lets
    // position_ms estimate the position between ticks.
    qint64 position_samples_ = -1;
    qint64 position_taken_ns_ = 0;
    int position_rate_ = 0;
    double position_speed_ = 1.0;
};

SpeechPipeline::SpeechPipeline(SpeechEngine *engine, AudioSinkFactory sinks, Notify notify)
    : engine_(engine)
{
    // The player is created here and then moved, so its timer and slots run on the playback
    // thread.
    player_ = new SpeechPlayer(std::move(sinks), std::move(notify));
    player_->moveToThread(&playback_thread_);
    playback_thread_.setObjectName(QStringLiteral("speech playback"));
    playback_thread_.start(QThread::HighPriority);
    // Started last, once every member synthesis_loop touches exists.
    synthesis_thread_ = std::thread([this] { synthesis_loop(); });
}

SpeechPipeline::~SpeechPipeline()
{
    // Order matters: cancelling every stream wakes a synthesize call blocked in write, and quit_
    // set under the lock wakes the wait, so join can return.
    cancel();
    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        quit_ = true;
        for (Job &job : jobs_)
            job.stream->cancel();
    }
    jobs_ready_.notify_all();
    synthesis_thread_.join();
    SpeechPlayer *player = player_;
    // The player and its timer belong to the playback thread, so it is deleted there, blocking
    // until done, before that thread quits.
    QMetaObject::invokeMethod(player, [player] { delete player; }, Qt::BlockingQueuedConnection);
    playback_thread_.quit();
    playback_thread_.wait();
}

void SpeechPipeline::speak(quint64 utterance, const QString &text, const QString &voice_id, int rate)
{
    // The previous stream is cancelled so its synthesis stops early and the player drops it
    // without further notices.
    cancel();
    const int sample_rate = engine_->sample_rate();
    current_ = std::make_shared<UtteranceStream>(utterance, sample_rate,
                                                 qint64(sample_rate) * kMaxAheadSeconds);
    {
        std::lock_guard<std::mutex> lock(jobs_mutex_);
        jobs_.push_back({current_, text, voice_id, rate});
    }
    jobs_ready_.notify_one();
    SpeechPlayer *player = player_;
    std::shared_ptr<UtteranceStream> stream = current_;
    // The lambda holds its own shared_ptr, so the stream stays alive after cancel resets current_.
    QMetaObject::invokeMethod(player, [player, stream] { player->play(stream); },
                              Qt::QueuedConnection);
}

void SpeechPipeline::cancel()
{
    if (current_)
        current_->cancel();
    current_.reset();
}

qint64 SpeechPipeline::position_ms() const
{
    return player_->position_ms();
}

void SpeechPipeline::synthesis_loop()
{
    for (;;) {
        Job job;
        {
            std::unique_lock<std::mutex> lock(jobs_mutex_);
            jobs_ready_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
            // quit_ wins over queued jobs: jobs left at shutdown are dropped, not synthesised.
            if (quit_)
                return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        if (!job.stream->cancelled()) {
            QString error;
            if (engine_->synthesize(job.text, job.voice_id, job.rate, *job.stream, &error) != 0)
                qCritical().noquote() << "SpeechPipeline::synthesis_loop - synthesis failed:" << error;
        }
        // Finished even when skipped or failed, so all_read can become true and the player can
        // report the end.
        job.stream->finish();
    }
}

SpeechPlayer::SpeechPlayer(AudioSinkFactory sinks, SpeechPipeline::Notify notify)
    : sinks_(std::move(sinks)), notify_(std::move(notify))
{
}

SpeechPlayer::~SpeechPlayer()
{
    if (sink_)
        sink_->close();
}

void SpeechPlayer::play(std::shared_ptr<UtteranceStream> stream)
{
    // Sink and timer are made lazily here because the constructor ran on the creating thread, not
    // the playback thread.
    if (!sink_)
        sink_ = sinks_();
    if (!timer_) {
        timer_ = new QTimer(this);
        timer_->setTimerType(Qt::PreciseTimer);
        timer_->setInterval(kTickMs);
        connect(timer_, &QTimer::timeout, this, &SpeechPlayer::tick);
    }
    // A stream still playing is replaced without an End notice; the sink is reopened at the new
    // stream's rate.
    if (stream_)
        sink_->close();
    stream_ = std::move(stream);
    sink_->open(stream_->sample_rate());
    timer_->start();
    tick();
}

void SpeechPlayer::tick()
{
    // A cancelled stream is dropped without any further notice.
    if (!stream_ || stream_->cancelled()) {
        finish_stream();
        return;
    }
    sink_->feed(*stream_);
    const qint64 played = sink_->played_samples();
    {
        std::lock_guard<std::mutex> lock(position_mutex_);
        position_samples_ = played;
        position_taken_ns_ = steady_ns();
        position_rate_ = stream_->sample_rate();
        position_speed_ = sink_->speed();
    }
    // Ended needs synthesis finished, every sample taken from the stream, and the sink reporting
    // at least that many played.
    const bool ended = stream_->all_read() && played >= stream_->total_written();
    // At the end due is the maximum, so every remaining mark is reported before the End notice.
    const qint64 due = ended ? std::numeric_limits<qint64>::max() : played;
    const int rate = std::max(1, stream_->sample_rate());
    const QVector<SpeechMark> marks = stream_->take_due_marks(due);
    for (const SpeechMark &mark : marks) {
        PlaybackNotice notice;
        notice.utterance = stream_->id();
        notice.kind = PlaybackNotice::Word;
        notice.position = mark.position;
        notice.length = mark.length;
        // e.g. a mark at sample 11025 with rate 22050 starts at 500 ms.
        notice.audio_ms = mark.sample * 1000 / rate;
        notify_(notice);
    }
    if (ended) {
        PlaybackNotice notice;
        notice.utterance = stream_->id();
        notice.kind = PlaybackNotice::End;
        notice.audio_ms = played * 1000 / rate;
        notify_(notice);
        finish_stream();
    }
}

void SpeechPlayer::finish_stream()
{
    if (timer_)
        timer_->stop();
    if (stream_ && sink_)
        sink_->close();
    stream_.reset();
    // Reset under the lock so position_ms returns -1 from here on.
    std::lock_guard<std::mutex> lock(position_mutex_);
    position_samples_ = -1;
}

qint64 SpeechPlayer::position_ms() const
{
    std::lock_guard<std::mutex> lock(position_mutex_);
    if (position_samples_ < 0 || position_rate_ <= 0)
        return -1;
    // Time since the last tick, scaled by the sink's speed, is added to the recorded position;
    // e.g. 22050 samples at 22050 Hz taken 3 ms ago at speed 1.0 gives 1003 ms.
    const double since = double(steady_ns() - position_taken_ns_) / 1e9 * position_speed_;
    return qint64(double(position_samples_) * 1000.0 / position_rate_ + since * 1000.0);
}
