#include "Throttle.h"

#include <algorithm>

qint64 Throttle::delay(const QString &key, int failures) const
{
    const int free = key.startsWith(QLatin1String("a:")) ? kFreeAddressFailures : kFreeUserFailures;
    if (failures < free)
        return 0;
    const int doublings = std::min(failures - free, 16);
    return std::min(kFirstDelayMs << doublings, kMaxDelayMs);
}

qint64 Throttle::admit(const QStringList &keys, qint64 now_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    qint64 wait = 0;
    for (const QString &key : keys) {
        const auto it = entries_.constFind(key);
        if (it != entries_.constEnd())
            wait = std::max(wait, it->next_turn_ms - now_ms);
    }
    if (wait > kMaxWaitMs)
        return -1;
    // The next attempt of a delayed key waits until this one's turn is over.
    for (const QString &key : keys) {
        const auto it = entries_.find(key);
        const qint64 d = it == entries_.end() ? 0 : delay(key, it->failures);
        if (d > 0)
            it->next_turn_ms = std::max(it->next_turn_ms, now_ms + wait) + d;
    }
    return wait;
}

void Throttle::failed(const QStringList &keys, qint64 now_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() >= kMaxKeys)
        forget_old(now_ms);
    for (const QString &key : keys) {
        Entry &e = entries_[key];
        if (now_ms - e.last_failure_ms > kForgetMs && e.next_turn_ms <= now_ms)
            e.failures = 0;
        ++e.failures;
        e.last_failure_ms = now_ms;
        e.next_turn_ms = std::max(e.next_turn_ms, now_ms + delay(key, e.failures));
    }
}

void Throttle::forget(const QString &key)
{
    std::lock_guard<std::mutex> lock(mutex_);
    entries_.remove(key);
}

void Throttle::forget_old(qint64 now_ms)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now_ms - it->last_failure_ms > kForgetMs && it->next_turn_ms <= now_ms)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Still full (many keys failing at once): the table is bounded all the same.
    if (entries_.size() >= kMaxKeys)
        entries_.clear();
}
