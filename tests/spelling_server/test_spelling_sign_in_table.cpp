// The sign-in path of the service (the throttle, then a hashing turn) on a
// fake clock, with honest clients beside attacks: each honest client must
// get in within its limit, or be refused with a Retry-After that lets it in
// when it comes back then.

#include <QtTest>

#include "SpellingServer.h"
#include "Throttle.h"
#include "Turns.h"

#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace {

constexpr qint64 kHashMs = 300; // what one sign-in's hashing takes
constexpr int kHashesAtOnce = 4;
constexpr qint64 kMinute = 60 * 1000;
// An attacker's next attempt after an answer (a new connection from a new
// address).
constexpr qint64 kRoundTripMs = 20;

std::unique_ptr<Throttle> make_throttle()
{
    return std::make_unique<Throttle>(Throttle::kMaxKeys,
                                      [](const QString &user) { return user.startsWith("pupil"); });
}

// The service's sign-in path, as SpellingServer::handle_login runs it, on a
// fake clock: events run in time order.
class SignIns
{
public:
    struct Client
    {
        QString user;
        QString address;
        QString device; // the token it sends, updated when it signs in
        bool right = true;
    };
    // status 200 signed in, 401 wrong password, 429 refused (retry_after_ms)
    using Done = std::function<void(int status, qint64 retry_after_ms)>;

    SignIns() : throttle_(make_throttle()), turns_(kHashesAtOnce, SpellingServer::kMaxTurnWaitMs, kHashMs) {}

    qint64 now() const { return now_; }

    void at(qint64 when, std::function<void()> what)
    {
        events_.emplace(std::make_pair(std::max(when, now_), ++order_), std::move(what));
    }

    void run_until(qint64 until, const std::function<bool()> &done = {})
    {
        while (!events_.empty() && events_.begin()->first.first <= until && !(done && done())) {
            auto next = events_.begin();
            now_ = next->first.first;
            const std::function<void()> what = std::move(next->second);
            events_.erase(next);
            what();
        }
        now_ = std::max(now_, until);
    }

    // Stops every loop of attacks: their next attempts are not made.
    void stop_attacks() { ++generation_; }
    int generation() const { return generation_; }

    void sign_in(std::shared_ptr<Client> client, Done done)
    {
        // The names an address is signing in weigh for its turns.
        const QString key = Throttle::address_key(client->address);
        const QString user = client->user;
        ++signing_in_[key][user];
        admit(std::move(client),
              [this, key, user, done](int status, qint64 retry_after_ms) {
                  QHash<QString, int> &names = signing_in_[key];
                  if (--names[user] <= 0)
                      names.remove(user);
                  done(status, retry_after_ms);
              },
              now_ + Throttle::kMaxQueueMs);
    }

private:
    void admit(std::shared_ptr<Client> client, Done done, qint64 queue_deadline)
    {
        const Throttle::Verdict v = throttle_->admit(client->user, client->address, now_, client->device);
        if (v.kind == Throttle::Verdict::Busy) {
            // Waits for its address's checks, first come first served.
            if (now_ >= queue_deadline) {
                done(429, Throttle::kFirstDelayMs);
                return;
            }
            busy_[Throttle::address_key(client->address)].push_back([=] { admit(client, done, queue_deadline); });
            return;
        }
        if (v.kind == Throttle::Verdict::Refused) {
            done(429, v.retry_after_ms);
            return;
        }
        const qint64 answer_by = now_ + SpellingServer::kAnswerWithinMs;
        const QString key = Throttle::address_key(client->address);
        // A token that did not count is not ended with, nor given back.
        if (!v.device)
            client->device.clear();
        at(now_ + v.wait_ms, [=] { hash(client, done, key, int(v.likelihood), answer_by); });
    }

    void hash(std::shared_ptr<Client> client, Done done, const QString &key, int rank, qint64 answer_by)
    {
        const TurnQueue::Entry entry = turns_.enter(key, key + QLatin1Char('\n') + client->user,
                                                    signing_in_.value(key).size(), rank, now_, answer_by);
        const auto start = [=] { at(now_ + kHashMs, [=] { finish(client, done, key); }); };
        if (entry.kind == TurnQueue::Entry::Taken) {
            start();
            return;
        }
        if (entry.kind == TurnQueue::Entry::Refused) {
            refuse(client, done, key, entry.retry_after_ms);
            return;
        }
        handed_.insert(entry.ticket, start);
        at(answer_by, [=] {
            if (!handed_.remove(entry.ticket))
                return;
            refuse(client, done, key, turns_.leave(entry.ticket, now_));
        });
    }

    void refuse(std::shared_ptr<Client> client, Done done, const QString &key, qint64 retry_after_ms)
    {
        throttle_->told_to_wait(client->address, now_ + retry_after_ms);
        throttle_->end(client->user, client->address, Throttle::Outcome::Uncounted, now_, client->device);
        ended(key);
        done(429, retry_after_ms);
    }

    void finish(std::shared_ptr<Client> client, Done done, const QString &key)
    {
        throttle_->end(client->user, client->address,
                       client->right ? Throttle::Outcome::Succeeded : Throttle::Outcome::Failed, now_,
                       client->device);
        if (client->right)
            client->device = throttle_->issue_device(client->user, client->device, now_);
        const TurnQueue::Ticket next = turns_.end(kHashMs);
        if (next != 0)
            handed_.take(next)();
        ended(key);
        done(client->right ? 200 : 401, 0);
    }

    // An attempt of key ended: the first waiting for its address's checks
    // tries again.
    void ended(const QString &key)
    {
        std::deque<std::function<void()>> &waiting = busy_[key];
        if (!waiting.empty()) {
            const std::function<void()> next = std::move(waiting.front());
            waiting.pop_front();
            next();
        }
    }

    qint64 now_ = 24 * 3600 * 1000;
    unsigned long long order_ = 0;
    int generation_ = 0;
    std::map<std::pair<qint64, unsigned long long>, std::function<void()>> events_;
    std::unique_ptr<Throttle> throttle_;
    TurnQueue turns_;
    QHash<TurnQueue::Ticket, std::function<void()>> handed_;
    QHash<QString, std::deque<std::function<void()>>> busy_;
    QHash<QString, QHash<QString, int>> signing_in_;
};

// An honest client signing in, coming back when told, up to `tries` times.
struct Honest
{
    std::shared_ptr<SignIns::Client> client;
    int tries = 0;
    qint64 in_after_ms = -1; // from its first try
    QString refusal;         // a refusal whose Retry-After was not true
};

void sign_in_honestly(SignIns &sim, std::shared_ptr<Honest> honest, qint64 started, int tries_left)
{
    ++honest->tries;
    sim.sign_in(honest->client, [&sim, honest, started, tries_left](int status, qint64 retry_after_ms) {
        if (status == 200) {
            honest->in_after_ms = sim.now() - started;
            return;
        }
        if (status != 429 || tries_left <= 1) {
            honest->refusal = QStringLiteral("%1 at try %2").arg(status).arg(honest->tries);
            return;
        }
        // Back when told: Retry-After is in whole seconds.
        const qint64 back = (retry_after_ms + 999) / 1000 * 1000;
        sim.at(sim.now() + back,
               [&sim, honest, started, tries_left] { sign_in_honestly(sim, honest, started, tries_left - 1); });
    });
}

// One attacking client: an attempt, and when answered the next one (after
// a 429's Retry-After when `patient`), until the attacks stop.
void keep_attacking(SignIns &sim, std::function<std::shared_ptr<SignIns::Client>()> next, bool patient)
{
    const int generation = sim.generation();
    sim.sign_in(next(), [&sim, next, patient, generation](int status, qint64 retry_after_ms) {
        if (sim.generation() != generation)
            return;
        const qint64 after = status == 429 && patient ? (retry_after_ms + 999) / 1000 * 1000 : kRoundTripMs;
        sim.at(sim.now() + after, [&sim, next, patient] { keep_attacking(sim, next, patient); });
    });
}

// Signs client in at once, the clock moving as it must.
void signed_in_before(SignIns &sim, const std::shared_ptr<SignIns::Client> &client)
{
    bool in = false;
    sim.sign_in(client, [&in](int status, qint64) { in = status == 200; });
    sim.run_until(sim.now() + 10 * kMinute, [&in] { return in; });
    QVERIFY(in);
}

} // namespace

class TestSpellingSignInTable : public QObject
{
    Q_OBJECT
private slots:
    void honest_clients_beside_attacks_data();
    void honest_clients_beside_attacks();
};

void TestSpellingSignInTable::honest_clients_beside_attacks_data()
{
    // The honest clients:
    //   "token, live": pupil0 with the token of its editor, which signed in
    //     at 10.0.0.1 ten minutes before (its session is live), from there;
    //   "token, ended": the same, signed in two days before;
    //   "token, elsewhere": pupil0's token from a café it never signed in at;
    //   "known, live": pupil0 at 10.0.0.1 where it signed in ten minutes
    //     before, without its token;
    //   "class known, live": 30 pupils at once from 10.0.0.5, where each
    //     signed in ten minutes before;
    //   "class known, ended": the same, two days before;
    //   "class new, live": 30 pupils at once from 10.0.0.7, where they never
    //     signed in, after signing in at 10.0.0.6 30 s before;
    //   "new user": pupil99 from 10.0.0.8, coming back when told.
    // The attacks, started 15 s before the honest clients come:
    //   "trickle N": N clients, each attempt from a never-seen address, a
    //     made-up name and a wrong password;
    //   "guessing pupil0": 40 clients guessing pupil0's password, each
    //     attempt from a fresh address;
    //   "insiders": 6 clients at each of 10.2.0.0 to 10.2.0.9 signing 2
    //     accounts each (20 in all) in with their right passwords in a
    //     loop, each back when told;
    //   "stolen token": 40 clients guessing pupil0's password with its
    //     stolen token, each attempt from a fresh address.
    QTest::addColumn<QString>("honest");
    QTest::addColumn<QString>("attack");
    QTest::addColumn<qint64>("within_ms"); // all honest clients in by then
    QTest::addColumn<int>("tries");        // each in within this many tries

    const QStringList clients{"token, live", "token, ended", "known, live", "class known, live",
                              "class known, ended", "class new, live", "new user"};
    const QStringList attacks{"none", "trickle 8", "trickle 60", "guessing pupil0", "insiders", "stolen token"};
    for (const QString &attack : attacks) {
        for (const QString &honest : clients) {
            const bool one = !honest.startsWith("class");
            // A lone client: within 2 s at its first try; the README's user
            // delay (5 s) holds for pupil0 without its token while it is
            // guessed at.
            qint64 within = one ? 2000 : 10000;
            int tries = 1;
            if (honest == "known, live" && (attack == "guessing pupil0" || attack == "stolen token"))
                within = Throttle::kMaxWaitMs + 2000;
            // Told to come back, it gets its turn then.
            if (honest == "new user" && attack == "trickle 60") {
                within = 2 * SpellingServer::kAnswerWithinMs;
                tries = 2;
            }
            if (attack == "insiders" && honest == "class new, live")
                within = 5000;
            // A class new at its address takes its turns as each never-seen
            // address does (first come, first served), then by its weight:
            // each of it is in at its first try, none waiting more than 15 s.
            if (attack == "trickle 60" && honest == "class new, live")
                within = 15000;
            QTest::newRow(qPrintable(honest + " / " + attack)) << honest << attack << within << tries;
        }
    }
    QTest::newRow("token, elsewhere / guessing pupil0") << "token, elsewhere" << "guessing pupil0" << qint64(2000)
                                                        << 1;
}

void TestSpellingSignInTable::honest_clients_beside_attacks()
{
    QFETCH(QString, honest);
    QFETCH(QString, attack);
    QFETCH(qint64, within_ms);
    QFETCH(int, tries);
    SignIns sim;
    const auto client = [](const QString &user, const QString &address, bool right = true) {
        return std::make_shared<SignIns::Client>(SignIns::Client{user, address, QString(), right});
    };

    // What the honest clients did before.
    const std::shared_ptr<SignIns::Client> pupil0 = client("pupil0", "10.0.0.1");
    signed_in_before(sim, pupil0);
    QList<std::shared_ptr<SignIns::Client>> clients;
    for (int i = 1; honest.startsWith("class") && i <= 30; ++i) {
        const QString user = QStringLiteral("pupil%1").arg(i);
        if (honest.startsWith("class known")) {
            clients << client(user, "10.0.0.5");
            signed_in_before(sim, clients.last());
        } else {
            signed_in_before(sim, client(user, "10.0.0.6"));
            clients << client(user, "10.0.0.7");
        }
    }
    if (honest.startsWith("token"))
        clients << pupil0;
    if (honest == "token, elsewhere")
        pupil0->address = "10.0.0.9";
    if (honest.startsWith("known"))
        clients << client("pupil0", "10.0.0.1");
    if (honest == "new user")
        clients << client("pupil99", "10.0.0.8");
    if (honest.contains("ended"))
        sim.run_until(sim.now() + 2 * 24 * 60 * kMinute);
    else if (honest != "class new, live")
        sim.run_until(sim.now() + 10 * kMinute);
    for (int i = 0; i < 20 && attack == "insiders"; ++i)
        signed_in_before(sim, client(QStringLiteral("pupil%1").arg(100 + i), QStringLiteral("10.2.0.%1").arg(i / 2)));

    // The attack.
    int fresh = 0;
    const auto fresh_address = [&fresh] { ++fresh; return QStringLiteral("172.%1.%2.%3").arg(16 + fresh / 65536).arg(fresh / 256 % 256).arg(fresh % 256); };
    const auto start = [&](int clients_at_once, std::function<std::shared_ptr<SignIns::Client>()> next,
                           bool patient) {
        for (int i = 0; i < clients_at_once; ++i)
            sim.at(sim.now() + i, [&sim, next, patient] { keep_attacking(sim, next, patient); });
    };
    const QString token = pupil0->device;
    if (attack.startsWith("trickle")) {
        start(attack.section(' ', 1).toInt(), [&] { return client(QStringLiteral("nobody%1").arg(fresh), fresh_address(), false); }, false);
    } else if (attack == "guessing pupil0") {
        start(40, [&] { return client("pupil0", fresh_address(), false); }, false);
    } else if (attack == "stolen token") {
        start(40, [&] {
            auto c = client("pupil0", fresh_address(), false);
            c->device = token;
            return c;
        }, false);
    } else if (attack == "insiders") {
        for (int a = 0; a < 10; ++a) {
            auto turn = std::make_shared<int>(0);
            start(6, [&, a, turn] {
                return client(QStringLiteral("pupil%1").arg(100 + a * 2 + (*turn)++ % 2),
                              QStringLiteral("10.2.0.%1").arg(a));
            }, true);
        }
    }
    QVERIFY(!token.isEmpty());
    sim.run_until(sim.now() + 15000);

    // The honest clients, all at once.
    const qint64 came = sim.now();
    QList<std::shared_ptr<Honest>> honests;
    for (const auto &c : clients) {
        auto h = std::make_shared<Honest>();
        h->client = c;
        honests << h;
        sign_in_honestly(sim, h, came, tries);
    }
    const auto all_answered = [&honests] {
        return std::all_of(honests.cbegin(), honests.cend(), [](const std::shared_ptr<Honest> &h) {
            return h->in_after_ms >= 0 || !h->refusal.isEmpty();
        });
    };
    sim.run_until(came + 5 * kMinute, all_answered);
    sim.stop_attacks();
    QStringList failed;
    for (const auto &h : honests) {
        if (h->in_after_ms < 0 || h->in_after_ms > within_ms || h->tries > tries)
            failed << QStringLiteral("%1@%2: %3 ms, %4 tries%5")
                          .arg(h->client->user, h->client->address)
                          .arg(h->in_after_ms)
                          .arg(h->tries)
                          .arg(h->refusal.isEmpty() ? QString() : ", refused " + h->refusal);
    }
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 of %2 late: ").arg(failed.size()).arg(honests.size())
                                          + failed.mid(0, 3).join("; ")));
}

QTEST_GUILESS_MAIN(TestSpellingSignInTable)
#include "test_spelling_sign_in_table.moc"
