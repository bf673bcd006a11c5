#pragma once

#include <QHash>
#include <QString>

#include "Clock.h"
#include "SignInPolicy.h"

#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <tuple>
#include <utility>

// The order of turns when at most a given number run at once; times are
// milliseconds passed in, nothing here waits (Turns does).
// Waiting callers are served by rank first (0 before 1, and so on: the
// caller tells how urgent it is), and within a rank the turns are shared
// fairly between keys (client addresses), in proportion to each key's
// weight (the accounts it is signing in, so that a class behind one
// address weighs as the pupils it holds; while it is busy, the most it
// weighed, so that the first and last pupils weigh as their class): every
// caller is stamped with its key's share used so far, and a turn that ends goes to the waiting caller
// with the least, first come first served among equals. The level a key
// that has been idle starts from moves on with every turn by the turn's
// share of the keys waiting then (by their weights), so that a new key of
// weight 30 comes before most of the callers of weight 1 already waiting,
// however many keys they have. A few clients signing in in a loop cannot
// take every turn from the others.
// Nobody waits without end: the time a turn takes is measured, and a
// caller whose turn cannot come within max_wait_ms (from the callers ahead
// of it), or before its own deadline, is refused at once with that
// expected wait; one pushed back past its deadline by more urgent callers
// is refused then. A refused caller keeps its place for the wait it was
// told: coming back then (for kKeptMs), it is served before everyone who
// came after it first, at its old rank or a higher one, so that the wait it
// was told is true; one back sooner, or ranking lower now, takes a new
// place. At most kMaxKept places are kept: past their time they go first,
// then, when a flood has them all in their time, the one whose time ends
// first.
class TurnQueue
{
public:
    // No key weighs more than a class of pupils behind one address.
    static constexpr int kMaxWeight = 30;
    // How long a refused caller's place is kept once its wait is over.
    static constexpr qint64 kKeptMs = SignInPolicy::kKeptMs;
    static constexpr int kMaxKept = 10000;
    static constexpr qint64 kNoDeadline = std::numeric_limits<qint64>::max();
    using Ticket = unsigned long long;

    // What a turn is expected to take until one has been timed.
    static constexpr qint64 kFirstTurnMs = 250;

    // turn_ms: what a turn is expected to take until one has been timed.
    explicit TurnQueue(int at_once, qint64 max_wait_ms = SignInPolicy::kMaxTurnWaitMs, qint64 turn_ms = kFirstTurnMs);

    struct Entry
    {
        enum Kind { Taken, Waiting, Refused } kind = Refused;
        Ticket ticket = 0;         // Waiting: handed its turn by end()
        qint64 retry_after_ms = 0; // Refused: the wait expected for a turn
    };
    // A caller of key, who (the one asking, by which a refused caller keeps
    // its place; none when empty), asks for a turn at now_ms; refused, it is
    // told to wait at least wait_ms (what else it waits for on its way here).
    Entry enter(const QString &key, const QString &who, int weight, int rank, qint64 now_ms,
                qint64 deadline_ms = kNoDeadline, qint64 wait_ms = 0);
    // A turn that took took_ms ended: the waiting caller it is handed to
    // (0: none; the turn is free).
    Ticket end(qint64 took_ms);
    // A waiting caller gives up at now_ms (its deadline passed): refused,
    // with the wait expected for it then.
    qint64 leave(Ticket ticket, qint64 now_ms, qint64 wait_ms = 0);
    // A caller refused at now_ms before it could ask (what it waited for on
    // its way here stayed taken): its place is kept as enter() keeps a
    // refused one's; the wait to tell it, at least wait_ms.
    qint64 refuse(const QString &key, const QString &who, int weight, int rank, qint64 now_ms,
                  qint64 wait_ms);

    int waiting() const { return int(waiting_.size()); }
    int kept() const { return kept_.size(); }
    // Keys whose share used is kept (those that waited lately).
    int keys() const { return used_.size(); }
    qint64 turn_ms() const { return qint64(turn_ms_ + 0.5); }
    // What a turn may take: the longest of late (a slower one counts at
    // once, a quicker one slowly), so that a turn started that long before
    // a deadline ends by it.
    qint64 longest_ms() const { return qint64(std::ceil(longest_ms_)); }

private:
    using Place = std::tuple<int, double, Ticket>; // rank, stamp, arrival
    struct Waiter
    {
        Ticket ticket = 0;
        QString who;
        QString key;
    };
    // The callers of a key waiting, and its weight.
    struct Weighing
    {
        int waiting = 0;
        int weight = 0;
    };
    struct Kept
    {
        Place place;
        qint64 from_ms = 0;
        std::multimap<qint64, QString>::iterator ends; // in ends_
    };
    // A key's share used: its callers since it was idle, from the level
    // then, at the most it weighed meanwhile.
    struct Used
    {
        double base = 0;
        int callers = 0;
        int weight = 1;
        double stamp() const { return base + double(callers) / weight; }
    };
    // Key's share used with one more caller, given weight: its stamp.
    Used next_used(const QString &key, int weight) const;
    // The wait expected for the waiting caller at: the turns ahead of it
    // (those under way and those waiting before it) as they end, at_once_
    // at a time.
    qint64 expected_ms(std::map<Place, Waiter>::const_iterator at) const;
    // One caller of key waits no more.
    void unweigh(const QString &key);
    // Forgets every key's share used when nobody waits.
    void forget_if_idle();
    // A refused caller's place, kept for it from now_ms + wait_ms.
    void keep(const QString &who, const Place &place, qint64 now_ms, qint64 wait_ms);
    // Whether who is back in the time of the place kept for it, at rank
    // or a lower one (then *place: that place at rank); the place kept is
    // gone either way.
    bool kept_place(const QString &who, int rank, qint64 now_ms, Place *place);

    const int at_once_;
    const qint64 max_wait_ms_;
    int taken_ = 0;
    double turn_ms_;   // what a turn takes, as measured
    double longest_ms_; // what one may take
    double level_ = 0; // where an idle key starts
    Ticket arrivals_ = 0;
    QHash<QString, Used> used_; // by key, with its latest caller
    std::map<Place, Waiter> waiting_;
    QHash<QString, Weighing> weighing_; // of the keys waiting
    int weight_ = 0;                    // theirs, summed
    QHash<Ticket, Place> places_; // of the waiting, by ticket
    QHash<QString, Kept> kept_;            // refused callers' places, by who
    std::multimap<qint64, QString> ends_; // who, by the end of its place's time
};

// TurnQueue on a clock (the monotonic one unless told): a caller waits for
// its turn. The turn that ends is handed to the one caller it goes to:
// nobody else wakes.
class Turns
{
public:
    static constexpr int kMaxWeight = TurnQueue::kMaxWeight;

    explicit Turns(int at_once, qint64 max_wait_ms = SignInPolicy::kMaxTurnWaitMs, qint64 turn_ms = TurnQueue::kFirstTurnMs,
                   Clock &clock = Clock::steady())
        : clock_(clock), queue_(at_once, max_wait_ms, turn_ms)
    {
    }

    // Holds a turn while it lives, unless it was refused (held() false);
    // deadline_ms on the clock: the turn is to start by then.
    class Turn
    {
    public:
        // wait_ms: the least wait a refused caller is told (see enter()).
        explicit Turn(Turns &turns, const QString &key = QString(), int weight = 1, int rank = 0,
                      qint64 deadline_ms = TurnQueue::kNoDeadline, const QString &who = QString(),
                      qint64 wait_ms = 0);
        ~Turn();
        Turn(const Turn &) = delete;
        Turn &operator=(const Turn &) = delete;

        bool held() const { return held_; }
        // Refused: the wait expected for a turn.
        qint64 retry_after_ms() const { return retry_after_ms_; }

    private:
        Turns &turns_;
        std::condition_variable handed_;
        bool granted_ = false;
        bool held_ = false;
        qint64 retry_after_ms_ = 0;
        qint64 start_ms_ = 0;
    };

    // TurnQueue::refuse() on the clock.
    qint64 refuse(const QString &key, int weight, int rank, const QString &who, qint64 wait_ms)
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.refuse(key, who, weight, rank, clock_.now_ms(), wait_ms);
    }

    // What a turn takes, as measured.
    qint64 turn_ms() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.turn_ms();
    }
    // What a turn may take (TurnQueue::longest_ms()).
    qint64 longest_turn_ms() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return queue_.longest_ms();
    }

private:
    friend struct TurnsProbe; // what the tests look at inside

    Clock &clock_;
    mutable std::mutex mutex_;
    TurnQueue queue_;
    QHash<TurnQueue::Ticket, Turn *> waiters_;
};
