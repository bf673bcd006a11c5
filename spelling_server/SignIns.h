#pragma once

#include <QByteArray>
#include <QString>

#include "RefusalLog.h"
#include "SignInPolicy.h"
#include "Throttle.h"
#include "Turns.h"

#include <functional>

class Accounts;
class Clock;
class Sessions;

// The sign-in path of the service, from a sign-in's arrival to its answer,
// what the request's transport is aside: the answer's deadline, the
// throttle's admission and its limits' delay, the hashing turn, the check
// of the password, the session and device token given, and the line logged
// for a refusal. The service runs it on the monotonic clock with the
// accounts file; its tests run the same on a simulated clock.
class SignIns
{
public:
    // Every sign-in is answered within SignInPolicy::kAnswerWithinMs of its
    // arrival, if only with a refusal: its wait for its address's checks,
    // the delay its limits set and its hashing turn all end by then.
    // Failed sign-ins of one address logged in full a minute; the others
    // are summed up.
    static constexpr int kFailedInFull = 5;

    // hashing: called while a sign-in's check holds its hashing turn, with
    // its address (tests hash with few iterations, and take the hashing's
    // time there on a simulated clock; none in the service).
    SignIns(Accounts &accounts, Sessions &sessions, Throttle &throttle, Turns &turns, RefusalLog &failed,
            Clock &clock, std::function<void(const QString &address)> hashing = {});

    struct Request
    {
        QString user;
        QByteArray password;
        QString address; // the client's
        QString device;  // the device token it sent (empty: none)
    };
    struct Answer
    {
        enum Kind {
            SignedIn,   // session and device are set
            Incorrect,  // a wrong name or password, or nothing to check
            Locked,     // the right password of a locked account
            Deleted,    // ... of a deleted account
            Refused,    // 429, for `refusal`
            Unreadable, // the accounts cannot be read now
            NoToken,    // no random session token could be made
        } kind = Incorrect;
        SignInPolicy::Refusal refusal = SignInPolicy::Refusal::TurnsFull; // Refused
        qint64 retry_after_ms = 0;                                        // Refused
        QString session;
        QString device; // empty: none to give
    };
    Answer sign_in(const Request &request);

    // Whose hashing turns a sign-in of user from address shares (see
    // Throttle::Share): those of the sign-ins with the same key, in
    // proportion to its weight. signing_in: the accounts its address is
    // signing in.
    struct TurnShare
    {
        QString key;
        int weight = 1;
    };
    static TurnShare turn_share(Throttle::Share share, const QString &user, const QString &address,
                                int signing_in);

    // The seconds of a 429's Retry-After for retry_after_ms: never sooner.
    static qint64 retry_after_seconds(qint64 retry_after_ms) { return (retry_after_ms + 999) / 1000; }

private:
    // Logs a failed sign-in (summed up past the first few of a minute from
    // its address); guess: a wrong password of an account.
    void log_failure(const Request &request, bool guess);

    Accounts &accounts_;
    Sessions &sessions_;
    Throttle &throttle_;
    Turns &turns_;
    RefusalLog &failed_;
    Clock &clock_;
    const std::function<void(const QString &)> hashing_;
};

// The sign-in path as the service puts it together around its accounts and
// sessions (its tests alike, on their clock): the throttle, the hashing
// turns (at_once at a time), the log of failed sign-ins and SignIns.
struct SignInPath
{
    SignInPath(Accounts &accounts, Sessions &sessions, int at_once, int throttle_keys, Clock &clock,
               std::function<void(const QString &address)> hashing = {});

    Throttle throttle;
    Turns turns;
    RefusalLog failed;
    SignIns sign_ins;
};
