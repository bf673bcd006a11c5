/*
 * Keeps sessions in a token-keyed hash with a per-user index of tokens, both under one mutex.
 * touch on expiry, end and sweep all update both maps, and drop a user's entry once its set is
 * empty. open makes a 64-hex-digit token from 32 random bytes, after a sweep that runs at most
 * once a minute.
 */
#include "Sessions.h"

#include "Clock.h"

#include <openssl/rand.h>

#include <algorithm>

Sessions::Sessions(qint64 lifetime_seconds)
    : lifetime_(lifetime_seconds)
{
}

// Whole seconds, truncated.
qint64 Sessions::monotonic_now()
{
    return monotonic_ms() / 1000;
}

QString Sessions::open(qint64 now, const Owner &owner)
{
    unsigned char bytes[32];
    // Any result other than 1 returns an empty token, and nothing is stored.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return QString();
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());

    std::lock_guard<std::mutex> lock(mutex_);
    sweep(now);
    sessions_.insert(token, {now, owner});
    by_user_[owner.user].insert(token);
    return token;
}

bool Sessions::touch(const QString &token, qint64 now, Owner *owner)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = sessions_.find(token);
    if (it == sessions_.end())
        return false;
    // Strictly past the lifetime: with lifetime 3600 and last use at 100, now 3700 is still live
    // and 3701 ends it.
    if (now - it->last_use > lifetime_) {
        const QString user = it->owner.user;
        sessions_.erase(it);
        QSet<QString> &tokens = by_user_[user];
        tokens.remove(token);
        if (tokens.isEmpty())
            by_user_.remove(user);
        return false;
    }
    it->last_use = now;
    if (owner)
        *owner = it->owner;
    return true;
}

void Sessions::end(const Owner &owner)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto tokens = by_user_.find(owner.user);
    if (tokens == by_user_.end())
        return;
    for (auto it = tokens->begin(); it != tokens->end();) {
        const auto session = sessions_.find(*it);
        // Tokens whose session is already gone are erased as well.
        if (session != sessions_.end() && session->owner.stamp != owner.stamp) {
            ++it;
            continue;
        }
        if (session != sessions_.end())
            sessions_.erase(session);
        it = tokens->erase(it);
    }
    if (tokens->isEmpty())
        by_user_.erase(tokens);
}

void Sessions::sweep(qint64 now)
{
    // swept_ starts at -60, so the first call with now >= 0 sweeps.
    if (now - swept_ < 60)
        return;
    swept_ = now;
    for (auto it = sessions_.begin(); it != sessions_.end();) {
        if (now - it->last_use <= lifetime_) {
            ++it;
            continue;
        }
        const auto tokens = by_user_.find(it->owner.user);
        if (tokens != by_user_.end()) {
            tokens->remove(it.key());
            if (tokens->isEmpty())
                by_user_.erase(tokens);
        }
        it = sessions_.erase(it);
    }
}
