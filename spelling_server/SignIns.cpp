#include "SignIns.h"

#include <QDebug>

#include "Accounts.h"
#include "Clock.h"
#include "Protocol.h"
#include "RefusalLog.h"
#include "Sessions.h"
#include "Throttle.h"
#include "Turns.h"

#include <algorithm>
#include <optional>
#include <utility>

SignInPath::SignInPath(Accounts &accounts, Sessions &sessions, int at_once, int throttle_keys, Clock &clock,
                       std::function<void(const QString &)> hashing)
    : throttle(
        throttle_keys, [&accounts](const QString &user) { return accounts.has_account(user); }, clock),
      turns(at_once, SignInPolicy::kMaxTurnWaitMs, TurnQueue::kFirstTurnMs, clock),
      failed(SignIns::kFailedInFull, "sign-ins"),
      sign_ins(accounts, sessions, throttle, turns, failed, clock, std::move(hashing))
{
}

SignIns::SignIns(Accounts &accounts, Sessions &sessions, Throttle &throttle, Turns &turns, RefusalLog &failed,
                 Clock &clock, std::function<void(const QString &)> hashing)
    : accounts_(accounts), sessions_(sessions), throttle_(throttle), turns_(turns), failed_(failed), clock_(clock),
      hashing_(std::move(hashing))
{
}

void SignIns::log_failure(const Request &request, bool guess)
{
    // Failed sign-ins of an address past the first of a minute (the first
    // few guesses: wrong passwords of accounts) are summed up, with the
    // names tried most, so that they cannot push the others out of the log.
    if (failed_.first(Throttle::address_key(request.address), 200, clock_.now_ms(), request.user, guess))
        qDebug().noquote() << "SignIns::sign_in - sign-in refused: user"
                           << log_name(request.user, RefusalLog::kNameBytes) << "from"
                           << log_text(request.address);
}

SignIns::TurnShare SignIns::turn_share(Throttle::Share share, const QString &user, const QString &address,
                                       int signing_in)
{
    // The turns are shared between addresses as the accounts they are
    // signing in weigh; an account signing in again and again, or busy,
    // from wherever it comes, has that account's share alone (as one user),
    // and its sign-ins at addresses new to it another one; a name that failed
    // at its address has its own, as a stranger.
    switch (share) {
    case Throttle::Share::Account:
        return {QStringLiteral("account:") + Throttle::name_key(user), 1};
    case Throttle::Share::AccountElsewhere:
        return {QStringLiteral("new-at:") + Throttle::name_key(user), 1};
    case Throttle::Share::Name:
        return {QStringLiteral("name-at:") + Throttle::address_key(address) + QLatin1Char('\n')
                    + Throttle::name_key(user),
                1};
    case Throttle::Share::Address:
        break;
    }
    return {Throttle::address_key(address), signing_in};
}

SignIns::Answer SignIns::sign_in(const Request &request)
{
    const qint64 answer_by = clock_.now_ms() + SignInPolicy::kAnswerWithinMs;
    const QString &user = request.user;
    const QString &address = request.address;
    Answer answer;
    if (user.isEmpty() || request.password.isEmpty()) {
        // Nothing to check: refused at once, and not counted (it costs the
        // sender nothing, so it must cost nobody else anything).
        log_failure(request, false);
        return answer;
    }

    // Never logged: it lets its holder past the address's limits. A token
    // issued before the account's password was replaced, or before it was
    // locked or deleted, is revoked.
    QString device = request.device.left(128);
    const QByteArray issued = device.isEmpty() ? QByteArray() : throttle_.device_stamp(user, device);
    if (!issued.isEmpty() && !accounts_.still_valid(user, issued)) {
        throttle_.revoke_devices(user, issued);
        device.clear();
    }
    const auto refuse = [&answer](SignInPolicy::Refusal refusal, qint64 retry_after_ms) {
        answer.kind = Answer::Refused;
        answer.refusal = refusal;
        answer.retry_after_ms = retry_after_ms;
        return answer;
    };
    // One told to come back keeps its place in the hashing turns: it is
    // known by its address and the account it signs in. It comes back with
    // those of its address told before it, and they take the address's
    // checks a few at a time (each back on time before the others): it is
    // told a time it will find one free.
    const QString who = Throttle::address_key(address) + QLatin1Char('\n') + Throttle::name_key(user);
    const auto checks_ahead_ms = [&] {
        return throttle_.told_ahead(address, clock_.now_ms()) / Throttle::kChecksAtOnce * turns_.turn_ms();
    };
    const Throttle::Verdict verdict = throttle_.admit_in_turn(user, address, device, answer_by);
    if (verdict.kind == Throttle::Verdict::Busy) {
        // Its address's checks stayed taken until its time ran out: told
        // to come back as one the hashing turns refuse.
        const TurnShare share = turn_share(verdict.share, user, address, throttle_.signing_in(address));
        const qint64 wait = turns_.refuse(share.key, share.weight, verdict.likelihood, who,
                                          std::max(verdict.retry_after_ms, checks_ahead_ms()));
        throttle_.told_to_wait(user, address, clock_.now_ms(), clock_.now_ms() + wait);
        return refuse(SignInPolicy::Refusal::AddressChecks, wait);
    }
    if (verdict.kind != Throttle::Verdict::Admitted)
        return refuse(verdict.refusal, verdict.retry_after_ms);
    // A token that did not count (past its own limit) is not the one this
    // sign-in is ended with, nor given back.
    if (!verdict.device)
        device.clear();
    // The sign-ins that arrived with this one are counted (the weight of
    // their address) before it asks for its hashing turn: a clock that
    // runs one at a time lets them come here first; the monotonic clock
    // goes on at once.
    clock_.sleep_until(clock_.now_ms());
    bool checking = verdict.checking;
    const auto uncounted = [&](SignInPolicy::Refusal refusal, qint64 retry_after_ms) {
        throttle_.end(user, address, Throttle::Outcome::Uncounted, clock_.now_ms(), device, checking);
        return refuse(refusal, retry_after_ms);
    };
    // Hashing is slow: a few at once, the sign-ins least likely to be
    // guesses first. Its turn is to start by then, so that the longest of
    // late ends by the answer's time.
    const auto turn_by = [&] { return answer_by - turns_.longest_turn_ms(); };
    if (verdict.wait_ms > 0) {
        // Delayed by its limits, holding none of its address's checks: a
        // delay that would end past the answer's time is told instead.
        const qint64 until = clock_.now_ms() + verdict.wait_ms;
        if (until > turn_by())
            return uncounted(SignInPolicy::Refusal::DelayPastAnswer, verdict.wait_ms);
        clock_.sleep_until(until);
        checking = throttle_.take_check(address, verdict, turn_by());
        if (!checking)
            return uncounted(SignInPolicy::Refusal::AddressChecks, Throttle::kFirstDelayMs);
    }

    QByteArray stamp;
    Accounts::Check check = Accounts::Check::Rejected;
    {
        std::optional<Turns::Turn> turn;
        int weight = 0;
        const auto ask = [&] {
            const TurnShare share = turn_share(verdict.share, user, address, throttle_.signing_in(address));
            weight = share.weight;
            turn.emplace(turns_, share.key, share.weight, verdict.likelihood, turn_by(), who,
                         verdict.address_checks ? checks_ahead_ms() : 0);
        };
        ask();
        // The first pupils of a class to come find their address weighing
        // as themselves alone: they wait a moment for the others (whose
        // connections come a few at a time, and who wait for the address's
        // checks meanwhile), asking again as soon as they weigh more, and
        // once more at the end. Made-up names weigh nothing: they are
        // refused at once.
        for (qint64 waited = 0; !turn->held() && verdict.gathers && weight < Turns::kMaxWeight
                                && waited < SignInPolicy::kClassGatherMs
                                && clock_.now_ms() + SignInPolicy::kClassGatherStepMs < turn_by();) {
            clock_.sleep_until(clock_.now_ms() + SignInPolicy::kClassGatherStepMs);
            waited += SignInPolicy::kClassGatherStepMs;
            if (waited >= SignInPolicy::kClassGatherMs || throttle_.signing_in(address) > weight)
                ask();
        }
        if (!turn->held()) {
            throttle_.told_to_wait(user, address, clock_.now_ms(), clock_.now_ms() + turn->retry_after_ms());
            return uncounted(SignInPolicy::Refusal::TurnsFull, turn->retry_after_ms());
        }
        check = accounts_.check(user, request.password, &stamp);
        if (hashing_)
            hashing_(address);
    }
    const qint64 now = clock_.now_ms();
    switch (check) {
    case Accounts::Check::Accepted:
        throttle_.end(user, address, Throttle::Outcome::Succeeded, now, device, checking);
        answer.session = sessions_.open(now / 1000, {user, stamp});
        if (answer.session.isEmpty()) {
            qCritical() << "SignIns::sign_in - no session token";
            answer.kind = Answer::NoToken;
            return answer;
        }
        answer.kind = Answer::SignedIn;
        answer.device = throttle_.issue_device(user, device, now, stamp);
        qDebug().noquote() << "SignIns::sign_in - signed in: user" << log_name(user) << "from"
                           << log_text(address);
        return answer;
    case Accounts::Check::Rejected:
        throttle_.end(user, address, Throttle::Outcome::Failed, now, device, checking);
        log_failure(request, accounts_.has_account(user));
        return answer;
    case Accounts::Check::Locked:
    case Accounts::Check::Deleted:
    case Accounts::Check::Unreadable:
        // The right password of a locked or deleted account is no guess,
        // but no sign-in either: its address does not become one the
        // account is known at, nor does it count as one of its own
        // sign-ins. The account's state is told only with the right
        // password.
        throttle_.end(user, address, Throttle::Outcome::Uncounted, now, device, checking);
        answer.kind = check == Accounts::Check::Locked    ? Answer::Locked
                      : check == Accounts::Check::Deleted ? Answer::Deleted
                                                          : Answer::Unreadable;
        log_failure(request, false);
        return answer;
    }
    return answer;
}
