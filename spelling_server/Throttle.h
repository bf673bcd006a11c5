#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <condition_variable>
#include <mutex>

// Slows down password guessing without locking honest users out.
// - One user from one address: every attempt counts as a failure from the
//   moment it is admitted, before its password is checked (attempts sent at
//   once are all counted; one that succeeds is taken back). After a few
//   failures each further attempt waits its turn, the turns spaced by a
//   delay that doubles with every failure; an attempt whose turn is more
//   than kMaxWaitMs away is refused at once.
// - One user from anywhere: after more failures each attempt is delayed (by a
//   delay doubling up to kMaxWaitMs), never refused, so that nobody can lock
//   another user out by knowing the name.
// - One address: the different user names that failed from it are counted
//   when their check has failed, and a name that then signs in with the
//   right password is forgiven. Once kGuessingNames have failed the address
//   is guessing: every attempt from it is refused for kForgetMs from then,
//   however many it sends meanwhile. Only kChecksAtOnce attempts of an
//   address are checked at once; the others wait for one to end (not
//   refused: a class behind one address signs in at once), so that
//   attempts sent at once under many names cannot all be checked before the
//   first failures count.
// Refused attempts change nothing. The table is bounded (kMaxKeys): when it
// is full, what has been quiet for kForgetMs goes first, then the entries
// that have been quiet longest; a refusal or a delay still running, and an
// address with attempts being checked, are never dropped (an attempt that
// would need room then is refused until the first of them ends).
// Times are milliseconds on a monotonic clock, passed in.
class Throttle
{
public:
    static constexpr int kFreePairFailures = 5;
    static constexpr int kFreeUserFailures = 20;
    static constexpr int kGuessingNames = 10;
    static constexpr int kChecksAtOnce = 4;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 60 * 1000;
    // Attempts that would wait longer for their turn are refused; the
    // longest a user's own delay gets.
    static constexpr qint64 kMaxWaitMs = 5000;
    // Failures are forgotten after this quiet time; a guessing address is
    // refused for this long.
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;
    static constexpr int kMaxKeys = 10000;

    struct Verdict
    {
        enum Kind { Admitted, Refused, Busy } kind = Refused;
        qint64 wait_ms = 0;        // Admitted: to wait before the check
        qint64 retry_after_ms = 0; // Refused: until an attempt can be admitted
    };

    // Admits an attempt of user from address, or refuses it, or tells that
    // the address has kChecksAtOnce attempts being checked (Busy: ask
    // again when one has ended). An admitted attempt must be ended.
    Verdict admit(const QString &user, const QString &address, qint64 now_ms);

    // admit() on the monotonic clock, waiting while the address is busy.
    Verdict admit_in_turn(const QString &user, const QString &address);

    enum class Outcome {
        Succeeded, // the right password: not a guess
        Failed,    // a wrong password or an unknown user
        Uncounted, // not checked (the service's fault): taken back
    };
    void end(const QString &user, const QString &address, Outcome outcome, qint64 now_ms);

    // Keys held (pairs, users and addresses).
    int keys() const;

private:
    struct Entry
    {
        int failures = 0;
        qint64 next_turn_ms = 0; // of a pair: attempts wait until then
        qint64 last_ms = 0;      // the last admitted attempt or failure
        // Of an address: the user names that failed, its attempts being
        // checked, and the end of its refusal as guessing.
        QSet<QString> names;
        int checking = 0;
        qint64 refused_until_ms = 0;
    };
    // The entry of key (a default one when it is missing), its failures
    // forgotten when it has been quiet.
    Entry current(const QString &key, qint64 now_ms) const;
    // Whether a refusal or a delay of the entry still runs at now_ms, or
    // attempts of it are being checked; such entries stay in the table.
    static bool running(const Entry &e, qint64 now_ms);
    // Makes room for `needed` new keys; false when none can be dropped
    // (*retry_after_ms: until the first running entry ends).
    bool make_room(int needed, qint64 now_ms, qint64 *retry_after_ms);

    mutable std::mutex mutex_;
    std::condition_variable ended_;
    QHash<QString, Entry> entries_;
};
