#pragma once

#include "ThrottleEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

// An account's device tokens: a random token handed to a device when the
// account signs in on it, which the device sends back with its later
// sign-ins. Only each token's SHA-256 is kept, at most kPerAccount (the
// latest used), each for kKeptMs after its last sign-in, with the stamp of
// the password it was issued under (so that a token outlives neither a new
// password nor a lock) and what the throttle counts of its attempts.
// Times are milliseconds on a monotonic clock, passed in.
class DeviceTokens
{
public:
    static constexpr int kPerAccount = 16;
    static constexpr qint64 kKeptMs = 30LL * 24 * 3600 * 1000;

    struct Device
    {
        ThrottleEntry attempts;
        qint64 signed_in_ms = 0; // the last sign-in with the token
        QByteArray stamp;        // of the password it was issued under
    };

    // The key of token (empty when it is not one of these; those past
    // their time go with forget()).
    QByteArray key(const QString &token) const;
    // The device of key (a default one when there is none).
    Device value(const QByteArray &key) const { return devices_.value(key); }
    Device &operator[](const QByteArray &key) { return devices_[key]; }

    // presented when it is one of these, else a new token issued at now_ms
    // under stamp (empty when no random token could be made); past
    // kPerAccount, the one used longest ago goes.
    QString issue(const QString &presented, qint64 now_ms, const QByteArray &stamp);
    // The stamp token was issued under (empty when it is not one of these).
    QByteArray stamp(const QString &token) const;
    // Drops the tokens issued under stamp.
    void revoke(const QByteArray &stamp);
    // Drops the tokens past their time whose attempts hold nothing.
    void forget(qint64 now_ms);

private:
    QHash<QByteArray, Device> devices_; // by the token's SHA-256
};
