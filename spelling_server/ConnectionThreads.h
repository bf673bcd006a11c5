#pragma once

#include <httplib.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// The threads that serve connections: one per open connection, started when
// none is free, up to a limit; past it connections wait in a queue. A slow
// or idle client thus holds its own thread only, while the checking itself is
// bounded elsewhere (Checker, the sign-in turns).
class ConnectionThreads : public httplib::TaskQueue
{
public:
    explicit ConnectionThreads(int max_threads) : max_threads_(max_threads) {}
    ~ConnectionThreads() override { shutdown(); }

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    void work();

    const int max_threads_;
    std::mutex mutex_;
    std::condition_variable job_ready_;
    std::deque<std::function<void()>> jobs_;
    std::vector<std::thread> threads_;
    int idle_ = 0;
    bool stopping_ = false;
};
