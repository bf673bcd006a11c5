#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>

class Clock;

// The accounts file of the spelling service: one line per user,
// "name:state:iterations:salt:hash", the state "active", "locked" or
// "deleted", the hash PBKDF2-HMAC-SHA256 of the password with the salt, both
// in hexadecimal, and once the account has been locked or deleted a sixth
// field, ":ended", counting those times (what a session or device token
// was given under ends with each). Lines starting with "#" are comments.
//
// Account commands hold an exclusive lock on "<file>.lock" from reading the
// file to replacing it, so commands run at once never lose each other's
// changes; the file is replaced whole (a new file renamed over it). A file
// that is not whole as the service reads it (missing, unreadable, empty, its
// last line without its line feed, or changing while read: copied over in
// place, say) changes no account: the service goes on with what it read last
// whole, and refuses to check new sign-ins until the file is whole again.
//
// A whole file may still be one written in place and cut at a line end. What
// a reading adds (new accounts, accounts made active again) is taken at once;
// what it takes away (an account removed, a password changed, an account
// locked or deleted) only once the file has stayed as it is for the settle
// time, unless it arrived whole: moved into place after it was written (its
// status changed after its content). Meanwhile the accounts taken answer.
// What a taken reading ends (the sessions and device tokens given under an
// account as it was) ends then and for good: the account's line put back as
// it was does not bring it back.
class Accounts
{
public:
    enum class Check { Accepted, Rejected, Locked, Deleted, Unreadable };
    enum class State { Active, Locked, Deleted };

    static constexpr int kDefaultIterations = 600000;
    // A longer line is malformed as a whole.
    static constexpr int kMaxLineBytes = 4096;
    // How long a file written in place stays unchanged before what it takes
    // away is taken (see above).
    static constexpr qint64 kSettleMs = 2000;

    // new_iterations: PBKDF2 iterations for passwords set from now on; a
    // stored account keeps the count it was hashed with. clock: the time the
    // settle time is counted on (the monotonic clock when none).
    explicit Accounts(const QString &path, int new_iterations = kDefaultIterations, Clock *clock = nullptr,
                      qint64 settle_ms = kSettleMs);

    // Called, outside any of the accounts' locks, with each user and stamp
    // (see check()) whose sessions and device tokens a taken reading ends.
    // Set before the accounts are used.
    using Ended = std::function<void(const QString &user, const QByteArray &stamp)>;
    void on_ended(Ended ended) { ended_callback_ = std::move(ended); }

    // Reads the file again when it has changed, and takes what has settled
    // (the service calls it every few hundred milliseconds, so that an
    // account removed for longer than the settle time ends then, whether a
    // request comes or not).
    void watch() { refresh(false); }

    // Checks the password of user against the accounts as the file holds
    // them now (read again whenever it has changed); Unreadable while the
    // file is not whole. An unknown user costs
    // the same hashing as a wrong password; Locked and Deleted come only with
    // the right password (Rejected otherwise). On Accepted, stamp receives what
    // changes when the password is set again (see still_valid).
    Check check(const QString &user, const QByteArray &password, QByteArray *stamp = nullptr);

    // True while user's account is active, its password is the one that
    // gave stamp and it has not been locked, deleted or removed since: a
    // session of a locked, deleted, removed or re-created account ends, and
    // stays ended when the account is made active again or its line is put
    // back. While the file is not whole, the accounts taken last answer.
    bool still_valid(const QString &user, const QByteArray &stamp);

    // Adds or replaces an active account; the file is rewritten atomically
    // and readable by its owner only. 0 with message saying which
    // ("account NAME added" or "... replaced"), or -1 with message set.
    int set_password(const QString &user, const QByteArray &password, QString &message);

    // Sets the state of an existing account. 0 or -1 with message set.
    int set_state(const QString &user, State state, QString &message);

    // Whether the file holds an account named user, in any state (as
    // taken).
    bool has_account(const QString &user);

    static bool valid_user_name(const QString &user);

    // The PBKDF2 iterations all checks have spent so far (what an unknown
    // user costs is seen here, not in a clock).
    quint64 iterations_spent() const { return iterations_spent_.load(); }

    // One line of the file.
    struct Record
    {
        QString name;
        QString state;
        int iterations = 0;
        QByteArray salt;
        QByteArray hash;
        int ended = 0; // times locked or deleted

        QByteArray line() const; // with its line feed
        // What changes with a new password and whenever the account is
        // locked or deleted (check() hands it out with the account's
        // generation).
        QByteArray stamp() const;
    };
    // The well-formed lines of an accounts file's bytes (what every reading
    // of the file goes through); malformed lines are logged by number with
    // path and skipped.
    static QList<Record> parse(const QByteArray &bytes, const QString &path);

    // Called while the file is read, after its bytes are taken and before
    // it is looked at again for a change (its tests change it there).
    void on_read(std::function<void()> read) { read_callback_ = std::move(read); }

private:
    using Endings = QList<QPair<QString, QByteArray>>; // user, stamp

    // Reads the file again when it is not the one read last, and takes what
    // has settled; false while it is not whole (the accounts taken stay).
    // The file is read outside mutex_, by one caller at a time; the others
    // wait for it when wait (sign-ins, which hash for longer anyway) or the
    // file is small, else (a session's request) go on meanwhile with what
    // was taken, if anything was.
    bool refresh(bool wait);
    bool refresh(bool wait, Endings &ended);
    // With mutex_ held: takes records as they are, adding to ended what
    // they end.
    void take_locked(QHash<QString, Record> &records, Endings &ended);
    // With mutex_ held: takes the pending reading once it has settled.
    void settle_locked(Endings &ended);
    // With mutex_ held: what check() hands out for r, its stamp in the
    // account's generation (which moves on each time what it gave ends).
    QByteArray stamp_locked(const Record &r) const;

    QString path_;
    int new_iterations_;
    Clock &clock_;
    const qint64 settle_ms_;
    Ended ended_callback_;
    std::function<void()> read_callback_;

    std::mutex reading_mutex_; // held while the file is read
    std::mutex mutex_;         // guards what follows; never held while reading
    QByteArray identity_;      // of the file read last (inode, size, times)
    bool whole_ = false;       // whether it was whole
    bool read_ = false;        // whether it ever was
    bool told_ = false;        // that it is not (logged once until it is)
    QHash<QString, Record> records_; // taken
    // The whole reading of the file as it is now, while what it takes away
    // waits for the file to settle, and since when it has been seen.
    std::optional<QHash<QString, Record>> pending_;
    qint64 pending_since_ms_ = 0;
    bool waiting_told_ = false; // that it waits (logged once until all is taken)
    QHash<QString, quint64> generations_; // of the accounts whose sessions ended
    int dummy_iterations_ = 0;
    QByteArray dummy_salt_;
    std::atomic<quint64> iterations_spent_{0};
};
