#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

// At most a given number of callers at once; the others wait for a turn.
// Waiting callers are served by rank first (0 before 1, and so on: the
// caller tells how urgent it is), and within a rank the turns are shared
// fairly between keys (client addresses), in proportion to each key's
// weight (the accounts it is signing in, so that a class behind one
// address weighs as the pupils it holds): every caller is stamped with its
// key's share used so far, and a turn that ends goes to the waiting caller
// with the least, first come first served among equals. A few clients
// signing in in a loop cannot take every turn from the others, and a key
// that has been idle starts level with the busiest. The turn that ends is
// handed to that one caller alone: nobody else wakes.
// Nobody waits without end: the time a turn takes is measured, and a
// caller whose turn cannot come within max_wait_ms (from the callers ahead
// of it), or before its own deadline, is refused at once with that
// expected wait; one pushed back past its deadline by more urgent callers
// is refused then.
class Turns
{
    struct Waiter
    {
        std::condition_variable handed;
        bool granted = false;
    };
    using Place = std::tuple<int, double, unsigned long long>; // rank, stamp, arrival

public:
    // No key weighs more than a class of pupils behind one address.
    static constexpr int kMaxWeight = 30;
    using Clock = std::chrono::steady_clock;

    // turn_ms: what a turn is expected to take until one has been timed.
    explicit Turns(int at_once, qint64 max_wait_ms = 3000, qint64 turn_ms = 250)
        : at_once_(at_once > 0 ? at_once : 1), max_wait_ms_(max_wait_ms),
          turn_ms_(double(std::max(turn_ms, qint64(1))))
    {
    }

    // Holds a turn while it lives, unless it was refused (held() false).
    class Turn
    {
    public:
        explicit Turn(Turns &turns, const QString &key = QString(), int weight = 1, int rank = 0,
                      Clock::time_point deadline = Clock::time_point::max())
            : turns_(turns)
        {
            std::unique_lock<std::mutex> lock(turns_.mutex_);
            if (turns_.taken_ < turns_.at_once_ && turns_.waiting_.empty()) {
                take(key, weight);
                return;
            }
            const Place place{rank, turns_.stamp(key, weight), turns_.arrivals_++};
            const auto at = turns_.waiting_.emplace(place, &waiter_).first;
            const qint64 expected = turns_.expected_ms(at);
            if (expected > turns_.max_wait_ms_
                || Clock::now() + std::chrono::milliseconds(expected) > deadline) {
                // Refused: its share stays unused.
                turns_.waiting_.erase(at);
                retry_after_ms_ = expected;
                return;
            }
            turns_.used_[key] = std::get<1>(place);
            // The turn that ends is handed over: taken_ stays.
            if (!waiter_.handed.wait_until(lock, deadline, [this] { return waiter_.granted; })) {
                retry_after_ms_ = turns_.expected_ms(turns_.waiting_.find(place));
                turns_.waiting_.erase(place);
                return;
            }
            take(key, weight);
        }
        ~Turn()
        {
            if (!held_)
                return;
            std::lock_guard<std::mutex> lock(turns_.mutex_);
            // The time a turn takes, smoothed over the last few.
            const double took =
                double(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start_).count());
            turns_.turn_ms_ += (std::max(took, 1.0) - turns_.turn_ms_) / 8;
            if (turns_.waiting_.empty()) {
                --turns_.taken_;
                return;
            }
            const auto next = turns_.waiting_.begin();
            turns_.level_ = std::max(turns_.level_, std::get<1>(next->first));
            next->second->granted = true;
            next->second->handed.notify_one();
            turns_.waiting_.erase(next);
            // Keys at or below the level count as idle ones: forgotten.
            if (turns_.used_.size() > 1000) {
                for (auto it = turns_.used_.begin(); it != turns_.used_.end();)
                    it = *it <= turns_.level_ ? turns_.used_.erase(it) : std::next(it);
            }
        }
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

        bool held() const { return held_; }
        // Refused: the wait expected for a turn.
        qint64 retry_after_ms() const { return retry_after_ms_; }

    private:
        void take(const QString &key, int weight)
        {
            if (!waiter_.granted) {
                ++turns_.taken_;
                turns_.used_[key] = turns_.stamp(key, weight);
            }
            held_ = true;
            start_ = Clock::now();
        }

        Turns &turns_;
        Turns::Waiter waiter_;
        bool held_ = false;
        qint64 retry_after_ms_ = 0;
        Clock::time_point start_;
    };

    // Callers waiting for a turn.
    int waiting() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return int(waiting_.size());
    }

private:
    // The stamp of key's next caller: its share used with this one's.
    double stamp(const QString &key, int weight) const
    {
        return std::max(used_.value(key), level_) + 1.0 / std::min(std::max(weight, 1), kMaxWeight);
    }

    // The wait expected for the waiting caller at: the turns ahead of it
    // (those under way and those waiting before it) as they end, at_once_
    // at a time.
    qint64 expected_ms(std::map<Place, Waiter *>::const_iterator at) const
    {
        const auto ahead = std::distance(waiting_.cbegin(), at);
        return qint64(double(ahead + 1) * turn_ms_ / at_once_ + 0.5);
    }

    const int at_once_;
    const qint64 max_wait_ms_;
    mutable std::mutex mutex_;
    int taken_ = 0;
    double turn_ms_; // what a turn takes, as measured
    double level_ = 0; // the highest stamp served
    unsigned long long arrivals_ = 0;
    QHash<QString, double> used_; // by key: the stamp of its latest caller
    std::map<Place, Waiter *> waiting_;
};
