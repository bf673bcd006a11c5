#include "WatchedSinks.h"

#include <QCoreApplication>
#include <QTest>

namespace {

class CountingSink : public SilentSink
{
public:
    CountingSink(double speed, std::shared_ptr<std::atomic<int>> closed)
        : SilentSink(speed), closed_(std::move(closed))
    {
    }
    int open(int sample_rate) override
    {
        open_ = true;
        return SilentSink::open(sample_rate);
    }
    void close() override
    {
        SilentSink::close();
        if (open_)
            ++*closed_;
        open_ = false;
    }

private:
    std::shared_ptr<std::atomic<int>> closed_;
    bool open_ = false;
};

} // namespace

WatchedSinks::WatchedSinks(double speed)
    : speed_(speed), closed_(std::make_shared<std::atomic<int>>(0))
{
}

AudioSinkFactory WatchedSinks::factory() const
{
    const double speed = speed_;
    std::shared_ptr<std::atomic<int>> closed = closed_;
    return [speed, closed] { return std::make_unique<CountingSink>(speed, closed); };
}

int WatchedSinks::closed() const
{
    return closed_->load();
}

bool WatchedSinks::quiet(int utterances, int timeout_ms) const
{
    const bool done = QTest::qWaitFor([this, utterances] { return closed() >= utterances; }, timeout_ms);
    QCoreApplication::sendPostedEvents();
    return done;
}
