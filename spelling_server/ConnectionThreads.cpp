#include "ConnectionThreads.h"

#include <QDebug>

// A connection thread's part in the pool's bookkeeping (under its mutex but
// for evicted, which the thread reads as it waits).
struct ConnectionThreads::Waiter
{
    ConnectionThreads *pool = nullptr;
    bool waiting = false;
    std::multimap<qint64, Waiter *>::iterator at;
    std::atomic<bool> evicted{false};
};

namespace {
thread_local ConnectionThreads::Waiter this_thread;
}

void ConnectionThreads::enqueue(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(fn));
    if (int(jobs_.size()) > idle_ && int(threads_.size()) < max_threads_) {
        threads_.emplace_back([this] { work(); });
        if (threads_.size() % 100 == 0)
            qDebug() << "ConnectionThreads - threads:" << threads_.size();
    } else {
        job_ready_.notify_one();
        make_room(int(jobs_.size()) - idle_ - evicting_);
    }
}

void ConnectionThreads::make_room(int connections)
{
    for (auto it = waiting_.begin(); connections > 0 && it != waiting_.end(); --connections) {
        Waiter *waiter = it->second;
        waiter->waiting = false;
        waiter->evicted = true;
        it = waiting_.erase(it);
        ++evicting_;
        // One line for every so many, so that a flood does not fill the log.
        if (evicted_++ % 1000 == 0)
            qDebug() << "ConnectionThreads - closed connections waiting longest for their"
                        " clients to make room for others:"
                     << evicted_;
    }
}

void ConnectionThreads::mark_waiting(bool waiting, qint64 since_ms)
{
    Waiter &me = this_thread;
    if (!me.pool)
        return;
    std::lock_guard<std::mutex> lock(me.pool->mutex_);
    if (me.waiting)
        me.pool->waiting_.erase(me.at);
    me.waiting = waiting && !me.evicted;
    if (me.waiting)
        me.at = me.pool->waiting_.emplace(since_ms, &me);
}

bool ConnectionThreads::evicted() { return this_thread.evicted.load(std::memory_order_relaxed); }

void ConnectionThreads::shutdown()
{
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
        threads.swap(threads_);
    }
    job_ready_.notify_all();
    for (std::thread &t : threads)
        t.join();
}

void ConnectionThreads::work()
{
    Waiter &me = this_thread;
    me.pool = this;
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        ++idle_;
        job_ready_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        --idle_;
        if (jobs_.empty())
            return; // stopping
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        job = nullptr;
        lock.lock();
        if (me.waiting)
            waiting_.erase(me.at);
        me.waiting = false;
        if (me.evicted) {
            me.evicted = false;
            --evicting_;
        }
    }
}
