#include "Turns.h"

#include <algorithm>
#include <chrono>

TurnQueue::TurnQueue(int at_once, qint64 max_wait_ms, qint64 turn_ms)
    : at_once_(at_once > 0 ? at_once : 1), max_wait_ms_(max_wait_ms),
      turn_ms_(double(std::max(turn_ms, qint64(1)))), longest_ms_(turn_ms_)
{
}

TurnQueue::Entry TurnQueue::enter(const QString &key, const QString &who, int weight, int rank,
                                  qint64 now_ms, qint64 deadline_ms, qint64 wait_ms)
{
    Entry entry;
    Place place{rank, 0.0, 0};
    const bool back = kept_place(who, rank, now_ms, &place);
    if (taken_ < at_once_ && waiting_.empty()) {
        // Nobody waits: no share is used up, nothing kept.
        ++taken_;
        entry.kind = Entry::Taken;
        return entry;
    }
    entry.ticket = ++arrivals_;
    const Used used = next_used(key, weight);
    weight = used.weight;
    if (!back)
        place = Place{rank, used.stamp(), entry.ticket};
    const auto at = waiting_.emplace(place, Waiter{entry.ticket, who, key}).first;
    const qint64 expected = expected_ms(at);
    // One back when told waits for its place: only its deadline refuses it.
    if ((!back && expected > max_wait_ms_) || (deadline_ms != kNoDeadline && now_ms + expected > deadline_ms)) {
        // Refused: its share stays unused.
        waiting_.erase(at);
        entry.retry_after_ms = std::max(expected, wait_ms);
        keep(who, place, now_ms, entry.retry_after_ms);
        return entry;
    }
    if (!back)
        used_[key] = used;
    places_.insert(entry.ticket, place);
    Weighing &w = weighing_[key];
    ++w.waiting;
    weight_ += weight - w.weight;
    w.weight = weight;
    entry.kind = Entry::Waiting;
    return entry;
}

bool TurnQueue::kept_place(const QString &who, int rank, qint64 now_ms, Place *place)
{
    // Back when told: its place, unless it now ranks lower (a higher rank
    // keeps the place's time and arrival, its own rank first).
    const auto kept = who.isEmpty() ? kept_.end() : kept_.find(who);
    if (kept == kept_.end())
        return false;
    const bool back =
        now_ms >= kept->from_ms && now_ms <= kept->ends->first && std::get<0>(kept->place) >= rank;
    if (back)
        *place = Place{rank, std::get<1>(kept->place), std::get<2>(kept->place)};
    ends_.erase(kept->ends);
    kept_.erase(kept);
    return back;
}

qint64 TurnQueue::refuse(const QString &key, const QString &who, int weight, int rank, qint64 now_ms,
                         qint64 wait_ms)
{
    Place place{rank, 0.0, 0};
    if (!kept_place(who, rank, now_ms, &place))
        place = Place{rank, next_used(key, weight).stamp(), ++arrivals_};
    const auto at = waiting_.emplace(place, Waiter{0, who, key}).first;
    const qint64 retry_after_ms = std::max(expected_ms(at), wait_ms);
    waiting_.erase(at);
    keep(who, place, now_ms, retry_after_ms);
    return retry_after_ms;
}

TurnQueue::Ticket TurnQueue::end(qint64 took_ms)
{
    // The time a turn takes, smoothed over the last few.
    const double took = std::max(double(took_ms), 1.0);
    turn_ms_ += (took - turn_ms_) / 8;
    longest_ms_ = took >= longest_ms_ ? took : longest_ms_ + (took - longest_ms_) / 8;
    if (waiting_.empty()) {
        --taken_;
        return 0;
    }
    // The turn that ends is handed over: taken_ stays. The level moves on
    // as the turns are shared: by a turn's share of the keys waiting.
    level_ += 1.0 / std::max(weight_, 1);
    const auto next = waiting_.begin();
    const Ticket ticket = next->second.ticket;
    places_.remove(ticket);
    unweigh(next->second.key);
    waiting_.erase(next);
    forget_if_idle();
    // Keys at or below the level count as idle ones: forgotten.
    if (used_.size() > 1000) {
        for (auto it = used_.begin(); it != used_.end();)
            it = it->stamp() <= level_ ? used_.erase(it) : std::next(it);
    }
    return ticket;
}

qint64 TurnQueue::leave(Ticket ticket, qint64 now_ms, qint64 wait_ms)
{
    const auto place = places_.constFind(ticket);
    if (place == places_.constEnd())
        return 0;
    const auto at = waiting_.find(*place);
    const qint64 expected = std::max(expected_ms(at), wait_ms);
    keep(at->second.who, at->first, now_ms, expected);
    unweigh(at->second.key);
    waiting_.erase(at);
    places_.erase(place);
    forget_if_idle();
    return expected;
}

void TurnQueue::forget_if_idle()
{
    // Nobody waits: every key is idle, and starts level again.
    if (waiting_.empty())
        used_.clear();
}

void TurnQueue::unweigh(const QString &key)
{
    const auto w = weighing_.find(key);
    if (w != weighing_.end() && --w->waiting <= 0) {
        weight_ -= w->weight;
        weighing_.erase(w);
    }
}

TurnQueue::Used TurnQueue::next_used(const QString &key, int weight) const
{
    weight = std::min(std::max(weight, 1), kMaxWeight);
    const auto used = used_.constFind(key);
    if (used == used_.constEnd() || used->stamp() <= level_)
        return Used{level_, 1, weight}; // idle: from the level
    // Busy, a key weighs the most it was given: a class weighs as all its
    // pupils until the last is served, though fewer of them are left to
    // ask, and its first pupils, come before the others weighed, count as
    // theirs.
    return Used{used->base, used->callers + 1, std::max(weight, used->weight)};
}

qint64 TurnQueue::expected_ms(std::map<Place, Waiter>::const_iterator at) const
{
    const auto ahead = std::distance(waiting_.cbegin(), at);
    return qint64(double(ahead + 1) * turn_ms_ / at_once_ + 0.5);
}

void TurnQueue::keep(const QString &who, const Place &place, qint64 now_ms, qint64 wait_ms)
{
    if (who.isEmpty())
        return;
    // Those past their time go; when all are in their time, the one whose
    // time ends first (a flood refused faster than places end loses its
    // oldest, and a caller back when told still finds its own).
    while (!ends_.empty() && (ends_.begin()->first < now_ms || kept_.size() >= kMaxKept)) {
        kept_.remove(ends_.begin()->second);
        ends_.erase(ends_.begin());
    }
    const auto same = kept_.constFind(who);
    if (same != kept_.constEnd())
        ends_.erase(same->ends);
    const qint64 from = now_ms + wait_ms;
    kept_.insert(who, {place, from, ends_.emplace(from + kKeptMs, who)});
}

Turns::Turn::Turn(Turns &turns, const QString &key, int weight, int rank, qint64 deadline_ms, const QString &who,
                  qint64 wait_ms)
    : turns_(turns)
{
    std::unique_lock<std::mutex> lock(turns_.mutex_);
    Clock &clock = turns_.clock_;
    const TurnQueue::Entry entry =
        turns_.queue_.enter(key, who, weight, rank, clock.now_ms(), deadline_ms, wait_ms);
    if (entry.kind == TurnQueue::Entry::Refused) {
        retry_after_ms_ = entry.retry_after_ms;
        return;
    }
    if (entry.kind == TurnQueue::Entry::Waiting) {
        turns_.waiters_.insert(entry.ticket, this);
        if (!clock.wait_until(lock, handed_, deadline_ms, [this] { return granted_; })) {
            turns_.waiters_.remove(entry.ticket);
            retry_after_ms_ = turns_.queue_.leave(entry.ticket, clock.now_ms(), wait_ms);
            return;
        }
    }
    held_ = true;
    start_ms_ = clock.now_ms();
}

Turns::Turn::~Turn()
{
    if (!held_)
        return;
    std::lock_guard<std::mutex> lock(turns_.mutex_);
    const TurnQueue::Ticket next = turns_.queue_.end(turns_.clock_.now_ms() - start_ms_);
    if (next == 0)
        return;
    Turn *const turn = turns_.waiters_.take(next);
    turn->granted_ = true;
    turns_.clock_.notify(turn->handed_);
}
