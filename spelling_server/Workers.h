#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

// Threads of lower priority (a higher nice value) that do the slow spelling
// work, so that sign-ins and the threads reading and answering connections
// get the processors first while spelling keeps every processor busy.
class Workers
{
public:
    Workers(int count, int nice_increment);
    ~Workers();
    Workers(const Workers &) = delete;
    Workers &operator=(const Workers &) = delete;

    // Runs job on one of the threads (waiting for a free one) and returns
    // when it is done.
    void run(const std::function<void()> &job);

    int count() const { return int(threads_.size()); }

private:
    struct Job
    {
        const std::function<void()> *work = nullptr;
        bool done = false;
    };
    void work(int nice_increment);

    std::mutex mutex_;
    std::condition_variable queued_;
    std::condition_variable finished_;
    std::deque<Job *> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};
