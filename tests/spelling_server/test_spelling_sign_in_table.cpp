// The service's sign-in path (SignIns, with the accounts file, the throttle
// and the hashing turns) on a simulated clock, with honest clients beside
// attacks: each honest client must get in within its limit, or be refused
// with a Retry-After that lets it in when it comes back then, and every
// answer comes within the answer's time.

#include <QtTest>

#include "Accounts.h"
#include "Probes.h"
#include "RefusalLog.h"
#include "Sessions.h"
#include "SignIns.h"
#include "SimulatedClock.h"
#include "SpellingServer.h"
#include "Throttle.h"
#include "Turns.h"

#include <functional>
#include <memory>

namespace {

constexpr qint64 kHashMs = 300; // what one sign-in's hashing takes
const int kHashesAtOnce = ServerOptions().sign_ins_at_once;
constexpr qint64 kMinute = 60 * 1000;
// An attacker's next attempt after an answer (a new connection from a new
// address).
constexpr qint64 kRoundTripMs = 20;
constexpr int kPupils = 140;
const QByteArray kRight = "right";
const QByteArray kWrong = "wrong";

// A Retry-After, in the seconds the service sends, as a client waits it.
qint64 retry_wait(qint64 retry_after_ms)
{
    return SignIns::retry_after_seconds(retry_after_ms) * 1000;
}

// The sign-in path as the service puts it together (its default options
// unless told how many to hash at once), on the simulated clock, hashing
// with one iteration for hash_ms of simulated time; it counts the sign-ins
// of each address hashed at once.
struct Service
{
    Service(const QString &accounts_path, SimulatedClock &clock, qint64 hash_ms, int at_once)
        : accounts(accounts_path, 1), sessions(ServerOptions().session_seconds),
          path(accounts, sessions, at_once, ServerOptions().throttle_keys, clock,
               [this, &clock, hash_ms](const QString &address) {
                   int &now_hashed = hashed[Throttle::address_key(address)];
                   most_hashed = std::max(most_hashed, ++now_hashed);
                   clock.sleep_until(clock.now_ms() + hash_ms);
                   --now_hashed;
               }),
          throttle(path.throttle), sign_ins(path.sign_ins)
    {
    }
    Accounts accounts;
    Sessions sessions;
    QHash<QString, int> hashed; // by address, at the moment
    int most_hashed = 0;        // of one address at once
    SignInPath path;
    Throttle &throttle;
    SignIns &sign_ins;
};

// An answer as a reader of the log tells it: its kind, or the reason it was
// refused.
QString kind_name(const SignIns::Answer &answer)
{
    if (answer.kind == SignIns::Answer::Refused)
        return QLatin1String(SignInPolicy::text(answer.refusal).log);
    const char *names[] = {"signed in", "incorrect", "locked", "deleted", "refused", "unreadable", "no token"};
    return QLatin1String(names[answer.kind]);
}

struct Client
{
    QString user;
    QString address;
    QString device; // the token it sends, updated when it signs in
    QByteArray password = kRight;
};

// One world: the accounts file, the clock, the service (which a restart
// makes anew), and the clients' threads.
class World
{
public:
    explicit World(const QString &accounts_path, qint64 hash_ms = kHashMs, int at_once = kHashesAtOnce)
        : path_(accounts_path), hash_ms_(hash_ms), at_once_(at_once), clock_(24 * 3600 * 1000),
          service_(std::make_unique<Service>(path_, clock_, hash_ms_, at_once_))
    {
    }
    ~World()
    {
        stop();
        clock_.finish(clock_.now_ms() + 10 * kMinute);
    }

    SimulatedClock &clock() { return clock_; }
    qint64 now() const { return clock_.now_ms(); }
    Service &service() { return *service_; }
    // A restart: what the service kept in memory is gone, the accounts stay.
    void restart() { service_ = std::make_unique<Service>(path_, clock_, hash_ms_, at_once_); }

    SignIns::Answer sign_in(Client &client)
    {
        const qint64 came = now();
        const SignIns::Answer answer =
            service_->sign_ins.sign_in({client.user, client.password, client.address, client.device});
        slowest_ms_ = std::max(slowest_ms_, now() - came);
        if (answer.kind == SignIns::Answer::SignedIn)
            client.device = answer.device;
        return answer;
    }

    // The longest any sign-in took to be answered.
    qint64 slowest_ms() const { return slowest_ms_; }

    // The answer to one sign-in of client, the clock moving as it must.
    SignIns::Answer answer(Client &client)
    {
        SignIns::Answer a;
        bool done = false;
        clock_.spawn([&] {
            a = sign_in(client);
            done = true;
        });
        clock_.run_until(now() + 10 * kMinute, [&] { return done; });
        return a;
    }
    bool signed_in_before(Client &client) { return answer(client).kind == SignIns::Answer::SignedIn; }

    // Attacking clients: an attempt, and when answered the next one (after
    // a 429's Retry-After when patient, else after pause_ms), until stop().
    void attack(int clients, std::function<Client()> next, bool patient, qint64 pause_ms = kRoundTripMs)
    {
        for (int i = 0; i < clients; ++i) {
            clock_.spawn([this, next, patient, pause_ms, i] {
                clock_.sleep_until(now() + i);
                while (!stopped_) {
                    Client c = next();
                    const SignIns::Answer a = sign_in(c);
                    const bool refused = a.kind == SignIns::Answer::Refused;
                    clock_.sleep_until(now() + (refused && patient ? retry_wait(a.retry_after_ms) : pause_ms));
                }
            });
        }
    }
    void stop() { stopped_ = true; }

private:
    QString path_;
    qint64 hash_ms_;
    int at_once_;
    SimulatedClock clock_;
    std::unique_ptr<Service> service_;
    bool stopped_ = false;
    qint64 slowest_ms_ = 0;
};

// An honest client signing in, coming back when told, up to `tries` times.
struct Honest
{
    Client client;
    int tries = 0;
    qint64 in_after_ms = -1; // from its first try
    QString refusal;         // how it was refused at its last try
    QStringList trace;       // each answer: how, when (from its first try), Retry-After
};

void sign_in_honestly(World &world, Honest &honest, int tries, qint64 late_ms = 0)
{
    const qint64 started = world.now();
    for (;;) {
        ++honest.tries;
        const SignIns::Answer a = world.sign_in(honest.client);
        if (a.kind == SignIns::Answer::SignedIn) {
            honest.in_after_ms = world.now() - started;
            return;
        }
        const bool refused = a.kind == SignIns::Answer::Refused;
        // A mistyped password, typed again right a moment later.
        const bool typo = a.kind == SignIns::Answer::Incorrect && honest.client.password != kRight;
        honest.trace << QStringLiteral("%1 at %2 ms, Retry-After %3 ms")
                            .arg(kind_name(a))
                            .arg(world.now() - started)
                            .arg(a.retry_after_ms);
        if ((!refused && !typo) || honest.tries >= tries) {
            honest.refusal = QStringLiteral("%1 at try %2 after %3 ms, Retry-After %4 ms")
                                 .arg(kind_name(a))
                                 .arg(honest.tries)
                                 .arg(world.now() - started)
                                 .arg(a.retry_after_ms);
            return;
        }
        if (typo) {
            honest.client.password = kRight;
            world.clock().sleep_until(world.now() + 2000);
            continue;
        }
        world.clock().sleep_until(world.now() + retry_wait(a.retry_after_ms) + late_ms);
    }
}

Client pupil(int i, const QString &address)
{
    return Client{QStringLiteral("pupil%1").arg(i), address, QString(), kRight};
}

// Fails user's sign-ins from fresh addresses until its failures from
// anywhere delay it the longest.
void guessed_elsewhere(World &world, const QString &user, int &fresh)
{
    for (int i = 0; i < Throttle::kFreeUserFailures + 4; ++i) {
        ++fresh;
        Client c{user, QStringLiteral("192.168.%1.%2").arg(fresh / 256).arg(fresh % 256), QString(), kWrong};
        world.answer(c);
    }
}

// The attacks, started 15 s before the honest clients come (a switch
// without default over them: an attack added without its code does not
// build).
enum class Attack {
    None,
    Trickle8,              // 8 clients, each attempt from a never-seen address, a made-up name
    Trickle60,             // the same, 60 clients
    Strangers1000,         // 1,000 such clients, each back when told (from another address)
    ThirtyNameAddresses,   // 10 addresses each sending 30 made-up names at once, back when told
    GuessingPupil0,        // 40 clients guessing pupil0's password from fresh addresses
    Insiders,              // 6 clients at each of 10 addresses signing 2 accounts each in, in a loop
    OneAccountManyAddresses, // a client at each of 60 addresses signing pupil120 in, in a loop
    StolenToken,           // 40 clients guessing pupil0's password with its token, fresh addresses
    StolenTokenHere,       // 2 such clients at 10.0.0.1, its owner's address
    NameCyclingAddresses,  // 1,000 addresses each trying a made-up name after another
    BusyInsiders,          // 5 clients at each of 40 addresses signing 20 accounts in, in turn
    Roster,                // 33 addresses, fresh each wave, sending the class's names with wrong passwords
    GuesserAtTheClass,     // beside 1,000 strangers: a client at the class's address guessing a
                           // pupil's password (not the class's) every 0.5 s
};

QString attack_name(Attack attack)
{
    switch (attack) {
    case Attack::None:
        return "none";
    case Attack::Trickle8:
        return "trickle 8";
    case Attack::Trickle60:
        return "trickle 60";
    case Attack::Strangers1000:
        return "strangers 1000";
    case Attack::ThirtyNameAddresses:
        return "30-name addresses";
    case Attack::GuessingPupil0:
        return "guessing pupil0";
    case Attack::Insiders:
        return "insiders";
    case Attack::OneAccountManyAddresses:
        return "one account, many addresses";
    case Attack::StolenToken:
        return "stolen token";
    case Attack::StolenTokenHere:
        return "stolen token here";
    case Attack::NameCyclingAddresses:
        return "name-cycling addresses";
    case Attack::BusyInsiders:
        return "busy insiders";
    case Attack::Roster:
        return "roster";
    case Attack::GuesserAtTheClass:
        return "guesser at the class, strangers 1000";
    }
    return QString();
}

} // namespace

Q_DECLARE_METATYPE(Attack)

class TestSpellingSignInTable : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void honest_clients_beside_attacks_data();
    void honest_clients_beside_attacks();
    void old_tokens_count_for_nothing_data();
    void old_tokens_count_for_nothing();
    void locked_account_address_stays_unknown();
    void success_takes_back_itself_alone();
    void delayed_sign_ins_answered_in_time_data();
    void delayed_sign_ins_answered_in_time();
    void made_up_names_refused_at_once_data();
    void made_up_names_refused_at_once();
    void class_gather_asks_once_more_at_its_end();
    void waiting_class_told_why();
    void back_on_time_never_refused_again_data();
    void back_on_time_never_refused_again();

private:
    // A copy of the accounts file to change.
    QString accounts_copy();

    QTemporaryDir dir_;
    QString accounts_;
    int copies_ = 0;
};

void TestSpellingSignInTable::initTestCase()
{
    // The failed sign-ins' lines of the floods are not wanted here.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &message) {
        if (type != QtDebugMsg)
            fprintf(stderr, "%s\n", qPrintable(message));
    });
    QVERIFY(dir_.isValid());
    accounts_ = dir_.filePath("accounts");
    QFile file(accounts_);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    Accounts accounts(accounts_, 1);
    QString message;
    for (int i = 0; i < kPupils; ++i)
        QVERIFY2(accounts.set_password(QStringLiteral("pupil%1").arg(i), kRight, message) == 0, qPrintable(message));
}

QString TestSpellingSignInTable::accounts_copy()
{
    const QString path = dir_.filePath(QStringLiteral("accounts%1").arg(++copies_));
    QFile::copy(accounts_, path);
    return path;
}

void TestSpellingSignInTable::honest_clients_beside_attacks_data()
{
    // The honest clients:
    //   "token, live": pupil0 with the token of its editor, which signed in
    //     at 10.0.0.1 ten minutes before (its session is live), from there;
    //   "token, ended": the same, signed in two days before;
    //   "token, elsewhere": pupil0's token from a café it never signed in at;
    //   "token, restarted": pupil0's token, the service restarted since;
    //   "token, other device": pupil0 with the token of its second device,
    //     which signed in at 10.0.0.1 too;
    //   "token every 6 s": pupil0 with its token, 15 sign-ins 6 s apart;
    //   "known, live": pupil0 at 10.0.0.1 where it signed in ten minutes
    //     before, without its token;
    //   "third device": pupil0 at 10.0.0.1 without a token, after two
    //     devices signed in there within the minute;
    //   "class known, live": 30 pupils at once from 10.0.0.5, where each
    //     signed in ten minutes before;
    //   "class known, ended": the same, two days before;
    //   "class new, live": 30 pupils at once from 10.0.0.7, where they never
    //     signed in, after signing in at 10.0.0.6 30 s before;
    //   "class new, one by one": the same, its pupils arriving 20 ms apart;
    //   "class new, 12 guessed": 30 pupils at once from 10.0.0.7, where they
    //     never signed in, 12 of whose names were guessed at from elsewhere
    //     (each delayed the longest);
    //   "shared account": 30 clients at once of pupil40 from 10.0.0.5, where
    //     it signed in ten minutes before (a class sharing one account);
    //   "new user": pupil99 from 10.0.0.8, coming back when told;
    //   "class new, one typo": "class new, live", one of whose pupils first
    //     mistypes its password;
    //   "class brand new": 30 pupils at once from 10.0.0.7, never signed in
    //     anywhere.
    QTest::addColumn<QString>("honest");
    QTest::addColumn<Attack>("attack");
    QTest::addColumn<qint64>("within_ms"); // all honest clients in by then
    QTest::addColumn<int>("tries");        // each in within this many tries

    const QStringList clients{"token, live", "token, ended", "known, live", "class known, live",
                              "class known, ended", "class new, live", "new user", "token, restarted",
                              "token, other device", "third device", "class new, 12 guessed", "shared account"};
    const Attack attacks[] = {Attack::None,           Attack::Trickle8, Attack::Trickle60,
                              Attack::GuessingPupil0, Attack::Insiders, Attack::OneAccountManyAddresses,
                              Attack::StolenToken};
    for (const Attack attack : attacks) {
        for (const QString &honest : clients) {
            const bool one = !honest.startsWith("class") && honest != "shared account";
            // A lone client: within 2 s at its first try; the README's user
            // delay (5 s) holds for pupil0 without its token while it is
            // guessed at.
            qint64 within = one ? 2000 : 10000;
            int tries = 1;
            if ((honest == "known, live" || honest == "third device")
                && (attack == Attack::GuessingPupil0 || attack == Attack::StolenToken))
                within = Throttle::kMaxWaitMs + 2000;
            // After a restart pupil0 is a stranger: delayed while guessed
            // at, and told to come back under a flood as one.
            if (honest == "token, restarted" && (attack == Attack::GuessingPupil0 || attack == Attack::StolenToken))
                within = Throttle::kMaxWaitMs + 2000;
            // Told to come back, it gets its turn then.
            if ((honest == "new user" || honest == "token, restarted" || honest == "third device")
                && attack == Attack::Trickle60) {
                within = 2 * SignInPolicy::kAnswerWithinMs;
                tries = 2;
            }
            // The names guessed at wait their delay, holding none of the
            // address's checks meanwhile: all in within the answer's time.
            if (honest == "class new, 12 guessed")
                within = SignInPolicy::kAnswerWithinMs;
            // A class new at its address takes its turns as each never-seen
            // address does (first come, first served), then by its weight:
            // each of it is in at its first try, none waiting more than 15 s.
            if (attack == Attack::Trickle60 && honest.startsWith("class new"))
                within = 15000;
            // Insiders signing in again and again share the turns with a
            // class new at its address, as strangers do.
            if (attack == Attack::Insiders && honest == "class new, live")
                within = 8000;
            // A class sharing one account: its first sign-ins there rank
            // first, then it is a loop with one account's share of the
            // turns, as a stranger has; told to come back, it gets in.
            if (honest == "shared account") {
                // Beside 60 strangers: about one each wave of their turns.
                tries = attack == Attack::Trickle60 ? 30 : 4;
                within = tries * SignInPolicy::kAnswerWithinMs;
            }
            // Insiders' loops share the turns with the clean addresses as
            // their 20 accounts (not below them): a lone client beside them
            // waits a few of their turns.
            if (attack == Attack::Insiders && (honest == "new user" || honest == "token, restarted"
                                         || honest == "third device" || honest == "token every 6 s"))
                within = 3000;
            QTest::newRow(qPrintable(honest + " / " + attack_name(attack))) << honest << attack << within << tries;
        }
    }
    QTest::newRow("token, elsewhere / guessing pupil0")
        << "token, elsewhere" << Attack::GuessingPupil0 << qint64(2000) << 1;
    QTest::newRow("token every 6 s / trickle 8") << "token every 6 s" << Attack::Trickle8 << qint64(2000) << 1;
    QTest::newRow("token every 6 s / insiders") << "token every 6 s" << Attack::Insiders << qint64(3000) << 1;
    // Busy, the owner shares its account's turns; the guesses in its name
    // from fresh addresses share others.
    QTest::newRow("token every 6 s / guessing pupil0")
        << "token every 6 s" << Attack::GuessingPupil0 << qint64(2000) << 1;
    // A thief guessing with the stolen token where its owner signs in: the
    // owner's other devices are not held by it.
    QTest::newRow("token, other device / stolen token here")
        << "token, other device" << Attack::StolenTokenHere << qint64(2000) << 1;
    QTest::newRow("class known, live / stolen token here")
        << "class known, live" << Attack::StolenTokenHere << qint64(10000) << 1;
    // A new class at a clean address comes before the never-seen strangers
    // already waiting, however many, and an address sending many made-up
    // names weighs as one: each pupil in at its first try.
    QTest::newRow("class new, live / strangers 1000") << "class new, live" << Attack::Strangers1000 << qint64(10000) << 1;
    QTest::newRow("class new, live / 30-name addresses")
        << "class new, live" << Attack::ThirtyNameAddresses << qint64(10000) << 1;
    // A class arriving one by one weighs, as each pupil asks, only as many
    // as have come: its first pupils wait a moment for the others before
    // they are refused, and all get in at their first try.
    QTest::newRow("class new, one by one / strangers 1000")
        << "class new, one by one" << Attack::Strangers1000 << qint64(10000) << 1;
    QTest::newRow("class new, one by one / none") << "class new, one by one" << Attack::None << qint64(3000) << 1;
    QTest::newRow("class new, one by one / trickle 60")
        << "class new, one by one" << Attack::Trickle60 << qint64(15000) << 1;
    // An address told to wait holds its made-up names and its busy
    // accounts: trying another name, or another account of an insiders'
    // loop, takes no turn before a newcomer.
    for (const Attack attack : {Attack::NameCyclingAddresses, Attack::BusyInsiders}) {
        QTest::newRow(qPrintable("new user / " + attack_name(attack))) << "new user" << attack << qint64(2000) << 1;
        QTest::newRow(qPrintable("class new, live / " + attack_name(attack)))
            << "class new, live" << attack << qint64(10000) << 1;
    }
    // One failure at a class's address costs the failing name alone its
    // rank: a pupil's typo, or a guesser there, never puts the class below
    // strangers whose fresh addresses cost nothing.
    QTest::newRow("class new, one typo / strangers 1000")
        << "class new, one typo" << Attack::Strangers1000 << qint64(15000) << 2;
    QTest::newRow("class new, live / guesser at the class, strangers 1000")
        << "class new, live" << Attack::GuesserAtTheClass << qint64(15000) << 2;
    // Strangers who know the class's names, from fresh addresses each
    // wave, hold none of its pupils back at their own address.
    QTest::newRow("class brand new / roster") << "class brand new" << Attack::Roster << qint64(15000) << 3;
}

void TestSpellingSignInTable::honest_clients_beside_attacks()
{
    QFETCH(QString, honest);
    QFETCH(Attack, attack);
    QFETCH(qint64, within_ms);
    QFETCH(int, tries);
    // An attack the switch below does not know would run as none.
    QVERIFY2(!attack_name(attack).isEmpty(), qPrintable(QString::number(int(attack))));
    World world(accounts_copy());
    int fresh = 0;

    // What the honest clients did before.
    Client pupil0 = pupil(0, "10.0.0.1");
    QVERIFY(world.signed_in_before(pupil0));
    const QString token = pupil0.device;
    QList<Client> clients;
    if (honest.startsWith("class")) {
        for (int i = 1; i <= 30; ++i) {
            if (honest.startsWith("class known")) {
                clients << pupil(i, "10.0.0.5");
                QVERIFY(world.signed_in_before(clients.last()));
            } else {
                if (!honest.endsWith("brand new")) {
                    Client before = pupil(i, "10.0.0.6");
                    QVERIFY(world.signed_in_before(before));
                }
                clients << pupil(i, "10.0.0.7");
                if (honest.endsWith("one typo") && i == 1)
                    clients.last().password = kWrong;
                if (honest.endsWith("guessed") && i <= 12)
                    guessed_elsewhere(world, clients.last().user, fresh);
            }
        }
    }
    if (honest == "shared account") {
        Client shared = pupil(40, "10.0.0.5");
        QVERIFY(world.signed_in_before(shared));
        for (int i = 0; i < 30; ++i)
            clients << pupil(40, "10.0.0.5");
    }
    if (honest.startsWith("token"))
        clients << pupil0;
    if (honest == "token, other device") {
        clients.last().device.clear();
        QVERIFY(world.signed_in_before(clients.last()));
    }
    if (honest == "token, elsewhere")
        clients.last().address = "10.0.0.9";
    if (honest.startsWith("known"))
        clients << pupil(0, "10.0.0.1");
    if (honest == "new user")
        clients << pupil(99, "10.0.0.8");
    if (honest.contains("ended"))
        world.clock().run_until(world.now() + 2 * 24 * 60 * kMinute);
    else if (!honest.startsWith("class new"))
        world.clock().run_until(world.now() + 10 * kMinute);
    if (honest == "third device") {
        for (int i = 0; i < 2; ++i) {
            Client device = pupil(0, "10.0.0.1");
            QVERIFY(world.signed_in_before(device));
        }
        clients << pupil(0, "10.0.0.1");
    }
    if (honest == "token, restarted")
        world.restart();
    for (int i = 0; i < 20 && attack == Attack::Insiders; ++i) {
        Client insider = pupil(100 + i, QStringLiteral("10.2.0.%1").arg(i / 2));
        QVERIFY(world.signed_in_before(insider));
    }

    // The attack.
    const auto fresh_address = [&fresh] {
        ++fresh;
        return QStringLiteral("172.%1.%2.%3").arg(16 + fresh / 65536).arg(fresh / 256 % 256).arg(fresh % 256);
    };
    const auto strangers = [&](int clients, bool patient) {
        // Each attempt a made-up name from a never-seen address (patient:
        // back when told, from another one).
        world.attack(clients, [&] {
            return Client{QStringLiteral("nobody%1").arg(fresh), fresh_address(), QString(), kWrong};
        }, patient);
    };
    switch (attack) {
    case Attack::None:
        break;
    case Attack::Trickle8:
        strangers(8, false);
        break;
    case Attack::Trickle60:
        strangers(60, false);
        break;
    case Attack::Strangers1000:
        strangers(1000, true);
        break;
    case Attack::GuesserAtTheClass:
        strangers(1000, true);
        world.attack(1, [] { return Client{"pupil50", "10.0.0.7", QString(), kWrong}; }, false, 500);
        break;
    case Attack::ThirtyNameAddresses:
        // 10 addresses each sending 30 made-up names at once, back when
        // told, each wave from a new address.
        for (int a = 0; a < 10; ++a) {
            for (int n = 0; n < 30; ++n) {
                auto wave = std::make_shared<int>(0);
                world.attack(1, [a, n, wave] {
                    ++*wave;
                    return Client{QStringLiteral("nobody%1-%2-%3").arg(a).arg(n).arg(*wave),
                                  QStringLiteral("172.%1.%2.%3").arg(20 + a).arg(*wave / 256).arg(*wave % 256),
                                  QString(), kWrong};
                }, true);
            }
        }
        break;
    case Attack::Roster:
        // 33 addresses each sending the class's 30 names with wrong
        // passwords at once, back when told, each wave from new addresses.
        for (int a = 0; a < 33; ++a) {
            for (int n = 1; n <= 30; ++n) {
                auto wave = std::make_shared<int>(0);
                world.attack(1, [a, n, wave] {
                    ++*wave;
                    Client c = pupil(n, QStringLiteral("172.%1.%2.%3").arg(40 + a).arg(*wave / 256).arg(*wave % 256));
                    c.password = kWrong;
                    return c;
                }, true);
            }
        }
        break;
    case Attack::GuessingPupil0:
        world.attack(40, [&] { return Client{"pupil0", fresh_address(), QString(), kWrong}; }, false);
        break;
    case Attack::StolenToken:
        world.attack(40, [&] { return Client{"pupil0", fresh_address(), token, kWrong}; }, false);
        break;
    case Attack::StolenTokenHere:
        world.attack(2, [&] { return Client{"pupil0", "10.0.0.1", token, kWrong}; }, false);
        break;
    case Attack::OneAccountManyAddresses:
        for (int a = 0; a < 60; ++a)
            world.attack(1, [a] { return pupil(120, QStringLiteral("10.3.0.%1").arg(a)); }, true);
        break;
    case Attack::NameCyclingAddresses:
        for (int a = 0; a < 1000; ++a) {
            auto n = std::make_shared<int>(0);
            world.attack(1, [a, n] {
                return Client{QStringLiteral("nobody%1-%2").arg(a).arg((*n)++),
                              QStringLiteral("172.30.%1.%2").arg(a / 256).arg(a % 256), QString(), kWrong};
            }, false, 1000);
        }
        break;
    case Attack::BusyInsiders:
        for (int a = 0; a < 40; ++a) {
            auto turn = std::make_shared<int>(0);
            world.attack(5, [a, turn] {
                return pupil(100 + (a + (*turn)++) % 20, QStringLiteral("10.4.0.%1").arg(a));
            }, true);
        }
        break;
    case Attack::Insiders:
        for (int a = 0; a < 10; ++a) {
            auto turn = std::make_shared<int>(0);
            world.attack(6, [a, turn] {
                return pupil(100 + a * 2 + (*turn)++ % 2, QStringLiteral("10.2.0.%1").arg(a));
            }, true);
        }
        break;
    }
    QVERIFY(!token.isEmpty());
    world.clock().run_until(world.now() + 15000);

    // The honest clients, all at once (one of them again and again).
    QList<std::shared_ptr<Honest>> honests;
    const int rounds = honest == "token every 6 s" ? 15 : 1;
    for (const Client &c : qAsConst(clients)) {
        for (int round = 0; round < rounds; ++round) {
            auto h = std::make_shared<Honest>();
            h->client = c;
            honests << h;
        }
    }
    for (int i = 0; i < honests.size(); i += rounds) {
        // One by one: 20 ms apart.
        const qint64 arrives = world.now() + (honest.endsWith("one by one") ? 20 * i : 0);
        world.clock().spawn([&world, &honests, i, rounds, tries, arrives] {
            world.clock().sleep_until(arrives);
            for (int round = 0; round < rounds; ++round) {
                const qint64 start = world.now();
                if (round > 0)
                    honests[i + round]->client.device = honests[i + round - 1]->client.device;
                sign_in_honestly(world, *honests[i + round], tries);
                world.clock().sleep_until(start + 6000);
            }
        });
    }
    const auto all_answered = [&honests] {
        return std::all_of(honests.cbegin(), honests.cend(), [](const std::shared_ptr<Honest> &h) {
            return h->in_after_ms >= 0 || !h->refusal.isEmpty();
        });
    };
    world.clock().run_until(world.now() + 5 * kMinute, all_answered);
    world.stop();
    QVERIFY(world.clock().finish(world.now() + 10 * kMinute));
    QStringList failed;
    for (const auto &h : qAsConst(honests)) {
        if (h->in_after_ms < 0 || h->in_after_ms > within_ms || h->tries > tries)
            failed << QStringLiteral("%1@%2: %3 ms, %4 tries%5 (%6)")
                          .arg(h->client.user, h->client.address)
                          .arg(h->in_after_ms)
                          .arg(h->tries)
                          .arg(h->refusal.isEmpty() ? QString() : ", refused " + h->refusal)
                          .arg(h->trace.join(", "));
    }
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 of %2 late: ").arg(failed.size()).arg(honests.size())
                                          + failed.mid(0, 3).join("; ")));
    // Every sign-in, honest or not, is answered within the answer's time
    // (its hashing included).
    QVERIFY2(world.slowest_ms() <= SignInPolicy::kAnswerWithinMs, qPrintable(QString::number(world.slowest_ms())));
}

void TestSpellingSignInTable::old_tokens_count_for_nothing_data()
{
    // pupil0's token, from before the account changed, sent with a wrong
    // password from an address that is guessing.
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("answer");
    QTest::newRow("none") << "none" << "incorrect";
    QTest::newRow("new password") << "add-user" << "address guessing";
    QTest::newRow("locked") << "lock-user" << "address guessing";
    QTest::newRow("deleted") << "delete-user" << "address guessing";
    // A lock or delete ends the tokens for good: unlocked with no sign-in
    // in between, the old token still counts for nothing.
    QTest::newRow("locked, then unlocked") << "lock-user unlock-user" << "address guessing";
    QTest::newRow("deleted, then unlocked") << "delete-user unlock-user" << "address guessing";
}

void TestSpellingSignInTable::old_tokens_count_for_nothing()
{
    QFETCH(QString, change);
    QFETCH(QString, answer);
    const QString path = accounts_copy();
    World world(path);
    Client owner = pupil(0, "10.0.0.1");
    QVERIFY(world.signed_in_before(owner));
    // 10.9.0.1 tries ten names it does not know: it is guessing.
    for (int i = 0; i < Throttle::kGuessingNames; ++i) {
        Client guess{QStringLiteral("nobody%1").arg(i), "10.9.0.1", QString(), kWrong};
        QCOMPARE(kind_name(world.answer(guess)), QStringLiteral("incorrect"));
    }
    Accounts accounts(path, 1);
    QString message;
    for (const QString &command : change.split(' ')) {
        if (command == "add-user")
            QCOMPARE(accounts.set_password("pupil0", "new", message), 0);
        else if (command != "none")
            QCOMPARE(accounts.set_state("pupil0",
                                        command == "lock-user"     ? Accounts::State::Locked
                                        : command == "delete-user" ? Accounts::State::Deleted
                                                                   : Accounts::State::Active,
                                        message),
                     0);
    }
    Client thief{"pupil0", "10.9.0.1", owner.device, kWrong};
    QCOMPARE(kind_name(world.answer(thief)), answer);
}

void TestSpellingSignInTable::locked_account_address_stays_unknown()
{
    // The right password of a locked account is no sign-in: its address
    // does not become one it is known at.
    const QString path = accounts_copy();
    World world(path);
    Accounts accounts(path, 1);
    QString message;
    QCOMPARE(accounts.set_state("pupil0", Accounts::State::Locked, message), 0);
    Client locked = pupil(0, "10.0.0.1");
    QCOMPARE(kind_name(world.answer(locked)), QStringLiteral("locked"));
    QCOMPARE(accounts.set_state("pupil0", Accounts::State::Active, message), 0);
    const Throttle::Verdict v = ThrottleProbe::admit(world.service().throttle, "pupil0", "10.0.0.1", world.now());
    QCOMPARE(v.likelihood, SignInPolicy::CleanAddress);
}

void TestSpellingSignInTable::success_takes_back_itself_alone()
{
    // pupil0's password guessed 5 times at 10.0.0.1, then its owner signs
    // in there: that sign-in is taken back, not the guesses before it, so
    // the next wrong passwords from there wait their turns (or are refused)
    // as they would have without it.
    World world(accounts_copy());
    Client guess{"pupil0", "10.0.0.1", QString(), kWrong};
    for (int i = 0; i < Throttle::kFreePairFailures; ++i)
        QCOMPARE(kind_name(world.answer(guess)), QStringLiteral("incorrect"));
    Client owner = pupil(0, "10.0.0.1");
    QVERIFY(world.signed_in_before(owner));
    for (int i = 0; i < 3; ++i) {
        const qint64 sent = world.now();
        const SignIns::Answer a = world.answer(guess);
        const qint64 took = world.now() - sent;
        QVERIFY2(a.kind == SignIns::Answer::Refused || took >= Throttle::kFirstDelayMs,
                 qPrintable(QStringLiteral("guess %1: %2 after %3 ms").arg(i).arg(kind_name(a)).arg(took)));
    }
}

void TestSpellingSignInTable::delayed_sign_ins_answered_in_time_data()
{
    // Pupils of a new class at one address, checked four at a time,
    // some of whose names were guessed at elsewhere (each delayed the
    // longest): a delay that would end past the answer's time (its
    // hashing included) is told to come back at once, holding no check,
    // and a delayed one waits for a check again once its delay is over.
    QTest::addColumn<qint64>("hash_ms");
    QTest::addColumn<int>("at_once"); // hashed at once, for all addresses
    QTest::addColumn<int>("delayed"); // the round of pupils delayed (from 0)
    QTest::addColumn<int>("pupils");
    QTest::addColumn<int>("in"); // at least, at their first try
    // Those of the fourth round come 7.5 s after the others: told at once.
    QTest::newRow("hashing 2.5 s, fourth round delayed") << qint64(2500) << kHashesAtOnce << 3 << 30 << 16;
    // Their delay ends 11.6 s after they came, less than a hash before
    // the answer's time: told too.
    QTest::newRow("hashing 2.2 s, fourth round delayed") << qint64(2200) << kHashesAtOnce << 3 << 30 << 16;
    // The first round's delay ends while four others are checked: they
    // wait for a check, even where more are hashed at once.
    QTest::newRow("hashing 1 s, 8 at once, first round delayed") << qint64(1000) << 8 << 0 << 30 << 30;
    // 8 pupils: the 4 delayed ones' delay ends while the 4 others are
    // checked and nobody waits for a check: they wait all the same.
    QTest::newRow("hashing 5.5 s, 8 at once, 8 pupils, first round delayed")
        << qint64(5500) << 8 << 0 << 8 << 8;
}

void TestSpellingSignInTable::delayed_sign_ins_answered_in_time()
{
    QFETCH(qint64, hash_ms);
    QFETCH(int, at_once);
    QFETCH(int, delayed);
    QFETCH(int, pupils);
    QFETCH(int, in);
    World world(accounts_copy(), hash_ms, at_once);
    int fresh = 0;
    QList<std::shared_ptr<Honest>> honests;
    for (int i = 1; i <= pupils; ++i) {
        auto h = std::make_shared<Honest>();
        h->client = pupil(i, "10.0.0.7");
        if ((i - 1) / Throttle::kChecksAtOnce == delayed)
            guessed_elsewhere(world, h->client.user, fresh);
        honests << h;
    }
    world.clock().run_until(world.now() + kMinute);
    const qint64 came = world.now();
    for (const auto &h : qAsConst(honests))
        world.clock().spawn([&world, h] { sign_in_honestly(world, *h, 1); });
    QVERIFY(world.clock().finish(came + 10 * kMinute));
    QVERIFY2(world.slowest_ms() <= SignInPolicy::kAnswerWithinMs, qPrintable(QString::number(world.slowest_ms())));
    QVERIFY2(world.service().most_hashed <= Throttle::kChecksAtOnce,
             qPrintable(QString::number(world.service().most_hashed)));
    int signed_in = 0;
    for (const auto &h : qAsConst(honests))
        signed_in += h->in_after_ms >= 0;
    QVERIFY2(signed_in >= in, qPrintable(QString::number(signed_in)));
}

// The hashing turns held until held_ms, and as many callers waiting before
// any newcomer as make its wait too long, until they give up at leave_ms
// (at least the longest wait told later).
void fill_turns(World &world, qint64 held_ms, qint64 leave_ms)
{
    Turns &turns = world.service().path.turns;
    const qint64 start = world.now();
    for (int i = 0; i < kHashesAtOnce; ++i) {
        world.clock().spawn([&world, &turns, i, held_ms] {
            Turns::Turn held(turns, QStringLiteral("holder%1").arg(i), 1, SignInPolicy::CleanAddress);
            world.clock().sleep_until(held_ms);
        });
    }
    const int ahead = int(SignInPolicy::kMaxTurnWaitMs * kHashesAtOnce / TurnQueue::kFirstTurnMs);
    for (int i = 0; i < ahead; ++i) {
        world.clock().spawn([&world, &turns, i, start, leave_ms] {
            world.clock().sleep_until(start + 1);
            Turns::Turn waited(turns, QStringLiteral("waiter%1").arg(i), 1, SignInPolicy::CleanAddress, leave_ms);
        });
    }
    world.clock().run_until(start + 10);
}

void TestSpellingSignInTable::made_up_names_refused_at_once_data()
{
    // The hashing turns full: a made-up name, which weighs nothing, never
    // waits for a class on its way; it is refused at once, also from a
    // class's address while a pupil (guessed at elsewhere) waits its delay
    // there, holding none of its checks.
    QTest::addColumn<bool>("class_there");
    QTest::newRow("a never-seen address") << false;
    QTest::newRow("a class's address") << true;
}

void TestSpellingSignInTable::made_up_names_refused_at_once()
{
    QFETCH(bool, class_there);
    World world(accounts_copy());
    int guessed = 0;
    auto h = std::make_shared<Honest>();
    h->client = pupil(1, "10.0.0.7");
    if (class_there)
        guessed_elsewhere(world, h->client.user, guessed);
    fill_turns(world, world.now() + 20000, world.now() + 20000);
    if (class_there) {
        world.clock().spawn([&world, h] { sign_in_honestly(world, *h, 1); });
        world.clock().run_until(world.now() + 100);
        QCOMPARE(world.service().throttle.signing_in("10.0.0.7"), 1);
    }
    Client c{"nobody", "10.0.0.7", QString(), kWrong};
    const qint64 sent = world.now();
    const SignIns::Answer a = world.answer(c);
    QCOMPARE(kind_name(a), QStringLiteral("hashing turns full"));
    QCOMPARE(world.now() - sent, qint64(0));
}

void TestSpellingSignInTable::class_gather_asks_once_more_at_its_end()
{
    // The turns held, and callers waiting before a pupil new at its
    // address, who is refused a turn at first; the callers give up 200 ms
    // later, while the pupil waits for its class: asking once more at the
    // end of that wait, it gets its turn (when the turns are given back).
    World world(accounts_copy());
    const qint64 start = world.now();
    fill_turns(world, start + 5000, start + SignInPolicy::kMaxTurnWaitMs + 10);
    world.clock().run_until(start + SignInPolicy::kMaxTurnWaitMs + 10 - SignInPolicy::kClassGatherMs + 100);
    Client c = pupil(1, "10.0.0.7");
    const SignIns::Answer a = world.answer(c);
    QCOMPARE(kind_name(a), QStringLiteral("signed in"));
}

void TestSpellingSignInTable::waiting_class_told_why()
{
    // 70 pupils at once at one address, the hashing slow: those refused are
    // told the address's line was full or its checks or the turns too far
    // off, never that sign-ins failed.
    World world(accounts_copy(), 2000);
    QList<std::shared_ptr<Honest>> pupils;
    for (int i = 1; i <= 70; ++i) {
        auto h = std::make_shared<Honest>();
        h->client = pupil(i, "10.0.0.7");
        pupils << h;
        world.clock().spawn([&world, h] { sign_in_honestly(world, *h, 1); });
    }
    QVERIFY(world.clock().finish(world.now() + 10 * kMinute));
    QMap<QString, int> why;
    for (const auto &h : qAsConst(pupils))
        ++why[h->in_after_ms >= 0 ? QStringLiteral("signed in") : h->refusal.section(" at try", 0, 0)];
    const QStringList allowed{"signed in", "address's line full", "address's checks taken", "hashing turns full"};
    for (auto it = why.cbegin(); it != why.cend(); ++it)
        QVERIFY2(allowed.contains(it.key()), qPrintable(it.key()));
    QVERIFY2(why.value("address's line full") >= 70 - Throttle::kWaitingAtOnce - Throttle::kChecksAtOnce,
             qPrintable(QString::number(why.value("address's line full"))));
}

void TestSpellingSignInTable::back_on_time_never_refused_again_data()
{
    // A new class of 30 at a clean address beside 1,000 never-seen
    // addresses (each back when told, from another one), the hashing slow
    // as on a loaded machine: many pupils are told to come back, and each
    // back when told gets in then, though its address's checks are taken
    // by its class a few at a time.
    QTest::addColumn<qint64>("hash_ms");
    QTest::addColumn<int>("apart_ms"); // between the pupils' arrivals
    QTest::addColumn<qint64>("late_ms"); // each back that long after its Retry-After
    QTest::newRow("hashing 1.5 s, 20 ms apart") << qint64(1500) << 20 << qint64(0);
    QTest::newRow("hashing 2 s, at once") << qint64(2000) << 0 << qint64(0);
    // Arriving one by one: those told come back while classmates not told
    // wait for the address's checks, and go before them; back 2 s after
    // the time told, the last of them after the address's busy time is
    // over, and still known as told.
    QTest::newRow("hashing 2 s, 500 ms apart, back 2 s late") << qint64(2000) << 500 << qint64(2000);
    // Refused after 10 s in its address's line for a check: told when to
    // come back, and its place in the hashing turns kept, as one the
    // hashing turns refuse.
    QTest::newRow("hashing 1.5 s, 300 ms apart, back 3 s late") << qint64(1500) << 300 << qint64(3000);
}

void TestSpellingSignInTable::back_on_time_never_refused_again()
{
    QFETCH(qint64, hash_ms);
    QFETCH(int, apart_ms);
    QFETCH(qint64, late_ms);
    World world(accounts_copy(), hash_ms);
    int fresh = 0;
    QList<std::shared_ptr<Honest>> honests;
    for (int i = 1; i <= 30; ++i) {
        auto h = std::make_shared<Honest>();
        h->client = pupil(i, "10.0.0.7");
        honests << h;
    }
    world.attack(1000, [&] {
        ++fresh;
        return Client{QStringLiteral("nobody%1").arg(fresh),
                      QStringLiteral("172.%1.%2.%3").arg(16 + fresh / 65536).arg(fresh / 256 % 256).arg(fresh % 256),
                      QString(), kWrong};
    }, true);
    world.clock().run_until(world.now() + 15000);
    const qint64 came = world.now();
    for (int i = 0; i < honests.size(); ++i) {
        world.clock().spawn([&world, h = honests[i], arrives = came + i * apart_ms, late_ms] {
            world.clock().sleep_until(arrives);
            sign_in_honestly(world, *h, 2, late_ms);
        });
    }
    world.clock().run_until(world.now() + 5 * kMinute, [&honests] {
        return std::all_of(honests.cbegin(), honests.cend(), [](const std::shared_ptr<Honest> &h) {
            return h->in_after_ms >= 0 || !h->refusal.isEmpty();
        });
    });
    world.stop();
    QVERIFY(world.clock().finish(world.now() + 10 * kMinute));
    QStringList failed;
    for (const auto &h : qAsConst(honests)) {
        if (h->in_after_ms < 0)
            failed << h->client.user + ": " + h->trace.join(", ");
    }
    QVERIFY2(failed.isEmpty(), qPrintable(QStringLiteral("%1 of 30 refused again: ").arg(failed.size())
                                          + failed.mid(0, 3).join("; ")));
    QVERIFY2(world.slowest_ms() <= SignInPolicy::kAnswerWithinMs, qPrintable(QString::number(world.slowest_ms())));
}

QTEST_GUILESS_MAIN(TestSpellingSignInTable)
#include "test_spelling_sign_in_table.moc"
