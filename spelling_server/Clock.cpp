/*
 * SteadyClock implements Clock with monotonic_ms() and real condition-variable waits, and steady()
 * hands out the single static instance to all callers.
 */
#include "Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

class SteadyClock : public Clock
{
public:
    qint64 now_ms() const override { return monotonic_ms(); }

    bool wait_until(std::unique_lock<std::mutex> &lock, std::condition_variable &woken, qint64 until_ms,
                    const std::function<bool()> &done) override
    {
        while (!done()) {
            const qint64 left = until_ms - monotonic_ms();
            if (left <= 0)
                return false;
            // Waits at most a minute at a time; every wakeup, spurious or not, goes back through
            // the loop, which checks done() and the time left again.
            woken.wait_for(lock, std::chrono::milliseconds(std::min(left, qint64(60000))));
        }
        return true;
    }

    void sleep_until(qint64 until_ms) override
    {
        const qint64 left = until_ms - monotonic_ms();
        if (left > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
    }

    void notify(std::condition_variable &woken) override { woken.notify_all(); }
};

} // namespace

Clock &Clock::steady()
{
    static SteadyClock clock;
    return clock;
}
