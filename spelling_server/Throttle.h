#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <mutex>

// Slows down repeated failed sign-ins. Each attempt names its keys (the user
// name and the client's address); after a few failures of a key, each further
// attempt of it waits its turn, the turns spaced by a delay that doubles with
// every failure. An attempt whose turn is too far off is refused at once.
// Times are milliseconds on a monotonic clock, passed in.
class Throttle
{
public:
    // Failures before attempts of a key are delayed: a user name, and an
    // address (where a whole class may sit behind one).
    static constexpr int kFreeUserFailures = 5;
    static constexpr int kFreeAddressFailures = 20;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 60 * 1000;
    // Attempts that would wait longer are refused.
    static constexpr qint64 kMaxWaitMs = 5000;
    // Failures are forgotten after this quiet time.
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;
    static constexpr int kMaxKeys = 10000;

    static QString user_key(const QString &user) { return QStringLiteral("u:") + user; }
    static QString address_key(const QString &address) { return QStringLiteral("a:") + address; }

    // Milliseconds the attempt must wait before it is checked, its turn then
    // taken; -1 when it is refused.
    qint64 admit(const QStringList &keys, qint64 now_ms);

    // Counts a failed attempt against each key.
    void failed(const QStringList &keys, qint64 now_ms);

    // Forgets the failures of key (after a successful sign-in).
    void forget(const QString &key);

private:
    struct Entry
    {
        int failures = 0;
        qint64 next_turn_ms = 0; // attempts wait until then
        qint64 last_failure_ms = 0;
    };
    qint64 delay(const QString &key, int failures) const;
    void forget_old(qint64 now_ms);

    std::mutex mutex_;
    QHash<QString, Entry> entries_;
};
