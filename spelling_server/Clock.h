#pragma once

#include <QElapsedTimer>

// Milliseconds on a monotonic clock (from the first call), for the service's
// time limits.
inline qint64 monotonic_ms()
{
    static const QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}
