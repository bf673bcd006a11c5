#include "Turns.h"

#include <algorithm>
#include <chrono>

namespace {

// Refused callers whose places are kept at most, and how often those past
// their time are looked for when that many are.
constexpr int kMaxKept = 10000;
constexpr qint64 kPurgeEveryMs = 1000;

} // namespace

TurnQueue::TurnQueue(int at_once, qint64 max_wait_ms, qint64 turn_ms)
    : at_once_(at_once > 0 ? at_once : 1), max_wait_ms_(max_wait_ms),
      turn_ms_(double(std::max(turn_ms, qint64(1))))
{
}

TurnQueue::Entry TurnQueue::enter(const QString &key, const QString &who, int weight, int rank,
                                  qint64 now_ms, qint64 deadline_ms)
{
    Entry entry;
    // Back when told: its place, unless it now ranks lower.
    bool back = false;
    Place place{rank, 0.0, 0};
    const auto kept = who.isEmpty() ? kept_.end() : kept_.find(who);
    if (kept != kept_.end()) {
        back = now_ms >= kept->from_ms && now_ms <= kept->until_ms && std::get<0>(kept->place) <= rank;
        if (back)
            place = kept->place;
        kept_.erase(kept);
    }
    if (taken_ < at_once_ && waiting_.empty()) {
        ++taken_;
        used_[key] = stamp(key, weight);
        entry.kind = Entry::Taken;
        return entry;
    }
    entry.ticket = ++arrivals_;
    if (!back)
        place = Place{rank, stamp(key, weight), entry.ticket};
    const auto at = waiting_.emplace(place, std::make_pair(entry.ticket, who)).first;
    const qint64 expected = expected_ms(at);
    // One back when told waits for its place: only its deadline refuses it.
    if ((!back && expected > max_wait_ms_) || (deadline_ms != kNoDeadline && now_ms + expected > deadline_ms)) {
        // Refused: its share stays unused.
        waiting_.erase(at);
        keep(who, place, now_ms, expected);
        entry.retry_after_ms = expected;
        return entry;
    }
    if (!back)
        used_[key] = std::get<1>(place);
    places_.insert(entry.ticket, place);
    entry.kind = Entry::Waiting;
    return entry;
}

TurnQueue::Ticket TurnQueue::end(qint64 took_ms)
{
    // The time a turn takes, smoothed over the last few.
    turn_ms_ += (std::max(double(took_ms), 1.0) - turn_ms_) / 8;
    if (waiting_.empty()) {
        --taken_;
        return 0;
    }
    // The turn that ends is handed over: taken_ stays.
    const auto next = waiting_.begin();
    level_ = std::max(level_, std::get<1>(next->first));
    const Ticket ticket = next->second.first;
    places_.remove(ticket);
    waiting_.erase(next);
    // Keys at or below the level count as idle ones: forgotten.
    if (used_.size() > 1000) {
        for (auto it = used_.begin(); it != used_.end();)
            it = *it <= level_ ? used_.erase(it) : std::next(it);
    }
    return ticket;
}

qint64 TurnQueue::leave(Ticket ticket, qint64 now_ms)
{
    const auto place = places_.constFind(ticket);
    if (place == places_.constEnd())
        return 0;
    const auto at = waiting_.find(*place);
    const qint64 expected = expected_ms(at);
    keep(at->second.second, at->first, now_ms, expected);
    waiting_.erase(at);
    places_.erase(place);
    return expected;
}

double TurnQueue::stamp(const QString &key, int weight) const
{
    return std::max(used_.value(key), level_) + 1.0 / std::min(std::max(weight, 1), kMaxWeight);
}

qint64 TurnQueue::expected_ms(std::map<Place, std::pair<Ticket, QString>>::const_iterator at) const
{
    const auto ahead = std::distance(waiting_.cbegin(), at);
    return qint64(double(ahead + 1) * turn_ms_ / at_once_ + 0.5);
}

void TurnQueue::keep(const QString &who, const Place &place, qint64 now_ms, qint64 wait_ms)
{
    if (who.isEmpty())
        return;
    if (kept_.size() >= kMaxKept) {
        // Full: the places kept past their time go, once a second at most
        // (a flood of callers refused at once must not have each one look
        // through them all while the others wait for the lock); till then
        // no other place is kept.
        if (now_ms < next_purge_ms_)
            return;
        next_purge_ms_ = now_ms + kPurgeEveryMs;
        for (auto it = kept_.begin(); it != kept_.end();)
            it = it->until_ms < now_ms ? kept_.erase(it) : std::next(it);
        if (kept_.size() >= kMaxKept)
            return;
    }
    kept_.insert(who, {place, now_ms + wait_ms, now_ms + wait_ms + kKeptMs});
}

Turns::Turn::Turn(Turns &turns, const QString &key, int weight, int rank, qint64 deadline_ms, const QString &who)
    : turns_(turns)
{
    std::unique_lock<std::mutex> lock(turns_.mutex_);
    const TurnQueue::Entry entry = turns_.queue_.enter(key, who, weight, rank, monotonic_ms(), deadline_ms);
    if (entry.kind == TurnQueue::Entry::Refused) {
        retry_after_ms_ = entry.retry_after_ms;
        return;
    }
    if (entry.kind == TurnQueue::Entry::Waiting) {
        turns_.waiters_.insert(entry.ticket, this);
        while (!granted_) {
            const qint64 now = monotonic_ms();
            if (now >= deadline_ms) {
                turns_.waiters_.remove(entry.ticket);
                retry_after_ms_ = turns_.queue_.leave(entry.ticket, now);
                return;
            }
            handed_.wait_for(lock, std::chrono::milliseconds(std::min(deadline_ms - now, qint64(60000))));
        }
    }
    held_ = true;
    start_ms_ = monotonic_ms();
}

Turns::Turn::~Turn()
{
    if (!held_)
        return;
    std::lock_guard<std::mutex> lock(turns_.mutex_);
    const TurnQueue::Ticket next = turns_.queue_.end(monotonic_ms() - start_ms_);
    if (next == 0)
        return;
    Turn *const turn = turns_.waiters_.take(next);
    turn->granted_ = true;
    turn->handed_.notify_one();
}
