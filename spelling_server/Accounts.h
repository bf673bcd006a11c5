#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <atomic>
#include <mutex>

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
class Accounts
{
public:
    enum class Check { Accepted, Rejected, Locked, Deleted, Unreadable };
    enum class State { Active, Locked, Deleted };

    static constexpr int kDefaultIterations = 600000;
    // A longer line is malformed as a whole.
    static constexpr int kMaxLineBytes = 4096;

    // new_iterations: PBKDF2 iterations for passwords set from now on; a
    // stored account keeps the count it was hashed with.
    explicit Accounts(const QString &path, int new_iterations = kDefaultIterations);

    // Checks the password of user against the accounts as the file holds
    // them now (read again whenever it has changed); Unreadable while the
    // file is not whole. An unknown user costs
    // the same hashing as a wrong password; Locked and Deleted come only with
    // the right password (Rejected otherwise). On Accepted, stamp receives what
    // changes when the password is set again (see still_valid).
    Check check(const QString &user, const QByteArray &password, QByteArray *stamp = nullptr);

    // True while user's account is active, its password is the one that
    // gave stamp and it has not been locked or deleted since: a session of
    // a locked, deleted or re-created account ends, and stays ended when
    // the account is made active again. While the file is not whole, the
    // accounts read last whole answer.
    bool still_valid(const QString &user, const QByteArray &stamp);

    // Adds or replaces an active account; the file is rewritten atomically
    // and readable by its owner only. 0 with message saying which
    // ("account NAME added" or "... replaced"), or -1 with message set.
    int set_password(const QString &user, const QByteArray &password, QString &message);

    // Sets the state of an existing account. 0 or -1 with message set.
    int set_state(const QString &user, State state, QString &message);

    // Whether the file holds an account named user, in any state (as read
    // last whole).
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
        // What check() hands out: it changes with a new password and
        // whenever the account is locked or deleted.
        QByteArray stamp() const;
    };
    // The well-formed lines of an accounts file's bytes (what every reading
    // of the file goes through); malformed lines are logged by number with
    // path and skipped.
    static QList<Record> parse(const QByteArray &bytes, const QString &path);

private:
    // Reads the file again when it is not the one read last; false while
    // it is not whole (the accounts read last whole stay). The file is read
    // outside mutex_, by one caller at a time; the others wait for it when
    // wait (sign-ins, which hash for longer anyway), else (a session's
    // request) go on meanwhile with what was read last whole, if anything
    // was.
    bool refresh(bool wait);

    QString path_;
    int new_iterations_;

    std::mutex reading_mutex_; // held while the file is read
    std::mutex mutex_;         // guards what follows; never held while reading
    QByteArray identity_;      // of the file read last (inode, size, times)
    bool whole_ = false;       // whether it was whole
    bool read_ = false;        // whether it ever was
    bool told_ = false;        // that it is not (logged once until it is)
    QHash<QString, Record> records_; // read last whole
    int dummy_iterations_ = 0;
    QByteArray dummy_salt_;
    std::atomic<quint64> iterations_spent_{0};
};
