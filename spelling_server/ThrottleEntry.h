#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include "SignInPolicy.h"

#include <algorithm>

// What the sign-in throttle counts of one key: a user name, an address, a
// user at an address, or a device token. Times are milliseconds on a
// monotonic clock.
struct ThrottleEntry
{
    int failures = 0;
    qint64 next_turn_ms = 0; // of a pair or a token: attempts wait until then
    qint64 last_ms = 0;      // the last admitted attempt or failure
    // Of an address: the user names that failed, its attempts being
    // checked, and the end of its refusal as guessing.
    QSet<QString> names;
    int checking = 0;
    qint64 refused_until_ms = 0;
    // Of an address: the user names told to come back, the hashing turns
    // being too far off, and when (the first SignInPolicy::kToldNames of
    // them), and the latest of those times: until then the address is busy.
    QHash<QString, qint64> told_until_ms;
    qint64 busy_until_ms = 0;

    // Whether name is back when it was told, or up to SignInPolicy::kKeptMs
    // later.
    bool back_on_time(const QString &name, qint64 now_ms) const
    {
        const auto told = told_until_ms.constFind(name);
        return told != told_until_ms.constEnd() && *told <= now_ms && now_ms <= *told + SignInPolicy::kKeptMs;
    }

    // The names told to come back that are not due yet.
    int told_pending(qint64 now_ms) const
    {
        return int(std::count_if(told_until_ms.cbegin(), told_until_ms.cend(),
                                 [now_ms](qint64 until) { return until > now_ms; }));
    }

    // Whether a refusal or a delay of it still runs at now_ms, or attempts
    // of it are being checked; such entries are kept.
    bool running(qint64 now_ms) const
    {
        return next_turn_ms > now_ms || refused_until_ms > now_ms || checking > 0;
    }
};
