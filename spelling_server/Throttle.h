#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

// Slows down password guessing without locking honest users out. Every
// sign-in attempt counts as a failure from the moment it is admitted, before
// its password is checked, so attempts sent at once are all counted; one that
// succeeds is taken back.
// - One user from one address: after a few failures each further attempt
//   waits its turn, the turns spaced by a delay that doubles with every
//   failure; an attempt whose turn is too far off is refused at once.
// - One user from anywhere: after more failures each attempt is delayed (by a
//   delay doubling up to kMaxWaitMs), never refused, so that nobody can lock
//   another user out by knowing the name.
// - One address: once it has failed with many different user names (it is
//   guessing), every attempt from it is refused until it has been quiet for
//   a while; a class behind one address where some mistype their password
//   is not held up.
// Times are milliseconds on a monotonic clock, passed in.
class Throttle
{
public:
    static constexpr int kFreePairFailures = 5;
    static constexpr int kFreeUserFailures = 20;
    static constexpr int kGuessingNames = 10;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 60 * 1000;
    // Attempts that would wait longer for their turn are refused; the
    // longest a user's own delay gets.
    static constexpr qint64 kMaxWaitMs = 5000;
    // Failures are forgotten after this quiet time.
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;
    static constexpr int kMaxKeys = 10000;

    // Admits an attempt of user from address: the milliseconds it must wait
    // before its password is checked (its turn then taken), or -1 when it is
    // refused (and not counted).
    qint64 admit(const QString &user, const QString &address, qint64 now_ms);

    // The admitted attempt succeeded: the failures of user from address are
    // forgotten, and the attempt is taken back from the user's and the
    // address's.
    void succeeded(const QString &user, const QString &address);

    // The admitted attempt could not be checked (the service's fault): it
    // is taken back.
    void uncounted(const QString &user, const QString &address);

private:
    struct Entry
    {
        int failures = 0;
        qint64 next_turn_ms = 0; // attempts wait until then
        qint64 last_ms = 0;
        QSet<QString> names; // of an address: the user names that failed
    };
    // The entry of key, its failures forgotten when it has been quiet.
    Entry &entry(const QString &key, qint64 now_ms);
    void take_back(const QString &user, const QString &address, bool succeeded);
    void forget_old(qint64 now_ms);

    std::mutex mutex_;
    QHash<QString, Entry> entries_;
};
