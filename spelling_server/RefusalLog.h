#pragma once

#include <QHash>
#include <QMap>
#include <QString>

#include <condition_variable>
#include <mutex>
#include <thread>

// Sums up repeated refusals from one address, so that a flood of cheap
// refused requests cannot push the lines an administrator needs (failed
// sign-ins) out of the log. The first refusal of an address in a period of
// kPeriodMs is logged in full; the ones after it are counted by status, and
// one line with their count is logged when the period is over (a thread
// looks every second, and what is left is logged when the object goes).
// Another one may sum up other lines the same way (say, failed sign-ins),
// logging the first few guesses of each period in full. A sum names the
// user names counted in it most often (kNamesLogged of them, kept among
// kNamesKept counts per period, kOthersNamesKept for the addresses summed
// together): the guessed passwords of accounts apart and before the free
// failures (empty passwords, unknown names), so that the accounts under
// attack show in any flood of cheap ones. A name takes kNameBytes of a
// line at most, escaped and quoted (kept so from the start), and a sum
// kLineBytes. Lines are written outside the lock the refusals take.
class RefusalLog
{
public:
    static constexpr qint64 kPeriodMs = 60 * 1000;
    // Addresses counted one by one; refusals from more are summed together.
    static constexpr int kMaxAddresses = 1000;
    static constexpr int kNamesKept = 20;
    static constexpr int kOthersNamesKept = 1000;
    static constexpr int kNamesLogged = 10;
    static constexpr int kNameBytes = 64;
    static constexpr int kLineBytes = 1024;

    // in_full: guesses of an address logged in full per period (other
    // refusals: the first); what: what the sums count ("requests",
    // "sign-ins").
    explicit RefusalLog(int in_full = 1, const char *what = "requests");
    ~RefusalLog();
    RefusalLog(const RefusalLog &) = delete;
    RefusalLog &operator=(const RefusalLog &) = delete;

    // A refusal with status from address (of the user name `name`, if
    // any; guess: a wrong password of an account, which cost a hash): true
    // when its line is to be logged, false when it has been counted instead.
    bool first(const QString &address, int status, qint64 now_ms, const QString &name = QString(),
               bool guess = false);

    // Logs the counts of the periods over at now_ms, or of all when all.
    void log_sums(qint64 now_ms, bool all);

private:
    struct Period
    {
        qint64 start_ms = 0;
        QMap<int, int> counted; // by status
        int logged = 1;         // in full
        // The names counted most often: how often at most, and how often
        // before the name was kept (counted is the difference).
        struct Name
        {
            int at_most = 0;
            int before = 0;
        };
        using Names = QHash<QString, Name>;
        Names guessed; // wrong passwords of accounts
        Names names;   // the other failures

        static Period from(qint64 start_ms)
        {
            Period p;
            p.start_ms = start_ms;
            return p;
        }
        // Counts a refusal, of raw_name if any, keeping `kept` names at most.
        void count(int status, const QString &raw_name, bool guess, int kept);
    };
    // What first() does under the lock; over: the address's period that
    // ended, to be logged.
    bool note(const QString &address, int status, qint64 now_ms, const QString &name, bool guess,
               Period &over);
    // Logs the count of period (none when nothing was counted).
    void log_sum(const QString &from, const Period &period, qint64 now_ms) const;

    const int in_full_;
    const char *const what_;

    std::mutex mutex_;
    std::condition_variable stopping_;
    bool stop_ = false;
    QHash<QString, Period> periods_;
    Period others_; // of the addresses past kMaxAddresses
    std::thread thread_;
};
