#include "Sessions.h"

#include "Clock.h"

#include <openssl/rand.h>

#include <algorithm>

Sessions::Sessions(qint64 lifetime_seconds)
    : lifetime_(lifetime_seconds)
{
}

qint64 Sessions::monotonic_now()
{
    return monotonic_ms() / 1000;
}

QString Sessions::open(qint64 now, const Owner &owner)
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return QString();
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());

    std::lock_guard<std::mutex> lock(mutex_);
    // Drop ended sessions so the table does not grow without bound.
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->last_use > lifetime_)
            it = sessions_.erase(it);
        else
            ++it;
    }
    sessions_.insert(token, {now, owner});
    return token;
}

bool Sessions::touch(const QString &token, qint64 now, Owner *owner)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(token);
    if (it == sessions_.end())
        return false;
    if (now - it->last_use > lifetime_) {
        sessions_.erase(it);
        return false;
    }
    it->last_use = now;
    if (owner)
        *owner = it->owner;
    return true;
}

bool Sessions::signed_in(const QString &user, qint64 now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return std::any_of(sessions_.cbegin(), sessions_.cend(), [&](const Session &session) {
        return session.owner.user == user && now - session.last_use <= lifetime_;
    });
}

void Sessions::end_user(const QString &user)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (it->owner.user == user)
            it = sessions_.erase(it);
        else
            ++it;
    }
}
