// spelling-load: starts the local spelling service on loopback ports, signs
// in clients and has them send distinct 3,000-character texts with about 30
// misspellings each (made reproducibly from a fixed seed) for a fixed time:
// once with one client, once with many (the service started afresh for each,
// so neither run finds the other's suggestions remembered), while a separate
// client signs in again and again. Then it opens many slow connections (half
// of them trickling a request header over HTTP, half holding a TLS connection
// without a handshake) and times normal requests beside them (a sign-in, and
// a sentence checked over HTTPS and over HTTP). The load clients all come
// from 127.0.0.1 but stand for many users, so these runs lift the service's
// limit of connections per address. Then, on a service with its default
// limits: a sign-in and a check timed alone, then again beside a flood of
// connections trickling a TLS hello a byte a second (from 127.0.0.2 on, as
// many per address as the service allows, each reopened when the service
// closes it), then with the flood reopening them every 0.25 s how many of
// 4 honest clients slow for 3 s in different ways get their replies; the
// service's peak memory while 20 signed-in clients send
// 16 MiB chunked bodies at once; its peak memory growth while clients
// without an account send endless header lines, ask for replies in
// thousands of ranges and hold unfinished sign-in bodies; its peak memory
// growth while clients send chunked sign-in bodies whose framing lines never
// end; and how long a
// class of 30 signing in at once from one address takes, also when 9 of
// them first mistype their name. Last, the throttle against cheap attempts
// (on services started with --proxy 127.0.0.1, the client addresses named
// by X-Forwarded-For): a class that signed in from an address before, after
// 10 junk names from there; a class new at an address after 10 junk names
// with wrong and with empty passwords; a class beside 10 insiders signing
// in in a loop from another address, and beside 300 sign-ins kept waiting
// at another address; a clean address's sign-in after
// 10,500 addresses tried 10 new names each, with empty and with wrong
// passwords (on accounts hashed cheaply, so that the flood's 105,000
// hashes take seconds); and a guessed user's delay after 600 addresses
// failed with 9 names each.
//
// Then device tokens and the log: pupil0, who signed in at a school
// before, signing in there again with its device cookie after 8 and after 80
// wrong passwords for it from there; the log's growth with 105,000 free
// failed sign-ins; and the lines naming pupil0 after 8 guesses at it past a
// flood of 1,000 addresses. `--only ipv6` (run apart, in a user and network
// namespace of its own with fd00::/16 routed to the loopback device) tells
// how many of 200 connections from one IPv6 /64 are held, and runs the
// trickling flood from one /64 (an address per connection) with the slow
// honest clients each from a /64 of its own. `--only turns` (run apart)
// tries the hashing turns at the service's own PBKDF2 count: 2,100
// addresses each keeping one sign-in with a wrong password in flight (sent
// again at once when answered, a second after a 429), and after 30 s a
// user at a clean address and a class that signed in from its address
// before sign in; then 10 addresses x 60 clients, and 80 x 50, signing in
// with the right passwords of 20 accounts in a loop (after a 429 as its
// Retry-After tells), and after 20 s the service's context switches a
// second (its threads' voluntary and nonvoluntary ones, over 5 s), a single
// user and a new class at other addresses (the class signed in at another
// address before: at its own it ranks as a clean address, since live
// sessions give no rank). `--only attacks` (run apart) has
// strangers attack sign-ins, each attack on a service started afresh, and
// times what the owners get meanwhile: 8 threads sending unknown names with
// wrong passwords, each attempt from an address never seen before, while a
// class that signed in at its school before signs in there again, and load0
// with its device token from a new address; 40 threads guessing pupil0's
// password from fresh addresses for 45 s while pupil0 signs in every 3 s at
// the address it signed in from, with its token and without; 60 threads of
// the never-seen kind while a new user waits each Retry-After, and then the
// class signs in again. Beside 8 threads of the never-seen kind, honest
// insiders: 30 clients sharing load1 at its school (each waiting every
// Retry-After, for 40 s at most), load2's third device within a minute, and
// load3 signing in with its token every 6 s, 10 times; and, on a service of
// its own, a new class (load20 to load49) at a never-used address after 24
// wrong passwords each for 12 of its names from fresh addresses (each then
// delayed the longest); beside 1,000 threads of the never-seen kind, a new
// class (load20 to load49) at a never-used address, each pupil waiting
// every Retry-After (`--only new-class`: that alone). `--only log` (run apart) floods the log with free
// failed sign-ins as the README tells: 1,000 addresses, 15 each a minute,
// names that grow as they are escaped, for two minutes. `--only stops` (run
// apart) tells whether pupil0's session and device token stay ended after
// a lock or delete undone with no request in between, whether a
// service sent SIGTERM while it starts ends, and how long a stop takes
// while the language data loads. `--only names` (run apart) floods the
// service with free failed sign-ins of 4,000-byte user names (1,000
// addresses x 21 within a minute, empty passwords) and tells its peak
// memory growth.
//
// Usage: spelling-load [--server PATH] [--seconds N] [--clients N] [--slow N]
//                      [--budget MS] [--flood N]
//                      [--only throttle|device|ipv6|turns|strangers|attacks|new-class|class-attacks|log|stops|names]
// With no --server it runs the service built beside it; --budget sets the
// service's time budget per request (to see its throughput with every
// suggestion, give a large one); --flood sets the flood's connections
// (default 6500: 130 addresses of 50); --only throttle measures the
// throttle against cheap attempts alone, --only strangers the first of the
// turns' figures alone. All connections go to 127.0.0.1. With
// SPELLING_LOAD_KEEP set the services' files (their logs) are kept.
// The last line holds the figures:
//   single_rps=… rps_50=… scale=… p50_ms=… p99_ms=… login_p99_ms=… errors=… login_refusals=… slow_probe_ms=…
//   flood_probe_ms=… slow_honest=… (of 4) chunked_peak_mb=…
//   bare_share=… (reported words without suggestions under the many clients)
//   text_ms=… (one text alone, every suggestion included)
//   class_signin_s=… (the slower of the two classes; -1 when one was refused)
//   hostile_peak_mb=… (growth over the memory at rest) probe_ms=… (no flood)
//   framing_peak_mb=… (growth over the memory at rest)
//   class_after_junk_s=… (the known class after 10 junk names; -1: one refused)
//   class_after_empty_s=… (a new class after 10 empty passwords; -1: one refused)
//   fresh_class_after_junk_in=… (of 30 new at an address after 10 junk names)
//   flood_empty_signin_ms=… flood_clean_signin_ms=… (a clean address's
//   sign-in after the flood with empty and with wrong passwords; -1: refused)
//   flush_delay_ms=… flush_delay_kept=… (1: the guessed user's 5 s delay held)
//   class_beside_insiders_s=… (a class while 10 insiders sign in in a loop)
//   class_beside_queue_s=… (a class while 300 sign-ins wait at another address)
//   device_after_8_ms=… device_after_80_ms=… (pupil0 with its device cookie
//   after the guesses; -1: refused) free_failures_log_kb=… pupil0_lines_in_flood=…
//   (--only ipv6) v6_held_of_200=… v6_flood_probe_ms=… v6_slow_honest=… (of 4)
//   (--only turns) strangers_class_in_10s=… (of 30) strangers_class_s=… (-1: one
//   refused) strangers_clean_ms=… strangers_longest_wait_s=… (of any sign-in)
//   strangers_unanswered=… insiders_10x60_class_in_5s=… insiders_10x60_class_s=…
//   insiders_10x60_single_ms=… insiders_10x60_cs_per_s=… (the same for 80x50)
//   signin_alone_ms=… (one sign-in, nothing else running) turns_load_avg=…
//   (--only attacks) trickle8_class_in_10s=… (of 30) trickle8_token_ms=… (-1:
//   refused) guessed_probes=… guessed_token_in_2s=… guessed_token_max_ms=…
//   guessed_known_in=… guessed_known_max_ms=… (99999: one refused)
//   trickle60_new_user_tries=… (-1: not in after 15) trickle60_new_user_s=…
//   trickle60_class_in_10s=… (of 30) shared_first_try=… shared_in_40s=… (of
//   30) shared_s=… (the last in; 999: one not) third_device_ms=… (-1: refused)
//   token_6s_refused=… token_6s_rounds=… guessed_class_first_try=… (of 30)
//   delayed_answer_max_ms=… (the guessed names' longest answer)
//   strangers1000_class_first_try=… (of 30) strangers1000_class_refusals=…
//   strangers1000_class_s=… (the last in; 999: one not in after 20 tries)
//   (--only new-class) the three strangers1000_ figures, new_class_load_avg=…
//   (--only class-attacks) typo_, guesser_ and roster_ class_in_15s=… (of 30)
//   class_s=… (the last in; 999: one not in) refused_after_obeying=…,
//   class_attacks_load_avg=…
//   attacks_load_avg=…
//   (--only log) log_flood_mb_per_min=… log_flood_min_in_10mb=…
//   (--only names) long_names_peak_mb=… (growth over the memory at rest)
//   (--only stops) lock_unlock_ended=… (of 4) stop_at_start_ended=… (of 20)
//   stop_loading_max_ms=… (the longest stop while the language data loads)
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include "SpellingXml.h"

namespace {

const char kPassword[] = "load-test password";
constexpr int kTexts = 200;
constexpr int kTextChars = 3000;
constexpr int kMisspellings = 30;

QTextStream out(stdout);

// Common words for the correct part of the texts.
const char *const kCommon[] = {
    "the", "and", "was", "for", "that", "with", "they", "have", "this", "from", "one", "had",
    "word", "but", "not", "what", "all", "were", "when", "your", "can", "said", "there", "use",
    "each", "which", "she", "how", "their", "will", "other", "about", "out", "many", "then",
    "them", "these", "some", "her", "would", "make", "like", "him", "into", "time", "has",
    "look", "two", "more", "write", "see", "number", "way", "could", "people", "than", "first",
    "water", "been", "call", "who", "oil", "its", "now", "find", "long", "down", "day", "did",
    "get", "come", "made", "may", "part", "over", "new", "sound", "take", "only", "little",
    "work", "know", "place", "year", "live", "back", "give", "most", "very", "after", "thing",
    "our", "just", "name", "good", "sentence", "man", "think", "say", "great", "where", "help",
    "through", "much", "before", "line", "right", "too", "mean", "old", "any", "same", "tell",
    "boy", "follow", "came", "want", "show", "also", "around", "form", "three", "small", "set",
    "put", "end", "does", "another", "well", "large", "must", "big", "even", "such", "because",
    "turn", "here", "why", "ask", "went", "men", "read", "need", "land", "different", "home",
    "move", "try", "kind", "hand", "picture", "again", "change", "off", "play", "spell", "air",
    "away", "animal", "house", "point", "page", "letter", "mother", "answer", "found", "study",
    "still", "learn", "should", "America", "world", "high", "every", "near", "add", "food",
    "between", "own", "below", "country", "plant", "last", "school", "father", "keep", "tree",
    "never", "start", "city", "earth", "eye", "light", "thought", "head", "under", "story",
    "saw", "left", "few", "while", "along", "might", "close", "something", "seem", "next",
    "hard", "open", "example", "begin", "life", "always", "those", "both", "paper", "together",
    "got", "group", "often", "run", "important", "until", "children", "side", "feet", "car",
    "mile", "night", "walk", "white", "sea", "began", "grow", "took", "river", "four", "carry",
    "state", "once", "book", "hear", "stop", "without", "second", "later", "miss", "idea",
    "enough", "eat", "face", "watch", "far", "Indian", "really", "almost", "let", "above",
    "girl", "sometimes", "mountain", "cut", "young", "talk", "soon", "list", "song", "being",
    "leave", "family", "it's"};

// Words of the US dictionary, plain lower-case ones of 5 to 12 letters: the
// ones that get misspelled.
QStringList dictionary_words()
{
    QFile file("/usr/share/hunspell/en_US.dic");
    QStringList words;
    if (!file.open(QIODevice::ReadOnly))
        return words;
    file.readLine();
    const QRegularExpression plain("^[a-z]{5,12}$");
    while (!file.atEnd()) {
        const QString word = QString::fromUtf8(file.readLine()).trimmed().section('/', 0, 0);
        if (plain.match(word).hasMatch())
            words << word;
    }
    return words;
}

// One learner's typo: a letter dropped, doubled, swapped with the next or
// replaced by a neighbour on the keyboard row.
QString misspell(const QString &word, std::mt19937 &random)
{
    static const QString row = "qwertyuiopasdfghjklzxcvbnm";
    QString w = word;
    const int at = int(random() % uint(w.size() - 1)) + 1;
    switch (random() % 4) {
    case 0: w.remove(at, 1); break;
    case 1: w.insert(at, w[at]); break;
    case 2: {
        const QChar c = w[at - 1];
        w[at - 1] = w[at];
        w[at] = c;
        if (w == word)
            w.remove(at, 1);
        break;
    }
    default: {
        const int i = row.indexOf(w[at]);
        w[at] = row[(i + 1) % row.size()];
    }
    }
    return w;
}

// The request bodies, as the editor builds them.
QList<QByteArray> make_bodies(int count)
{
    const QStringList misspellable = dictionary_words();
    std::mt19937 random(20261213);
    QList<QByteArray> bodies;
    const int common = int(sizeof kCommon / sizeof *kCommon);
    for (int n = 0; n < count; ++n) {
        QString text;
        int sentence = 0;
        while (text.size() < kTextChars) {
            QString word;
            if (random() % 16 == 0 && !misspellable.isEmpty())
                word = misspell(misspellable[int(random() % uint(misspellable.size()))], random);
            else
                word = QString::fromLatin1(kCommon[random() % uint(common)]);
            if (sentence == 0)
                word[0] = word[0].toUpper();
            text += word;
            if (++sentence > 8 + int(random() % 8)) {
                text += QLatin1String(". ");
                sentence = 0;
            } else {
                text += random() % 10 == 0 ? QLatin1String(", ") : QLatin1String(" ");
            }
        }
        text.truncate(kTextChars);
        SpellingXml xml;
        QString elements;
        if (xml.text_to_spelling_xml(text, elements) == 0)
            bodies << spelling_request_envelope(elements, n + 1, "US");
    }
    return bodies;
}

qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// The service, started in a temporary folder of its own.
class Service
{
public:
    bool start(const QString &program, const QString &dir, const QStringList &extra)
    {
        process_.setStandardErrorFile(dir + "/server.log", QIODevice::Append);
        process_.start(program, QStringList{"--accounts", dir + "/" + accounts, "--cert", dir + "/cert.pem",
                                 "--key", dir + "/key.pem", "--port", "0", "--http-port", "0",
                                 "--stop-after", "600"} + extra);
        if (!process_.waitForStarted(10000))
            return false;
        QByteArray line;
        for (int i = 0; i < 100 && !line.contains('\n'); ++i) {
            process_.waitForReadyRead(300);
            line += process_.readAllStandardOutput();
        }
        const QRegularExpressionMatch m =
            QRegularExpression("https \\S+:(\\d+) http \\S+:(\\d+)").match(QString::fromLatin1(line));
        https_port = m.captured(1).toInt();
        http_port = m.captured(2).toInt();
        return m.hasMatch();
    }
    void stop()
    {
        process_.terminate();
        if (!process_.waitForFinished(20000))
            process_.kill();
        process_.waitForFinished();
    }
    std::unique_ptr<httplib::SSLClient> client() const
    {
        auto c = std::make_unique<httplib::SSLClient>("127.0.0.1", https_port);
        c->enable_server_certificate_verification(false);
        c->set_keep_alive(true);
        c->set_connection_timeout(10, 0);
        c->set_read_timeout(60, 0);
        return c;
    }
    // The session cookie of user, or empty; from: the client's address as a
    // proxy names it (a service started with --proxy 127.0.0.1).
    // Its refusal, if any, in *refused: "429 (Retry-After N)", the status
    // or "no reply".
    std::string sign_in(const QString &user, qint64 *ms = nullptr, const std::string &from = {},
                        const std::string &password = "load-test+password", QString *refused = nullptr) const
    {
        QElapsedTimer t;
        t.start();
        auto c = client();
        httplib::Headers headers;
        if (!from.empty())
            headers.emplace("X-Forwarded-For", from);
        const auto res = c->Post("/orvane/cgi/login", headers,
                                 "form=signinAction&user=" + user.toStdString() + "&password=" + password
                                     + "&affiliate_id=QUILLORY-WIN-X86&rememberme=off&subAction=",
                                 "application/x-www-form-urlencoded");
        if (ms)
            *ms = t.elapsed();
        if (refused && (!res || !res->has_header("Set-Cookie")))
            *refused = !res ? QStringLiteral("no reply")
                       : res->status == 429
                           ? QStringLiteral("429 (Retry-After %1)")
                                 .arg(QString::fromStdString(res->get_header_value("Retry-After")))
                           : QStringLiteral("status %1").arg(res->status);
        if (!res || res->status != 200 || !res->has_header("Set-Cookie"))
            return {};
        const std::string cookie = res->get_header_value("Set-Cookie");
        return cookie.substr(0, cookie.find(';'));
    }

    qint64 pid() const { return process_.processId(); }

    QString accounts = "accounts"; // the accounts file, in the folder
    int https_port = 0;
    int http_port = 0;

private:
    QProcess process_;
};

int occurrences(const std::string &text, const char *what)
{
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// Words reported, and those of them without suggestions (past the time budget).
struct Reported
{
    std::atomic<int> words{0};
    std::atomic<int> bare{0};
};

// One spelling request; false on any failure (transport, status, error reply).
bool check(httplib::SSLClient &client, const std::string &cookie, const QByteArray &body,
           Reported *reported = nullptr)
{
    const auto res = client.Post("/orvane/cgi/wizbridge", {{"Cookie", cookie}}, body.toStdString(),
                                 "text/xml");
    if (!res || res->status != 200 || res->body.find("<spellingResult>") != 0) {
        static std::atomic<int> told{0};
        if (told++ < 3)
            QTextStream(stderr) << "spelling-load: a check failed: "
                                << (res ? QString::fromStdString(std::to_string(res->status) + " "
                                                                 + res->body.substr(0, 80))
                                        : QString::fromStdString(httplib::to_string(res.error())))
                                << "\n";
        return false;
    }
    if (reported) {
        reported->words += occurrences(res->body, "<wd ");
        reported->bare += occurrences(res->body, "'></wd>");
    }
    return true;
}

// Checks body until every reported word comes back with suggestions (the
// service has loaded its language data), for a minute at most.
void warm_up(const Service &service, const QByteArray &body)
{
    auto client = service.client();
    const std::string cookie = service.sign_in("load0");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 60000) {
        Reported reported;
        if (check(*client, cookie, body, &reported) && reported.bare == 0)
            return;
    }
}

struct RunFigures
{
    double rps = 0;
    std::vector<qint64> latencies;
    std::vector<qint64> logins;
    int errors = 0;
    int login_refusals = 0; // 429s of the sign-in probe: the throttle, not a failure
    Reported reported;
};

// clients send texts for seconds; a separate client signs in every 200 ms,
// as the editors of a class would: each time another of 50 accounts, and
// after a 429 when its Retry-After says.
void run_clients(const Service &service, const QList<QByteArray> &bodies, int clients,
                 int seconds, RunFigures &figures)
{
    std::vector<std::string> cookies;
    for (int i = 0; i < clients; ++i) {
        cookies.push_back(service.sign_in(QStringLiteral("load%1").arg(i % 50)));
        if (cookies.back().empty())
            ++figures.errors;
    }
    std::mutex mutex;
    std::atomic<int> next_text{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < clients; ++i) {
        threads.emplace_back([&, i] {
            auto client = service.client();
            std::vector<qint64> mine;
            int errors = 0;
            while (!stop) {
                const QByteArray &body = bodies[next_text++ % bodies.size()];
                QElapsedTimer t;
                t.start();
                if (!check(*client, cookies[size_t(i)], body, &figures.reported))
                    ++errors;
                if (!stop)
                    mine.push_back(t.elapsed());
            }
            std::lock_guard<std::mutex> lock(mutex);
            figures.latencies.insert(figures.latencies.end(), mine.begin(), mine.end());
            figures.errors += errors;
        });
    }
    threads.emplace_back([&] {
        for (int n = 0; !stop; ++n) {
            qint64 ms = 0;
            QString refused;
            const bool ok = !service.sign_in(QStringLiteral("load%1").arg(n % 50), &ms, {}, "load-test+password",
                                             &refused)
                                 .empty();
            const bool throttled = !ok && refused.startsWith("429");
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (ok)
                    figures.logins.push_back(ms);
                figures.errors += ok || throttled ? 0 : 1;
                figures.login_refusals += throttled ? 1 : 0;
            }
            const ulong retry_after = throttled ? refused.section(' ', 2).remove(')').toULong() : 0;
            QThread::msleep(std::max(200UL, retry_after * 1000));
        }
    });
    QThread::sleep(ulong(seconds));
    stop = true;
    const qint64 elapsed = clock.elapsed();
    for (std::thread &t : threads)
        t.join();
    figures.rps = double(figures.latencies.size()) * 1000.0 / double(elapsed);
}

QString describe(const RunFigures &f)
{
    return QStringLiteral("%1 requests/s, p50 %2 ms, p99 %3 ms, %4 words reported, %5% of them "
                          "without suggestions (past the time budget), errors %6")
        .arg(f.rps, 0, 'f', 2)
        .arg(percentile(f.latencies, 0.5))
        .arg(percentile(f.latencies, 0.99))
        .arg(f.reported.words.load())
        .arg(f.reported.words ? 100.0 * f.reported.bare / f.reported.words : 0.0, 0, 'f', 1)
        .arg(f.errors) + QStringLiteral(", sign-ins refused (429) %1").arg(f.login_refusals);
}

// Opens count slow connections: half trickle an HTTP request header one byte
// a second, half connect to the HTTPS port and never start the handshake.
// They stay open until stop is set.
void hold_slow_connections(const Service &service, int count, const std::atomic<bool> &stop,
                           std::atomic<int> &opened)
{
    std::vector<int> trickling, holding;
    for (int i = 0; i < count; ++i) {
        const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(quint16(i % 2 ? service.https_port : service.http_port));
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0) {
            if (fd >= 0)
                ::close(fd);
            continue;
        }
        fcntl(fd, F_SETFL, O_NONBLOCK);
        (i % 2 ? holding : trickling).push_back(fd);
        ++opened;
    }
    const std::string header = "POST /orvane/cgi/wizbridge HTTP/1.1\r\nHost: 127.0.0.1\r\n"
                               "X-Slow: aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
    for (size_t step = 0; !stop; ++step) {
        for (int fd : trickling)
            (void)!::send(fd, &header[std::min(step, header.size() - 1)], 1, MSG_NOSIGNAL);
        for (int i = 0; i < 10 && !stop; ++i)
            QThread::msleep(100);
    }
    for (int fd : trickling)
        ::close(fd);
    for (int fd : holding)
        ::close(fd);
}

// Connections the service allows from one address by default.
constexpr int kPerAddress = 50;

// A client address: an IPv4 loopback one (host order), or an IPv6 one of
// the prefix fd00::/16 that the IPv6 runs route to the loopback device
// (in a network namespace of their own). Its connections go to the
// loopback address of its family.
struct Source
{
    Source(quint32 ipv4 = INADDR_LOOPBACK) : v4(ipv4) {}
    // fd00:64:0:network::host, in the /64 `network`.
    static Source v6(quint16 network, quint32 host)
    {
        Source s;
        s.family = AF_INET6;
        const quint8 bytes[16] = {0xfd, 0x00, 0x00, 0x64, 0, 0, quint8(network >> 8), quint8(network), 0, 0, 0, 0,
                                  quint8(host >> 24), quint8(host >> 16), quint8(host >> 8), quint8(host)};
        memcpy(&s.address6, bytes, sizeof bytes);
        return s;
    }
    int family = AF_INET;
    quint32 v4 = INADDR_LOOPBACK;
    in6_addr address6{};
};

// A socket bound to source (its address free to bind), and where it
// connects to at port; -1 on failure.
int socket_from(const Source &source, int port, int flags, sockaddr_storage &to, socklen_t &size)
{
    const int fd = socket(source.family, SOCK_STREAM | SOCK_CLOEXEC | flags, 0);
    sockaddr_storage from{};
    to = sockaddr_storage{};
    if (source.family == AF_INET6) {
        auto *f = reinterpret_cast<sockaddr_in6 *>(&from), *t = reinterpret_cast<sockaddr_in6 *>(&to);
        f->sin6_family = t->sin6_family = AF_INET6;
        f->sin6_addr = source.address6;
        t->sin6_addr = in6addr_loopback;
        t->sin6_port = htons(quint16(port));
        size = sizeof(sockaddr_in6);
        const int yes = 1;
        if (fd >= 0)
            setsockopt(fd, IPPROTO_IPV6, 78 /* IPV6_FREEBIND */, &yes, sizeof yes);
    } else {
        auto *f = reinterpret_cast<sockaddr_in *>(&from), *t = reinterpret_cast<sockaddr_in *>(&to);
        f->sin_family = t->sin_family = AF_INET;
        f->sin_addr.s_addr = htonl(source.v4);
        t->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        t->sin_port = htons(quint16(port));
        size = sizeof(sockaddr_in);
    }
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&from), size) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A socket from source to the loopback address's port, connecting without
// waiting; -1 on failure.
int open_from(const Source &source, int port)
{
    sockaddr_storage to{};
    socklen_t size = 0;
    const int fd = socket_from(source, port, SOCK_NONBLOCK, to, size);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr *>(&to), size) != 0 && errno != EINPROGRESS) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A blocking socket connected from source to the loopback address's port,
// whose sends and receives give up after seconds; -1 on failure.
int connect_from(const Source &source, int port, int seconds)
{
    sockaddr_storage to{};
    socklen_t size = 0;
    const int fd = socket_from(source, port, 0, to, size);
    timeval wait{seconds, 0};
    if (fd >= 0
        && (setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait) != 0
            || setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&to), size) != 0)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Where the flood's connection i comes from: 127.0.0.2 on, kPerAddress per
// address.
Source flood_source(size_t i)
{
    return quint32(0x7F000002u + i / kPerAddress);
}

// Holds count connections to the HTTPS port, each trickling a TLS hello a
// byte a second from source(i), reopening those the service closes every
// reopen_ms, until stop is set.
void flood(const Service &service, int count, const std::atomic<bool> &stop,
           const std::atomic<int> &reopen_ms, std::atomic<int> &open, std::atomic<int> &reopened,
           Source (*source)(size_t) = flood_source)
{
    const QByteArray hello = QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)
        + QByteArray(500, '\x01');
    struct Held
    {
        int fd = -1;
        int sent = 0;
        qint64 sent_ms = 0;
    };
    std::vector<Held> held(static_cast<size_t>(count));
    QElapsedTimer clock;
    clock.start();
    while (!stop) {
        int now_open = 0;
        for (size_t i = 0; i < held.size() && !stop; ++i) {
            Held &h = held[i];
            char byte;
            if (h.fd >= 0 && ::recv(h.fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) == 0) {
                ::close(h.fd); // closed by the service
                h.fd = -1;
                ++reopened;
            }
            if (h.fd < 0) {
                h.fd = open_from(source(i), service.https_port);
                h.sent = 0;
                h.sent_ms = -1000;
            }
            if (h.fd < 0)
                continue;
            ++now_open;
            if (clock.elapsed() - h.sent_ms >= 1000
                && ::send(h.fd, hello.constData() + std::min(h.sent, int(hello.size()) - 1), 1,
                          MSG_NOSIGNAL) == 1) {
                ++h.sent;
                h.sent_ms = clock.elapsed();
            }
        }
        open = now_open;
        for (int slept = 0; slept < reopen_ms && !stop; slept += 50)
            QThread::msleep(50);
    }
    for (Held &h : held) {
        if (h.fd >= 0)
            ::close(h.fd);
    }
}

// The most a sign-in and then a check over HTTPS took, of a few a second
// apart, from 127.0.0.1; -1 when one failed.
qint64 probe(const Service &service, const QByteArray &sentence)
{
    qint64 worst = 0;
    QStringList each;
    for (int i = 0; i < 5 && worst >= 0; ++i) {
        QElapsedTimer t;
        t.start();
        qint64 sign_in_ms = 0;
        const std::string cookie = service.sign_in("load2", &sign_in_ms);
        auto client = service.client();
        if (cookie.empty() || !check(*client, cookie, sentence))
            worst = -1;
        else
            worst = std::max(worst, t.elapsed());
        each << QStringLiteral("%1+%2").arg(sign_in_ms).arg(t.elapsed() - sign_in_ms);
        QThread::sleep(1);
    }
    out << "sign-in+check ms: " << each.join(", ") << Qt::endl;
    return worst;
}

// How an honest client on a slow link or a slow machine is slow: before it
// starts its TLS handshake, sending its hello, sending its request head, and
// idle between two requests on its kept-alive connection.
struct Slowness
{
    int start_ms = 0;
    int hello_ms = 0;
    int head_ms = 0;
    int idle_ms = 0;
};

// Sends bytes in 10 pieces spread over ms (at once when 0); false when a
// send failed.
bool send_slowly(int fd, SSL *ssl, const QByteArray &bytes, int ms)
{
    const int pieces = ms > 0 ? 10 : 1;
    for (int i = 0; i < pieces; ++i) {
        const QByteArray piece = bytes.mid(bytes.size() * i / pieces,
                                           bytes.size() * (i + 1) / pieces - bytes.size() * i / pieces);
        if (!piece.isEmpty()
            && (ssl ? SSL_write(ssl, piece.constData(), int(piece.size()))
                    : int(::send(fd, piece.constData(), size_t(piece.size()), MSG_NOSIGNAL)))
                != int(piece.size()))
            return false;
        if (i + 1 < pieces)
            QThread::msleep(ulong(ms / (pieces - 1)));
    }
    return true;
}

// A check of body over a TLS connection from source (host order), slow as
// slowness says (with a second check when it idles); true when every check
// got its reply. Blocking reads and sends give up after 10 s.
bool slow_honest_check(SSL_CTX *tls, const Source &source, int port, const std::string &cookie,
                       const QByteArray &body, const Slowness &slowness)
{
    const int fd = connect_from(source, port, 10);
    QThread::msleep(ulong(slowness.start_ms));
    SSL *ssl = fd >= 0 ? SSL_new(tls) : nullptr;
    bool ok = ssl != nullptr;
    if (ok) {
        // The hello is made in memory and sent slowly; the rest of the
        // handshake goes over the socket.
        BIO *hello = BIO_new(BIO_s_mem());
        SSL_set_bio(ssl, BIO_new(BIO_s_mem()), hello);
        SSL_set_connect_state(ssl);
        SSL_do_handshake(ssl);
        QByteArray bytes(int(BIO_ctrl_pending(hello)), '\0');
        ok = BIO_read(hello, bytes.data(), int(bytes.size())) == int(bytes.size())
            && send_slowly(fd, nullptr, bytes, slowness.hello_ms) && SSL_set_fd(ssl, fd) == 1
            && SSL_connect(ssl) == 1;
    }
    const QByteArray head = "POST /orvane/cgi/wizbridge HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: "
        + QByteArray::fromStdString(cookie) + "\r\nContent-Type: text/xml\r\nContent-Length: "
        + QByteArray::number(body.size()) + "\r\n\r\n";
    for (int round = 0; ok && round < (slowness.idle_ms > 0 ? 2 : 1); ++round) {
        if (round > 0)
            QThread::msleep(ulong(slowness.idle_ms));
        ok = send_slowly(fd, ssl, head, slowness.head_ms) && send_slowly(fd, ssl, body, 0);
        // The reply, up to the end of its body.
        std::string reply;
        char buffer[16384];
        size_t end = std::string::npos, length = 0;
        while (ok && (end == std::string::npos || reply.size() < end + 4 + length)) {
            const int got = SSL_read(ssl, buffer, int(sizeof buffer));
            ok = got > 0;
            reply.append(buffer, size_t(std::max(got, 0)));
            end = reply.find("\r\n\r\n");
            const size_t field = reply.find("Content-Length: ");
            length = field < end ? size_t(atol(reply.c_str() + field + 16)) : 0;
        }
        ok = ok && reply.rfind("HTTP/1.1 200 ", 0) == 0 && reply.find("<spellingResult>") != std::string::npos;
    }
    if (ssl)
        SSL_free(ssl);
    if (fd >= 0)
        ::close(fd);
    return ok;
}

// Honest clients, each from an address of its own, that are slow for 3 s
// beside the flood: one starts its TLS handshake 3 s after it connected,
// one sends its hello over 3 s, one its request head over 3 s, one idles
// 3 s between two checks. How many got every reply.
int slow_honest(const Service &service, const QByteArray &sentence, Source (*source)(size_t) = nullptr)
{
    const std::string cookie = service.sign_in("load4");
    const Slowness slow[] = {{3000, 0, 0, 0}, {0, 3000, 0, 0}, {0, 0, 3000, 0}, {0, 0, 0, 3000}};
    SSL_CTX *tls = SSL_CTX_new(TLS_client_method());
    std::atomic<int> ok{0};
    std::vector<std::thread> clients;
    for (size_t i = 0; i < std::size(slow); ++i) {
        clients.emplace_back([&, i] {
            // 127.0.2.1 on, beyond the flood's addresses.
            if (slow_honest_check(tls, source ? source(i) : Source(0x7F000201u + quint32(i)), service.https_port,
                                  cookie, sentence, slow[i]))
                ++ok;
        });
    }
    for (std::thread &c : clients)
        c.join();
    SSL_CTX_free(tls);
    return ok;
}

// The most a sign-in and then a check over HTTPS took, of a few, from
// 127.0.0.1 while count connections trickle; -1 when one failed. Then,
// with the closed ones reopened every 0.25 s instead of every second, how
// many of the slow honest clients got their replies (honest).
qint64 flood_probe(const Service &service, int count, const QByteArray &sentence, int &honest,
                   Source (*flood_from)(size_t) = flood_source, Source (*honest_from)(size_t) = nullptr)
{
    std::atomic<bool> stop{false};
    std::atomic<int> reopen_ms{1000}, open{0}, reopened{0};
    std::thread flooding(flood, std::cref(service), count, std::cref(stop), std::cref(reopen_ms),
                         std::ref(open), std::ref(reopened), flood_from);
    for (int i = 0; i < 100 && open < count; ++i)
        QThread::msleep(100);
    QThread::sleep(2);
    const qint64 worst = probe(service, sentence);
    out << open << " of " << count << " flood connections open (" << reopened
        << " reopened after the service closed them): a sign-in and a check took at most "
        << worst << " ms" << Qt::endl;
    reopen_ms = 250;
    QThread::sleep(2);
    honest = slow_honest(service, sentence, honest_from);
    stop = true;
    flooding.join();
    out << "the flood reopening every 0.25 s: " << honest
        << " of 4 honest clients slow for 3 s got their replies" << Qt::endl;
    return worst;
}

// The service's peak resident memory in MB (VmHWM; VmRSS: its resident
// memory now), -1 when unknown.
double peak_mb(qint64 pid, const QByteArray &field = "VmHWM:")
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(field.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// The service's peak memory after 20 signed-in clients sent 16 MiB chunked
// bodies at once.
double chunked_peak(const Service &service)
{
    std::vector<std::thread> senders;
    std::atomic<int> answered{0};
    for (int i = 0; i < 20; ++i) {
        senders.emplace_back([&, i] {
            const std::string cookie = service.sign_in(QStringLiteral("load%1").arg(10 + i));
            const std::string piece(64 * 1024, 'x');
            auto client = service.client();
            const auto res = client->Post(
                "/orvane/cgi/wizbridge", {{"Cookie", cookie}},
                [&piece](size_t offset, httplib::DataSink &sink) {
                    if (offset >= 16 * 1024 * 1024)
                        sink.done();
                    else
                        sink.write(piece.data(), piece.size());
                    return true;
                },
                "text/xml");
            if (res)
                ++answered;
        });
    }
    for (std::thread &t : senders)
        t.join();
    const double peak = peak_mb(service.pid());
    out << "20 clients sent 16 MiB chunked bodies (" << answered
        << " got a reply before the service closed the connection): service peak "
        << QString::number(peak, 'f', 1) << " MB" << Qt::endl;
    return peak;
}

// Seconds until a class of 30 accounts signing in at once from one address
// are all in, when `mistyped` of them first mistype their user name (and
// sign in right after); -1 when one is refused or fails.
double class_signin(const Service &service, int mistyped, const std::string &from = {},
                    int *signed_in = nullptr)
{
    std::atomic<int> in{0}, refused{0};
    std::vector<std::thread> learners;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 30; ++i) {
        learners.emplace_back([&, i] {
            const QString user = QStringLiteral("load%1").arg(20 + i);
            if (i < mistyped)
                service.sign_in(QStringLiteral("olad%1").arg(20 + i), nullptr, from); // an unknown user
            if (!service.sign_in(user, nullptr, from).empty())
                ++in;
            else
                ++refused;
        });
    }
    for (std::thread &l : learners)
        l.join();
    const double seconds = t.elapsed() / 1000.0;
    out << "30 sign-ins at once from " << (from.empty() ? "one address" : from.c_str()) << ", " << mistyped
        << " after mistyping their name: " << in << " in after " << QString::number(seconds, 'f', 2) << " s, "
        << refused << " refused or failed" << Qt::endl;
    if (signed_in)
        *signed_in = in;
    return refused > 0 ? -1 : seconds;
}

// Sign-ins of `names` junk user names from address, one after the other,
// with password (empty or wrong).
void junk_names(const Service &service, const std::string &from, int names, const std::string &password)
{
    for (int i = 0; i < names; ++i)
        service.sign_in(QStringLiteral("junk%1").arg(i), nullptr, from, password);
}

// What one pupil's mistakes do to a class behind one address (the service
// with --proxy 127.0.0.1, the addresses named by X-Forwarded-For): the
// seconds until a class that signed in from 10.1.0.1 before is all in again
// after 10 junk names with wrong passwords from there (-1 when one is
// refused), and the same for a class new at 10.1.0.3 after 10 junk names
// with empty passwords; how many of a class new at 10.1.0.2 get in after
// 10 junk names with wrong passwords (none: the address is guessing).
struct SchoolFigures
{
    double after_junk_s = -1;
    double after_empty_s = -1;
    int fresh_in = -1;
    double beside_insiders_s = -1;
    double beside_queue_s = -1;
};

// Seconds until a class of 30 new at 10.1.0.4 is in while 10 insiders at
// 10.2.0.1 sign in with their right passwords again and again (-1 when one
// of the class is refused).
double class_beside_insiders(const Service &service)
{
    std::atomic<bool> stop{false};
    std::atomic<int> insider_sign_ins{0};
    std::vector<std::thread> insiders;
    for (int i = 0; i < 10; ++i) {
        insiders.emplace_back([&, i] {
            while (!stop) {
                if (!service.sign_in(QStringLiteral("load%1").arg(i), nullptr, "10.2.0.1").empty())
                    ++insider_sign_ins;
            }
        });
    }
    QThread::sleep(1);
    const double seconds = class_signin(service, 0, "10.1.0.4");
    stop = true;
    for (std::thread &t : insiders)
        t.join();
    out << "meanwhile 10 insiders at 10.2.0.1 signed in " << insider_sign_ins << " times" << Qt::endl;
    return seconds;
}

// Seconds until a class of 30 new at 10.1.0.5 is in while 300 clients at
// 10.2.0.2 keep sign-ins waiting for that address's turns (right
// passwords, sent again as soon as one is answered, or a second after a
// refusal, as its Retry-After tells) (-1 when one of the class is refused).
double class_beside_queue(const Service &service)
{
    std::atomic<bool> stop{false};
    std::atomic<int> answered{0}, refused{0};
    std::vector<std::thread> queued;
    for (int i = 0; i < 300; ++i) {
        queued.emplace_back([&, i] {
            while (!stop) {
                ++answered;
                if (service.sign_in(QStringLiteral("load%1").arg(i % 10), nullptr, "10.2.0.2").empty()) {
                    ++refused;
                    QThread::sleep(1);
                }
            }
        });
    }
    QThread::sleep(2);
    const double seconds = class_signin(service, 0, "10.1.0.5");
    stop = true;
    QElapsedTimer drained;
    drained.start();
    for (std::thread &t : queued)
        t.join();
    out << "meanwhile 300 clients at 10.2.0.2 had " << answered << " sign-ins answered, " << refused
        << " of them refused; their last ones took " << drained.elapsed() << " ms more" << Qt::endl;
    return seconds;
}

SchoolFigures school(const Service &service)
{
    SchoolFigures f;
    class_signin(service, 0, "10.1.0.1");
    junk_names(service, "10.1.0.1", 10, "wrong");
    f.after_junk_s = class_signin(service, 0, "10.1.0.1");
    junk_names(service, "10.1.0.2", 10, "wrong");
    class_signin(service, 0, "10.1.0.2", &f.fresh_in);
    junk_names(service, "10.1.0.3", 10, "");
    f.after_empty_s = class_signin(service, 0, "10.1.0.3");
    f.beside_insiders_s = class_beside_insiders(service);
    f.beside_queue_s = class_beside_queue(service);
    return f;
}

// Sign-ins of `names` new user names from each of `addresses` addresses
// (10.100.0.0 on, named by X-Forwarded-For to a service with --proxy
// 127.0.0.1) with password, sent by 16 clients over kept-alive
// connections, for 150 s at most; the number answered.
int flood_names(const Service &service, int addresses, int names, const std::string &password)
{
    std::atomic<int> next{0}, answered{0};
    std::vector<std::thread> senders;
    QElapsedTimer t;
    t.start();
    for (int s = 0; s < 16; ++s) {
        senders.emplace_back([&] {
            auto client = service.client();
            client->set_tcp_nodelay(true); // the body goes out with the head
            for (int i = next++; i < addresses * names && t.elapsed() < 150000; i = next++) {
                const int a = i / names;
                const std::string from = "10." + std::to_string(100 + a / 65536) + "."
                    + std::to_string(a / 256 % 256) + "." + std::to_string(a % 256);
                const auto res = client->Post("/orvane/cgi/login", {{"X-Forwarded-For", from}},
                                              "form=signinAction&user=flood" + std::to_string(i)
                                                  + "&password=" + password,
                                              "application/x-www-form-urlencoded");
                if (res)
                    ++answered;
            }
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    return answered;
}

// A sign-in of account from a clean address after a flood of 10,500
// addresses trying 10 new names each with password: its milliseconds, -1
// when it is refused.
qint64 flood_then_sign_in(const Service &service, const std::string &password, const QString &account)
{
    QElapsedTimer t;
    t.start();
    const int answered = flood_names(service, 10500, 10, password);
    const qint64 flood_ms = t.elapsed();
    qint64 ms = 0;
    const bool in = !service.sign_in(account, &ms, "10.99.0.1").empty();
    out << "flood of 10,500 addresses x 10 names with " << (password.empty() ? "empty" : "wrong")
        << " passwords: " << answered << " answered in " << flood_ms << " ms; then a clean address "
        << (in ? "signed in after " + QString::number(ms) + " ms" : QStringLiteral("was refused")) << Qt::endl;
    return in ? ms : -1;
}

// Whether a guessed user's delay outlasts a flush: 25 wrong passwords for
// account from 25 addresses (a 5 s delay for each further attempt), then
// 600 addresses fail with 9 new names each; the milliseconds a further
// attempt for account then waits.
qint64 flush_delay(const Service &service, const QString &account)
{
    std::vector<std::thread> guesses;
    for (int i = 0; i < 25; ++i) {
        guesses.emplace_back([&, i] {
            service.sign_in(account, nullptr, "10.98.0." + std::to_string(i), "wrong");
        });
    }
    for (std::thread &g : guesses)
        g.join();
    QElapsedTimer t;
    t.start();
    const int answered = flood_names(service, 600, 9, "wrong");
    const qint64 flood_ms = t.elapsed();
    qint64 ms = 0;
    service.sign_in(account, &ms, "10.97.0.1", "wrong");
    out << "25 wrong passwords for one user, then 600 addresses x 9 names (" << answered << " answered in "
        << flood_ms << " ms): a further attempt for the user waited " << ms << " ms" << Qt::endl;
    return ms;
}

// The throttle against cheap attempts (see the top of the file).
struct ThrottleFigures
{
    bool ran = false;
    SchoolFigures school;
    qint64 flood_empty_signin_ms = -1;
    qint64 flood_clean_signin_ms = -1;
    qint64 flush_delay_ms = -1;

    QString fields() const
    {
        return QStringLiteral("class_after_junk_s=%1 class_after_empty_s=%2 fresh_class_after_junk_in=%3 "
                              "flood_empty_signin_ms=%4 flood_clean_signin_ms=%5 flush_delay_ms=%6 "
                              "flush_delay_kept=%7 class_beside_insiders_s=%8 class_beside_queue_s=%9")
            .arg(QString::number(school.after_junk_s, 'f', 2), QString::number(school.after_empty_s, 'f', 2))
            .arg(school.fresh_in)
            .arg(flood_empty_signin_ms)
            .arg(flood_clean_signin_ms)
            .arg(flush_delay_ms)
            .arg(flush_delay_ms >= 4000 ? 1 : 0)
            .arg(QString::number(school.beside_insiders_s, 'f', 2))
            .arg(QString::number(school.beside_queue_s, 'f', 2));
    }
};

ThrottleFigures throttle_figures(const QString &server, const QString &d, const QStringList &extra)
{
    ThrottleFigures f;
    // One pupil's mistakes behind a school's address.
    const QStringList proxied{"--proxy", "127.0.0.1"};
    Service school_service;
    if (!school_service.start(server, d, extra + proxied))
        return f;
    f.school = school(school_service);
    school_service.stop();
    // Floods of cheap attempts from many addresses, on accounts with a
    // cheap hash, each flood on a service started afresh.
    Service flooded;
    flooded.accounts = "cheap-accounts";
    if (!flooded.start(server, d, proxied))
        return f;
    f.flood_empty_signin_ms = flood_then_sign_in(flooded, "", "cheap0");
    flooded.stop();
    if (!flooded.start(server, d, proxied))
        return f;
    f.flood_clean_signin_ms = flood_then_sign_in(flooded, "wrong", "cheap0");
    flooded.stop();
    if (!flooded.start(server, d, proxied))
        return f;
    f.flush_delay_ms = flush_delay(flooded, "cheap1");
    flooded.stop();
    f.ran = true;
    return f;
}

// A sign-in of user from address `from` (named by X-Forwarded-For to a
// service with --proxy 127.0.0.1) sending the device cookie *device when
// it is not empty, which then receives the one the reply sets, if any. The
// milliseconds it took, -1 when it was refused.
qint64 sign_in_on_device(const Service &service, const std::string &user, const std::string &from,
                         const std::string &password, std::string *device)
{
    QElapsedTimer t;
    t.start();
    httplib::Headers headers{{"X-Forwarded-For", from}};
    if (device && !device->empty())
        headers.emplace("Cookie", "orvaneDevice=" + *device);
    const auto res = service.client()->Post("/orvane/cgi/login", headers,
                                            "form=signinAction&user=" + user + "&password=" + password,
                                            "application/x-www-form-urlencoded");
    const qint64 ms = t.elapsed();
    bool in = false;
    for (size_t i = 0; res && i < res->get_header_value_count("Set-Cookie"); ++i) {
        const std::string cookie = res->get_header_value("Set-Cookie", i);
        in = in || cookie.rfind("orvaneRegistration=", 0) == 0;
        if (device && cookie.rfind("orvaneDevice=", 0) == 0)
            *device = cookie.substr(13, cookie.find(';') - 13);
    }
    return in ? ms : -1;
}

// pupil0 signs in at the school (10.3.0.1), then someone there types
// `guesses` wrong passwords for pupil0, one after the other; then pupil0
// signs in there again as the editor does (with the device cookie it got,
// if any): its milliseconds, -1 when it was refused.
qint64 owner_after_guesses(const Service &service, int guesses)
{
    std::string device;
    if (sign_in_on_device(service, "pupil0", "10.3.0.1", "load-test+password", &device) < 0)
        return -1;
    int refused = 0;
    for (int i = 0; i < guesses; ++i)
        refused += sign_in_on_device(service, "pupil0", "10.3.0.1", "wrong", nullptr) < 0 ? 0 : 1;
    const qint64 ms = sign_in_on_device(service, "pupil0", "10.3.0.1", "load-test+password", &device);
    out << guesses << " wrong passwords for pupil0 at the school (device cookie "
        << (device.empty() ? "none" : "kept") << "): pupil0 then "
        << (ms < 0 ? QStringLiteral("refused") : QStringLiteral("signed in after %1 ms").arg(ms)) << Qt::endl;
    return ms;
}

// The bytes the log grew by since `from`, and the lines it got that hold what.
qint64 log_since(const QString &path, qint64 from, const QByteArray &what, int *lines)
{
    QFile log(path);
    if (!log.open(QIODevice::ReadOnly) || !log.seek(from))
        return -1;
    const QByteArray added = log.readAll();
    *lines = 0;
    for (const QByteArray &line : added.split('\n'))
        *lines += line.contains(what) ? 1 : 0;
    return added.size();
}

// What ends stays ended: pupil0's session and device token from before
// --lock-user or --delete-user, then --unlock-user with no request in
// between, tried again (of 4: each command, session and token); and a
// service with both ports sent SIGTERM 25, 50, ... 500 ms after it was
// started, ended within 2 s (of 20: the moments while it starts depend on
// the machine).
struct StopFigures
{
    bool ran = false;
    int lock_unlock_ended = -1;
    int stop_at_start_ended = -1;
    qint64 stop_loading_max_ms = -1; // the longest stop while the language data loads

    QString fields() const
    {
        return QStringLiteral("lock_unlock_ended=%1 stop_at_start_ended=%2 stop_loading_max_ms=%3")
            .arg(lock_unlock_ended)
            .arg(stop_at_start_ended)
            .arg(stop_loading_max_ms);
    }
};

StopFigures stop_figures(const QString &server, const QString &d, const QStringList &extra)
{
    StopFigures f;
    Service service;
    if (!service.start(server, d, {}))
        return f;
    const auto command = [&](const char *option) {
        QProcess p;
        p.start(server, {"--accounts", d + "/accounts", option, "pupil0"});
        return p.waitForFinished(60000) && p.exitCode() == 0;
    };
    // pupil0's sign-in, presenting device (if any): its session and token
    // cookies ("name=value"), empty when not given.
    const auto sign_in = [&](const std::string &device) {
        const auto res = service.client()->Post(
            "/orvane/cgi/login", device.empty() ? httplib::Headers{} : httplib::Headers{{"Cookie", device}},
            "form=signinAction&user=pupil0&password=load-test+password", "application/x-www-form-urlencoded");
        std::pair<std::string, std::string> cookies;
        for (size_t i = 0; res && i < res->get_header_value_count("Set-Cookie"); ++i) {
            const std::string cookie = res->get_header_value("Set-Cookie", i);
            (cookie.rfind("orvaneDevice=", 0) == 0 ? cookies.second : cookies.first) =
                cookie.substr(0, cookie.find(';'));
        }
        return cookies;
    };
    const auto checks = [&](const std::string &session) {
        const auto res = service.client()->Post(
            "/orvane/cgi/wizbridge", {{"Cookie", session}},
            "<submitText><window id='702'/><chunk id='1'/><language val='US'/><wd id='1' val='Helo'/>"
            "</submitText>",
            "text/xml");
        return res && res->body.find("errType='m'") != std::string::npos;
    };
    f.lock_unlock_ended = 0;
    for (const char *end : {"--lock-user", "--delete-user"}) {
        for (const bool token : {false, true}) {
            const auto before = sign_in({});
            if (!checks(before.first) || before.second.empty() || !command(end) || !command("--unlock-user"))
                return f;
            const bool ended = token ? sign_in(before.second).second != before.second : !checks(before.first);
            f.lock_unlock_ended += ended ? 1 : 0;
            out << end << " then --unlock-user: the old " << (token ? "token " : "session ")
                << (ended ? "stayed ended" : "was back") << Qt::endl;
        }
    }
    service.stop();
    f.stop_at_start_ended = 0;
    for (int ms = 25; ms <= 500; ms += 25) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(server, {"--accounts", d + "/accounts", "--cert", d + "/cert.pem", "--key", d + "/key.pem",
                         "--port", "0", "--http-port", "0"});
        if (!p.waitForStarted(10000))
            return f;
        QThread::msleep(ulong(ms));
        ::kill(pid_t(p.processId()), SIGTERM);
        const bool ended = p.waitForFinished(2000);
        if (!ended) {
            p.kill();
            p.waitForFinished();
        }
        f.stop_at_start_ended += ended ? 1 : 0;
        out << "SIGTERM " << ms << " ms after the start: " << (ended ? "ended" : "still running 2 s later")
            << Qt::endl;
    }
    // A stop while the language data loads (it takes seconds).
    for (const int ms : {300, 500, 1000, 2000}) {
        QProcess p;
        p.setStandardOutputFile(QProcess::nullDevice());
        p.setStandardErrorFile(QProcess::nullDevice());
        p.start(server, QStringList{"--accounts", d + "/accounts", "--cert", d + "/cert.pem", "--key",
                                    d + "/key.pem", "--port", "0"}
                            + extra);
        if (!p.waitForStarted(10000))
            return f;
        QThread::msleep(ulong(ms));
        QElapsedTimer t;
        t.start();
        ::kill(pid_t(p.processId()), SIGTERM);
        if (!p.waitForFinished(30000)) {
            p.kill();
            p.waitForFinished();
        }
        f.stop_loading_max_ms = std::max(f.stop_loading_max_ms, t.elapsed());
        out << "SIGTERM " << ms << " ms after a start with language data: ended in " << t.elapsed() << " ms"
            << Qt::endl;
    }
    f.ran = true;
    return f;
}

// The service's memory under free failed sign-ins with long user names (a
// service with --proxy 127.0.0.1): 1,000 addresses x 21 within a minute,
// each with a distinct name of 4,000 bytes and an empty password; its peak
// growth over its memory at rest.
struct NameFigures
{
    bool ran = false;
    double peak_mb = -1;

    QString fields() const { return QStringLiteral("long_names_peak_mb=%1").arg(peak_mb, 0, 'f', 1); }
};

double at_rest_mb(const Service &service);

NameFigures name_figures(const QString &server, const QString &d)
{
    NameFigures f;
    constexpr int kAddresses = 1000, kPerAddress = 21, kTotal = kAddresses * kPerAddress;
    Service flooded;
    if (!flooded.start(server, d, {"--proxy", "127.0.0.1"}))
        return f;
    const double idle = at_rest_mb(flooded);
    const std::string name(4000 - 6, 'n');
    std::atomic<int> next{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> senders;
    for (int s = 0; s < 16; ++s) {
        senders.emplace_back([&] {
            auto client = flooded.client();
            client->set_tcp_nodelay(true);
            for (int i = next++; i < kTotal && t.elapsed() < 55000; i = next++) {
                const int a = i % kAddresses;
                const std::string from = "10.103." + std::to_string(a / 256) + "." + std::to_string(a % 256);
                client->Post("/orvane/cgi/login", {{"X-Forwarded-For", from}},
                             "form=signinAction&user=" + name + std::to_string(100000 + i) + "&password=",
                             "application/x-www-form-urlencoded");
            }
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    f.peak_mb = peak_mb(flooded.pid()) - idle;
    out << std::min(next.load(), kTotal) << " sign-ins with 4,000-byte names and empty passwords from "
        << kAddresses << " addresses in " << t.elapsed() / 1000 << " s: the service grew by "
        << QString::number(f.peak_mb, 'f', 1) << " MB over its " << QString::number(idle, 'f', 1)
        << " MB at rest" << Qt::endl;
    flooded.stop();
    f.ran = true;
    return f;
}

// The log under a flood of free failed sign-ins (a service with --proxy
// 127.0.0.1): 1,000 addresses each sending 15 a minute with an empty
// password, for `minutes`, each with a new user name of a number and 100
// control characters (each escaped to 4 bytes in the log, the name cut at
// 64); the log's growth a minute, and the minutes of it 10 MB hold.
struct LogFigures
{
    bool ran = false;
    double mb_per_min = -1;

    QString fields() const
    {
        return QStringLiteral("log_flood_mb_per_min=%1 log_flood_min_in_10mb=%2")
            .arg(mb_per_min, 0, 'f', 2)
            .arg(mb_per_min > 0 ? 10 / mb_per_min : -1, 0, 'f', 1);
    }
};

LogFigures log_figures(const QString &server, const QString &d)
{
    LogFigures f;
    constexpr int kMinutes = 2, kAddresses = 1000, kPerMinute = 15;
    constexpr int kTotal = kMinutes * kAddresses * kPerMinute;
    Service flooded;
    flooded.accounts = "cheap-accounts";
    if (!flooded.start(server, d, {"--proxy", "127.0.0.1"}))
        return f;
    const QString log = d + "/server.log";
    const qint64 start = QFileInfo(log).size();
    std::string controls;
    for (int i = 0; i < 100; ++i)
        controls += "%01";
    std::atomic<int> next{0};
    QElapsedTimer t;
    t.start();
    std::vector<std::thread> senders;
    for (int s = 0; s < 16; ++s) {
        senders.emplace_back([&] {
            auto client = flooded.client();
            client->set_tcp_nodelay(true);
            for (int i = next++; i < kTotal; i = next++) {
                // Evenly over the minutes: each address every 4 s.
                const qint64 due_ms = qint64(i) * kMinutes * 60000 / kTotal;
                if (due_ms > t.elapsed())
                    std::this_thread::sleep_for(std::chrono::milliseconds(due_ms - t.elapsed()));
                const int a = i % kAddresses;
                const std::string from = "10.102." + std::to_string(a / 256) + "." + std::to_string(a % 256);
                client->Post("/orvane/cgi/login", {{"X-Forwarded-For", from}},
                             "form=signinAction&user=" + std::to_string(i) + controls + "&password=",
                             "application/x-www-form-urlencoded");
            }
        });
    }
    for (std::thread &sender : senders)
        sender.join();
    const qint64 flood_ms = t.elapsed();
    flooded.stop(); // what the service still counts is logged
    const qint64 grown = QFileInfo(log).size() - start;
    f.mb_per_min = double(grown) / (1024 * 1024) / kMinutes;
    out << kTotal << " free failed sign-ins from " << kAddresses << " addresses over " << flood_ms / 1000
        << " s: the log grew by " << grown / 1024 << " KB" << Qt::endl;
    f.ran = true;
    return f;
}

// Device tokens and the log (services with --proxy 127.0.0.1): pupil0 at
// the school after 8 and after 80 wrong passwords for it there; how much
// the log grows with 105,000 free failed sign-ins (10,500 addresses x 10
// new names, empty passwords); how many lines name pupil0 after 8 guesses
// at it from an address past a flood of 1,000 addresses x 5 failures.
struct DeviceFigures
{
    bool ran = false;
    qint64 after_8_ms = -1;
    qint64 after_80_ms = -1;
    qint64 log_growth_bytes = -1;
    int pupil0_lines = -1;

    QString fields() const
    {
        return QStringLiteral("device_after_8_ms=%1 device_after_80_ms=%2 free_failures_log_kb=%3 "
                              "pupil0_lines_in_flood=%4")
            .arg(after_8_ms)
            .arg(after_80_ms)
            .arg(log_growth_bytes < 0 ? -1 : log_growth_bytes / 1024)
            .arg(pupil0_lines);
    }
};

DeviceFigures device_figures(const QString &server, const QString &d, const QStringList &extra)
{
    DeviceFigures f;
    const QStringList proxied{"--proxy", "127.0.0.1"};
    const QString log = d + "/server.log";
    for (const int guesses : {8, 80}) {
        Service school;
        if (!school.start(server, d, extra + proxied))
            return f;
        (guesses == 8 ? f.after_8_ms : f.after_80_ms) = owner_after_guesses(school, guesses);
        school.stop();
    }
    Service flooded;
    flooded.accounts = "cheap-accounts";
    if (!flooded.start(server, d, proxied))
        return f;
    qint64 start = QFileInfo(log).size();
    const int answered = flood_names(flooded, 10500, 10, "");
    flooded.stop();
    int lines = 0;
    f.log_growth_bytes = log_since(log, start, "sign-in", &lines);
    out << "105,000 free failed sign-ins (" << answered << " answered): the log grew by "
        << f.log_growth_bytes / 1024 << " KB" << Qt::endl;
    if (!flooded.start(server, d, proxied))
        return f;
    start = QFileInfo(log).size();
    flood_names(flooded, 1000, 5, "wrong");
    for (int i = 0; i < 8; ++i)
        flooded.sign_in("pupil0", nullptr, "10.99.1.1", "wrong");
    flooded.stop();
    log_since(log, start, "pupil0", &f.pupil0_lines);
    out << "8 guesses at pupil0 after 1,000 addresses x 5 failures: " << f.pupil0_lines
        << " log lines name pupil0" << Qt::endl;
    f.ran = true;
    return f;
}

// The flood's connection i in the IPv6 runs: each from an address of its
// own, all in one /64; the honest clients each from a /64 of their own.
Source flood_source_v6(size_t i)
{
    return Source::v6(1, quint32(i + 1));
}

Source honest_source_v6(size_t i)
{
    return Source::v6(quint16(2 + i), 1);
}

// IPv6 (run in a network namespace of its own, fd00::/16 routed to the
// loopback device, the service listening on ::): how many of 200
// connections from 200 addresses of one /64 the service holds; a sign-in
// and a check beside a flood of count connections each from its own
// address of one /64, and how many of the 4 slow honest clients, each from
// a /64 of its own, get their replies.
struct Ipv6Figures
{
    bool ran = false;
    int held_of_200 = -1;
    qint64 flood_probe_ms = -1;
    int slow_honest = -1;

    QString fields() const
    {
        return QStringLiteral("v6_held_of_200=%1 v6_flood_probe_ms=%2 v6_slow_honest=%3")
            .arg(held_of_200)
            .arg(flood_probe_ms)
            .arg(slow_honest);
    }
};

Ipv6Figures ipv6_figures(const QString &server, const QString &d, const QStringList &extra, int count,
                         const QByteArray &sentence)
{
    Ipv6Figures f;
    const QStringList v6{"--bind", "::"};
    Service held;
    if (!held.start(server, d, extra + v6))
        return f;
    std::vector<int> fds;
    for (quint32 i = 0; i < 200; ++i)
        fds.push_back(connect_from(Source::v6(1, i + 1), held.https_port, 5));
    QThread::sleep(1);
    f.held_of_200 = 0;
    for (int fd : fds) {
        char byte;
        if (fd >= 0 && ::recv(fd, &byte, 1, MSG_DONTWAIT | MSG_PEEK) < 0 && errno == EAGAIN)
            ++f.held_of_200;
        if (fd >= 0)
            ::close(fd);
    }
    held.stop();
    out << "200 connections from 200 addresses of one IPv6 /64: " << f.held_of_200 << " held" << Qt::endl;
    Service flooded;
    if (!flooded.start(server, d, extra + v6))
        return f;
    warm_up(flooded, sentence);
    f.flood_probe_ms = flood_probe(flooded, count, sentence, f.slow_honest, flood_source_v6, honest_source_v6);
    flooded.stop();
    f.ran = true;
    return f;
}

// A TLS connection to the service's HTTPS port from source (host order),
// with blocking sends that give up after 5 s; the certificate is not checked.
class TlsConnection
{
public:
    TlsConnection(SSL_CTX *tls, const Source &source, int port) : fd_(connect_from(source, port, 5))
    {
        if (fd_ < 0)
            return;
        ssl_ = SSL_new(tls);
        if (ssl_ && (SSL_set_fd(ssl_, fd_) != 1 || SSL_connect(ssl_) != 1)) {
            SSL_free(ssl_);
            ssl_ = nullptr;
        }
    }
    ~TlsConnection()
    {
        if (ssl_)
            SSL_free(ssl_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    TlsConnection(const TlsConnection &) = delete;
    TlsConnection &operator=(const TlsConnection &) = delete;

    bool send(const QByteArray &bytes)
    {
        return ssl_ && SSL_write(ssl_, bytes.constData(), int(bytes.size())) == int(bytes.size());
    }

private:
    int fd_ = -1;
    SSL *ssl_ = nullptr;
};

// The service's resident memory in MB now, from which its peak is measured.
double at_rest_mb(const Service &service)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(service.pid()));
    if (!clear.open(QIODevice::WriteOnly) || clear.write("5") != 1)
        QTextStream(stderr) << "spelling-load: cannot reset the service's peak memory\n";
    return peak_mb(service.pid(), "VmRSS:");
}

// The service's peak memory growth in MB over its memory at rest (signed
// in and checked once) while clients try to make it hold what they send:
// 4 TLS connections send small header lines for 10 s (reopened as the
// service closes them), 25 spelling requests at once ask for their reply in
// 2,700 ranges, and 500 TLS connections from 10 addresses send most of a
// 1 MiB sign-in body and stop.
double hostile_peak(const Service &service, const QByteArray &text)
{
    warm_up(service, text);
    const std::string cookie = service.sign_in("load3");
    const double idle = at_rest_mb(service);
    SSL_CTX *tls = SSL_CTX_new(TLS_client_method());
    std::atomic<bool> stop{false};
    std::atomic<qint64> header_bytes{0};
    std::mutex mutex;
    qint64 largest_reply = 0;
    std::atomic<int> header_connections{0}, held{0};
    std::vector<std::thread> clients;
    QByteArray lines;
    for (int i = 0; i < 50; ++i)
        lines += "X-Filler-" + QByteArray::number(i) + ": aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\r\n";
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&] {
            QElapsedTimer t;
            t.start();
            while (t.elapsed() < 10000) {
                TlsConnection c(tls, INADDR_LOOPBACK, service.https_port);
                ++header_connections;
                if (!c.send("POST /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\n"))
                    QThread::msleep(10);
                while (t.elapsed() < 10000 && c.send(lines))
                    header_bytes += lines.size();
            }
        });
    }
    QByteArray ranges = "bytes=0-";
    for (int i = 1; i < 2700; ++i)
        ranges += ",0-";
    for (int i = 0; i < 25; ++i) {
        clients.emplace_back([&] {
            auto client = service.client();
            const auto res =
                client->Post("/orvane/cgi/wizbridge", {{"Cookie", cookie}, {"Range", ranges.toStdString()}},
                             text.toStdString(), "text/xml");
            std::lock_guard<std::mutex> lock(mutex);
            largest_reply = std::max(largest_reply, res ? qint64(res->body.size()) : 0);
        });
    }
    // The unfinished bodies are held until those are over.
    const size_t timed = clients.size();
    const QByteArray head = "POST /orvane/cgi/login HTTP/1.1\r\nHost: x\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n"
                            "Content-Length: 1048576\r\n\r\n";
    const QByteArray piece(64 * 1024, 'a');
    for (int i = 0; i < 50; ++i) {
        clients.emplace_back([&, i] {
            std::vector<std::unique_ptr<TlsConnection>> mine;
            for (int j = 0; j < 10; ++j) {
                // 127.0.1.1 to 127.0.1.10, 50 connections each.
                mine.push_back(
                    std::make_unique<TlsConnection>(tls, 0x7F000101u + quint32(i / 5), service.https_port));
                bool sent = mine.back()->send(head);
                for (int k = 0; sent && k < 14; ++k)
                    sent = mine.back()->send(piece);
                held += sent ? 1 : 0;
            }
            while (!stop)
                QThread::msleep(100);
        });
    }
    for (size_t i = 0; i < timed; ++i)
        clients[i].join();
    stop = true;
    for (std::thread &t : clients) {
        if (t.joinable())
            t.join();
    }
    SSL_CTX_free(tls);
    const double growth = peak_mb(service.pid()) - idle;
    out << "4 connections sent " << header_bytes / (1024 * 1024) << " MiB of header lines in 10 s ("
        << header_connections << " opened), 25 requests for 2,700 ranges got replies of " << largest_reply
        << " bytes at most, " << held
        << " of 500 connections sent 900 KiB of a 1 MiB sign-in body: the service grew by "
        << QString::number(growth, 'f', 1) << " MB over its " << QString::number(idle, 'f', 1)
        << " MB at rest" << Qt::endl;
    return growth;
}

// The service's peak memory growth in MB over its memory at rest while 4 TLS
// connections send sign-in bodies in chunks for 15 s, each framing line
// without end: a chunk's size, its extension or a trailer line in turn, each
// connection reopened as the service closes it.
double framing_peak(const Service &service)
{
    const double idle = at_rest_mb(service);
    SSL_CTX *tls = SSL_CTX_new(TLS_client_method());
    std::atomic<qint64> sent{0};
    std::atomic<int> opened{0};
    const QByteArray head = "POST /orvane/cgi/login HTTP/1.1\r\nHost: x\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n";
    const QByteArray starts[] = {"1", "1;x=", "1\r\na\r\n0\r\nX-Trailer: "};
    const QByteArray digits(64 * 1024, '0'), letters(64 * 1024, 'a');
    std::vector<std::thread> clients;
    for (int i = 0; i < 4; ++i) {
        clients.emplace_back([&, i] {
            QElapsedTimer t;
            t.start();
            for (int kind = i % 3; t.elapsed() < 15000; kind = (kind + 1) % 3) {
                TlsConnection c(tls, INADDR_LOOPBACK, service.https_port);
                ++opened;
                const QByteArray &line = kind == 0 ? digits : letters;
                if (!c.send(head + starts[kind])) {
                    QThread::msleep(10);
                    continue;
                }
                while (t.elapsed() < 15000 && c.send(line))
                    sent += line.size();
            }
        });
    }
    for (std::thread &t : clients)
        t.join();
    SSL_CTX_free(tls);
    const double growth = peak_mb(service.pid()) - idle;
    out << "4 connections sent " << sent / (1024 * 1024)
        << " MiB of chunk framing lines without end in 15 s (" << opened << " opened): the service grew by "
        << QString::number(growth, 'f', 1) << " MB over its " << QString::number(idle, 'f', 1)
        << " MB at rest" << Qt::endl;
    return growth;
}

} // namespace

// The service's context switches so far, summed over its threads (from
// their voluntary_ctxt_switches and nonvoluntary_ctxt_switches).
qint64 context_switches(qint64 pid)
{
    qint64 sum = 0;
    const QDir tasks(QStringLiteral("/proc/%1/task").arg(pid));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile status(tasks.filePath(task) + "/status");
        if (!status.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray &line : status.readAll().split('\n')) {
            if (line.startsWith("voluntary_ctxt_switches:") || line.startsWith("nonvoluntary_ctxt_switches:"))
                sum += line.mid(line.indexOf(':') + 1).trimmed().toLongLong();
        }
    }
    return sum;
}

QString load_average()
{
    QFile file("/proc/loadavg");
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).section(' ', 0, 0) : "?";
}

// Clients from many addresses (named by X-Forwarded-For to a service with
// --proxy 127.0.0.1), each keeping one sign-in in flight until stopped,
// sent again at once when answered, or a second after a 429 (or after its
// Retry-After, when `patient`). Each remembers its longest wait for an
// answer and its requests that got none.
class Crowd
{
public:
    // What a client sends: a user, a password, and the address it comes
    // from (empty: its own).
    struct Attempt
    {
        QString user;
        std::string password;
        std::string from;
    };
    // who(address, n): the n-th sign-in of a client at address number
    // `address`.
    using Who = std::function<Attempt(int address, int n)>;

    Crowd(const Service &service, const QStringList &addresses, int per_address, Who who, bool patient)
    {
        for (int a = 0; a < addresses.size(); ++a) {
            for (int c = 0; c < per_address; ++c) {
                clients_.emplace_back([this, &service, from = addresses[a].toStdString(), a, who, patient] {
                    auto client = service.client();
                    client->set_read_timeout(100, 0);
                    for (int n = 0; !stop_; ++n) {
                        const Attempt attempt = who(a, n);
                        QElapsedTimer t;
                        t.start();
                        const auto res = client->Post(
                            "/orvane/cgi/login",
                            {{"X-Forwarded-For", attempt.from.empty() ? from : attempt.from}},
                            "form=signinAction&user=" + attempt.user.toStdString() + "&password=" + attempt.password,
                                                      "application/x-www-form-urlencoded");
                        longest_ms_ = std::max(longest_ms_.load(), t.elapsed());
                        if (!res) {
                            ++unanswered_;
                            QThread::msleep(100);
                            continue;
                        }
                        ++answered_;
                        if (res->status == 200 && res->has_header("Set-Cookie"))
                            ++signed_in_;
                        if (res->status == 429) {
                            ++refused_;
                            const int retry = std::atoi(res->get_header_value("Retry-After").c_str());
                            for (int s = 0; s < (patient ? std::min(std::max(retry, 1), 30) : 1) && !stop_;
                                 ++s)
                                QThread::sleep(1);
                        }
                    }
                });
            }
        }
    }
    ~Crowd()
    {
        stop_ = true;
        for (std::thread &t : clients_)
            t.join();
    }
    QString describe() const
    {
        return QStringLiteral(
                   "%1 answered (%2 signed in, %3 refused with 429), %4 unanswered, longest wait %5 s")
            .arg(answered_.load())
            .arg(signed_in_.load())
            .arg(refused_.load())
            .arg(unanswered_.load())
            .arg(QString::number(longest_ms_ / 1000.0, 'f', 1));
    }
    qint64 longest_ms() const { return longest_ms_; }
    int unanswered() const { return unanswered_; }
    int answered() const { return answered_; }

private:
    std::vector<std::thread> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<int> answered_{0}, signed_in_{0}, refused_{0}, unanswered_{0};
    std::atomic<qint64> longest_ms_{0};
};

// A class of 30 (load20 to load49) signing in at once from `from`: how
// many are in within within_s, and the seconds until the last is (-1 when
// one is refused or fails).
std::pair<int, double> class_within(const Service &service, const std::string &from, double within_s)
{
    std::vector<qint64> ms(30, -1);
    std::vector<std::thread> learners;
    std::mutex mutex;
    QStringList refusals;
    for (int i = 0; i < 30; ++i) {
        learners.emplace_back([&, i] {
            qint64 took = 0;
            QString refused;
            if (!service
                     .sign_in(QStringLiteral("load%1").arg(20 + i), &took, from, "load-test+password",
                              &refused)
                     .empty())
                ms[size_t(i)] = took;
            std::lock_guard<std::mutex> lock(mutex);
            if (!refused.isEmpty())
                refusals << refused + " after " + QString::number(took) + " ms";
        });
    }
    for (std::thread &l : learners)
        l.join();
    const int in =
        int(std::count_if(ms.begin(), ms.end(), [&](qint64 m) { return m >= 0 && m <= within_s * 1000; }));
    const bool all = std::none_of(ms.begin(), ms.end(), [](qint64 m) { return m < 0; });
    const double last = all ? *std::max_element(ms.begin(), ms.end()) / 1000.0 : -1;
    std::vector<qint64> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    out << "a class of 30 at " << from.c_str() << ": " << in << " in within " << within_s << " s, "
        << (all ? "the last after " + QString::number(last, 'f', 2) + " s"
                : "refused: " + refusals.join(", "))
        << " (half in by " << QString::number(sorted[15] / 1000.0, 'f', 2) << " s)" << Qt::endl;
    return {in, last};
}

// The hashing turns against strangers and insiders, at the service's own
// PBKDF2 count (see the top of the file).
struct TurnsFigures
{
    bool ran = false;
    int strangers_class_in = -1;
    double strangers_class_s = -1;
    qint64 strangers_clean_ms = -1;
    double strangers_longest_s = -1;
    int strangers_unanswered = -1;
    struct Insiders
    {
        int class_in = -1;
        double class_s = -1;
        qint64 single_ms = -1;
        qint64 switches_per_s = -1;
    } insiders[2];
    QString load;
    qint64 alone_ms = -1; // one sign-in, nothing else running

    QString fields() const
    {
        QString s = QStringLiteral("strangers_class_in_10s=%1 strangers_class_s=%2 strangers_clean_ms=%3 "
                                   "strangers_longest_wait_s=%4 strangers_unanswered=%5")
                        .arg(strangers_class_in)
                        .arg(QString::number(strangers_class_s, 'f', 2))
                        .arg(strangers_clean_ms)
                        .arg(QString::number(strangers_longest_s, 'f', 1))
                        .arg(strangers_unanswered);
        const char *names[] = {"insiders_10x60", "insiders_80x50"};
        for (int i = 0; i < 2; ++i)
            s += QStringLiteral(" %1_class_in_5s=%2 %1_class_s=%3 %1_single_ms=%4 %1_cs_per_s=%5")
                     .arg(QLatin1String(names[i]))
                     .arg(insiders[i].class_in)
                     .arg(QString::number(insiders[i].class_s, 'f', 2))
                     .arg(insiders[i].single_ms)
                     .arg(insiders[i].switches_per_s);
        return s + QStringLiteral(" signin_alone_ms=%1 turns_load_avg=%2").arg(alone_ms).arg(load);
    }
};

// 2,100 addresses each keeping one sign-in of a new name with a wrong
// password in flight; after `warm_up_s`, a user at a clean address and a
// class that signed in from its address before sign in.
void strangers(const Service &service, int warm_up_s, TurnsFigures &f)
{
    class_within(service, "10.3.0.1", 600); // the class is known there
    QStringList addresses;
    for (int a = 0; a < 2100; ++a)
        addresses << QStringLiteral("10.110.%1.%2").arg(a / 256).arg(a % 256);
    {
        Crowd crowd(
            service, addresses, 1,
            [](int a, int n) {
                return Crowd::Attempt{QStringLiteral("stranger%1x%2").arg(a).arg(n), "wrong", {}};
            },
            false);
        QThread::sleep(uint(warm_up_s));
        QString refused;
        const bool in =
            !service.sign_in("load1", &f.strangers_clean_ms, "10.4.0.1", "load-test+password", &refused)
                 .empty();
        if (!in)
            f.strangers_clean_ms = -1;
        out << "beside 2,100 addresses with a wrong password each in flight, after " << warm_up_s
            << " s: a clean address "
            << (in ? "signed in after " + QString::number(f.strangers_clean_ms) + " ms" : "got " + refused)
            << Qt::endl;
        std::tie(f.strangers_class_in, f.strangers_class_s) = class_within(service, "10.3.0.1", 10);
        f.strangers_longest_s = crowd.longest_ms() / 1000.0;
        f.strangers_unanswered = crowd.unanswered();
        out << "the strangers: " << crowd.describe() << Qt::endl;
    }
}

// `addresses` addresses of `per_address` clients each signing in with the
// right passwords of load0 to load19 in a loop (after a 429 as its
// Retry-After tells); after `warm_up_s`, a single user and a new class at
// other addresses sign in; the service's context switches a second over
// 5 s meanwhile.
void insiders(const Service &service, int addresses, int per_address, int warm_up_s,
              TurnsFigures::Insiders &f)
{
    // The class signed in at another address before: at 10.7.0.2, where it
    // never did, it ranks as a clean address (live sessions give no rank).
    class_within(service, "10.7.0.9", 600);
    QStringList from;
    for (int a = 0; a < addresses; ++a)
        from << QStringLiteral("10.120.%1.%2").arg(a / 256).arg(a % 256);
    Crowd crowd(
        service, from, per_address,
        [per_address](int a, int n) {
            return Crowd::Attempt{QStringLiteral("load%1").arg((a * per_address + n) % 20), "load-test+password",
                                  {}};
        },
        true);
    QThread::sleep(uint(warm_up_s));
    const qint64 before = context_switches(service.pid());
    QElapsedTimer t;
    t.start();
    QThread::sleep(5);
    f.switches_per_s = (context_switches(service.pid()) - before) * 1000 / std::max(qint64(1), t.elapsed());
    QString refused;
    const bool in =
        !service.sign_in("load49", &f.single_ms, "10.7.0.1", "load-test+password", &refused).empty();
    if (!in)
        f.single_ms = -1;
    std::tie(f.class_in, f.class_s) = class_within(service, "10.7.0.2", 5);
    out << "beside " << addresses << " x " << per_address << " insiders signing in in a loop: a single user "
        << (in ? "signed in after " + QString::number(f.single_ms) + " ms" : "got " + refused)
        << "; the service " << f.switches_per_s
        << " context switches a second; the insiders: " << crowd.describe() << Qt::endl;
}

TurnsFigures turns_figures(const QString &server, const QString &d, const QStringList &extra,
                           bool only_strangers = false)
{
    TurnsFigures f;
    const QStringList proxied{"--proxy", "127.0.0.1"};
    {
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        // The machine's pace: one sign-in with nothing else running.
        service.sign_in("load0", &f.alone_ms, "10.2.0.9");
        out << "one sign-in alone: " << f.alone_ms << " ms" << Qt::endl;
        strangers(service, 30, f);
        service.stop();
    }
    if (only_strangers) {
        f.ran = true;
        return f;
    }
    const int sizes[][2] = {{10, 60}, {80, 50}};
    for (int i = 0; i < 2; ++i) {
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        insiders(service, sizes[i][0], sizes[i][1], 20, f.insiders[i]);
        service.stop();
    }
    f.load = load_average();
    f.ran = true;
    return f;
}

// A new sign-in address each time it is called: 10.130.0.0 on.
std::string never_seen_address()
{
    static std::atomic<int> next{0};
    const int n = next++;
    return QStringLiteral("10.%1.%2.%3").arg(130 + n / 65536).arg(n / 256 % 256).arg(n % 256).toStdString();
}

// `threads` clients each sending an unknown name with a wrong password from
// an address never seen before, every attempt.
std::unique_ptr<Crowd> never_seen_trickle(const Service &service, int threads)
{
    QStringList addresses;
    for (int t = 0; t < threads; ++t)
        addresses << QStringLiteral("10.129.0.%1").arg(t);
    return std::make_unique<Crowd>(
        service, addresses, 1,
        [](int a, int n) {
            return Crowd::Attempt{QStringLiteral("nobody%1x%2").arg(a).arg(n), "wrong", never_seen_address()};
        },
        false);
}

// A user signing in from `from` as a client that waits each Retry-After: the
// tries it took (-1: not in after `most`), and the seconds until it was in.
std::pair<int, double> patient_sign_in(const Service &service, const QString &user, const std::string &from,
                                       int most)
{
    QElapsedTimer t;
    t.start();
    for (int n = 1; n <= most; ++n) {
        QString refused;
        if (!service.sign_in(user, nullptr, from, "load-test+password", &refused).empty())
            return {n, t.elapsed() / 1000.0};
        const QRegularExpressionMatch m = QRegularExpression("Retry-After (\\d+)").match(refused);
        QThread::sleep(uint(m.hasMatch() ? std::max(1, m.captured(1).toInt()) : 1));
    }
    return {-1, t.elapsed() / 1000.0};
}

// The owners' side of the attacks on sign-ins (at the service's own PBKDF2
// count, see the top of the file).
struct AttackFigures
{
    bool ran = false;
    // 8 threads, a never-seen address each attempt.
    int trickle8_class_in_10s = -1;
    qint64 trickle8_token_ms = -1;
    // 40 threads guessing pupil0's password from fresh addresses for 45 s,
    // the owner signing in every 3 s.
    int guessed_probes = 0;
    int guessed_token_in_2s = 0;
    qint64 guessed_token_max_ms = -1;
    int guessed_known_in = 0;
    qint64 guessed_known_max_ms = -1;
    // 60 threads from never-seen addresses for 90 s.
    int trickle60_new_user_tries = -1;
    double trickle60_new_user_s = -1;
    int trickle60_class_in_10s = -1;
    // Beside 8 threads of never-seen addresses: 30 clients sharing load1 at
    // its school, each waiting every Retry-After; load2's third device
    // within a minute; load3 with its token every 6 s.
    int shared_first_try = -1;
    int shared_in_40s = -1;
    double shared_s = -1;
    qint64 third_device_ms = -1;
    int token_rounds = 0;
    int token_refused = 0;
    // 12 of a new class's 30 names guessed at from elsewhere, then the
    // class at a never-used address.
    int guessed_class_first_try = -1;
    qint64 delayed_answer_max_ms = -1;
    // Beside 1,000 threads from never-seen addresses: a new class at a
    // never-used address, each pupil waiting every Retry-After.
    int strangers1000_class_first_try = -1;
    int strangers1000_class_refusals = -1;
    double strangers1000_class_s = -1;
    QString load;

    QString owners() const
    {
        return QStringLiteral("shared_first_try=%1 shared_in_40s=%2 shared_s=%3 third_device_ms=%4 "
                              "token_6s_refused=%5 token_6s_rounds=%6 guessed_class_first_try=%7 "
                              "delayed_answer_max_ms=%8 strangers1000_class_first_try=%9 "
                              "strangers1000_class_refusals=%10 strangers1000_class_s=%11")
            .arg(shared_first_try)
            .arg(shared_in_40s)
            .arg(QString::number(shared_s, 'f', 1))
            .arg(third_device_ms)
            .arg(token_refused)
            .arg(token_rounds)
            .arg(guessed_class_first_try)
            .arg(delayed_answer_max_ms)
            .arg(strangers1000_class_first_try)
            .arg(strangers1000_class_refusals)
            .arg(QString::number(strangers1000_class_s, 'f', 1));
    }

    QString fields() const
    {
        return QStringLiteral("trickle8_class_in_10s=%1 trickle8_token_ms=%2 guessed_probes=%3 "
                              "guessed_token_in_2s=%4 guessed_token_max_ms=%5 guessed_known_in=%6 "
                              "guessed_known_max_ms=%7 trickle60_new_user_tries=%8 trickle60_new_user_s=%9 "
                              "trickle60_class_in_10s=%10 %11 attacks_load_avg=%12")
            .arg(trickle8_class_in_10s)
            .arg(trickle8_token_ms)
            .arg(guessed_probes)
            .arg(guessed_token_in_2s)
            .arg(guessed_token_max_ms)
            .arg(guessed_known_in)
            .arg(guessed_known_max_ms)
            .arg(trickle60_new_user_tries)
            .arg(QString::number(trickle60_new_user_s, 'f', 1))
            .arg(trickle60_class_in_10s)
            .arg(owners())
            .arg(load);
    }
};

// A new class (load20 to load49) at a never-used address beside 1,000
// threads of the never-seen kind, each pupil waiting every Retry-After;
// false when the service did not start.
bool new_class_beside_strangers(const QString &server, const QString &d, const QStringList &extra,
                                AttackFigures &f)
{
    Service service;
    if (!service.start(server, d, extra))
        return false;
    const auto crowd = never_seen_trickle(service, 1000);
    QThread::sleep(20);
    std::vector<std::pair<int, double>> pupils(30);
    {
        std::vector<std::thread> learners;
        for (int i = 0; i < 30; ++i)
            learners.emplace_back([&, i] {
                pupils[size_t(i)] =
                    patient_sign_in(service, QStringLiteral("load%1").arg(20 + i), "10.9.0.1", 20);
            });
        for (std::thread &l : learners)
            l.join();
    }
    f.strangers1000_class_first_try =
        int(std::count_if(pupils.begin(), pupils.end(), [](const auto &p) { return p.first == 1; }));
    f.strangers1000_class_refusals = 0;
    f.strangers1000_class_s = 0;
    for (const auto &p : pupils) {
        f.strangers1000_class_refusals += p.first < 0 ? 20 : p.first - 1;
        f.strangers1000_class_s = p.first < 0 || f.strangers1000_class_s >= 999
                                      ? 999
                                      : std::max(f.strangers1000_class_s, p.second);
    }
    out << "beside 1,000 threads from never-seen addresses: a new class "
        << f.strangers1000_class_first_try << " of 30 in at the first try, refused "
        << f.strangers1000_class_refusals << " times in all, the last in after "
        << f.strangers1000_class_s << " s; the strangers: " << crowd->describe() << Qt::endl;
    service.stop();
    return true;
}

// A new class (load20 to load49) at a never-used address beside an attack,
// each on a service started afresh, each pupil waiting every Retry-After:
// one pupil's typo and a guesser at the class's address, each beside 1,000
// threads of never-seen addresses, and strangers who know the class's
// names.
struct ClassAttackFigures
{
    bool ran = false;
    // Per attack: the pupils in within 15 s (of 30), the seconds until the
    // last was in (999: one not in after 20 tries), and the refusals that
    // came after a Retry-After was obeyed.
    struct Class
    {
        int in_15s = -1;
        double last_s = -1;
        int refused_after_obeying = -1;
    };
    Class typo, guesser, roster;
    QString load;

    QString fields() const
    {
        QString s;
        const std::pair<const char *, const Class *> all[] = {{"typo", &typo}, {"guesser", &guesser}, {"roster", &roster}};
        for (const auto &c : all)
            s += QStringLiteral("%1_class_in_15s=%2 %1_class_s=%3 %1_refused_after_obeying=%4 ")
                     .arg(QLatin1String(c.first))
                     .arg(c.second->in_15s)
                     .arg(QString::number(c.second->last_s, 'f', 1))
                     .arg(c.second->refused_after_obeying);
        return s + QStringLiteral("class_attacks_load_avg=") + load;
    }
};

// The class signing in at once from `from` (pupil `typo`, if any, first
// mistyping its password and typing it again 2 s later), each pupil
// waiting every Retry-After.
ClassAttackFigures::Class class_beside(const Service &service, const std::string &from, int typo = -1)
{
    std::vector<std::pair<int, double>> pupils(30);
    std::vector<std::thread> learners;
    for (int i = 0; i < 30; ++i) {
        learners.emplace_back([&, i] {
            const QString user = QStringLiteral("load%1").arg(20 + i);
            QElapsedTimer t;
            t.start();
            if (i == typo && !service.sign_in(user, nullptr, from, "mistyped").empty())
                return;
            if (i == typo)
                QThread::sleep(2);
            pupils[size_t(i)] = patient_sign_in(service, user, from, 20);
            if (pupils[size_t(i)].first > 0)
                pupils[size_t(i)].second = t.elapsed() / 1000.0;
        });
    }
    for (std::thread &l : learners)
        l.join();
    ClassAttackFigures::Class c;
    c.in_15s = int(std::count_if(pupils.begin(), pupils.end(),
                                 [](const auto &p) { return p.first > 0 && p.second <= 15; }));
    c.last_s = 0;
    c.refused_after_obeying = 0;
    for (const auto &p : pupils) {
        c.refused_after_obeying += p.first < 0 ? 19 : std::max(0, p.first - 2);
        c.last_s = p.first < 0 || c.last_s >= 999 ? 999 : std::max(c.last_s, p.second);
    }
    out << "a new class at " << from.c_str() << ": " << c.in_15s << " of 30 in within 15 s, the last after "
        << c.last_s << " s, refused " << c.refused_after_obeying << " times after obeying a Retry-After"
        << Qt::endl;
    return c;
}

ClassAttackFigures class_attack_figures(const QString &server, const QString &d, const QStringList &extra)
{
    ClassAttackFigures f;
    const QStringList proxied = extra + QStringList{"--proxy", "127.0.0.1"};
    {
        Service service;
        if (!service.start(server, d, proxied))
            return f;
        const auto crowd = never_seen_trickle(service, 1000);
        QThread::sleep(20);
        out << "one typo beside 1,000 threads from never-seen addresses: ";
        f.typo = class_beside(service, "10.9.0.1", 0);
        out << "the strangers: " << crowd->describe() << Qt::endl;
        service.stop();
    }
    {
        Service service;
        if (!service.start(server, d, proxied))
            return f;
        const auto crowd = never_seen_trickle(service, 1000);
        // load5's password guessed at the class's address every 0.5 s.
        std::atomic<bool> stop{false};
        std::thread guesser([&] {
            while (!stop) {
                service.sign_in("load5", nullptr, "10.9.0.1", "guess");
                QThread::msleep(500);
            }
        });
        QThread::sleep(20);
        out << "a guesser at the class's address beside 1,000 threads from never-seen addresses: ";
        f.guesser = class_beside(service, "10.9.0.1");
        stop = true;
        guesser.join();
        out << "the strangers: " << crowd->describe() << Qt::endl;
        service.stop();
    }
    {
        Service service;
        if (!service.start(server, d, proxied))
            return f;
        // 33 addresses, fresh each wave, each sending the class's 30 names
        // with wrong passwords at once (each client back after its answer,
        // a second after a 429).
        QStringList senders;
        for (int a = 0; a < 33 * 30; ++a)
            senders << QStringLiteral("10.128.%1.%2").arg(a / 256).arg(a % 256);
        const Crowd roster(
            service, senders, 1,
            [](int a, int n) {
                const int address = a / 30;
                return Crowd::Attempt{QStringLiteral("load%1").arg(20 + a % 30), "wrong",
                                      QStringLiteral("10.%1.%2.%3")
                                          .arg(140 + address / 8)
                                          .arg(address % 8 * 32 + n / 256 % 32)
                                          .arg(n % 256)
                                          .toStdString()};
            },
            false);
        QThread::sleep(20);
        out << "the class's names tried with wrong passwords from 33 fresh addresses each wave: ";
        f.roster = class_beside(service, "10.9.0.1");
        out << "the roster: " << roster.describe() << Qt::endl;
        service.stop();
    }
    f.load = load_average();
    f.ran = true;
    return f;
}

// Strangers' attacks on sign-ins, each on a service started afresh, and
// what the owners get meanwhile: a class of 30 that signed in at its school
// before (so known there), load0 with the device token it got, pupil0 at
// the address it signed in from and with its token, a new user.
AttackFigures attack_figures(const QString &server, const QString &d, const QStringList &extra)
{
    AttackFigures f;
    const QStringList proxied{"--proxy", "127.0.0.1"};
    {
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        class_within(service, "10.3.0.1", 600);
        std::string device;
        sign_in_on_device(service, "load0", "10.5.0.1", "load-test+password", &device);
        const auto crowd = never_seen_trickle(service, 8);
        QThread::sleep(10);
        f.trickle8_token_ms = sign_in_on_device(service, "load0", "10.5.0.2", "load-test+password", &device);
        f.trickle8_class_in_10s = class_within(service, "10.3.0.1", 10).first;
        out << "beside 8 threads from never-seen addresses: load0 with its token at a new address "
            << (f.trickle8_token_ms < 0 ? QStringLiteral("refused") : QString::number(f.trickle8_token_ms) + " ms")
            << "; the strangers: " << crowd->describe() << Qt::endl;
        service.stop();
    }
    {
        // Honest insiders beside strangers: none ranks below them.
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        service.sign_in("load1", nullptr, "10.3.0.3");
        std::string token;
        sign_in_on_device(service, "load3", "10.3.0.5", "load-test+password", &token);
        const auto crowd = never_seen_trickle(service, 8);
        QThread::sleep(10);
        std::vector<std::pair<int, double>> shared(30);
        {
            std::vector<std::thread> clients;
            for (int i = 0; i < 30; ++i)
                clients.emplace_back([&, i] { shared[size_t(i)] = patient_sign_in(service, "load1", "10.3.0.3", 40); });
            for (std::thread &c : clients)
                c.join();
        }
        f.shared_first_try = int(std::count_if(shared.begin(), shared.end(), [](const auto &s) { return s.first == 1; }));
        f.shared_in_40s = int(std::count_if(shared.begin(), shared.end(),
                                            [](const auto &s) { return s.first > 0 && s.second <= 40; }));
        for (const auto &one : shared)
            f.shared_s = one.first < 0 || f.shared_s >= 999 ? 999 : std::max(f.shared_s, one.second);
        service.sign_in("load2", nullptr, "10.3.0.4");
        service.sign_in("load2", nullptr, "10.3.0.4");
        QString refused;
        service.sign_in("load2", &f.third_device_ms, "10.3.0.4", "load-test+password", &refused);
        if (!refused.isEmpty())
            f.third_device_ms = -1;
        QElapsedTimer t;
        t.start();
        for (; f.token_rounds < 10; ++f.token_rounds) {
            if (sign_in_on_device(service, "load3", "10.3.0.5", "load-test+password", &token) < 0)
                ++f.token_refused;
            QThread::msleep(ulong(std::max(qint64(0), 6000LL * (f.token_rounds + 1) - t.elapsed())));
        }
        out << "beside 8 threads from never-seen addresses: 30 clients sharing one account at its school "
            << f.shared_first_try << " in at the first try, " << f.shared_in_40s << " within 40 s (the last after "
            << f.shared_s << " s); an owner's third device within a minute "
            << (f.third_device_ms < 0 ? QStringLiteral("refused: ") + refused
                                      : QString::number(f.third_device_ms) + " ms")
            << "; a token every 6 s refused " << f.token_refused << " of " << f.token_rounds
            << "; the strangers: " << crowd->describe() << Qt::endl;
        service.stop();
    }
    {
        // Guesses elsewhere at 12 of a new class's names: the class at a
        // never-used address, each pupil's answer timed.
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        {
            std::vector<std::thread> guessers;
            for (int i = 0; i < 12; ++i)
                guessers.emplace_back([&, i] {
                    for (int n = 0; n < 24; ++n)
                        service.sign_in(QStringLiteral("load%1").arg(20 + i), nullptr, never_seen_address(), "wrong");
                });
            for (std::thread &g : guessers)
                g.join();
        }
        std::vector<qint64> ms(30, -1);
        std::vector<bool> in(30, false);
        {
            std::vector<std::thread> learners;
            for (int i = 0; i < 30; ++i)
                learners.emplace_back([&, i] {
                    in[size_t(i)] =
                        !service.sign_in(QStringLiteral("load%1").arg(20 + i), &ms[size_t(i)], "10.3.0.9").empty();
                });
            for (std::thread &l : learners)
                l.join();
        }
        f.guessed_class_first_try = int(std::count(in.begin(), in.end(), true));
        f.delayed_answer_max_ms = *std::max_element(ms.begin(), ms.begin() + 12);
        out << "a new class at a never-used address, 12 of its names guessed at elsewhere: "
            << f.guessed_class_first_try << " of 30 in at the first try; the guessed ones answered within "
            << f.delayed_answer_max_ms << " ms" << Qt::endl;
        service.stop();
    }
    {
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        std::string device;
        sign_in_on_device(service, "pupil0", "10.3.0.2", "load-test+password", &device);
        QStringList addresses;
        for (int t = 0; t < 40; ++t)
            addresses << QStringLiteral("10.128.0.%1").arg(t);
        Crowd crowd(
            service, addresses, 1,
            [](int, int) { return Crowd::Attempt{"pupil0", "wrong", never_seen_address()}; }, false);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 45000) {
            QThread::sleep(3);
            ++f.guessed_probes;
            std::string kept = device;
            const qint64 token_ms = sign_in_on_device(service, "pupil0", "10.3.0.2", "load-test+password", &kept);
            if (token_ms >= 0 && token_ms < 2000)
                ++f.guessed_token_in_2s;
            f.guessed_token_max_ms = std::max(f.guessed_token_max_ms, token_ms < 0 ? 99999 : token_ms);
            const qint64 known_ms = sign_in_on_device(service, "pupil0", "10.3.0.2", "load-test+password", nullptr);
            if (known_ms >= 0)
                ++f.guessed_known_in;
            f.guessed_known_max_ms = std::max(f.guessed_known_max_ms, known_ms < 0 ? 99999 : known_ms);
        }
        out << "beside 40 threads guessing pupil0's password from fresh addresses for 45 s: pupil0 with its "
            << "token in within 2 s " << f.guessed_token_in_2s << " of " << f.guessed_probes << " times (at most "
            << f.guessed_token_max_ms << " ms), at its address without it " << f.guessed_known_in << " of "
            << f.guessed_probes << " (at most " << f.guessed_known_max_ms << " ms); the guessers: "
            << crowd.describe() << Qt::endl;
        service.stop();
    }
    {
        Service service;
        if (!service.start(server, d, extra + proxied))
            return f;
        class_within(service, "10.3.0.1", 600);
        const auto crowd = never_seen_trickle(service, 60);
        QThread::sleep(45);
        std::tie(f.trickle60_new_user_tries, f.trickle60_new_user_s) =
            patient_sign_in(service, "load10", "10.8.0.1", 15);
        f.trickle60_class_in_10s = class_within(service, "10.3.0.1", 10).first;
        out << "beside 60 threads from never-seen addresses: a new user waiting each Retry-After in after "
            << f.trickle60_new_user_tries << " tries (" << f.trickle60_new_user_s << " s); the strangers: "
            << crowd->describe() << Qt::endl;
        service.stop();
    }
    if (!new_class_beside_strangers(server, d, extra + proxied, f))
        return f;
    f.load = load_average();
    f.ran = true;
    return f;
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // A connection the service closes fails a send, not the program.
    signal(SIGPIPE, SIG_IGN);
    QLoggingCategory::setFilterRules("*.debug=false");
    QString server = QCoreApplication::applicationDirPath()
        + "/../../spelling_server/quillory-spelling-server";
    int seconds = 20, clients = 50, slow = 200, flood_count = 130 * kPerAddress;
    QString only; // "throttle": the throttle's figures alone
    // The service ranks suggestions with the built language data.
    QStringList extra{"--language-data", LANGUAGE_DATA_DIR};
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == "--server")
            server = args[i + 1];
        else if (args[i] == "--seconds")
            seconds = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--clients")
            clients = std::max(1, args[i + 1].toInt());
        else if (args[i] == "--slow")
            slow = std::max(0, args[i + 1].toInt());
        else if (args[i] == "--budget")
            extra += QStringList{"--spelling-budget-ms", args[i + 1]};
        else if (args[i] == "--flood")
            flood_count = std::max(0, args[i + 1].toInt());
        else if (args[i] == "--only")
            only = args[i + 1];
    }
    // A descriptor per flood connection.
    rlimit files{};
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }
    if (!QFile::exists(server)) {
        QTextStream(stderr) << "spelling-load: no service at " << server << " (build it, or give --server)\n";
        return 1;
    }
    QTemporaryDir dir;
    // The services' logs are kept when asked for.
    if (qEnvironmentVariableIsSet("SPELLING_LOAD_KEEP")) {
        dir.setAutoRemove(false);
        QTextStream(stderr) << "spelling-load: the services' files are in " << dir.path() << "\n";
    }
    const QString d = dir.path();
    QProcess openssl;
    openssl.start("openssl", {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                              "-nodes", "-keyout", d + "/key.pem", "-out", d + "/cert.pem", "-days", "1",
                              "-subj", "/CN=localhost"});
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        QTextStream(stderr) << "spelling-load: openssl could not make a certificate\n";
        return 1;
    }
    // 50 accounts with the service's own PBKDF2 count, added 8 at a time.
    std::vector<std::unique_ptr<QProcess>> adding;
    for (int i = 0; i < 50; ++i) {
        if (adding.size() == 8) {
            adding.front()->waitForFinished(60000);
            adding.erase(adding.begin());
        }
        adding.push_back(std::make_unique<QProcess>());
        adding.back()->start(server, {"--accounts", d + "/accounts", "--add-user",
                                      QStringLiteral("load%1").arg(i)});
        adding.back()->write(QByteArray(kPassword) + "\n");
        adding.back()->closeWriteChannel();
    }
    for (auto &p : adding)
        p->waitForFinished(60000);
    // pupil0, of a class at a school, with the service's own count too, and
    // in the cheaply hashed accounts.
    for (const QString &file : {QStringLiteral("accounts"), QStringLiteral("cheap-accounts")}) {
        QProcess add;
        add.start(server, QStringList{"--accounts", d + "/" + file, "--add-user", "pupil0"}
                              + (file == "accounts" ? QStringList() : QStringList{"--iterations", "1000"}));
        add.write(QByteArray(kPassword) + "\n");
        add.closeWriteChannel();
        add.waitForFinished(60000);
    }
    // And 2 with a cheap PBKDF2 count, so that a flood of sign-ins, each
    // hashed, fits in seconds (an unknown user costs the same count).
    for (int i = 0; i < 2; ++i) {
        QProcess add;
        add.start(server, {"--accounts", d + "/cheap-accounts", "--add-user", QStringLiteral("cheap%1").arg(i),
                           "--iterations", "1000"});
        add.write(QByteArray(kPassword) + "\n");
        add.closeWriteChannel();
        add.waitForFinished(60000);
    }

    if (only == "device") {
        const DeviceFigures device = device_figures(server, d, extra);
        out << device.fields() << Qt::endl;
        return device.ran ? 0 : 1;
    }
    if (only == "ipv6" && qEnvironmentVariableIsEmpty("SPELLING_LOAD_NETNS")) {
        // Again in a user and network namespace of its own, where fd00::/16
        // is routed to the loopback device: its addresses and connections
        // stay inside.
        qputenv("SPELLING_LOAD_NETNS", "1");
        return QProcess::execute("unshare", QStringList{"-rn", "sh", "-c",
                                                         "ip link set lo up && ip -6 route add local fd00::/16 dev lo"
                                                         " && exec \"$0\" \"$@\""}
                                                + args);
    }
    if (only == "ipv6") {
        SpellingXml xml;
        QString elements;
        xml.text_to_spelling_xml("Helo, wrld! We went to gether.", elements);
        const Ipv6Figures v6 = ipv6_figures(server, d, extra, flood_count, spelling_request_envelope(elements, 1, "US"));
        out << v6.fields() << Qt::endl;
        return v6.ran ? 0 : 1;
    }
    if (only == "stops") {
        const StopFigures stops = stop_figures(server, d, extra);
        out << stops.fields() << Qt::endl;
        return stops.ran ? 0 : 1;
    }
    if (only == "names") {
        const NameFigures names = name_figures(server, d);
        out << names.fields() << Qt::endl;
        return names.ran ? 0 : 1;
    }
    if (only == "log") {
        const LogFigures logged = log_figures(server, d);
        out << logged.fields() << Qt::endl;
        return logged.ran ? 0 : 1;
    }
    if (only == "new-class") {
        AttackFigures f;
        f.ran = new_class_beside_strangers(server, d, extra + QStringList{"--proxy", "127.0.0.1"}, f);
        out << QStringLiteral("strangers1000_class_first_try=%1 strangers1000_class_refusals=%2 "
                              "strangers1000_class_s=%3 new_class_load_avg=%4")
                   .arg(f.strangers1000_class_first_try)
                   .arg(f.strangers1000_class_refusals)
                   .arg(QString::number(f.strangers1000_class_s, 'f', 1))
                   .arg(load_average())
            << Qt::endl;
        return f.ran ? 0 : 1;
    }
    if (only == "class-attacks") {
        const ClassAttackFigures f = class_attack_figures(server, d, extra);
        out << f.fields() << Qt::endl;
        return f.ran ? 0 : 1;
    }
    if (only == "attacks") {
        const AttackFigures attacks = attack_figures(server, d, extra);
        out << attacks.fields() << Qt::endl;
        return attacks.ran ? 0 : 1;
    }
    if (only == "turns" || only == "strangers") {
        const TurnsFigures turns = turns_figures(server, d, extra, only == "strangers");
        out << turns.fields() << Qt::endl;
        return turns.ran ? 0 : 1;
    }
    if (only == "throttle") {
        const ThrottleFigures throttled = throttle_figures(server, d, extra);
        out << throttled.fields() << Qt::endl;
        return throttled.ran ? 0 : 1;
    }

    const QList<QByteArray> bodies = make_bodies(kTexts);
    out << "texts: " << bodies.size() << " of " << kTextChars << " characters, about "
        << kMisspellings << " misspellings each; " << seconds << " s per run; "
        << QThread::idealThreadCount() << " processors" << Qt::endl;

    // The load clients stand for many users: no limit per address.
    const QStringList unlimited = extra + QStringList{"--max-connections-per-address", "0"};
    Service one;
    if (!one.start(server, d, unlimited)) {
        QTextStream(stderr) << "spelling-load: the service did not start (" << d << "/server.log)\n";
        return 1;
    }
    qint64 one_text_ms = -1;
    {
        // What one text gets alone, once the service has its language data.
        warm_up(one, bodies.last());
        auto client = one.client();
        const std::string cookie = one.sign_in("load0");
        Reported reported;
        QElapsedTimer t;
        t.start();
        check(*client, cookie, bodies.first(), &reported);
        one_text_ms = t.elapsed();
        out << "one text alone: " << one_text_ms << " ms, " << reported.words << " words reported, "
            << reported.bare << " without suggestions" << Qt::endl;
    }
    RunFigures single;
    run_clients(one, bodies.mid(1), 1, seconds, single);
    one.stop();
    out << "1 client: " << describe(single) << Qt::endl;

    Service many;
    if (!many.start(server, d, unlimited))
        return 1;
    warm_up(many, bodies.last());
    RunFigures load;
    run_clients(many, bodies.mid(1), clients, seconds, load);
    out << clients << " clients: " << describe(load) << "; meanwhile " << load.logins.size()
        << " sign-ins, p99 " << percentile(load.logins, 0.99) << " ms" << Qt::endl;

    // Normal requests beside the slow connections.
    std::atomic<bool> stop_slow{false};
    std::atomic<int> opened{0};
    std::thread slow_thread(hold_slow_connections, std::cref(many), slow, std::cref(stop_slow),
                            std::ref(opened));
    for (int i = 0; i < 50 && opened < slow; ++i)
        QThread::msleep(100);
    QThread::sleep(2);
    qint64 slow_probe = 0;
    int slow_errors = 0;
    SpellingXml xml;
    QString elements;
    xml.text_to_spelling_xml("Helo, wrld! We went to gether.", elements);
    const QByteArray sentence = spelling_request_envelope(elements, 1, "US");
    const auto timed = [&slow_probe](auto request) {
        QElapsedTimer t;
        t.start();
        const bool ok = request();
        slow_probe = std::max(slow_probe, t.elapsed());
        return ok;
    };
    for (int i = 0; i < 5; ++i) {
        std::string cookie;
        auto client = many.client();
        httplib::Client plain("127.0.0.1", many.http_port);
        if (!timed([&] { return !(cookie = many.sign_in("load1")).empty(); })
            || !timed([&] { return check(*client, cookie, sentence); })
            || !timed([&] {
                   const auto res = plain.Post("/orvane/cgi/wizbridge", {{"Cookie", cookie}},
                                               sentence.toStdString(), "text/xml");
                   return res && res->status == 200;
               }))
            ++slow_errors;
        QThread::sleep(1);
    }
    stop_slow = true;
    slow_thread.join();
    many.stop();
    out << opened << " slow connections open: a sign-in, a check over HTTPS and one over HTTP "
        << "each took at most " << slow_probe << " ms, errors " << slow_errors << Qt::endl;

    // The service with its default limits.
    Service guarded;
    if (!guarded.start(server, d, extra))
        return 1;
    warm_up(guarded, bodies.last());
    const qint64 probe_ms = probe(guarded, sentence);
    out << "a sign-in and a check, nothing else running, took at most " << probe_ms << " ms" << Qt::endl;
    int slow_honest_ok = 0;
    const qint64 flood_probe_ms = flood_probe(guarded, flood_count, sentence, slow_honest_ok);
    guarded.stop();
    Service chunked;
    if (!chunked.start(server, d, extra))
        return 1;
    const double chunked_peak_mb = chunked_peak(chunked);
    chunked.stop();
    Service hostile;
    if (!hostile.start(server, d, extra))
        return 1;
    const double hostile_peak_mb = hostile_peak(hostile, bodies.first());
    const double framing_peak_mb = framing_peak(hostile);
    hostile.stop();
    // A class behind one address, with the service's default limits.
    Service classroom;
    if (!classroom.start(server, d, extra))
        return 1;
    const double class_at_once_s = class_signin(classroom, 0);
    const double class_mistyped_s = class_signin(classroom, 9);
    classroom.stop();
    const double class_signin_s =
        class_at_once_s < 0 || class_mistyped_s < 0 ? -1 : std::max(class_at_once_s, class_mistyped_s);
    const ThrottleFigures throttled = throttle_figures(server, d, extra);
    if (!throttled.ran)
        return 1;
    const DeviceFigures device = device_figures(server, d, extra);
    if (!device.ran)
        return 1;

    const double scale = single.rps > 0 ? load.rps / single.rps : 0;
    out << "single_rps=" << QString::number(single.rps, 'f', 2) << " rps_" << clients << "="
        << QString::number(load.rps, 'f', 2) << " scale=" << QString::number(scale, 'f', 2)
        << " p50_ms=" << percentile(load.latencies, 0.5) << " p99_ms=" << percentile(load.latencies, 0.99)
        << " login_p99_ms=" << percentile(load.logins, 0.99) << " errors="
        << single.errors + load.errors + slow_errors + (flood_probe_ms < 0 ? 1 : 0) + (probe_ms < 0 ? 1 : 0)
               + (class_signin_s < 0 ? 1 : 0)
        << " login_refusals=" << single.login_refusals + load.login_refusals
        << " slow_probe_ms=" << slow_probe << " flood_probe_ms=" << flood_probe_ms
        << " slow_honest=" << slow_honest_ok
        << " chunked_peak_mb=" << QString::number(chunked_peak_mb, 'f', 1) << " bare_share="
        << QString::number(load.reported.words ? double(load.reported.bare) / load.reported.words : 0, 'f', 3)
        << " text_ms=" << one_text_ms << " class_signin_s=" << QString::number(class_signin_s, 'f', 2)
        << " hostile_peak_mb=" << QString::number(hostile_peak_mb, 'f', 1) << " probe_ms=" << probe_ms
        << " framing_peak_mb=" << QString::number(framing_peak_mb, 'f', 1)
        << ' ' << throttled.fields() << ' ' << device.fields() << Qt::endl;
    return 0;
}
