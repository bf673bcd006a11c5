#include "ConnectionThreads.h"

#include <QDebug>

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
    }
}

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
    }
}
