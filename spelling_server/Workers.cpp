/*
 * Runs submitted jobs on a pool of at least one thread, each of which first raises its own nice
 * value by nice_increment. run queues a pointer to a Job on its own stack, wakes one worker
 * through queued_, and blocks on finished_ until a worker sets done. The destructor sets stopping_
 * under mutex_, wakes all workers and joins them, and workers drain the jobs still queued before
 * they exit.
 */
#include "Workers.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

Workers::Workers(int count, int nice_increment)
{
    for (int i = 0; i < (count > 0 ? count : 1); ++i)
        threads_.emplace_back([this, nice_increment] { work(nice_increment); });
}

Workers::~Workers()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    queued_.notify_all();
    for (std::thread &t : threads_)
        t.join();
}

void Workers::run(const std::function<void()> &job)
{
    Job queued;
    queued.work = &job;
    std::unique_lock<std::mutex> lock(mutex_);
    jobs_.push_back(&queued);
    queued_.notify_one();
    // The Job lives in this frame, so returning only once done is set keeps the worker's pointer
    // to it valid.
    finished_.wait(lock, [&queued] { return queued.done; });
}

void Workers::work(int nice_increment)
{
    // On Linux the nice value belongs to the thread.
    const id_t thread = id_t(syscall(SYS_gettid));
    setpriority(PRIO_PROCESS, thread, getpriority(PRIO_PROCESS, thread) + nice_increment);

    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
        queued_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
        // The queue can only be empty here when stopping_ is set, so queued jobs are still run
        // before the thread ends.
        if (jobs_.empty())
            return;
        Job *job = jobs_.front();
        jobs_.pop_front();
        lock.unlock();
        (*job->work)();
        lock.lock();
        job->done = true;
        finished_.notify_all();
    }
}
