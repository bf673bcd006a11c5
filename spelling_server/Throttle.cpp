#include "Throttle.h"

#include <algorithm>

namespace {

// User names past the longest valid one are cut: they only ever fail, and
// the table stays small.
QString name_key(const QString &user)
{
    return user.left(129);
}

QString pair_key(const QString &user, const QString &address)
{
    return QStringLiteral("p:") + address + QLatin1Char('\n') + name_key(user);
}

QString user_key(const QString &user)
{
    return QStringLiteral("u:") + name_key(user);
}

QString address_key(const QString &address)
{
    return QStringLiteral("a:") + address;
}

// The delay after count failures when free of them cost nothing.
qint64 delay(int count, int free)
{
    if (count < free)
        return 0;
    return std::min(Throttle::kFirstDelayMs << std::min(count - free, 16), Throttle::kMaxDelayMs);
}

} // namespace

Throttle::Entry &Throttle::entry(const QString &key, qint64 now_ms)
{
    Entry &e = entries_[key];
    if (now_ms - e.last_ms > kForgetMs && e.next_turn_ms <= now_ms) {
        e.failures = 0;
        e.names.clear();
    }
    e.last_ms = now_ms;
    return e;
}

qint64 Throttle::admit(const QString &user, const QString &address, qint64 now_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (entries_.size() + 3 > kMaxKeys)
        forget_old(now_ms);
    const QString keys[] = {pair_key(user, address), user_key(user), address_key(address)};
    for (const QString &key : keys)
        entries_[key]; // all inserted before references are taken
    Entry &pair = entry(keys[0], now_ms);
    Entry &by_user = entry(keys[1], now_ms);
    Entry &by_address = entry(keys[2], now_ms);

    // An address that has failed with many user names is guessing: all its
    // attempts are refused until it has been quiet for a while.
    const qint64 wait = std::max(qint64(0), pair.next_turn_ms - now_ms);
    if (wait > kMaxWaitMs || by_address.names.size() >= kGuessingNames)
        return -1;

    // Counted now; the next attempt of a delayed pair waits until this one's
    // turn is over.
    ++pair.failures;
    ++by_user.failures;
    by_address.names.insert(name_key(user));
    const qint64 pair_delay = delay(pair.failures, kFreePairFailures);
    if (pair_delay > 0)
        pair.next_turn_ms = std::max(pair.next_turn_ms, now_ms + wait) + pair_delay;
    return std::max(wait, std::min(delay(by_user.failures - 1, kFreeUserFailures), kMaxWaitMs));
}

void Throttle::succeeded(const QString &user, const QString &address)
{
    take_back(user, address, true);
}

void Throttle::uncounted(const QString &user, const QString &address)
{
    take_back(user, address, false);
}

void Throttle::take_back(const QString &user, const QString &address, bool succeeded)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const QString pair = pair_key(user, address);
    if (succeeded) {
        entries_.remove(pair);
        // The name is not a guess.
        const auto by_address = entries_.find(address_key(address));
        if (by_address != entries_.end())
            by_address->names.remove(name_key(user));
    } else {
        const auto it = entries_.find(pair);
        if (it != entries_.end())
            it->failures = std::max(0, it->failures - 1);
    }
    const auto by_user = entries_.find(user_key(user));
    if (by_user != entries_.end())
        by_user->failures = std::max(0, by_user->failures - 1);
}

void Throttle::forget_old(qint64 now_ms)
{
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (now_ms - it->last_ms > kForgetMs && it->next_turn_ms <= now_ms)
            it = entries_.erase(it);
        else
            ++it;
    }
    // Still full (many keys failing at once): the table is bounded all the same.
    if (entries_.size() + 3 > kMaxKeys)
        entries_.clear();
}
