#ifndef QUILLORY_APP_SINGLETON_H
#define QUILLORY_APP_SINGLETON_H

#include <QMutex>
#include <QThread>

#include <atomic>

// Process-wide object created on first use: the caller that wins a
// non-blocking lock runs create() and publishes its result, any other caller
// sleeps 1 ms at a time until the object is there. create() returns null when
// the allocation failed; the next caller then tries again.
template <typename T, typename Create>
T *process_singleton(std::atomic<T *> &object, QBasicMutex &lock, Create create)
{
    for (;;) {
        T *p = object.load(std::memory_order_acquire);
        if (p)
            return p;
        if (lock.tryLock()) {
            p = object.load(std::memory_order_acquire);
            if (!p) {
                p = create();
                if (p)
                    object.store(p, std::memory_order_release);
            }
            lock.unlock();
            return p;
        }
        QThread::msleep(1);
    }
}

#endif
