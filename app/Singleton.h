#ifndef QUILLORY_APP_SINGLETON_H
#define QUILLORY_APP_SINGLETON_H

#include <QMutex>
#include <QThread>

#include <atomic>

// The process-wide object of type T, the one way every `instance()` of the
// program is built. get(create) makes it on first use: the caller that wins
// a non-blocking lock (each type has its own) runs create() and publishes its
// result, any other caller sleeps 1 ms at a time until the object is there.
// create() returns null when the allocation failed; the next caller then
// tries again. The object lives until the process ends.
//
// Only `main` and the `instance()` functions use it: code below them takes
// its services as arguments, and tests build their own objects.
template <typename T>
class ProcessSingleton
{
public:
    template <typename Create>
    static T *get(Create create)
    {
        for (;;) {
            T *p = object_.load(std::memory_order_acquire);
            if (p)
                return p;
            if (lock_.tryLock()) {
                p = object_.load(std::memory_order_acquire);
                if (!p) {
                    p = create();
                    if (p)
                        object_.store(p, std::memory_order_release);
                }
                lock_.unlock();
                return p;
            }
            QThread::msleep(1);
        }
    }

    // The object when it was made, null otherwise; never makes it.
    static T *existing() { return object_.load(std::memory_order_acquire); }

private:
    static inline std::atomic<T *> object_{nullptr};
    static inline QBasicMutex lock_;
};

#endif
