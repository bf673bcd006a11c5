#pragma once

#include <QHash>
#include <QString>

#include <algorithm>

// An account's own successful sign-ins, counted apart for each source they
// come from (a device token or an address), so that an insider signing in
// again and again is held while nobody else's sign-ins, nor any failure,
// count against the owner. kFree sign-ins of a source in kWindowMs are
// free; past them they come one each kSpacingMs. Each counted sign-in is
// drained kSpacingMs after the later of its own time and the one before.
// Times are milliseconds on a monotonic clock, passed in.
class RepeatLimit
{
public:
    static constexpr int kFree = 30;
    static constexpr qint64 kWindowMs = 15 * 60 * 1000;
    static constexpr qint64 kSpacingMs = kWindowMs / kFree;
    // Sources counted per account (past them, the most drained goes).
    static constexpr int kMaxSources = 64;

    // The sign-ins of source still counted at now_ms.
    int count(const QString &source, qint64 now_ms) const
    {
        const qint64 left = drained_.value(source) - now_ms;
        return left > 0 ? int((left + kSpacingMs - 1) / kSpacingMs) : 0;
    }

    // The sign-ins of all sources still counted at now_ms.
    int total(qint64 now_ms) const
    {
        int n = 0;
        for (auto it = drained_.cbegin(); it != drained_.cend(); ++it)
            n += count(it.key(), now_ms);
        return n;
    }

    // How long the next sign-in from source waits to be free.
    qint64 wait_ms(const QString &source, qint64 now_ms) const
    {
        return std::max(qint64(0), drained_.value(source) - now_ms - (kFree - 1) * kSpacingMs);
    }

    // A sign-in from source succeeded at now_ms.
    void signed_in(const QString &source, qint64 now_ms)
    {
        qint64 &drained = drained_[source];
        drained = std::max(drained, now_ms) + kSpacingMs;
        if (drained_.size() > kMaxSources)
            drained_.erase(std::min_element(drained_.begin(), drained_.end()));
    }

    // Drops the sources drained by now_ms.
    void forget(qint64 now_ms)
    {
        for (auto it = drained_.begin(); it != drained_.end();)
            it = *it <= now_ms ? drained_.erase(it) : std::next(it);
    }

    static QString device_source(const QByteArray &token_key) { return QStringLiteral("d:") + token_key.toHex(); }
    static QString address_source(const QString &where) { return QStringLiteral("a:") + where; }

private:
    QHash<QString, qint64> drained_; // by source: when its sign-ins are drained
};
