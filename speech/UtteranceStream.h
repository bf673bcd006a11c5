#pragma once

#include <QtGlobal>
#include <QVector>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

// A word of an utterance: where its audio starts and where it stands in the
// spoken text (UTF-16 units).
struct SpeechMark
{
    qint64 sample = 0;
    int position = 0;
    int length = 0;
};

// The audio and word marks of one utterance, written by the synthesis thread
// and read by the playback thread. The writer waits while it is more than
// `max_ahead` samples ahead of the reader, so a long text never needs all of
// its audio in memory. Cancelling wakes and stops the writer.
class UtteranceStream
{
public:
    UtteranceStream(quint64 id, int sample_rate, qint64 max_ahead);

    quint64 id() const { return id_; }
    int sample_rate() const { return sample_rate_; }

    // Synthesis side. Marks must be added before the samples they point into.
    bool write(const qint16 *samples, int count);  // false once cancelled
    void add_mark(const SpeechMark &mark);
    void finish();

    // Playback side. `out` may be null: the samples are then only consumed.
    int read(qint16 *out, int max);
    // Marks whose first sample has been played.
    QVector<SpeechMark> take_due_marks(qint64 played);
    bool all_read() const;  // finished and every sample read
    qint64 total_written() const;

    void cancel();
    bool cancelled() const { return cancelled_.load(); }

private:
    const quint64 id_;
    const int sample_rate_;
    const qint64 max_ahead_;
    mutable std::mutex mutex_;
    std::condition_variable room_;
    std::vector<qint16> samples_;
    size_t read_offset_ = 0;
    qint64 written_ = 0;
    qint64 read_ = 0;
    QVector<SpeechMark> marks_;
    int next_mark_ = 0;
    bool finished_ = false;
    std::atomic<bool> cancelled_{false};
};
