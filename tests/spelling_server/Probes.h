#pragma once

#include <QString>

#include "Throttle.h"
#include "Turns.h"

#include <mutex>

// What the tests look at inside the throttle and the hashing turns, and the
// throttle's admission at a time they give (the service admits on its clock,
// waiting while an address is busy: Throttle::admit_in_turn()).
struct ThrottleProbe
{
    // An attempt's admission at now_ms, not waiting: Busy when its address
    // has Throttle::kChecksAtOnce attempts being checked. An admitted one
    // must be ended, with the same token.
    static Throttle::Verdict admit(Throttle &throttle, const QString &user, const QString &address, qint64 now_ms,
                                   const QString &device = QString())
    {
        // Asked before the lock, as the service does: it may read the
        // accounts file.
        const bool has_account = throttle.is_account_ && throttle.is_account_(user);
        std::lock_guard<std::mutex> lock(throttle.mutex_);
        return throttle.admit_locked(user, address, now_ms, device, has_account, false, false);
    }

    // The addresses whose failures are counted for user's account.
    static int remembered_pairs(const Throttle &throttle, const QString &user)
    {
        std::lock_guard<std::mutex> lock(throttle.mutex_);
        return throttle.accounts_.value(Throttle::name_key(user)).pairs.size();
    }

    // Keys held in the bounded table (pairs, users and addresses).
    static int keys(const Throttle &throttle)
    {
        std::lock_guard<std::mutex> lock(throttle.mutex_);
        return throttle.entries_.size();
    }
};

struct TurnsProbe
{
    // Callers waiting for a turn.
    static int waiting(const Turns &turns)
    {
        std::lock_guard<std::mutex> lock(turns.mutex_);
        return turns.queue_.waiting();
    }
};
