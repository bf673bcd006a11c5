#include "SignInPolicy.h"

namespace SignInPolicy {

RefusalText text(Refusal refusal)
{
    const char *const failed = "Too many failed sign-ins: please try again later.";
    const char *const busy = "The service is busy: please try again later.";
    switch (refusal) {
    case Refusal::Guessing:
        return {429, failed, "address guessing"};
    case Refusal::NameFailures:
        return {429, failed, "name failed too often"};
    case Refusal::SignInsRepeated:
        return {429, "Too many sign-ins: please try again later.", "signed in too often"};
    case Refusal::AddressLineFull:
        return {429, busy, "address's line full"};
    case Refusal::AddressChecks:
        return {429, busy, "address's checks taken"};
    case Refusal::DelayPastAnswer:
        return {429, busy, "delay past the answer's time"};
    case Refusal::TurnsFull:
        return {429, busy, "hashing turns full"};
    case Refusal::TableFull:
        return {429, busy, "throttle table full"};
    }
    return {429, busy, "busy"};
}

Rank rank(const Asker &a)
{
    Rank r;
    // An account with its device token, or at an address it signed in from
    // before, is the owner most likely, whatever others do with the name.
    const bool own = a.device || a.known_here;
    // Signing in again and again from one token or address (an insider's
    // loop), or busy from anywhere: never first, never below a stranger.
    const bool loop = a.sign_ins >= kLoopSignIns;
    const bool busy = a.account_sign_ins >= kBusySignIns;
    // A pupil: an account not busy, and not signed in at other addresses at
    // the same time by insiders (who sign in: names only guessed at
    // elsewhere are not). Its address's other names, failed or told to come
    // back, cost it nothing.
    const bool pupil = a.account && !busy && !(a.elsewhere && a.account_sign_ins > 0);
    const bool too_soon = a.name_told ? a.name_too_soon : a.address_told && (!pupil || a.told_many);
    const bool guessed_here = a.name_failures >= kNameFailures;
    const bool clean = !a.address_guessing && !too_soon && !guessed_here && (pupil || !a.address_failed);
    r.likelihood = own && !loop && !busy        ? KnownHere
                   : clean || own || loop ? CleanAddress
                                          : FailedAddress;
    // Busy or looping, an account shares its account's turns, not its
    // addresses' (at an address new to it, a share apart, so that what is
    // tried in its name elsewhere takes nothing from its owner's); a name
    // that failed at its address a stranger's, apart from its class.
    r.share = loop || (busy && own)                            ? Share::Account
              : busy && r.likelihood == CleanAddress           ? Share::AccountElsewhere
              : a.name_failed && !own && r.likelihood == CleanAddress ? Share::Name
                                                               : Share::Address;
    // Its address guessing refuses neither, nor delays them the user's
    // failures from elsewhere: only their own limits hold. A pupil back when
    // it was told waited its delay the first time: the wait told is true.
    r.address_refusal = !own;
    r.user_delay = !own && !(pupil && a.back_on_time);
    // A device is limited by its token alone.
    r.address_checks = !a.device;
    // Only an account weighs for its address: a made-up name never waits
    // for a class on its way.
    r.gathers = a.account && r.share == Share::Address;
    return r;
}

} // namespace SignInPolicy
