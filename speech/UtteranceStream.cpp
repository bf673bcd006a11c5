/*
 * Carries samples and word marks between the synthesis thread, which writes, and the playback
 * side, which reads, under one mutex. write blocks while max_ahead_ samples are unread and returns
 * false once cancelled; read wakes it. written_ and read_ count the whole utterance while samples_
 * is compacted from the front.
 */
#include "UtteranceStream.h"

#include <algorithm>
#include <cstring>

UtteranceStream::UtteranceStream(quint64 id, int sample_rate, qint64 max_ahead)
    : id_(id), sample_rate_(sample_rate), max_ahead_(std::max<qint64>(1, max_ahead))
{
}

bool UtteranceStream::write(const qint16 *samples, int count)
{
    std::unique_lock<std::mutex> lock(mutex_);
    // Room is checked before inserting, so one large write may exceed max_ahead_ by up to count
    // samples.
    room_.wait(lock, [this] { return cancelled_.load() || written_ - read_ < max_ahead_; });
    if (cancelled_.load())
        return false;
    if (count > 0) {
        samples_.insert(samples_.end(), samples, samples + count);
        written_ += count;
    }
    return true;
}

void UtteranceStream::add_mark(const SpeechMark &mark)
{
    std::lock_guard<std::mutex> lock(mutex_);
    marks_.append(mark);
}

void UtteranceStream::finish()
{
    std::lock_guard<std::mutex> lock(mutex_);
    finished_ = true;
}

int UtteranceStream::read(qint16 *out, int max)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Negative max reads nothing; a null out still advances past the samples.
    const int count = int(std::min<size_t>(size_t(std::max(0, max)), samples_.size() - read_offset_));
    if (out && count > 0)
        std::memcpy(out, samples_.data() + read_offset_, size_t(count) * sizeof(qint16));
    read_offset_ += size_t(count);
    read_ += count;
    // Read samples are erased only past 65536 and over half the buffer, so compaction stays rare;
    // read_ keeps counting.
    if (read_offset_ > 65536 && read_offset_ * 2 > samples_.size()) {
        samples_.erase(samples_.begin(), samples_.begin() + std::ptrdiff_t(read_offset_));
        read_offset_ = 0;
    }
    if (count > 0)
        room_.notify_all();
    return count;
}

QVector<SpeechMark> UtteranceStream::take_due_marks(qint64 played)
{
    std::lock_guard<std::mutex> lock(mutex_);
    QVector<SpeechMark> due;
    // Marks are taken in the order added, stopping at the first not yet played.
    while (next_mark_ < marks_.size() && marks_.at(next_mark_).sample < played)
        due.append(marks_.at(next_mark_++));
    return due;
}

bool UtteranceStream::all_read() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    // Needs finished_, so a momentarily empty stream still being synthesised is not all read.
    return finished_ && read_offset_ == samples_.size();
}

qint64 UtteranceStream::total_written() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return written_;
}

void UtteranceStream::cancel()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        // Set under the mutex so a writer between its predicate check and its wait cannot miss the
        // notify.
        cancelled_.store(true);
    }
    room_.notify_all();
}
