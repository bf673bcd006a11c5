#pragma once

#include "Clock.h"

#include <QtGlobal>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <list>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// A clock whose time moves only when every thread that uses it waits: the
// threads run one at a time, each until it waits on the clock, so code
// written for the monotonic clock (blocking waits, condition variables)
// runs on simulated time, in an order that depends on nothing else. The
// thread that makes it takes part; spawn() adds others. Of the threads
// waiting, the first to wait whose time has come, or that was notified
// (notify()) and whose condition holds, runs next; when none may, the time
// moves to the earliest end of a wait. As on the monotonic clock, a thread
// nobody notifies waits until its time, whatever its condition: a missing
// wake-up shows. Only run_until() looks at its condition whenever it may.
class SimulatedClock : public Clock
{
public:
    explicit SimulatedClock(qint64 start_ms) : now_(start_ms) {}
    ~SimulatedClock() override
    {
        // Every spawned thread must have ended: finish() first.
        for (std::thread &t : threads_)
            t.join();
    }

    qint64 now_ms() const override { return now_.load(); }

    bool wait_until(std::unique_lock<std::mutex> &lock, std::condition_variable &woken, qint64 until_ms,
                    const std::function<bool()> &done) override
    {
        return wait(lock, &woken, until_ms, done);
    }

    void notify(std::condition_variable &woken) override
    {
        std::lock_guard<std::mutex> guard(mutex_);
        for (Sleeper *s : sleepers_) {
            if (s->woken_by == &woken)
                s->notified = true;
        }
    }

    void sleep_until(qint64 until_ms) override
    {
        Sleeper s;
        s.until_ms = until_ms;
        park(s);
    }

    // Runs what in a thread of its own, once the threads running wait.
    void spawn(std::function<void()> what)
    {
        auto s = std::make_shared<Sleeper>();
        {
            std::lock_guard<std::mutex> guard(mutex_);
            s->until_ms = now_;
            sleepers_.push_back(s.get());
            ++live_;
        }
        threads_.emplace_back([this, s, what] {
            {
                std::unique_lock<std::mutex> guard(mutex_);
                s->woken.wait(guard, [&] { return s->go; });
            }
            what();
            std::lock_guard<std::mutex> guard(mutex_);
            --live_;
            hand_on();
        });
    }

    // Lets the others run until done() holds (checked whenever it is this
    // thread's turn) or until until_ms.
    void run_until(qint64 until_ms, const std::function<bool()> &done = {})
    {
        std::mutex m;
        std::unique_lock<std::mutex> lock(m);
        const std::function<bool()> never = [] { return false; };
        wait(lock, nullptr, until_ms, done ? done : never);
    }

    // Lets the spawned threads run to their end (at most until until_ms);
    // false when some did not end by then.
    bool finish(qint64 until_ms)
    {
        run_until(until_ms, [this] { return live_ == 0; });
        return live_ == 0;
    }

private:
    struct Sleeper
    {
        qint64 until_ms = 0;
        const std::function<bool()> *done = nullptr;
        std::mutex *lock = nullptr; // held while done() is asked
        // What it waits on (none: done() is asked whenever it may run), and
        // whether that was notified since done() was last asked.
        const std::condition_variable *woken_by = nullptr;
        bool notified = false;
        bool go = false;
        std::condition_variable woken;
    };

    bool wait(std::unique_lock<std::mutex> &lock, const std::condition_variable *woken, qint64 until_ms,
              const std::function<bool()> &done)
    {
        Sleeper s;
        s.until_ms = until_ms;
        s.done = &done;
        s.lock = lock.mutex();
        s.woken_by = woken;
        lock.unlock();
        park(s);
        lock.lock();
        return done();
    }

    void park(Sleeper &s)
    {
        std::unique_lock<std::mutex> guard(mutex_);
        sleepers_.push_back(&s);
        hand_on();
        s.woken.wait(guard, [&] { return s.go; });
    }

    // Hands the turn on to the next waiting thread; with mutex_ held, by
    // the thread whose turn it was (no other runs).
    void hand_on()
    {
        auto next = sleepers_.end();
        for (auto it = sleepers_.begin(); it != sleepers_.end() && next == sleepers_.end(); ++it) {
            Sleeper *s = *it;
            if (s->until_ms <= now_) {
                next = it;
            } else if (s->done && (s->notified || !s->woken_by)) {
                std::lock_guard<std::mutex> held(*s->lock);
                if ((*s->done)())
                    next = it;
                s->notified = false;
            }
        }
        if (next == sleepers_.end()) {
            next = std::min_element(sleepers_.begin(), sleepers_.end(),
                                    [](const Sleeper *a, const Sleeper *b) { return a->until_ms < b->until_ms; });
            if (next == sleepers_.end())
                return;
            now_ = std::max(now_.load(), (*next)->until_ms);
        }
        Sleeper *s = *next;
        sleepers_.erase(next);
        s->go = true;
        s->woken.notify_one();
    }

    std::atomic<qint64> now_;
    std::mutex mutex_;
    std::list<Sleeper *> sleepers_; // in the order they began to wait
    std::atomic<int> live_{0}; // spawned threads not ended
    std::vector<std::thread> threads_;
};
