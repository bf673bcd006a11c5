#pragma once

#include <QHash>
#include <QString>

#include <condition_variable>
#include <deque>
#include <list>
#include <mutex>

// At most a given number of callers at once; the others wait for a turn.
// Turns are shared fairly between keys (client addresses): a turn that ends
// goes to the key that has waited for one longest, and each key's callers
// come first come, first served, so that a few clients sending in a loop
// cannot take every turn from the others.
class Turns
{
public:
    explicit Turns(int at_once) : at_once_(at_once > 0 ? at_once : 1) {}

    // Holds a turn while it lives.
    class Turn
    {
    public:
        explicit Turn(Turns &turns, const QString &key = QString()) : turns_(turns)
        {
            std::unique_lock<std::mutex> lock(turns_.mutex_);
            if (turns_.taken_ < turns_.at_once_ && turns_.order_.empty()) {
                ++turns_.taken_;
                return;
            }
            Waiter waiter;
            std::deque<Waiter *> &queue = turns_.waiting_[key];
            if (queue.empty())
                turns_.order_.push_back(key);
            queue.push_back(&waiter);
            // The turn that ends is handed over: taken_ stays.
            waiter.handed.wait(lock, [&waiter] { return waiter.granted; });
        }
        ~Turn()
        {
            std::lock_guard<std::mutex> lock(turns_.mutex_);
            if (turns_.order_.empty()) {
                --turns_.taken_;
                return;
            }
            const QString key = turns_.order_.front();
            turns_.order_.pop_front();
            const auto queue = turns_.waiting_.find(key);
            Waiter *next = queue->front();
            queue->pop_front();
            if (queue->empty())
                turns_.waiting_.erase(queue);
            else
                turns_.order_.push_back(key); // its next caller after the other keys'
            next->granted = true;
            next->handed.notify_one();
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
    std::list<QString> order_;                    // keys with callers waiting, next first
    QHash<QString, std::deque<Waiter *>> waiting_; // their callers, first come first
};
