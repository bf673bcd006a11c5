#include "Throttle.h"

#include "Clock.h"

#include <algorithm>
#include <chrono>
#include <utility>
#include <vector>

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

Throttle::Entry Throttle::current(const QString &key, qint64 now_ms) const
{
    Entry e = entries_.value(key);
    if (e.refused_until_ms > 0 && e.refused_until_ms <= now_ms) {
        // The refusal is over: the address starts afresh.
        e.refused_until_ms = 0;
        e.names.clear();
    }
    if (now_ms - e.last_ms > kForgetMs && !running(e, now_ms)) {
        e.failures = 0;
        e.names.clear();
    }
    return e;
}

bool Throttle::running(const Entry &e, qint64 now_ms)
{
    return e.next_turn_ms > now_ms || e.refused_until_ms > now_ms || e.checking > 0;
}

Throttle::Verdict Throttle::admit(const QString &user, const QString &address, qint64 now_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const QString keys[] = {pair_key(user, address), user_key(user), address_key(address)};
    Entry pair = current(keys[0], now_ms);
    Entry by_user = current(keys[1], now_ms);
    Entry by_address = current(keys[2], now_ms);

    // Refused: the address is guessing, or the pair's turn is too far off.
    Verdict verdict;
    const qint64 wait = std::max(qint64(0), pair.next_turn_ms - now_ms);
    verdict.retry_after_ms = std::max(by_address.refused_until_ms - now_ms, wait - kMaxWaitMs);
    if (verdict.retry_after_ms > 0)
        return verdict;
    if (by_address.checking >= kChecksAtOnce) {
        verdict.kind = Verdict::Busy;
        return verdict;
    }
    const int missing = int(std::count_if(std::begin(keys), std::end(keys),
                                          [this](const QString &key) { return !entries_.contains(key); }));
    if (entries_.size() + missing > kMaxKeys && !make_room(missing, now_ms, &verdict.retry_after_ms))
        return verdict;

    // Counted now; the next attempt of a delayed pair waits until this one's
    // turn is over.
    ++pair.failures;
    ++by_user.failures;
    ++by_address.checking;
    pair.last_ms = by_user.last_ms = now_ms;
    const qint64 pair_delay = delay(pair.failures, kFreePairFailures);
    if (pair_delay > 0)
        pair.next_turn_ms = std::max(pair.next_turn_ms, now_ms + wait) + pair_delay;
    entries_.insert(keys[0], pair);
    entries_.insert(keys[1], by_user);
    entries_.insert(keys[2], by_address);
    verdict.kind = Verdict::Admitted;
    verdict.retry_after_ms = 0;
    verdict.wait_ms = std::max(wait, std::min(delay(by_user.failures - 1, kFreeUserFailures), kMaxWaitMs));
    return verdict;
}

Throttle::Verdict Throttle::admit_in_turn(const QString &user, const QString &address)
{
    const QString key = address_key(address);
    for (;;) {
        const Verdict verdict = admit(user, address, monotonic_ms());
        if (verdict.kind != Verdict::Busy)
            return verdict;
        std::unique_lock<std::mutex> lock(mutex_);
        ended_.wait_for(lock, std::chrono::seconds(1), [this, &key] {
            const auto it = entries_.constFind(key);
            return it == entries_.constEnd() || it->checking < kChecksAtOnce;
        });
    }
}

void Throttle::end(const QString &user, const QString &address, Outcome outcome, qint64 now_ms)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QString pair = pair_key(user, address);
        const QString by_user = user_key(user);
        const QString by_address = address_key(address);
        if (outcome == Outcome::Succeeded)
            entries_.remove(pair);
        else if (outcome == Outcome::Uncounted && entries_.contains(pair))
            entries_[pair].failures = std::max(0, entries_[pair].failures - 1);
        if (outcome != Outcome::Failed && entries_.contains(by_user)) {
            Entry &e = entries_[by_user];
            if (--e.failures <= 0 && !running(e, now_ms))
                entries_.remove(by_user);
        }

        Entry a = current(by_address, now_ms);
        a.checking = std::max(0, a.checking - 1);
        if (outcome == Outcome::Succeeded) {
            a.names.remove(name_key(user)); // not a guess
        } else if (outcome == Outcome::Failed && a.names.size() < kGuessingNames) {
            a.names.insert(name_key(user));
            a.last_ms = now_ms;
            if (a.names.size() >= kGuessingNames)
                a.refused_until_ms = now_ms + kForgetMs;
        }
        if (a.names.isEmpty() && !running(a, now_ms))
            entries_.remove(by_address);
        else
            entries_.insert(by_address, a);
    }
    ended_.notify_all();
}

int Throttle::keys() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return entries_.size();
}

bool Throttle::make_room(int needed, qint64 now_ms, qint64 *retry_after_ms)
{
    // What has been quiet long enough to be forgotten goes first...
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!running(*it, now_ms) && now_ms - it->last_ms > kForgetMs)
            it = entries_.erase(it);
        else
            ++it;
    }
    if (entries_.size() + needed <= kMaxKeys)
        return true;
    // ...then what has been quiet longest, down to nine tenths so that this
    // is not done again at the next attempt.
    std::vector<std::pair<qint64, QString>> quiet;
    qint64 first_end = kForgetMs;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        if (!running(*it, now_ms)) {
            quiet.emplace_back(it->last_ms, it.key());
            continue;
        }
        for (const qint64 end : {it->next_turn_ms, it->refused_until_ms}) {
            if (end > now_ms)
                first_end = std::min(first_end, end - now_ms);
        }
        if (it->checking > 0)
            first_end = std::min(first_end, kFirstDelayMs);
    }
    const size_t drop = std::min(quiet.size(), size_t(entries_.size() + needed - kMaxKeys * 9 / 10));
    std::nth_element(quiet.begin(), quiet.begin() + ptrdiff_t(drop), quiet.end());
    for (size_t i = 0; i < drop; ++i)
        entries_.remove(quiet[i].second);
    if (entries_.size() + needed <= kMaxKeys)
        return true;
    *retry_after_ms = first_end;
    return false;
}
