/*
 * Runs connection jobs on a pool of threads that grows up to max_threads_, and takes threads back
 * when jobs queue with none free. Each pool thread has a thread-local Waiter. While its connection
 * waits for the client, that Waiter is filed under the client's address in waiting_, and the
 * address is ranked in ranks_. make_room flags the front waiters as evicted. Once a flagged job
 * ends, work() clears the flag and evicting_. Everything but the flag is kept under mutex_.
 */
#include "ConnectionThreads.h"

#include <QDebug>

// A connection thread's part in the pool's bookkeeping (under its mutex but
// for evicted, which the thread reads as it waits).
struct ConnectionThreads::Waiter
{
    ConnectionThreads *pool = nullptr;
    std::string address; // of the client served, set and read by the thread alone
    bool waiting = false;
    Addresses::iterator in; // while waiting
    Waiting::iterator at;
    std::atomic<bool> evicted{false};
};

namespace {
// Its pool stays null on any thread not run by work(), so mark_waiting does nothing there.
thread_local ConnectionThreads::Waiter this_thread;
}

void ConnectionThreads::enqueue(std::function<void()> fn)
{
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_.push_back(std::move(fn));
    // More jobs than idle threads means one would wait: with 0 idle and 1 job a thread starts,
    // unless max_threads_ already run.
    if (int(jobs_.size()) > idle_ && int(threads_.size()) < max_threads_) {
        threads_.emplace_back([this] { work(); });
        if (threads_.size() % 100 == 0)
            qDebug() << "ConnectionThreads - threads:" << threads_.size();
    } else {
        job_ready_.notify_one();
        // Asks only for the queued jobs that neither an idle thread nor an eviction under way
        // covers: 3 jobs, 1 idle and 1 evicting ask one more.
        make_room(int(jobs_.size()) - idle_ - evicting_);
    }
}

void ConnectionThreads::make_room(int connections)
{
    for (; connections > 0 && !ranks_.empty(); --connections) {
        // The first rank's address holds the most waiting connections, and its map's first entry,
        // with the smallest since_ms, has waited longest.
        Waiter *waiter = ranks_.begin()->address->second.begin()->second;
        remove_waiting(*waiter);
        waiter->evicted = true;
        ++evicting_;
        // One line for every so many, so that a flood does not fill the log.
        if (evicted_++ % 1000 == 0)
            qDebug() << "ConnectionThreads - closed connections waiting for their clients, of the"
                        " addresses holding the most, to make room for others:"
                     << evicted_;
    }
}

bool ConnectionThreads::Rank::operator<(const Rank &other) const
{
    if (waiting != other.waiting)
        return waiting > other.waiting;
    if (since_ms != other.since_ms)
        return since_ms < other.since_ms;
    return address->first < other.address->first;
}

ConnectionThreads::Rank ConnectionThreads::rank(Addresses::const_iterator address)
{
    // A rank's key holds the address's count and oldest entry, so it must be erased before that
    // map changes and reinserted after, or erase misses it.
    return Rank{address->second.size(), address->second.begin()->first, address};
}

void ConnectionThreads::add_waiting(Waiter &me, qint64 since_ms)
{
    me.in = waiting_.try_emplace(me.address).first;
    if (!me.in->second.empty())
        ranks_.erase(rank(me.in));
    me.at = me.in->second.emplace(since_ms, &me);
    ranks_.insert(rank(me.in));
    me.waiting = true;
}

void ConnectionThreads::remove_waiting(Waiter &me)
{
    ranks_.erase(rank(me.in));
    me.in->second.erase(me.at);
    if (me.in->second.empty())
        waiting_.erase(me.in);
    else
        ranks_.insert(rank(me.in));
    me.waiting = false;
}

void ConnectionThreads::serving(const std::string &address) { this_thread.address = address; }

void ConnectionThreads::mark_waiting(bool waiting, qint64 since_ms)
{
    Waiter &me = this_thread;
    if (!me.pool)
        return;
    std::lock_guard<std::mutex> lock(me.pool->mutex_);
    if (me.waiting)
        me.pool->remove_waiting(me);
    // An evicted connection is not filed again, so make_room cannot pick it twice.
    if (waiting && !me.evicted)
        me.pool->add_waiting(me, since_ms);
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
        // Woken with no job only when stopping; any queued jobs still run first.
        if (jobs_.empty())
            return; // stopping
        std::function<void()> job = std::move(jobs_.front());
        jobs_.pop_front();
        lock.unlock();
        job();
        // Destroys the job's captures before the mutex is retaken.
        job = nullptr;
        lock.lock();
        // A job that ended while marked waiting would otherwise leave a dangling entry for
        // make_room to pick.
        if (me.waiting)
            remove_waiting(me);
        me.address.clear();
        if (me.evicted) {
            me.evicted = false;
            --evicting_;
        }
    }
}
