#pragma once

#include <QHash>
#include <QString>

#include "Clock.h"
#include "DeviceTokens.h"
#include "RepeatLimit.h"
#include "SignInPolicy.h"
#include "ThrottleEntry.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <limits>
#include <mutex>

// Slows down password guessing without locking honest users out.
// - One user from one address: every attempt counts as a failure from the
//   moment it is admitted, before its password is checked (attempts sent at
//   once are all counted; one that succeeds is taken back, the failures
//   before it still count). After a few
//   failures each further attempt waits its turn, the turns spaced by a
//   delay that doubles with every failure; an attempt whose turn is more
//   than kMaxWaitMs away is refused at once.
// - One user from anywhere: after more failures each attempt from an
//   address it never signed in from, and without its device token, is
//   delayed (by a delay doubling up to kMaxWaitMs), never refused, so that
//   nobody can lock another user out by knowing the name.
// - One address: the different user names that failed from it are counted
//   when their check has failed, and a name that then signs in with the
//   right password is forgiven. Once kGuessingNames have failed the address
//   is guessing: every attempt from it is refused for kForgetMs from then,
//   however many it sends meanwhile, except those for the accounts that
//   signed in from it within kKnownMs (each still under its own limits
//   above; their failures do not count as names), so that one pupil's
//   mistakes never lock the class out. Only kChecksAtOnce attempts of an
//   address are checked at once; the others wait for one to end (not
//   refused: a class behind one address signs in at once), so that
//   attempts sent at once under many names cannot all be checked before the
//   first failures count; past kWaitingAtOnce waiting, or kMaxQueueMs of
//   waiting, an attempt is refused. An attempt delayed by its limits takes
//   its check only when its delay is over: it holds none while it waits.
// - One device: a successful sign-in gets a random device token for its
//   account (issue_device); an attempt that carries a valid one is limited
//   by that token alone (as a pair is, and never refused for its address
//   guessing or waiting for its address's checks), and its failures count
//   neither for the pair, the user nor the address, so that others' guesses
//   never lock the owner out on its own device, while a stolen token's
//   guesses are bounded as a pair's. Only the tokens' SHA-256 is kept, at
//   most kDevicesPerAccount per account (the latest used), each for
//   kDeviceMs after its last sign-in.
// - One account signing in again and again from one device token or one
//   address: its own successful sign-ins from there are counted
//   (RepeatLimit), never failures and never others' sign-ins; kFreeSignIns
//   in kForgetMs are free (a class sharing one account signs in without
//   waiting), past them they are spaced evenly over kForgetMs (refused,
//   like a pair, past kMaxWaitMs away).
// Each admitted attempt is told its rank for the hashing turns, and which
// of the limits above hold it, as SignInPolicy decides from what is counted
// here.
// An IPv6 address counts by its /64 network: one machine has all of it.
// Refused attempts change nothing. What the throttle knows of accounts (the
// user names is_account tells, and those that have signed in) is kept per
// account, apart from the table the other names and the addresses fill, so
// no flood of new names and addresses can make it be forgotten. That table
// is bounded (max_keys): when it is full, what has been quiet for kForgetMs
// goes first, then the idle counts of other names, then the addresses'
// counts and refusals, the oldest first; a delay still running, and an
// address with attempts being checked, are never dropped (an attempt that
// would need room then is refused until the first of them ends).
// Times are milliseconds on a monotonic clock, passed in.
class Throttle
{
public:
    // A name's free failures at an address: past them it waits its turn
    // (and ranks with the guesses there).
    static constexpr int kFreePairFailures = SignInPolicy::kNameFailures;
    static constexpr int kFreeUserFailures = 20;
    static constexpr int kGuessingNames = 10;
    static constexpr int kChecksAtOnce = 4;
    // Attempts of one address that may wait for its checks, and how long.
    static constexpr int kWaitingAtOnce = 60;
    static constexpr qint64 kMaxQueueMs = 10000;
    static constexpr qint64 kFirstDelayMs = 1000;
    static constexpr qint64 kMaxDelayMs = 60 * 1000;
    // Attempts that would wait longer for their turn are refused; the
    // longest a user's own delay gets.
    static constexpr qint64 kMaxWaitMs = 5000;
    // Failures are forgotten after this quiet time; a guessing address is
    // refused for this long.
    static constexpr qint64 kForgetMs = 15 * 60 * 1000;
    static constexpr int kMaxKeys = 10000;
    // The addresses an account signed in from that are remembered (the
    // latest), and for how long after its last sign-in from each.
    static constexpr int kKnownAddresses = 16;
    static constexpr qint64 kKnownMs = 30LL * 24 * 3600 * 1000;
    // Addresses whose failures are counted per account (past them, those
    // quiet longest go, a delay still running never).
    static constexpr int kPairsPerAccount = 256;
    // Device tokens kept per account, and for how long after their last
    // sign-in.
    static constexpr int kDevicesPerAccount = DeviceTokens::kPerAccount;
    static constexpr qint64 kDeviceMs = DeviceTokens::kKeptMs;
    // An account's own sign-ins from one token or address free in
    // kForgetMs.
    static constexpr int kFreeSignIns = RepeatLimit::kFree;

    // max_keys bounds the table of other names and addresses; is_account
    // tells whether a user name has an account (none when not given).
    // The clock is what admit_in_turn() and take_check() read and wait on.
    explicit Throttle(int max_keys = kMaxKeys, std::function<bool(const QString &)> is_account = {},
                      Clock &clock = Clock::steady());

    using Likelihood = SignInPolicy::Likelihood;
    using Share = SignInPolicy::Share;

    struct Verdict
    {
        enum Kind { Admitted, Refused, Busy } kind = Refused;
        qint64 wait_ms = 0;        // Admitted: to wait before the check
        qint64 retry_after_ms = 0; // Refused: until an attempt can be admitted
        // Refused: the limit that held it.
        SignInPolicy::Refusal refusal = SignInPolicy::Refusal::AddressChecks;
        // The attempt carries a valid device token of the account, within
        // its limit (past it, the token counts for nothing: end() is then
        // called without it).
        bool device = false;
        Likelihood likelihood = SignInPolicy::FailedAddress; // Admitted or Busy
        // Admitted: whether it holds one of its address's checks (none
        // while it is to wait: see take_check()), and whether it waits for
        // them.
        bool checking = false;
        bool address_checks = true;
        // Admitted or Busy: whose share of the hashing turns it takes, and
        // whether, refused a turn, it waits a moment for its class.
        Share share = Share::Address;
        bool gathers = false;
    };

    // Admits an attempt of user from address, with the device token the
    // client sent (empty: none), or refuses it, on the clock, waiting while
    // the address is busy (refused past kWaitingAtOnce waiting, Busy past
    // kMaxQueueMs or deadline_ms); the waiting attempts of an address are
    // admitted first come first served, those of names back when told to
    // come back (Entry::back_on_time()) before all others. An admitted
    // attempt must be ended, with the same token.
    Verdict admit_in_turn(const QString &user, const QString &address, const QString &device = QString(),
                          qint64 deadline_ms = std::numeric_limits<qint64>::max());
    // An attempt admitted without a check (verdict.checking false) takes one
    // once its wait is over, waiting with the others of its address as
    // admit_in_turn() does; false when it may not by deadline_ms (it is then
    // ended without one).
    bool take_check(const QString &address, const Verdict &admitted,
                    qint64 deadline_ms = std::numeric_limits<qint64>::max());

    enum class Outcome {
        Succeeded, // the right password: not a guess
        Failed,    // a wrong password or an unknown user
        Uncounted, // not checked (the service's fault): taken back
    };
    // checking: whether the attempt holds one of its address's checks.
    void end(const QString &user, const QString &address, Outcome outcome, qint64 now_ms,
             const QString &device = QString(), bool checking = true);

    // An attempt of user from address, before it is ended, was refused at
    // now_ms for the service being busy, and told to come back at until_ms:
    // what that ranks (SignInPolicy) until it is due; coming back then, or
    // up to SignInPolicy::kKeptMs later, it waits for its address's checks
    // before all not told.
    void told_to_wait(const QString &user, const QString &address, qint64 now_ms, qint64 until_ms);

    // The attempts of address ahead of one told to come back at now_ms:
    // those being checked, and the names told before that are not due yet
    // (each back on time goes before the others, kChecksAtOnce at a time).
    int told_ahead(const QString &address, qint64 now_ms) const;

    // After a successful sign-in of user that presented the device token
    // `presented`: that token when it is valid for the account, else a new
    // one (empty when no random token could be made); stamp: what the
    // password's check gave (see Accounts::check).
    QString issue_device(const QString &user, const QString &presented, qint64 now_ms,
                         const QByteArray &stamp = QByteArray());

    // The stamp device was issued with for user's account (empty when it is
    // not one of its tokens).
    QByteArray device_stamp(const QString &user, const QString &device) const;
    // Revokes user's device tokens issued with stamp: its password was
    // replaced or the account locked or deleted since.
    void revoke_devices(const QString &user, const QByteArray &stamp);

    // The different accounts address is signing in (attempts waiting for
    // a check or being checked; names without an account do not count):
    // its weight for the hashing turns.
    int signing_in(const QString &address) const;

    // What address counts as: itself, or its /64 network for IPv6.
    static QString address_key(const QString &address);
    // What a user name counts as (cut past the longest valid one).
    static QString name_key(const QString &user);

private:
    // What the tests look at inside, and their admission at a given time.
    friend struct ThrottleProbe;

    using Entry = ThrottleEntry;
    struct Account
    {
        Entry user;
        QHash<QString, Entry> pairs;  // by address
        QHash<QString, qint64> known; // addresses signed in from: when last
        DeviceTokens devices;
        RepeatLimit repeats; // its own sign-ins, by token or address
    };
    // An attempt waiting for its address's checks.
    struct Waiter
    {
        std::condition_variable woken;
        bool back = false; // back when told to come back: before the others
    };
    // The entry of key (a default one when it is missing), its failures
    // forgotten when it has been quiet.
    Entry current(const QString &key, qint64 now_ms) const;
    static Entry current(Entry e, qint64 now_ms);
    // Whether account signed in from address (a key) within kKnownMs.
    static bool known(const Account &account, const QString &address, qint64 now_ms);
    // Makes room for `needed` new keys; false when none can be dropped
    // (*retry_after_ms: until the first running entry ends).
    bool make_room(int needed, qint64 now_ms, qint64 *retry_after_ms);
    // Makes room for a new address in account's pairs; false when all run.
    static bool make_pair_room(Account &account, qint64 now_ms);
    // Drops account's pairs quiet for kForgetMs and its expired devices.
    static void forget_quiet(Account &account, qint64 now_ms);

    // An attempt's admission with the mutex held (refused, or Busy: its
    // address has kChecksAtOnce attempts being checked; an admitted one must
    // be ended, with the same token); has_account as is_account told of user;
    // queued: whether other attempts of the address wait before this one;
    // back: the name is back when it was told to come back.
    Verdict admit_locked(const QString &user, const QString &address, qint64 now_ms, const QString &device,
                         bool has_account, bool queued, bool back);
    // Runs attempt (told whether others of the address wait before it)
    // until it is not Busy, waiting in where's queue meanwhile, first come
    // first served, except that one back when told (back) goes before all
    // that were not; refused past kWaitingAtOnce waiting (not when back),
    // Busy past kMaxQueueMs or deadline_ms.
    Verdict in_turn(std::unique_lock<std::mutex> &lock, const QString &where, qint64 deadline_ms, bool back,
                    const std::function<Verdict(bool)> &attempt);
    // Wakes the first attempt waiting for address's checks, if one may be
    // checked.
    void wake_next(const QString &where);
    // Counts name's attempt at address under way (by 1 or -1).
    void count_signing_in(const QString &where, const QString &name, int by);

    const int max_keys_;
    const std::function<bool(const QString &)> is_account_;
    Clock &clock_;
    mutable std::mutex mutex_;
    QHash<QString, Entry> entries_;
    QHash<QString, Account> accounts_; // by user name
    QHash<QString, std::deque<Waiter *>> waiting_; // attempts waiting, by address
    QHash<QString, QHash<QString, int>> signing_in_; // attempts under way, by address and account
    QHash<QString, int> account_signing_in_;          // ...by account, from anywhere
};
