#pragma once

#include <QElapsedTimer>

#include <condition_variable>
#include <functional>
#include <mutex>

// Milliseconds on a monotonic clock (from the first call), for the service's
// time limits.
inline qint64 monotonic_ms()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

// The time the sign-in path reads and waits on: the monotonic clock in the
// service, a simulated one in its tests (where every wait goes through it).
class Clock
{
public:
    virtual ~Clock() = default;
    virtual qint64 now_ms() const = 0;
    // With lock held on woken's mutex: waits until done() is true (checked
    // with the lock held, whenever woken is notified through notify()) or
    // until until_ms; tells done().
    virtual bool wait_until(std::unique_lock<std::mutex> &lock, std::condition_variable &woken, qint64 until_ms,
                            const std::function<bool()> &done) = 0;
    // Waits until until_ms.
    virtual void sleep_until(qint64 until_ms) = 0;
    // Wakes those waiting on woken (wait_until), with its mutex held: only
    // they ask done() again before their time.
    virtual void notify(std::condition_variable &woken) = 0;

    // monotonic_ms(), waits on the system's clock.
    static Clock &steady();
};
