/*
 * Counts how many speech sinks were closed and records how much audio the last closed one played,
 * so a test can wait until playback has finished. Each CountingSink shares two atomic counters
 * with the WatchedSinks that made it: a close that follows an open bumps the count and stores the
 * played milliseconds. factory() hands out a closure that builds such sinks. quiet() polls the
 * count and then flushes posted events.
 */
#include "WatchedSinks.h"

#include <QCoreApplication>
#include <QTest>

namespace {

class CountingSink : public SilentSink
{
public:
    CountingSink(double speed, std::shared_ptr<std::atomic<int>> closed,
                 std::shared_ptr<std::atomic<qint64>> played_ms)
        : SilentSink(speed), closed_(std::move(closed)), played_ms_(std::move(played_ms))
    {
    }
    int open(int sample_rate) override
    {
        // Lets close() count only sinks that were really opened.
        open_ = true;
        sample_rate_ = sample_rate;
        return SilentSink::open(sample_rate);
    }
    void close() override
    {
        SilentSink::close();
        // A close without an open is not counted, and resetting open_ keeps a second close from
        // counting twice.
        if (open_) {
            *played_ms_ = sample_rate_ > 0 ? played_samples() * 1000 / sample_rate_ : 0;
            ++*closed_;
        }
        open_ = false;
    }

private:
    std::shared_ptr<std::atomic<int>> closed_;
    std::shared_ptr<std::atomic<qint64>> played_ms_;
    bool open_ = false;
    int sample_rate_ = 0;
};

} // namespace

WatchedSinks::WatchedSinks(double speed)
    : speed_(speed), closed_(std::make_shared<std::atomic<int>>(0)),
      last_played_ms_(std::make_shared<std::atomic<qint64>>(-1))
{
}

AudioSinkFactory WatchedSinks::factory() const
{
    // Copies, not `this`, go into the closure, and each sink shares ownership of the counters.
    const double speed = speed_;
    std::shared_ptr<std::atomic<int>> closed = closed_;
    std::shared_ptr<std::atomic<qint64>> played_ms = last_played_ms_;
    return [speed, closed, played_ms] { return std::make_unique<CountingSink>(speed, closed, played_ms); };
}

qint64 WatchedSinks::last_played_ms() const
{
    return last_played_ms_->load();
}

int WatchedSinks::closed() const
{
    return closed_->load();
}

bool WatchedSinks::quiet(int utterances, int timeout_ms) const
{
    const bool done = QTest::qWaitFor([this, utterances] { return closed() >= utterances; }, timeout_ms);
    // The wait result is kept, but the posted events are delivered even on timeout.
    QCoreApplication::sendPostedEvents();
    return done;
}
