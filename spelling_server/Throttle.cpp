#include "Throttle.h"

#include "Clock.h"

#include <QHostAddress>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// Keys of the bounded table; `where` is an address as Throttle::address_key()
// gives it.
QString pair_key(const QString &name, const QString &where)
{
    return QStringLiteral("p:") + where + QLatin1Char('\n') + name;
}

QString user_key(const QString &name)
{
    return QStringLiteral("u:") + name;
}

QString address_entry_key(const QString &where)
{
    return QStringLiteral("a:") + where;
}

// The delay after count failures when free of them cost nothing.
qint64 delay(int count, int free)
{
    if (count < free)
        return 0;
    return std::min(Throttle::kFirstDelayMs << std::min(count - free, 16), Throttle::kMaxDelayMs);
}

} // namespace

Throttle::Throttle(int max_keys, std::function<bool(const QString &)> is_account, Clock &clock)
    : max_keys_(std::max(max_keys, 3)), is_account_(std::move(is_account)), clock_(clock)
{
}

QString Throttle::name_key(const QString &user)
{
    // User names past the longest valid one are cut: they only ever fail,
    // and the tables stay small.
    return user.left(129);
}

QString Throttle::address_key(const QString &address)
{
    const QHostAddress host(address);
    if (host.protocol() != QAbstractSocket::IPv6Protocol)
        return address.left(64);
    bool v4 = false;
    const quint32 ipv4 = host.toIPv4Address(&v4);
    if (v4)
        return QHostAddress(ipv4).toString();
    Q_IPV6ADDR network = host.toIPv6Address();
    for (int i = 8; i < 16; ++i)
        network[i] = 0;
    return QHostAddress(network).toString() + QStringLiteral("/64");
}

Throttle::Entry Throttle::current(const QString &key, qint64 now_ms) const
{
    return current(entries_.value(key), now_ms);
}

Throttle::Entry Throttle::current(Entry e, qint64 now_ms)
{
    if (e.refused_until_ms > 0 && e.refused_until_ms <= now_ms) {
        // The refusal is over: the address starts afresh.
        e.refused_until_ms = 0;
        e.names.clear();
    }
    if (now_ms - e.last_ms > kForgetMs && !e.running(now_ms)) {
        e.failures = 0;
        e.names.clear();
    }
    // The names told are kept while their address is busy, and as long
    // after as one back when told may come: it is known by them.
    if (e.busy_until_ms + SignInPolicy::kKeptMs < now_ms)
        e.told_until_ms.clear();
    return e;
}

bool Throttle::known(const Account &account, const QString &address, qint64 now_ms)
{
    const auto it = account.known.constFind(address);
    return it != account.known.constEnd() && now_ms - *it <= kKnownMs;
}

void Throttle::forget_quiet(Account &account, qint64 now_ms)
{
    for (auto it = account.pairs.begin(); it != account.pairs.end();) {
        if (!it->running(now_ms) && now_ms - it->last_ms > kForgetMs)
            it = account.pairs.erase(it);
        else
            ++it;
    }
    account.devices.forget(now_ms);
    account.repeats.forget(now_ms);
}

Throttle::Verdict Throttle::admit_locked(const QString &user, const QString &address, qint64 now_ms,
                                         const QString &device, bool has_account, bool queued, bool back)
{
    const QString name = name_key(user);
    const QString where = address_key(address);
    const bool account = has_account || accounts_.contains(name);
    Account by_account = account ? accounts_.value(name) : Account();
    forget_quiet(by_account, now_ms);
    QByteArray by_device = by_account.devices.key(device);
    // A token past its own limit (stolen, and guessed with) counts for
    // nothing: the attempt is judged as one without it.
    if (!by_device.isEmpty()
        && current(by_account.devices.value(by_device).attempts, now_ms).next_turn_ms - now_ms > kMaxWaitMs)
        by_device.clear();
    const QString keys[] = {address_entry_key(where), pair_key(name, where), user_key(name)};
    Entry by_address = current(keys[0], now_ms);
    // A device's attempts count for its token instead of the pair.
    Entry pair = !by_device.isEmpty() ? current(by_account.devices.value(by_device).attempts, now_ms)
        : account                     ? current(by_account.pairs.value(where), now_ms)
                                      : current(keys[1], now_ms);
    Entry by_user = account ? current(by_account.user, now_ms) : current(keys[2], now_ms);

    // What the rank is decided from: the account's own, the address's
    // record, and what the address was told.
    SignInPolicy::Asker asker;
    asker.account = account;
    asker.device = !by_device.isEmpty();
    asker.known_here = account && known(by_account, where, now_ms);
    const QString source =
        asker.device ? RepeatLimit::device_source(by_device) : RepeatLimit::address_source(where);
    asker.sign_ins = by_account.repeats.count(source, now_ms);
    asker.account_sign_ins = by_account.repeats.total(now_ms);
    asker.elsewhere = account_signing_in_.value(name) > signing_in_.value(where).value(name);
    asker.address_guessing = by_address.refused_until_ms > now_ms;
    asker.address_failed = !by_address.names.isEmpty();
    asker.name_failed = by_address.names.contains(name);
    asker.name_failures = pair.failures;
    const auto told = by_address.told_until_ms.constFind(name);
    asker.name_told = told != by_address.told_until_ms.constEnd();
    asker.name_too_soon = asker.name_told && *told > now_ms;
    asker.address_told = by_address.busy_until_ms > now_ms;
    asker.told_many = by_address.told_until_ms.size() >= SignInPolicy::kToldNames;
    asker.back_on_time = back;
    const SignInPolicy::Rank rank = SignInPolicy::rank(asker);

    // Refused: the address is guessing, or the pair's, device's or own
    // sign-ins' turn is too far off.
    Verdict verdict;
    verdict.device = asker.device;
    const qint64 wait = std::max(qint64(0), pair.next_turn_ms - now_ms);
    const qint64 repeat_wait = by_account.repeats.wait_ms(source, now_ms);
    const std::pair<qint64, SignInPolicy::Refusal> held = std::max(
        {std::make_pair(rank.address_refusal ? by_address.refused_until_ms - now_ms : 0,
                        SignInPolicy::Refusal::Guessing),
         std::make_pair(wait - kMaxWaitMs, SignInPolicy::Refusal::NameFailures),
         std::make_pair(repeat_wait - kMaxWaitMs, SignInPolicy::Refusal::SignInsRepeated)});
    verdict.retry_after_ms = held.first;
    verdict.refusal = held.second;
    if (verdict.retry_after_ms > 0)
        return verdict;
    verdict.likelihood = rank.likelihood;
    verdict.share = rank.share;
    verdict.gathers = rank.gathers;
    if ((by_address.checking >= kChecksAtOnce || queued) && rank.address_checks) {
        verdict.kind = Verdict::Busy;
        return verdict;
    }
    // An account's pairs are bounded on their own; the table holds the
    // address, and the pair and user of a name without account.
    const int missing = int(std::count_if(std::begin(keys), account ? std::begin(keys) + 1 : std::end(keys),
                                          [this](const QString &key) { return !entries_.contains(key); }));
    if (entries_.size() + missing > max_keys_ && !make_room(missing, now_ms, &verdict.retry_after_ms)) {
        verdict.refusal = SignInPolicy::Refusal::TableFull;
        return verdict;
    }
    // A pair that finds no room counts from nothing (the user's own limit
    // still holds).
    const bool pair_kept = !account || verdict.device || by_account.pairs.contains(where)
        || by_account.pairs.size() < kPairsPerAccount || make_pair_room(by_account, now_ms);

    // Counted now; the next attempt of a delayed pair waits until this one's
    // turn is over.
    ++pair.failures;
    pair.last_ms = now_ms;
    if (!verdict.device) {
        ++by_user.failures;
        by_user.last_ms = now_ms;
    }
    verdict.wait_ms = std::max(
        {wait, repeat_wait,
         rank.user_delay ? std::min(delay(by_user.failures - 1, kFreeUserFailures), kMaxWaitMs) : 0});
    // A delayed attempt takes one of its address's checks once its delay
    // is over (take_check()): it holds none while it waits.
    verdict.checking = verdict.wait_ms == 0;
    if (verdict.checking)
        ++by_address.checking;
    const qint64 pair_delay = delay(pair.failures, kFreePairFailures);
    if (pair_delay > 0)
        pair.next_turn_ms = std::max(pair.next_turn_ms, now_ms + wait) + pair_delay;
    entries_.insert(keys[0], by_address);
    if (account) {
        if (verdict.device)
            by_account.devices[by_device].attempts = pair;
        else if (pair_kept)
            by_account.pairs.insert(where, pair);
        by_account.user = by_user;
        accounts_.insert(name, by_account);
    } else {
        entries_.insert(keys[1], pair);
        entries_.insert(keys[2], by_user);
    }
    verdict.kind = Verdict::Admitted;
    verdict.retry_after_ms = 0;
    verdict.address_checks = rank.address_checks;
    return verdict;
}

Throttle::Verdict Throttle::admit_in_turn(const QString &user, const QString &address, const QString &device,
                                          qint64 deadline_ms)
{
    const QString name = name_key(user);
    const QString where = address_key(address);
    const bool has_account = is_account_ && is_account_(user);
    std::unique_lock<std::mutex> lock(mutex_);
    // An address weighs as the accounts it signs in: made-up names, which
    // cost a sender nothing, weigh nothing.
    const bool weighs = has_account || accounts_.contains(name);
    if (weighs)
        count_signing_in(where, name, 1);
    // A name back when it was told to come back goes before those of its
    // address that were not told: the wait it was told is true.
    const bool back = current(address_entry_key(where), clock_.now_ms()).back_on_time(name, clock_.now_ms());
    const Verdict verdict = in_turn(lock, where, deadline_ms, back, [&](bool others_first) {
        return admit_locked(user, address, clock_.now_ms(), device, has_account, others_first, back);
    });
    if (verdict.kind != Verdict::Admitted && weighs)
        count_signing_in(where, name, -1);
    return verdict;
}

bool Throttle::take_check(const QString &address, const Verdict &admitted, qint64 deadline_ms)
{
    const QString where = address_key(address);
    const QString key = address_entry_key(where);
    std::unique_lock<std::mutex> lock(mutex_);
    const Verdict verdict = in_turn(lock, where, deadline_ms, false, [&](bool others_first) {
        Verdict v;
        Entry e = current(key, clock_.now_ms());
        if (admitted.address_checks && (others_first || e.checking >= kChecksAtOnce)) {
            v.kind = Verdict::Busy;
            return v;
        }
        ++e.checking;
        entries_.insert(key, e);
        v.kind = Verdict::Admitted;
        return v;
    });
    return verdict.kind == Verdict::Admitted;
}

Throttle::Verdict Throttle::in_turn(std::unique_lock<std::mutex> &lock, const QString &where, qint64 deadline_ms,
                                    bool back, const std::function<Verdict(bool)> &attempt)
{
    const QString key = address_entry_key(where);
    deadline_ms = std::min(deadline_ms, clock_.now_ms() + kMaxQueueMs);
    Waiter waiter;
    waiter.back = back;
    bool queued = false;
    if (back && waiting_.contains(where)) {
        // Behind the others back on time alone.
        std::deque<Waiter *> &queue = waiting_[where];
        queue.insert(std::find_if(queue.begin(), queue.end(), [](const Waiter *w) { return !w->back; }), &waiter);
        queued = true;
    }
    // Whether the address may have one more attempt checked, and this one
    // is the next.
    const auto next = [&] {
        const auto queue = waiting_.constFind(where);
        const auto it = entries_.constFind(key);
        return queue != waiting_.constEnd() && queue->front() == &waiter
               && (it == entries_.constEnd() || it->checking < kChecksAtOnce);
    };
    for (;;) {
        // Those waiting already go first.
        Verdict verdict = attempt(queued ? !next() : waiting_.contains(where));
        if (verdict.kind == Verdict::Busy) {
            const auto queue = waiting_.constFind(where);
            if (!queued && queue != waiting_.constEnd() && queue->size() >= size_t(kWaitingAtOnce)) {
                verdict.kind = Verdict::Refused;
                verdict.refusal = SignInPolicy::Refusal::AddressLineFull;
            } else if (clock_.now_ms() < deadline_ms) {
                if (!queued)
                    waiting_[where].push_back(&waiter);
                queued = true;
                clock_.wait_until(lock, waiter.woken, deadline_ms, next);
                continue;
            }
            // Refused, or still Busy when its time ran out: the address's
            // checks end within about a second each.
            verdict.retry_after_ms = kFirstDelayMs;
        }
        if (queued) {
            std::deque<Waiter *> &queue = waiting_[where];
            queue.erase(std::find(queue.begin(), queue.end(), &waiter));
            if (queue.empty())
                waiting_.remove(where);
            wake_next(where);
        }
        return verdict;
    }
}

void Throttle::wake_next(const QString &where)
{
    const auto queue = waiting_.constFind(where);
    if (queue == waiting_.constEnd())
        return;
    const auto it = entries_.constFind(address_entry_key(where));
    if (it == entries_.constEnd() || it->checking < kChecksAtOnce)
        clock_.notify(queue->front()->woken);
}

void Throttle::count_signing_in(const QString &where, const QString &name, int by)
{
    QHash<QString, int> &names = signing_in_[where];
    int &count = names[name];
    count += by;
    if (count <= 0)
        names.remove(name);
    if (names.isEmpty())
        signing_in_.remove(where);
    int &anywhere = account_signing_in_[name];
    anywhere += by;
    if (anywhere <= 0)
        account_signing_in_.remove(name);
}

void Throttle::end(const QString &user, const QString &address, Outcome outcome, qint64 now_ms,
                   const QString &device, bool checking)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const QString name = name_key(user);
        const QString where = address_key(address);
        const QString by_address = address_entry_key(where);
        if (signing_in_.value(where).contains(name))
            count_signing_in(where, name, -1);
        bool known_here = false;
        const auto account = accounts_.find(name);
        const QByteArray by_device =
            account != accounts_.end() ? account->devices.key(device) : QByteArray();
        if (!by_device.isEmpty()) {
            // Counted for the token alone; it is the owner's from now on.
            DeviceTokens::Device &d = account->devices[by_device];
            known_here = true;
            if (outcome == Outcome::Succeeded) {
                d.attempts = Entry();
                d.signed_in_ms = now_ms;
            } else if (outcome == Outcome::Uncounted) {
                d.attempts.failures = std::max(0, d.attempts.failures - 1);
            }
        } else if (account != accounts_.end()) {
            known_here = known(*account, where, now_ms);
            // The attempt that succeeded is taken back, as one not
            // checked is: the failures before it still count.
            const auto pair = account->pairs.find(where);
            if (outcome != Outcome::Failed && pair != account->pairs.end())
                pair->failures = std::max(0, pair->failures - 1);
            if (outcome != Outcome::Failed)
                account->user.failures = std::max(0, account->user.failures - 1);
        } else {
            const QString pair = pair_key(name, where);
            const QString by_user = user_key(name);
            if (outcome == Outcome::Succeeded)
                entries_.remove(pair);
            else if (outcome == Outcome::Uncounted && entries_.contains(pair))
                entries_[pair].failures = std::max(0, entries_[pair].failures - 1);
            if (outcome != Outcome::Failed && entries_.contains(by_user)) {
                Entry &e = entries_[by_user];
                if (--e.failures <= 0 && !e.running(now_ms))
                    entries_.remove(by_user);
            }
        }
        if (outcome == Outcome::Succeeded) {
            // The account is known at the address from now on, and the
            // sign-in counts for its token, or else its address.
            Account &a = accounts_[name];
            a.repeats.signed_in(by_device.isEmpty() ? RepeatLimit::address_source(where)
                                                    : RepeatLimit::device_source(by_device),
                                now_ms);
            a.known.insert(where, now_ms);
            while (a.known.size() > kKnownAddresses)
                a.known.erase(std::min_element(a.known.begin(), a.known.end()));
        }

        Entry a = current(by_address, now_ms);
        if (checking)
            a.checking = std::max(0, a.checking - 1);
        if (outcome == Outcome::Succeeded) {
            a.names.remove(name); // not a guess
        } else if (outcome == Outcome::Failed && !known_here && a.refused_until_ms <= now_ms) {
            a.names.insert(name);
            a.last_ms = now_ms;
            if (a.names.size() >= kGuessingNames) {
                a.refused_until_ms = now_ms + kForgetMs;
                a.names.clear(); // refused until then whatever the names
            }
        }
        if (a.names.isEmpty() && !a.running(now_ms) && a.told_until_ms.isEmpty())
            entries_.remove(by_address);
        else
            entries_.insert(by_address, a);
        wake_next(where);
    }
}

void Throttle::told_to_wait(const QString &user, const QString &address, qint64 now_ms, qint64 until_ms)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = entries_.find(address_entry_key(address_key(address)));
    if (it == entries_.end())
        return;
    *it = current(*it, now_ms);
    const QString name = name_key(user);
    if (it->told_until_ms.size() < SignInPolicy::kToldNames || it->told_until_ms.contains(name)) {
        qint64 &until = it->told_until_ms[name];
        until = std::max(until, until_ms);
    }
    it->busy_until_ms = std::max(it->busy_until_ms, until_ms);
}

int Throttle::told_ahead(const QString &address, qint64 now_ms) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Entry e = current(address_entry_key(address_key(address)), now_ms);
    return e.checking + e.told_pending(now_ms);
}

QString Throttle::issue_device(const QString &user, const QString &presented, qint64 now_ms,
                               const QByteArray &stamp)
{
    std::lock_guard<std::mutex> lock(mutex_);
    return accounts_[name_key(user)].devices.issue(presented, now_ms, stamp);
}

QByteArray Throttle::device_stamp(const QString &user, const QString &device) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto account = accounts_.constFind(name_key(user));
    if (account == accounts_.constEnd())
        return QByteArray();
    return account->devices.stamp(device);
}

void Throttle::revoke_devices(const QString &user, const QByteArray &stamp)
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto account = accounts_.find(name_key(user));
    if (account == accounts_.end())
        return;
    account->devices.revoke(stamp);
}

int Throttle::signing_in(const QString &address) const
{
    const QString where = address_key(address);
    std::lock_guard<std::mutex> lock(mutex_);
    return signing_in_.value(where).size();
}

bool Throttle::make_room(int needed, qint64 now_ms, qint64 *retry_after_ms)
{
    // What has been quiet long enough to be forgotten goes first (not an
    // address whose names told to come back are still known by it)...
    for (auto it = entries_.begin(); it != entries_.end();) {
        if (!it->running(now_ms) && now_ms - it->last_ms > kForgetMs && it->busy_until_ms + SignInPolicy::kKeptMs < now_ms)
            it = entries_.erase(it);
        else
            ++it;
    }
    if (entries_.size() + needed <= max_keys_)
        return true;
    // ...then the idle counts of names without account, the oldest first,
    // then the addresses, their counts and refusals alike by their last
    // failure (so that neither a flood of new addresses nor a table full
    // of refusals lets an address's count be dropped before older ones),
    // down to nine tenths so that this is not done again at the next
    // attempt. A delay running or a check under way stays.
    std::vector<std::tuple<int, qint64, QString>> droppable;
    qint64 first_end = kForgetMs;
    for (auto it = entries_.cbegin(); it != entries_.cend(); ++it) {
        const bool address = it.key().startsWith(QLatin1String("a:"));
        if (!it->running(now_ms) || (address && it->next_turn_ms <= now_ms && it->checking == 0)) {
            droppable.emplace_back(address ? 1 : 0, it->last_ms, it.key());
            continue;
        }
        if (it->next_turn_ms > now_ms)
            first_end = std::min(first_end, it->next_turn_ms - now_ms);
        if (it->checking > 0)
            first_end = std::min(first_end, kFirstDelayMs);
    }
    const size_t drop = std::min(droppable.size(), size_t(entries_.size() + needed - max_keys_ * 9 / 10));
    std::nth_element(droppable.begin(), droppable.begin() + ptrdiff_t(drop), droppable.end());
    for (size_t i = 0; i < drop; ++i)
        entries_.remove(std::get<2>(droppable[i]));
    if (entries_.size() + needed <= max_keys_)
        return true;
    *retry_after_ms = first_end;
    return false;
}

bool Throttle::make_pair_room(Account &account, qint64 now_ms)
{
    auto oldest = account.pairs.end();
    for (auto it = account.pairs.begin(); it != account.pairs.end(); ++it) {
        if (!it->running(now_ms) && (oldest == account.pairs.end() || it->last_ms < oldest->last_ms))
            oldest = it;
    }
    if (oldest == account.pairs.end())
        return false;
    account.pairs.erase(oldest);
    return true;
}
