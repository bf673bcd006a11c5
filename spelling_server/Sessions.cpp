#include "Sessions.h"

#include <QElapsedTimer>

#include <openssl/rand.h>

Sessions::Sessions(qint64 lifetime_seconds)
    : lifetime_(lifetime_seconds)
{
}

qint64 Sessions::monotonic_now()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed() / 1000;
}

QString Sessions::open(qint64 now)
{
    unsigned char bytes[32];
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return QString();
    const QString token = QString::fromLatin1(
        QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());

    std::lock_guard<std::mutex> lock(mutex_);
    // Drop ended sessions so the table does not grow without bound.
    for (auto it = last_use_.begin(); it != last_use_.end();) {
        if (now - it.value() > lifetime_)
            it = last_use_.erase(it);
        else
            ++it;
    }
    last_use_.insert(token, now);
    return token;
}

bool Sessions::touch(const QString &token, qint64 now)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = last_use_.find(token);
    if (it == last_use_.end())
        return false;
    if (now - it.value() > lifetime_) {
        last_use_.erase(it);
        return false;
    }
    it.value() = now;
    return true;
}
