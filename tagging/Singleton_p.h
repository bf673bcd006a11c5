#ifndef TAGGING_SINGLETON_P_H
#define TAGGING_SINGLETON_P_H

#include <QMutex>
#include <QThread>

#include <atomic>
#include <new>

namespace tagging::detail {

// Process-wide object created on first use: the caller that wins the lock
// constructs it, the others wait 1 ms at a time until it is published.
// Returns null when the allocation failed.
template <typename T>
T* singleton(std::atomic<T*>& object, QMutex& lock)
{
  for (;;) {
    T* p = object.load(std::memory_order_acquire);
    if (p)
      return p;
    if (lock.tryLock()) {
      p = object.load(std::memory_order_acquire);
      if (!p) {
        p = new (std::nothrow) T();
        object.store(p, std::memory_order_release);
      }
      lock.unlock();
      return p;
    }
    QThread::msleep(1);
  }
}

} // namespace tagging::detail

#endif
