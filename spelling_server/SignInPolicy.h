#pragma once

#include <QtGlobal>

// The order in which sign-ins are ranked and refused, decided here alone
// from what is known of a sign-in before its password is hashed; the
// throttle (Throttle) and the hashing turns (Turns) only count, queue and
// time. As the service's administrator reads it:
//
// Ranks (the 4 hashes at once go to the first rank first):
// 1. KnownHere: an account with its device token, or at an address it
//    signed in from before, unless it signs in again and again there (a
//    loop) or is busy signing in from anywhere.
// 2. CleanAddress:
//    - a pupil (an account not busy, and not signed in at other addresses
//      at the same time by those who sign it in: insiders' loops) at an
//      address that is not guessing, whatever other names failed or were
//      told to come back there (unless more than kToldNames were told),
//      but for its own name failing there past its free failures (one
//      keeps guessing it) or coming back sooner than it was told;
//    - another name (a made-up one, a busy account) from an address where
//      no name failed and none told to come back is not due yet (a
//      stranger);
//    - a loop, and an account busy signing in, known there or not (held
//      by their own limits: no honest client ranks below a stranger).
// 3. FailedAddress: the others (guesses).
// A failure costs the failing name alone its rank there: past its free
// failures it ranks with the guesses, below them it takes a stranger's
// share of the turns instead of its address's. A name guessed at from other
// addresses costs its owner nothing here but the user's delay (Throttle),
// and a pupil that only once: back when told to come back, it is not
// delayed again (the wait it was told is true).
//
// Shares of the turns within a rank: an address's (weighing the different
// accounts it signs in, up to a class), an account's (a loop, or a busy
// account where it is known), a busy account's at addresses new to it, and
// a failed name's own (a stranger's). Made-up names weigh nothing; they
// never wait for a class on its way.
//
// Refusals (each one Refusal, with its status, body and log line below):
// a guessing address, a name's own failures, an account's own sign-ins past
// their free ones, an address's line of waiting sign-ins full, its checks
// taken until the answer's time, a delay past the answer's time, the
// hashing turns too far off, the throttle's table full.
namespace SignInPolicy {

// How likely a sign-in is to be a guess: the least likely hashed first.
enum Likelihood { KnownHere, CleanAddress, FailedAddress };

// Whose share of the hashing turns a sign-in takes.
enum class Share {
    Address,          // its address's, as the accounts it signs in weigh
    Account,          // its account's (a loop, or busy where it is known)
    AccountElsewhere, // a busy account's at addresses new to it
    Name,             // its own (a name that failed there: a stranger's)
};

// A sign-in refused before or instead of the hashing of its password.
enum class Refusal {
    Guessing,         // its address tried too many names
    NameFailures,     // its name failed too often there (or on its token)
    SignInsRepeated,  // its account signed in too often from there
    AddressLineFull,  // too many sign-ins of its address wait
    AddressChecks,    // its address's checks stayed taken
    DelayPastAnswer,  // its limits' delay would end past the answer's time
    TurnsFull,        // its hashing turn is too far off
    TableFull,        // the throttle's table is full of running entries
};

// What a refusal is answered with, and logged as.
struct RefusalText
{
    int status;
    const char *body; // the HTML page's text
    const char *log;  // the reason in the log line
};
RefusalText text(Refusal refusal);

// Everything known of a sign-in before its password is hashed.
struct Asker
{
    bool account = false;     // the name is one of an account
    bool device = false;      // with a valid device token of the account
    bool known_here = false;  // at an address the account signed in from
    int sign_ins = 0;         // the account's own, from that token or address
    int account_sign_ins = 0; // the account's own, from anywhere
    // The account is being signed in at another address at the same time.
    bool elsewhere = false;
    // The address's record.
    bool address_guessing = false; // refused for its names failed
    bool address_failed = false;   // a name failed there of late
    bool name_failed = false;      // this name did, and was not forgiven
    int name_failures = 0;         // this name's (or token's) failures there
    // Told to come back: this name, and whether it is not due yet; another
    // name of the address not due yet; more names told than are kept.
    bool name_told = false;
    bool name_too_soon = false;
    bool address_told = false;
    bool told_many = false;
    // Back when it was told (or up to kKeptMs later).
    bool back_on_time = false;
};

struct Rank
{
    Likelihood likelihood = FailedAddress;
    Share share = Share::Address;
    bool address_refusal = true; // refused while its address is guessing
    bool address_checks = true;  // waits for its address's checks at once
    bool user_delay = true;      // delayed by the user's failures from anywhere
    bool gathers = false;        // refused a turn, waits a moment for its class
};
Rank rank(const Asker &asker);

// The limits the rank reads.
// An account's own sign-ins from one token or address still counted that
// make it a loop, and from anywhere that make it busy.
constexpr int kLoopSignIns = 2;
constexpr int kBusySignIns = 4;
// A name's failures at an address past which it ranks with the guesses
// there (its free failures: past them it waits its turn anyway).
constexpr int kNameFailures = 5;

// Told to come back: the wait told is at most kMaxTurnWaitMs for a hashing
// turn; the one told keeps its place, and goes before the others of its
// address, from then until kKeptMs after. Up to kToldNames names of an
// address are kept apart.
constexpr qint64 kMaxTurnWaitMs = 3000;
constexpr qint64 kKeptMs = 10000;
constexpr int kToldNames = 64;

// Every sign-in is answered within kAnswerWithinMs of its arrival.
constexpr qint64 kAnswerWithinMs = 12000;

// A class's first pupils refused a turn wait up to kClassGatherMs for the
// others on their way, asking again each step they weigh more, and at the
// end.
constexpr qint64 kClassGatherMs = 300;
constexpr qint64 kClassGatherStepMs = 50;

} // namespace SignInPolicy
