#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>
#include <utility>

// At most a given number of callers at once; the others wait for a turn.
// Turns are shared fairly between keys (client addresses), in proportion to
// each key's weight (the sign-ins it has under way, so that a class behind
// one address weighs as the pupils it holds): every caller is stamped with
// its key's share used so far, and a turn that ends goes to the waiting
// caller with the least, first come first served among equals. A few
// clients signing in in a loop cannot take every turn from the others, and
// a key that has been idle starts level with the busiest.
class Turns
{
public:
    // No key weighs more than a class of pupils behind one address.
    static constexpr int kMaxWeight = 30;

    explicit Turns(int at_once) : at_once_(at_once > 0 ? at_once : 1) {}

    // Holds a turn while it lives.
    class Turn
    {
    public:
        explicit Turn(Turns &turns, const QString &key = QString(), int weight = 1) : turns_(turns)
        {
            std::unique_lock<std::mutex> lock(turns_.mutex_);
            double &used = turns_.used_[key];
            used = std::max(used, turns_.level_) + 1.0 / std::min(std::max(weight, 1), kMaxWeight);
            if (turns_.taken_ < turns_.at_once_ && turns_.waiting_.empty()) {
                ++turns_.taken_;
                return;
            }
            Waiter waiter;
            turns_.waiting_.emplace(std::make_pair(used, turns_.arrivals_++), &waiter);
            // The turn that ends is handed over: taken_ stays.
            waiter.handed.wait(lock, [&waiter] { return waiter.granted; });
        }
        ~Turn()
        {
            std::lock_guard<std::mutex> lock(turns_.mutex_);
            if (turns_.waiting_.empty()) {
                --turns_.taken_;
                return;
            }
            const auto next = turns_.waiting_.begin();
            turns_.level_ = next->first.first;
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

    private:
        Turns &turns_;
    };

private:
    struct Waiter
    {
        std::condition_variable handed;
        bool granted = false;
    };

    const int at_once_;
    std::mutex mutex_;
    int taken_ = 0;
    double level_ = 0;              // the stamp of the caller served last
    unsigned long long arrivals_ = 0;
    QHash<QString, double> used_;   // by key: the stamp of its latest caller
    std::map<std::pair<double, unsigned long long>, Waiter *> waiting_; // by stamp, arrival
};
