#pragma once

#include <httplib.h>

#include <QtGlobal>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

// The threads that serve connections: one per open connection, started when
// none is free, up to a limit; past it connections wait in a queue. A slow
// or idle client thus holds its own thread only, while the checking itself is
// bounded elsewhere (Checker, the sign-in turns). When connections queue,
// connections waiting for their client (a TLS handshake, a request head not
// yet whole, or the next request) give their threads up, first those of the
// client addresses holding the most such connections, and of one address
// the one that has waited longest: a flood of clients that trickle cannot
// keep the others waiting, and an address's only connection goes last.
class ConnectionThreads : public httplib::TaskQueue
{
public:
    explicit ConnectionThreads(int max_threads) : max_threads_(max_threads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

    // Called on a connection's thread as it starts serving a connection:
    // the client's address, which its waiting counts against.
    static void serving(const std::string &address);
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
    // The connections of one client address waiting for their client,
    // longest first.
    using Waiting = std::multimap<qint64, Waiter *>;
    using Addresses = std::map<std::string, Waiting>;
    // An address's place in the order in which waiting connections give
    // their threads up: most waiting first, then the longest waiting.
    struct Rank
    {
        size_t waiting;
        qint64 since_ms;
        Addresses::const_iterator address;
        bool operator<(const Rank &other) const;
    };

    static void mark_waiting(bool waiting, qint64 since_ms);
    void work();
    void make_room(int connections);
    // Under the mutex: me starts or stops waiting.
    void add_waiting(Waiter &me, qint64 since_ms);
    void remove_waiting(Waiter &me);
    static Rank rank(Addresses::const_iterator address);

    const int max_threads_;
    std::mutex mutex_;
    std::condition_variable job_ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
    // The connections waiting for their clients, by client address and in
    // the order they give their threads up; and those asked to give their
    // threads up that have not yet done so.
    Addresses waiting_;
    std::set<Rank> ranks_;
    int evicting_ = 0;
    quint64 evicted_ = 0;
};
