#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The accounts file of the spelling service: one line per user,
// "name:state:iterations:salt:hash", the state "active", "locked" or
// "deleted", the hash PBKDF2-HMAC-SHA256 of the password with the salt, both
// in hexadecimal. Lines starting with "#" are comments.
class Accounts
{
public:
    enum class Check { Accepted, Rejected, Locked, Deleted, Unreadable };
    enum class State { Active, Locked, Deleted };

    static constexpr int kDefaultIterations = 600000;

    // new_iterations: PBKDF2 iterations for passwords set from now on; a
    // stored account keeps the count it was hashed with.
    explicit Accounts(const QString &path, int new_iterations = kDefaultIterations);

    // Reads the file afresh (accounts may change while the service runs)
    // and checks the password of user.
    Check check(const QString &user, const QByteArray &password) const;

    // Adds or replaces an active account; the file is rewritten atomically
    // and readable by its owner only. 0 or -1 with message set.
    int set_password(const QString &user, const QByteArray &password, QString &message);

    // Sets the state of an existing account. 0 or -1 with message set.
    int set_state(const QString &user, State state, QString &message);

    static bool valid_user_name(const QString &user);

    // One line of the file.
    struct Record
    {
        QString name;
        QString state;
        int iterations = 0;
        QByteArray salt;
        QByteArray hash;

        QByteArray line() const;
    };
    // The well-formed lines of an accounts file's bytes (what every reading
    // of the file goes through); malformed lines are logged by number with
    // path and skipped.
    static QList<Record> parse(const QByteArray &bytes, const QString &path);

private:
    QString path_;
    int new_iterations_;
};
