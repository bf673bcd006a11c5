/*
 * Keeps each account's sign-in tokens under their SHA-256 in one hash, so a presented token is
 * found by hashing it again. issue() reuses a known token or creates a random one, first dropping
 * expired tokens and then the least recently signed-in until there is room. stamp() and revoke()
 * tie each token to the password stamp it was issued under.
 */
#include "DeviceTokens.h"

#include <QCryptographicHash>

#include <openssl/rand.h>

#include <algorithm>

namespace {

// What is kept of a token.
QByteArray token_hash(const QString &token)
{
    return QCryptographicHash::hash(token.toLatin1(), QCryptographicHash::Sha256);
}

} // namespace

QByteArray DeviceTokens::key(const QString &token) const
{
    if (token.isEmpty())
        return QByteArray();
    const QByteArray key = token_hash(token);
    return devices_.contains(key) ? key : QByteArray();
}

QString DeviceTokens::issue(const QString &presented, qint64 now_ms, const QByteArray &stamp)
{
    if (!key(presented).isEmpty())
        return presented;
    unsigned char bytes[32];
    // On failure nothing is changed, and the empty result tells the caller no token was made.
    if (RAND_bytes(bytes, sizeof bytes) != 1)
        return QString();
    const QString token = QString::fromLatin1(QByteArray(reinterpret_cast<const char *>(bytes), sizeof bytes).toHex());
    forget(now_ms);
    // Expired tokens go first, so a live token is dropped only while 16 are still kept; the loop
    // then removes the lowest signed_in_ms until there is room.
    while (devices_.size() >= kPerAccount) {
        devices_.erase(std::min_element(devices_.begin(), devices_.end(), [](const Device &a, const Device &b) {
            return a.signed_in_ms < b.signed_in_ms;
        }));
    }
    Device &d = devices_[token_hash(token)];
    d.signed_in_ms = now_ms;
    d.stamp = stamp;
    return token;
}

QByteArray DeviceTokens::stamp(const QString &token) const
{
    const QByteArray k = key(token);
    return k.isEmpty() ? QByteArray() : devices_.value(k).stamp;
}

void DeviceTokens::revoke(const QByteArray &stamp)
{
    for (auto it = devices_.begin(); it != devices_.end();)
        it = it->stamp == stamp ? devices_.erase(it) : std::next(it);
}

void DeviceTokens::forget(qint64 now_ms)
{
    for (auto it = devices_.begin(); it != devices_.end();)
        it = !it->attempts.running(now_ms) && now_ms - it->signed_in_ms > kKeptMs ? devices_.erase(it)
                                                                                  : std::next(it);
}
