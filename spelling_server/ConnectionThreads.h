#pragma once

#include <httplib.h>

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

// The threads that serve connections: one per open connection, started when
// none is free, up to a limit; past it connections wait in a queue. A slow
// or idle client thus holds its own thread only, while the checking itself is
// bounded elsewhere (Checker, the sign-in turns). When connections queue,
// those that have waited longest for their client (a TLS handshake or a
// request head not yet whole) give their threads up: a flood of clients
// that trickle cannot keep the others waiting.
class ConnectionThreads : public httplib::TaskQueue
{
public:
    explicit ConnectionThreads(int max_threads) : max_threads_(max_threads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Called on a connection's thread: its connection waits for its client
    // since since_ms (until waiting_over()), and may be asked to give its
    // thread up meanwhile. Nothing on a thread of another kind.
    static void waiting_since(qint64 since_ms) { mark_waiting(true, since_ms); }
    static void waiting_over() { mark_waiting(false, 0); }
    // True once the connection of this thread was asked to give it up: it
    // closes.
    static bool evicted();

    struct Waiter;

private:
    static void mark_waiting(bool waiting, qint64 since_ms);
    void work();
    void make_room(int connections);

    const int max_threads_;
    std::mutex mutex_;
    std::condition_variable job_ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
    // The connections waiting for their clients, longest first, and those
    // asked to give their threads up that have not yet done so.
    std::multimap<qint64, Waiter *> waiting_;
    int evicting_ = 0;
    quint64 evicted_ = 0;
};
