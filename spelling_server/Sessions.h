#pragma once

#include <QHash>
#include <QString>

#include <mutex>

// Signed-in sessions by random token. A session ends when it has not been
// used for its lifetime. Times are seconds on a monotonic clock, passed in.
class Sessions
{
public:
    explicit Sessions(qint64 lifetime_seconds);

    // A new session; empty when no random token could be made.
    QString open(qint64 now);

    // True when token names a live session; its lifetime starts again.
    bool touch(const QString &token, qint64 now);

    static qint64 monotonic_now();

private:
    qint64 lifetime_;
    std::mutex mutex_;
    QHash<QString, qint64> last_use_;
};
