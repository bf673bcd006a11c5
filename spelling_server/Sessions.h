#pragma once

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <mutex>

// Signed-in sessions by random token. A session ends when it has not been
// used for its lifetime, or when its account ends it. Times are seconds on a
// monotonic clock, passed in.
class Sessions
{
public:
    explicit Sessions(qint64 lifetime_seconds);

    // Who a session belongs to: the user and the stamp of the password
    // (see Accounts::check).
    struct Owner
    {
        QString user;
        QByteArray stamp;
    };

    // A new session; empty when no random token could be made.
    QString open(qint64 now, const Owner &owner = Owner());

    // True when token names a live session, whose owner is then set; its
    // lifetime starts again.
    bool touch(const QString &token, qint64 now, Owner *owner = nullptr);

    // Ends the sessions of owner's user given under owner's stamp (those
    // given under a newer password live on).
    void end(const Owner &owner);

    static qint64 monotonic_now();

private:
    struct Session
    {
        qint64 last_use = 0;
        Owner owner;
    };
    // Ends the sessions idle past their lifetime, once a minute at most, so
    // that a sign-in's cost does not grow with the sessions live.
    void sweep(qint64 now);

    qint64 lifetime_;
    std::mutex mutex_;
    QHash<QString, Session> sessions_;
    QHash<QString, QSet<QString>> by_user_; // tokens of each user's sessions
    qint64 swept_ = -60; // when it was done last
};
