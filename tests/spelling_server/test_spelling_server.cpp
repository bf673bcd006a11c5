// The spelling service as the editor meets it: a real server on loopback
// ports with a temporary accounts file and a certificate made for the test.
#include <QtNetwork>
#include <QtTest>

#include <httplib.h>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <csignal>
#include <unistd.h>

#include "LocalSpellingService.h"
#include "MoveIntoPlace.h"
#include "SpellingXml.h"

namespace {

const QString kPassword = QStringLiteral("s3cret p+ss&1");
const char kPasswordForm[] = "s3cret+p%2Bss%261";

QByteArray login_form(const QByteArray &user, const QByteArray &password)
{
    return "form=signinAction&user=" + user + "&password=" + password
        + "&affiliate_id=QUILLORY-WIN-X86&rememberme=off&subAction=";
}

// A client of the service's encrypted port (the certificate is not checked).
std::unique_ptr<httplib::Client> https(const LocalSpellingService &service)
{
    auto c = std::make_unique<httplib::Client>("https://127.0.0.1:" + std::to_string(service.https_port));
    c->enable_server_certificate_verification(false);
    c->set_read_timeout(30, 0);
    return c;
}

// The seconds a reply told to wait ("The service is busy", 429, as a
// loaded machine's service answers when no hashing turn is near); 0 when it
// is no such reply.
int busy_wait_seconds(int status, const std::string &body, const std::string &retry_after)
{
    if (status != 429 || body.find("is busy") == std::string::npos)
        return 0;
    return std::max(1, std::atoi(retry_after.c_str()));
}

// A sign-in as an honest client sends it (the editor alike): told that the
// service is busy, it asks again after the wait it was told, for up to three
// minutes, so that what a row holds does not depend on the machine's load.
httplib::Result obeying_busy(const std::function<httplib::Result()> &send)
{
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        httplib::Result res = send();
        const int wait = res ? busy_wait_seconds(res->status, res->body, res->get_header_value("Retry-After")) : 0;
        if (wait == 0 || waited.elapsed() > 180000)
            return res;
        QThread::sleep(unsigned(wait));
    }
}

// A sign-in from address (named by the trusted proxy's header); the reply's
// status, and "signed in" or the reply's text. obey: asks again when told
// that the service is busy (see obeying_busy()).
QString sign_in_from(const LocalSpellingService &service, const QByteArray &address,
                     const QByteArray &user, const QByteArray &password, bool obey = false)
{
    const auto send = [&] {
        return https(service)->Post("/orvane/cgi/login", {{"X-Forwarded-For", address.toStdString()}},
                                    login_form(user, password).toStdString(), "application/x-www-form-urlencoded");
    };
    const auto res = obey ? obeying_busy(send) : send();
    if (!res)
        return QStringLiteral("no reply");
    if (res->has_header("Set-Cookie"))
        return QStringLiteral("signed in");
    return QString::number(res->status) + ' ' + QString::fromStdString(res->body);
}

// How long a service told to stop may take to end: generous, a service
// that misses the stop never ends.
constexpr int kEndsWithinMs = 10000;

// Sends SIGTERM to a running service and waits kEndsWithinMs for it to end;
// false (the service then killed) when it did not.
bool ends_on_sigterm(QProcess &service)
{
    if (::kill(pid_t(service.processId()), SIGTERM) != 0)
        return false;
    const bool ended = service.waitForFinished(kEndsWithinMs);
    if (!ended) {
        service.kill();
        service.waitForFinished();
    }
    return ended;
}

// A process that ends with the test; when asked, SIGTERM is held back from
// it, so that one sent at once waits until the service takes signals.
class StarterProcess : public QProcess
{
public:
    bool hold_sigterm = false;

protected:
    void setupChildProcess() override
    {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (hold_sigterm) {
            sigset_t held;
            sigemptyset(&held);
            sigaddset(&held, SIGTERM);
            sigprocmask(SIG_BLOCK, &held, nullptr);
        }
    }
};

// A loopback port free right now.
int free_port()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

// Whether process pid runs (and is not a zombie).
bool running(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const int end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) != "Z";
}

// A child of parent running program (its canonical path); 0 when none.
pid_t child_running(pid_t parent, const QString &program)
{
    for (const QString &entry : QDir("/proc").entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = pid_t(entry.toInt(&number));
        QFile stat("/proc/" + entry + "/stat");
        if (!number || !stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray text = stat.readAll();
        const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toInt() == parent
            && QFileInfo("/proc/" + entry + "/exe").canonicalFilePath() == program)
            return pid;
    }
    return 0;
}

// The device token a sign-in's reply gives (empty when none).
std::string device_cookie(const httplib::Response &res)
{
    for (size_t i = 0; i < res.get_header_value_count("Set-Cookie"); ++i) {
        const std::string cookie = res.get_header_value("Set-Cookie", i);
        if (cookie.rfind("orvaneDevice=", 0) == 0)
            return cookie.substr(13, cookie.find(';') - 13);
    }
    return std::string();
}

// Sign-ins sent at once from address, one for each of users; their
// replies as sign_in_from() tells them.
QStringList sign_ins_at_once(const LocalSpellingService &service, const QByteArray &address,
                             const QByteArrayList &users, const QByteArray &password)
{
    std::vector<std::thread> threads;
    QStringList replies;
    std::mutex mutex;
    for (const QByteArray &user : users) {
        threads.emplace_back([&, user] {
            const QString reply = sign_in_from(service, address, user, password);
            std::lock_guard<std::mutex> lock(mutex);
            replies << reply;
        });
    }
    for (std::thread &t : threads)
        t.join();
    return replies;
}

// A socket to the service, over TLS (any certificate) when secure.
std::unique_ptr<QTcpSocket> raw_socket(const LocalSpellingService &service, bool secure)
{
    if (!secure) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, quint16(service.http_port));
        socket->waitForConnected(10000);
        return socket;
    }
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    socket->connectToHostEncrypted("127.0.0.1", quint16(service.https_port));
    socket->waitForEncrypted(10000);
    return socket;
}

// Sends head and then body, and returns all the service answers until it
// closes the connection (or 30 s pass): the body is never finished, so only
// a service that answers while reading it replies at all. A body whose last
// line has no end goes on growing, a byte every half second, for 12 s (never
// silent long enough to be closed for it, and well within the time for a
// whole request, 15 s); *closed_while_sending tells whether the service
// closed the connection meanwhile.
QByteArray send_unfinished(QTcpSocket &socket, const QByteArray &head, const QByteArray &body,
                           bool *closed_while_sending = nullptr)
{
    socket.write(head);
    for (int at = 0; at < body.size() && socket.state() == QAbstractSocket::ConnectedState;
         at += 64 * 1024) {
        socket.write(body.mid(at, 64 * 1024));
        socket.waitForBytesWritten(10000);
    }
    if (!body.isEmpty() && !body.endsWith('\n')) {
        for (int i = 0; i < 24 && socket.state() == QAbstractSocket::ConnectedState; ++i) {
            socket.write(body.right(1));
            socket.waitForDisconnected(500);
        }
        if (closed_while_sending)
            *closed_while_sending = socket.state() != QAbstractSocket::ConnectedState;
    }
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    while (socket.state() == QAbstractSocket::ConnectedState && clock.elapsed() < 30000) {
        socket.waitForReadyRead(1000);
        reply += socket.readAll();
    }
    return reply + socket.readAll();
}

// The listen backlog of the TCP socket listening on 127.0.0.1:port, as the
// kernel's socket diagnostics tell it; -1 when it cannot be found.
int listen_backlog(int port)
{
    const int fd = socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0)
        return -1;
    struct
    {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } query{};
    query.header.nlmsg_len = sizeof query;
    query.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    query.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    query.request.sdiag_family = AF_INET;
    query.request.sdiag_protocol = IPPROTO_TCP;
    query.request.idiag_states = 1 << 10; // listening
    int backlog = -1;
    if (send(fd, &query, sizeof query, 0) == ssize_t(sizeof query)) {
        alignas(nlmsghdr) char buffer[65536];
        for (bool done = false; !done;) {
            ssize_t got = recv(fd, buffer, sizeof buffer, 0);
            if (got <= 0)
                break;
            for (auto *h = reinterpret_cast<nlmsghdr *>(buffer); NLMSG_OK(h, size_t(got));
                 h = NLMSG_NEXT(h, got)) {
                if (h->nlmsg_type == NLMSG_DONE || h->nlmsg_type == NLMSG_ERROR) {
                    done = true;
                    break;
                }
                const auto *m = static_cast<const inet_diag_msg *>(NLMSG_DATA(h));
                if (ntohs(m->id.idiag_sport) == port)
                    backlog = int(m->idiag_wqueue);
            }
        }
    }
    close(fd);
    return backlog;
}

// Sends bytes one at a time, step_ms apart, until the service closes the
// connection, all are sent or at most max_ms have passed.
void trickle(QTcpSocket &socket, const QByteArray &bytes, int step_ms, int max_ms)
{
    QElapsedTimer clock;
    clock.start();
    for (int i = 0; i < bytes.size() && socket.state() == QAbstractSocket::ConnectedState
                    && clock.elapsed() < max_ms; ++i) {
        socket.write(bytes.mid(i, 1));
        socket.waitForDisconnected(step_ms);
    }
}

// A connection from source (a loopback address) to 127.0.0.1:port; a TLS
// handshake, if any, starts with startClientEncryption() (any certificate).
std::unique_ptr<QSslSocket> connection_from(const char *source, int port)
{
    auto socket = std::make_unique<QSslSocket>();
    socket->setPeerVerifyMode(QSslSocket::VerifyNone);
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in from{}, to{};
    from.sin_family = to.sin_family = AF_INET;
    to.sin_port = htons(quint16(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (fd >= 0
        && (inet_pton(AF_INET, source, &from.sin_addr) != 1
            || ::bind(fd, reinterpret_cast<sockaddr *>(&from), sizeof from) != 0
            || ::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) != 0
            || !socket->setSocketDescriptor(fd)))
        ::close(fd);
    return socket;
}

// Sends bytes on socket and reads the reply until its whole body (as long
// as its Content-Length) has come, the connection closes or 10 s pass.
QByteArray exchange(QSslSocket &socket, const QByteArray &bytes)
{
    socket.write(bytes);
    QByteArray reply;
    QElapsedTimer clock;
    clock.start();
    const QRegularExpression length("\r\nContent-Length: *(\\d+)\r\n",
                                    QRegularExpression::CaseInsensitiveOption);
    while (clock.elapsed() < 10000) {
        reply += socket.readAll();
        const int end = reply.indexOf("\r\n\r\n");
        const QRegularExpressionMatch m = length.match(QString::fromLatin1(reply.left(end + 2)));
        if (end >= 0 && m.hasMatch() && reply.size() >= end + 4 + m.captured(1).toInt())
            break;
        if (!socket.waitForReadyRead(1000) && socket.state() != QAbstractSocket::ConnectedState)
            break;
    }
    return reply + socket.readAll();
}

// Chunks of 64 KiB making about bytes.
QByteArray chunks(int bytes)
{
    QByteArray body;
    for (int sent = 0; sent < bytes; sent += 64 * 1024)
        body += "10000\r\n" + QByteArray(64 * 1024, 'x') + "\r\n";
    return body;
}

} // namespace

class TestSpellingServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void login_outcomes_data();
    void login_outcomes();
    void login_refused_over_plain_http();
    void client_address_from_a_trusted_proxy_data();
    void client_address_from_a_trusted_proxy();
    void unnamed_client_refused_data();
    void unnamed_client_refused();
    void password_in_query_refused_data();
    void password_in_query_refused();
    void session_ends_with_its_account_data();
    void session_ends_with_its_account();
    void new_session_outlives_the_old_one_data();
    void new_session_outlives_the_old_one();
    void accounts_file_not_whole_ends_nothing_data();
    void accounts_file_not_whole_ends_nothing();
    void accounts_file_written_in_place_ends_nothing();
    void names_read_one_way_in_the_log();
    void account_commands_at_once_lose_nothing();
    void add_user_says_what_it_did();
    void spelling_needs_a_session_data();
    void spelling_needs_a_session();
    void corrects_text_data();
    void corrects_text();
    void spelling_over_plain_http();
    void word_without_suggestions_reported();
    void bad_requests_data();
    void bad_requests();
    void oversized_body_refused();
    void refused_requests_end_their_connection_data();
    void refused_requests_end_their_connection();
    void chunked_bodies_read_data();
    void chunked_bodies_read();
    void range_ignored_data();
    void range_ignored();
    void reply_has_a_deadline();
    void parallel_wrong_passwords_counted();
    void throttle_fair_to_honest_users_data();
    void throttle_fair_to_honest_users();
    void class_signs_in_at_once_data();
    void class_signs_in_at_once();
    void flood_of_addresses_shuts_nobody_out_data();
    void flood_of_addresses_shuts_nobody_out();
    void sign_ins_wait_in_bounds();
    void busy_hashing_answers_with_the_wait();
    void refusals_summed_in_the_log_data();
    void refusals_summed_in_the_log();
    void device_token_keeps_its_owner_in();
    void connections_limited_per_address();
    void tls_handshake_has_its_own_deadline();
    void silence_allowed_as_set();
    void slow_connections_closed();
    void busiest_address_gives_way_first_data();
    void busiest_address_gives_way_first();
    void command_line_errors_data();
    void command_line_errors();
    void stops_at_any_moment_data();
    void stops_at_any_moment();
    void stops_while_language_data_loads_data();
    void stops_while_language_data_loads();
    void ends_with_its_starter_data();
    void ends_with_its_starter();
    void scripted_replies();

private:
    QString path(const char *name) const { return server_.path(name); }
    std::string cookie_for(const QByteArray &user, const QByteArray &password);
    QByteArray post_spelling(httplib::Client &client, const std::string &cookie,
                             const QByteArray &body, int *status = nullptr);

    LocalSpellingService server_{SPELLING_SERVER_PATH};
    std::string cookie_;
};

void TestSpellingServer::initTestCase()
{
    QVERIFY2(server_.make_certificate(), qPrintable(server_.errors()));
    QVERIFY(server_.add_user("alice", kPassword.toUtf8()));
    QVERIFY(server_.add_user("bob", kPassword.toUtf8(), "--lock-user"));
    QVERIFY(server_.add_user("carol", kPassword.toUtf8(), "--delete-user"));

    QFile descriptions(path("descriptions.txt"));
    QVERIFY(descriptions.open(QIODevice::WriteOnly));
    descriptions.write("world The earth and its people.\r\nworld A large group.\r\n"
                       "together With each other.\n");
    descriptions.close();

    QVERIFY2(server_.start({"--descriptions", path("descriptions.txt"), "--proxy", "127.0.0.1",
                            // Every word gets its suggestions however busy the machine is.
                            "--spelling-budget-ms", "600000"}),
             qPrintable(server_.errors()));
    cookie_ = cookie_for("alice", kPasswordForm);
    QVERIFY(!cookie_.empty());
}

void TestSpellingServer::cleanupTestCase()
{
    server_.stop();
    QCOMPARE(server_.exit_code(), 0);
    const QByteArray log = server_.log().toUtf8();
    // Neither passwords nor the user's words reach the log.
    QVERIFY(!log.contains("s3cret"));
    QVERIFY(!log.contains("wrld"));
    QVERIFY(!log.contains("colour"));
    QVERIFY(log.contains("POST /orvane/cgi/wizbridge 200"));
    // Failed sign-ins name the user and the address; what came from the
    // request cannot start a line of its own. (Each of those rows came
    // from an address of its own, so its refusal is the first of its
    // address and logged in full, however many other refusals the
    // loopback address had in that minute.)
    QVERIFY2(log.contains("sign-in refused: user \"nobody\" from 10.77.0.3\n"), log.constData());
    QVERIFY(log.contains("sign-in refused: user \"proxied0\" from 10.40.0.1"));
    QVERIFY(log.contains("sign-in refused: user \"proxied0\" from 10.41.0.1"));
    // A name with spaces reads as one name.
    QVERIFY(log.contains("sign-in refused: user \"pupil0 from 10.0.0.1\" from 10.9.9.9\n"));
    QVERIFY2(log.contains("sign-in refused: user \"eve\\x0a2026-01-01T00:00:00.000 signed in: user root\" "
                          "from 10.77.0.4\n"),
             log.constData());
    QVERIFY(log.contains("/orvane/cgi/x\\x0d\\x0aforged 404"));
    for (const QByteArray &line : log.trimmed().split('\n'))
        QVERIFY2(QRegularExpression("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}[+-]\\d\\d:\\d\\d ")
                     .match(QString::fromUtf8(line)).hasMatch(),
                 line.constData());
}

std::string TestSpellingServer::cookie_for(const QByteArray &user, const QByteArray &password)
{
    const auto res = obeying_busy([&] {
        return https(server_)->Post("/orvane/cgi/login", login_form(user, password).toStdString(),
                                    "application/x-www-form-urlencoded");
    });
    if (!res || !res->has_header("Set-Cookie"))
        return {};
    const std::string header = res->get_header_value("Set-Cookie");
    return header.substr(0, header.find(';'));
}

QByteArray TestSpellingServer::post_spelling(httplib::Client &client, const std::string &cookie,
                                             const QByteArray &body, int *status)
{
    httplib::Headers headers;
    if (!cookie.empty())
        headers.emplace("Cookie", cookie);
    // As long as the tests' services may take (--spelling-budget-ms): a
    // dictionary used for the first time loads on a loaded machine for
    // longer than the client's usual wait.
    client.set_read_timeout(600, 0);
    const auto res = client.Post("/orvane/cgi/wizbridge", headers, body.toStdString(), "text/xml");
    if (status)
        *status = res ? res->status : -1;
    return res ? QByteArray::fromStdString(res->body) : QByteArray();
}

void TestSpellingServer::login_outcomes_data()
{
    QTest::addColumn<QByteArray>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::addColumn<QString>("phrase"); // empty: signed in
    // Each row comes through the trusted proxy from an address of its own,
    // so that its refusal is logged in full.
    QTest::addColumn<QByteArray>("address");

    QTest::newRow("accepted") << QByteArray("alice") << QByteArray(kPasswordForm) << QString()
                              << QByteArray("10.77.0.1");
    QTest::newRow("wrong password") << QByteArray("alice") << QByteArray("s3cret+p%2Bss")
                                    << "username or password, please try again" << QByteArray("10.77.0.2");
    QTest::newRow("unknown user") << QByteArray("nobody") << QByteArray(kPasswordForm)
                                  << "username or password, please try again" << QByteArray("10.77.0.3");
    // A forged line in the name stays inside its own line.
    QTest::newRow("forged log line") << QByteArray("eve%0A2026-01-01T00:00:00.000+signed+in:+user+root")
                                     << QByteArray(kPasswordForm) << "username or password, please try again"
                                     << QByteArray("10.77.0.4");
    QTest::newRow("empty password") << QByteArray("alice") << QByteArray()
                                    << "username or password, please try again" << QByteArray("10.77.0.5");
    QTest::newRow("locked") << QByteArray("bob") << QByteArray(kPasswordForm) << "has been locked"
                            << QByteArray("10.77.0.6");
    QTest::newRow("deleted") << QByteArray("carol") << QByteArray(kPasswordForm) << "has been deleted"
                             << QByteArray("10.77.0.7");
    // The state is told only to someone who knows the password.
    QTest::newRow("locked, wrong password")
        << QByteArray("bob") << QByteArray("guess") << "username or password, please try again"
        << QByteArray("10.77.0.8");
    QTest::newRow("deleted, wrong password")
        << QByteArray("carol") << QByteArray("guess") << "username or password, please try again"
        << QByteArray("10.77.0.9");
}

void TestSpellingServer::login_outcomes()
{
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, password);
    QFETCH(QString, phrase);
    QFETCH(QByteArray, address);
    const auto res = https(server_)->Post("/orvane/cgi/login", {{"X-Forwarded-For", address.toStdString()}},
                                           login_form(user, password).toStdString(),
                                           "application/x-www-form-urlencoded");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QVERIFY(!res->body.empty());
    const QString cookie = QString::fromStdString(res->get_header_value("Set-Cookie"));
    if (!phrase.isEmpty()) {
        QVERIFY(cookie.isEmpty());
        QVERIFY(QString::fromStdString(res->body).contains(phrase, Qt::CaseInsensitive));
        return;
    }
    QVERIFY(QRegularExpression("^orvaneRegistration=[0-9a-f]{64}; ").match(cookie).hasMatch());
    const QStringList attributes = cookie.split("; ").mid(1);
    QCOMPARE(attributes, (QStringList{"Path=/orvane", "HttpOnly", "Secure"}));
}

void TestSpellingServer::login_refused_over_plain_http()
{
    httplib::Client client("127.0.0.1", server_.http_port);
    const auto res = client.Post("/orvane/cgi/login", login_form("alice", kPasswordForm).toStdString(),
                                 "application/x-www-form-urlencoded");
    QVERIFY(res);
    QCOMPARE(res->status, 403);
    QVERIFY(!res->has_header("Set-Cookie"));
}

void TestSpellingServer::client_address_from_a_trusted_proxy_data()
{
    QTest::addColumn<QByteArrayList>("guesses"); // X-Forwarded-For lines of 12 failing names, %1: their number
    QTest::addColumn<QByteArrayList>("then");    // of a sign-in with the right password
    QTest::addColumn<QString>("outcome");

    // The proxy appends the client's address to what the client wrote.
    QTest::newRow("client's own entries rotating")
        << QByteArrayList{"6.6.6.%1, 10.40.0.1"} << QByteArrayList{"7.7.7.7, 10.40.0.1"} << "429 ";
    // A proxy that adds a line of its own.
    QTest::newRow("client's own line rotating")
        << QByteArrayList{"6.6.%1.6", "10.41.0.1"} << QByteArrayList{"7.7.7.7", "10.41.0.1"} << "429 ";
    QTest::newRow("another client") << QByteArrayList{"10.42.0.1", "10.42.0.%1"}
                                    << QByteArrayList{"10.42.0.1", "10.42.1.1"} << "signed in";
}

void TestSpellingServer::client_address_from_a_trusted_proxy()
{
    // The service runs with --proxy 127.0.0.1: the last entry of the last
    // line names the client (the log check is in cleanupTestCase).
    QFETCH(QByteArrayList, guesses);
    QFETCH(QByteArrayList, then);
    QFETCH(QString, outcome);
    const auto sign_in = [this](const QByteArrayList &lines, const QByteArray &user, const QByteArray &password) {
        httplib::Headers headers;
        for (const QByteArray &line : lines)
            headers.emplace("X-Forwarded-For", line.toStdString());
        const auto res = https(server_)->Post("/orvane/cgi/login", headers, login_form(user, password).toStdString(),
                                               "application/x-www-form-urlencoded");
        if (!res)
            return QStringLiteral("no reply");
        return res->has_header("Set-Cookie") ? QStringLiteral("signed in")
                                             : QString::number(res->status) + ' ' + QString::fromStdString(res->body);
    };
    for (int i = 0; i < 12; ++i) {
        QByteArrayList lines;
        for (const QByteArray &line : guesses)
            lines << QByteArray(line).replace("%1", QByteArray::number(i + 2));
        sign_in(lines, "proxied" + QByteArray::number(i), "x");
    }
    const QString reply = sign_in(then, "alice", kPasswordForm);
    QVERIFY2(reply.startsWith(outcome), qPrintable(reply));
}

void TestSpellingServer::unnamed_client_refused_data()
{
    QTest::addColumn<QByteArray>("forwarded"); // the X-Forwarded-For line
    QTest::addColumn<int>("status");
    QTest::newRow("named") << QByteArray("6.6.6.6, 10.43.0.1") << 200;
    // The proxy's entry is missing: whose request it is cannot be told.
    QTest::newRow("entry after a comma missing") << QByteArray("10.43.0.2,") << 400;
    QTest::newRow("blank entry") << QByteArray("10.43.0.3, ") << 400;
}

void TestSpellingServer::unnamed_client_refused()
{
    QFETCH(QByteArray, forwarded);
    QFETCH(int, status);
    const auto res = https(server_)->Post("/orvane/cgi/login", {{"X-Forwarded-For", forwarded.toStdString()}},
                                           login_form("alice", kPasswordForm).toStdString(),
                                           "application/x-www-form-urlencoded");
    QVERIFY(res);
    QCOMPARE(res->status, status);
    QCOMPARE(res->has_header("Set-Cookie"), status == 200);
    if (status != 200)
        QCOMPARE(res->get_header_value("Connection"), std::string("close"));
}

void TestSpellingServer::password_in_query_refused_data()
{
    QTest::addColumn<QByteArray>("query");
    QTest::addColumn<QByteArray>("body");
    QTest::newRow("query only") << QByteArray("?password=") + kPasswordForm
                                << QByteArray("form=signinAction&user=alice");
    QTest::newRow("query and body") << QByteArray("?password=") + kPasswordForm
                                    << login_form("alice", kPasswordForm);
}

void TestSpellingServer::password_in_query_refused()
{
    QFETCH(QByteArray, query);
    QFETCH(QByteArray, body);
    const auto res = https(server_)->Post(("/orvane/cgi/login" + query).toStdString(),
                                           body.toStdString(), "application/x-www-form-urlencoded");
    QVERIFY(res);
    QCOMPARE(res->status, 400);
    QVERIFY(!res->has_header("Set-Cookie"));
}

void TestSpellingServer::session_ends_with_its_account_data()
{
    QTest::addColumn<QString>("end");  // the command that ends what was given
    QTest::addColumn<QString>("back"); // the one that makes the account usable again
    QTest::addColumn<bool>("between"); // whether the session or token is used in between
    QTest::addColumn<bool>("token");   // the device token, else the session

    const struct { const char *name; const char *end; const char *back; } changes[] = {
        {"lock, unlock", "--lock-user", "--unlock-user"},
        {"delete, unlock", "--delete-user", "--unlock-user"},
        {"delete, re-add", "--delete-user", "--add-user"},
        {"new password", "--add-user", "--unlock-user"},
    };
    for (const auto &change : changes) {
        for (const bool token : {false, true}) {
            for (const bool between : {false, true}) {
                QTest::addRow("%s, %s%s", change.name, token ? "token" : "session",
                              between ? ", used between" : "")
                    << change.end << change.back << between << token;
            }
        }
    }
}

void TestSpellingServer::session_ends_with_its_account()
{
    // What the account gave before it was locked, deleted or given a new
    // password ends at once and for good: whether or not it is used
    // meanwhile, making the account usable again does not bring it back.
    QFETCH(QString, end);
    QFETCH(QString, back);
    QFETCH(bool, between);
    QFETCH(bool, token);
    const QString accounts = path("accounts");
    static int row = 0; // an account of each row's own
    const QByteArray user = "dave" + QByteArray::number(++row);
    QVERIFY(server_.add_user(user, kPassword.toUtf8()));
    const auto command = [&](const QString &option) {
        return server_.run({"--accounts", accounts, option, user, "--iterations", "1000"}, "another one\n");
    };
    // A sign-in presenting device (if any); the device token it gives back.
    const auto sign_in = [&](const QByteArray &password, const std::string &device, QString *reply = nullptr) {
        httplib::Headers headers;
        if (!device.empty())
            headers.emplace("Cookie", "orvaneDevice=" + device);
        const auto res = obeying_busy([&] {
            return https(server_)->Post("/orvane/cgi/login", headers, login_form(user, password).toStdString(),
                                        "application/x-www-form-urlencoded");
        });
        if (reply)
            *reply = res ? QString::fromStdString(res->body) : QStringLiteral("no reply");
        return res ? device_cookie(*res) : std::string();
    };
    const QByteArray body = spelling_request_envelope("<wd id='1' val='Helo'/>", 1, "US");
    const std::string cookie = cookie_for(user, kPasswordForm);
    QVERIFY(!cookie.empty());
    QVERIFY(post_spelling(*https(server_), cookie, body).contains("errType='m'"));
    const std::string device = sign_in(kPasswordForm, std::string());
    QCOMPARE(device.size(), size_t(64));
    QCOMPARE(sign_in(kPasswordForm, device), device);

    QCOMPARE(command(end), 0);
    const QByteArray password = end == "--add-user" || back == "--add-user" ? "another+one" : kPasswordForm;
    if (between) {
        if (token) {
            QString reply;
            const std::string given = sign_in(password, device, &reply);
            QVERIFY2(given.empty() || given != device, qPrintable(reply));
        } else {
            const QByteArray reply = post_spelling(*https(server_), cookie, body);
            QVERIFY2(reply.contains("<errors>") && reply.contains("Moved Temp"), reply.constData());
        }
    }
    QCOMPARE(command(back), 0);
    if (token) {
        // Signed in again, with a new token: the old one counts for nothing.
        QString reply;
        const std::string given = sign_in(password, device, &reply);
        QVERIFY2(given.size() == 64 && given != device, qPrintable(reply));
    } else {
        const QByteArray reply = post_spelling(*https(server_), cookie, body);
        QVERIFY2(reply.contains("<errors>") && reply.contains("Moved Temp"), reply.constData());
    }
    // Other users' sessions go on.
    QVERIFY(post_spelling(*https(server_), cookie_, body).contains("errType='m'"));
}

void TestSpellingServer::new_session_outlives_the_old_one_data()
{
    QTest::addColumn<QStringList>("commands"); // run between the two sign-ins
    QTest::newRow("lock, unlock") << QStringList{"--lock-user", "--unlock-user"};
    QTest::newRow("new password") << QStringList{"--add-user"};
}

void TestSpellingServer::new_session_outlives_the_old_one()
{
    // An editor left open elsewhere with the session from before a reset
    // (or a thief with its cookie) is refused, and ends only that session:
    // the owner's new one goes on.
    QFETCH(QStringList, commands);
    static int row = 0;
    const QByteArray user = "gwen" + QByteArray::number(++row);
    QVERIFY(server_.add_user(user, kPassword.toUtf8()));
    const std::string old_session = cookie_for(user, kPasswordForm);
    QVERIFY(!old_session.empty());
    for (const QString &option : qAsConst(commands))
        QCOMPARE(server_.run({"--accounts", path("accounts"), option, user, "--iterations", "1000"}, "another one\n"),
                 0);
    const std::string new_session =
        cookie_for(user, commands.contains("--add-user") ? "another+one" : kPasswordForm);
    QVERIFY(!new_session.empty());
    const QByteArray body = spelling_request_envelope("<wd id='1' val='Helo'/>", 1, "US");
    for (int i = 0; i < 2; ++i) {
        const QByteArray old_reply = post_spelling(*https(server_), old_session, body);
        QVERIFY2(old_reply.contains("<errors>") && old_reply.contains("Moved Temp"), old_reply.constData());
        const QByteArray new_reply = post_spelling(*https(server_), new_session, body);
        QVERIFY2(new_reply.contains("errType='m'"), new_reply.constData());
    }
}

void TestSpellingServer::accounts_file_not_whole_ends_nothing_data()
{
    QTest::addColumn<QString>("change"); // done to the accounts file while signed in, then undone
    QTest::addColumn<bool>("ends");      // whether it ends the account's session and token
    QTest::newRow("truncated, written back") << "truncate" << false;
    QTest::newRow("moved away and back") << "move" << false;
    QTest::newRow("cut mid-line, written back") << "cut" << false;
    QTest::newRow("copied over 200 times") << "copy" << false;
    // A whole file without the account: it has gone once taken (a file
    // written in place once it has settled, with no request meanwhile;
    // one moved into place at once), and stays gone with the line put back.
    QTest::newRow("the account's line removed in place, put back") << "remove" << true;
    QTest::newRow("moved into place without the account's line, put back") << "remove, moved" << true;
}

void TestSpellingServer::accounts_file_not_whole_ends_nothing()
{
    // A moment when the accounts file is being written or moved changes
    // no account: the session and the device token go on, a sign-in in
    // that moment gets an error (never "Incorrect"), and nothing is
    // revoked.
    QFETCH(QString, change);
    QFETCH(bool, ends);
    const QString accounts = path("accounts");
    static int row = 0;
    const QByteArray user = "fran" + QByteArray::number(++row);
    QVERIFY(server_.add_user(user, kPassword.toUtf8()));
    const QByteArray body = spelling_request_envelope("<wd id='1' val='Helo'/>", 1, "US");
    const std::string cookie = cookie_for(user, kPasswordForm);
    QVERIFY(!cookie.empty());
    // A sign-in presenting device: "signed in" and the token given back,
    // else the reply's status and text.
    const auto sign_in = [&](const QByteArray &password, const std::string &device, std::string *given = nullptr) {
        httplib::Headers headers;
        if (!device.empty())
            headers.emplace("Cookie", "orvaneDevice=" + device);
        const auto res = obeying_busy([&] {
            return https(server_)->Post("/orvane/cgi/login", headers, login_form(user, password).toStdString(),
                                        "application/x-www-form-urlencoded");
        });
        if (given)
            *given = res ? device_cookie(*res) : std::string();
        if (!res)
            return QStringLiteral("no reply");
        return res->has_header("Set-Cookie") ? QStringLiteral("signed in")
                                             : QString::number(res->status) + ' ' + QString::fromStdString(res->body);
    };
    std::string device;
    QCOMPARE(sign_in(kPasswordForm, {}, &device), QStringLiteral("signed in"));
    QCOMPARE(device.size(), size_t(64));

    QFile file(accounts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const auto write = [&accounts](const QByteArray &content) {
        QFile out(accounts);
        return out.open(QIODevice::WriteOnly | QIODevice::Truncate) && out.write(content) == content.size();
    };
    const auto served = [&] { return post_spelling(*https(server_), cookie, body).contains("errType='m'"); };
    const auto cannot_check = QRegularExpression("^500 .*cannot check accounts");
    if (change == "copy") {
        // Checks run while cp writes a copy over the file, again and again.
        QVERIFY(write(bytes) && QFile::copy(accounts, accounts + ".copy"));
        QProcess copies;
        copies.start("bash", {"-c", "for i in $(seq 200); do cp \"$0\" \"$1\"; done", accounts + ".copy", accounts});
        QVERIFY(copies.waitForStarted());
        int checks = 0;
        while (copies.state() != QProcess::NotRunning) {
            QVERIFY(served());
            // (a few: an account's own sign-ins past 30 in a quarter of
            // an hour are spaced out)
            if (++checks % 4 == 0 && checks <= 40) {
                std::string given;
                const QString reply = sign_in(kPasswordForm, device, &given);
                QVERIFY2(reply == "signed in" ? given == device : reply.contains(cannot_check), qPrintable(reply));
            }
            copies.waitForFinished(1);
        }
        QCOMPARE(copies.exitCode(), 0);
        QFile::remove(accounts + ".copy");
    } else {
        if (change == "truncate")
            QVERIFY(write(QByteArray()));
        else if (change == "move")
            QVERIFY(QFile::rename(accounts, accounts + ".away"));
        else if (change == "cut")
            QVERIFY(write(bytes.left(bytes.size() - 10)));
        else if (change == "remove")
            QVERIFY(write(bytes.left(bytes.lastIndexOf("\n" + user + ":") + 1)));
        else if (change == "remove, moved")
            QVERIFY(move_into_place(accounts, bytes.left(bytes.lastIndexOf("\n" + user + ":") + 1)));
        if (change == "remove")
            QVERIFY(server_.wait_for_log("what was given to user \"" + user + "\" ends", 60000));
        for (int i = 0; i < 2; ++i) {
            QCOMPARE(served(), !ends);
            const QString right = sign_in(kPasswordForm, device);
            const QString wrong = sign_in("wrong", device);
            if (ends) {
                QVERIFY2(right.contains("Incorrect"), qPrintable(right));
            } else {
                QVERIFY2(right.contains(cannot_check), qPrintable(right));
                QVERIFY2(wrong.contains(cannot_check), qPrintable(wrong));
            }
        }
        if (change == "move")
            QVERIFY(QFile::rename(accounts + ".away", accounts));
        else
            QVERIFY(write(bytes));
    }
    // Whole again: what the account gave goes on, unless it had gone.
    QCOMPARE(served(), !ends);
    std::string given;
    QCOMPARE(sign_in(kPasswordForm, device, &given), QStringLiteral("signed in"));
    QCOMPARE(given == device, !ends);
    // Other users' sessions go on.
    QVERIFY(post_spelling(*https(server_), cookie_, body).contains("errType='m'"));
}

void TestSpellingServer::accounts_file_written_in_place_ends_nothing()
{
    // The accounts file rewritten in place in two writes, paused after a
    // whole line (the account's line comes in the second): whole at the
    // pause, it still takes nothing away before it has settled. (A settle
    // time no pause reaches on a loaded machine: how long it is, is held
    // where it is counted.)
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("ann", kPassword.toUtf8()));
    QVERIFY(service.add_user("bea", kPassword.toUtf8()));
    QVERIFY2(service.start({"--accounts-settle-seconds", "3600"}), qPrintable(service.errors()));
    // A sign-in presenting device: "signed in" and the token given back,
    // else the reply's status and text.
    const auto sign_in = [&service](const std::string &device, std::string *given) {
        const auto res = obeying_busy([&] {
            return https(service)->Post("/orvane/cgi/login", {{"Cookie", "orvaneDevice=" + device}},
                                        login_form("bea", kPasswordForm).toStdString(),
                                        "application/x-www-form-urlencoded");
        });
        *given = res ? device_cookie(*res) : std::string();
        return !res ? QStringLiteral("no reply")
                    : res->has_header("Set-Cookie") ? QStringLiteral("signed in")
                                                    : QString::number(res->status) + ' ' + QString::fromStdString(res->body);
    };
    std::string device, given;
    QCOMPARE(sign_in({}, &device), QStringLiteral("signed in"));
    const auto session = obeying_busy([&] {
        return https(service)->Post("/orvane/cgi/login", login_form("bea", kPasswordForm).toStdString(),
                                    "application/x-www-form-urlencoded");
    });
    QVERIFY(session && session->has_header("Set-Cookie"));
    const std::string cookie = session->get_header_value("Set-Cookie").substr(0, session->get_header_value("Set-Cookie").find(';'));
    const QByteArray body = spelling_request_envelope("<wd id='1' val='Helo'/>", 1, "US");
    const auto served = [&] { return post_spelling(*https(service), cookie, body).contains("errType='m'"); };

    QFile file(service.path("accounts"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    file.close();
    const int cut = bytes.indexOf("\nbea:") + 1;
    QVERIFY(cut > 0);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(bytes.left(cut)) == cut && file.flush());
    // Paused: the file as it is read now lacks her line.
    for (int i = 0; i < 3; ++i) {
        QVERIFY(served());
        QCOMPARE(sign_in(device, &given), QStringLiteral("signed in"));
        QCOMPARE(given, device);
        QTest::qWait(500);
    }
    QVERIFY(file.write(bytes.mid(cut)) == bytes.size() - cut);
    file.close();
    QVERIFY(served());
    QCOMPARE(sign_in(device, &given), QStringLiteral("signed in"));
    QCOMPARE(given, device);
    service.stop();
    // Said once, and nothing ended.
    QCOMPARE(service.log().count("changed in place"), 1);
    QVERIFY2(!service.log().contains("what was given to user"), qPrintable(service.log()));
}

void TestSpellingServer::names_read_one_way_in_the_log()
{
    // A name that reads as the end of a line of the log (its line is
    // checked in cleanupTestCase).
    QVERIFY(sign_in_from(server_, "10.9.9.9", "pupil0+from+10.0.0.1", "x", true).contains("Incorrect"));
}

void TestSpellingServer::add_user_says_what_it_did()
{
    const QString accounts = path("said-accounts");
    for (const char *said : {"account erin added\n", "account erin replaced\n"}) {
        QProcess tool;
        tool.start(server_.server_path(),
                   {"--accounts", accounts, "--add-user", "erin", "--iterations", "1000"});
        tool.write("pw\n");
        tool.closeWriteChannel();
        QVERIFY(tool.waitForFinished(60000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(tool.readAllStandardOutput(), QByteArray(said));
    }
}

void TestSpellingServer::account_commands_at_once_lose_nothing()
{
    const QString accounts = path("parallel-accounts");
    QCOMPARE(server_.run({"--accounts", accounts, "--add-user", "first", "--iterations", "1000"}, "pw\n"), 0);
    std::vector<std::unique_ptr<QProcess>> tools;
    for (int i = 0; i < 20; ++i) {
        tools.push_back(std::make_unique<QProcess>());
        const QStringList args = i == 7 ? QStringList{"--accounts", accounts, "--lock-user", "first"}
                                        : QStringList{"--accounts", accounts, "--add-user",
                                                      QStringLiteral("user%1").arg(i), "--iterations", "1000"};
        tools.back()->start(server_.server_path(), args);
        tools.back()->write("pw\n");
        tools.back()->closeWriteChannel();
    }
    for (auto &tool : tools) {
        QVERIFY(tool->waitForFinished(60000));
        QCOMPARE(tool->exitCode(), 0);
    }
    QFile file(accounts);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    for (int i = 0; i < 20; ++i)
        QCOMPARE(text.contains(QStringLiteral("\nuser%1:active:").arg(i).toUtf8()), i != 7);
    QVERIFY(text.contains("\nfirst:locked:"));
}

void TestSpellingServer::spelling_needs_a_session_data()
{
    QTest::addColumn<QByteArray>("cookie");
    const QByteArray token = QByteArray::fromStdString(cookie_.substr(cookie_.find('=') + 1));
    QTest::newRow("no cookie") << QByteArray();
    QTest::newRow("unknown session") << QByteArray("orvaneRegistration=" + QByteArray(64, 'a'));
    QTest::newRow("other cookie") << QByteArray("session=1");
    // The session cookie goes by its exact name only.
    QTest::newRow("name inside another") << "XorvaneRegistrationX=" + token;
    QTest::newRow("other case") << "orvaneregistration=" + token;
}

void TestSpellingServer::spelling_needs_a_session()
{
    QFETCH(QByteArray, cookie);
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml("Helo", elements), 0);
    const QByteArray reply = post_spelling(*https(server_), cookie.toStdString(),
                                           spelling_request_envelope(elements, 1, "US"));
    QVERIFY(reply.toLower().contains("<errors>"));
    QVERIFY(reply.contains("Moved Temp"));
}

void TestSpellingServer::corrects_text_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<int>>("types");

    const QString sentence = QStringLiteral("Helo, wrld! I can't go.");
    QTest::newRow("US sentence") << "US" << sentence << QList<int>{1, 1, 0, 0, 0};
    QTest::newRow("UK sentence") << "UK" << sentence << QList<int>{1, 1, 0, 0, 0};
    QTest::newRow("no variant") << "" << sentence << QList<int>{1, 1, 0, 0, 0};
    QTest::newRow("merged words") << "US" << "We went to gether." << QList<int>{0, 0, 4, 5};
    QTest::newRow("colour US") << "US" << "The colour is red." << QList<int>{0, 1, 0, 0};
    QTest::newRow("colour UK") << "UK" << "The colour is red." << QList<int>{0, 0, 0, 0};
    QTest::newRow("correct text") << "CA" << "All is well." << QList<int>{0, 0, 0};
}

void TestSpellingServer::corrects_text()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QList<int>, types);
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml(text, elements), 0);
    const QByteArray reply = post_spelling(*https(server_), cookie_,
                                           spelling_request_envelope(elements, 7, language));
    QVERIFY2(!reply.toLower().contains("<errors>"), reply.constData());
    xml.on_spelling_suggestions_reply(reply);

    QList<int> got;
    for (const WordSuggestion &w : xml.words()) {
        got << int(w.error_type);
        QCOMPARE(w.suggestions.isEmpty(), w.error_type == SpellErrorType::NoError);
        QVERIFY(w.suggestions.size() <= 5);
    }
    QCOMPARE(got, types);
    if (text.startsWith("Helo")) {
        const QList<SuggestionItem> suggestions = xml.words().value(2).suggestions;
        const auto world = std::find_if(suggestions.begin(), suggestions.end(),
                                        [](const SuggestionItem &s) { return s.text == "world"; });
        QVERIFY(world != suggestions.end());
        QCOMPARE(world->descriptions, (QStringList{"The earth and its people.", "A large group."}));
    }
    if (types.contains(int(SpellErrorType::MergedNext))) {
        QCOMPARE(xml.words().value(3).suggestions.first().text, QString("together"));
        QCOMPARE(xml.words().value(3).suggestions.first().descriptions,
                 QStringList{"With each other."});
    }
}

void TestSpellingServer::spelling_over_plain_http()
{
    httplib::Client client("127.0.0.1", server_.http_port);
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml("Helo", elements), 0);
    const QByteArray reply = post_spelling(client, cookie_, spelling_request_envelope(elements, 1, "US"));
    xml.on_spelling_suggestions_reply(reply);
    QCOMPARE(xml.words().value(1).error_type, SpellErrorType::Misspelled);
}

void TestSpellingServer::word_without_suggestions_reported()
{
    const QByteArray reply = post_spelling(
        *https(server_), cookie_,
        spelling_request_envelope("<wd id='1' val='xqzt'/><wd id='2' val='" + QByteArray(40, 'q')
                                      + "'/><wd id='3' val='fine'/>", 1, "US"));
    QVERIFY2(reply.contains("<wd id='1' errType='m'>"), reply.constData());
    QVERIFY2(reply.contains("<wd id='2' errType='m'></wd>"), reply.constData());
    QVERIFY(!reply.contains("<wd id='3'"));
}

void TestSpellingServer::bad_requests_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("phrase");
    QByteArray flood = "<submitText>";
    for (int i = 1; i <= 9000; ++i)
        flood += "<wd id='" + QByteArray::number(i) + "' val='a'/>";
    flood += "</submitText>";
    QTest::newRow("punctuation only")
        << spelling_request_envelope("<sep val='%21'/>", 1, "US") << "is empty.";
    QTest::newRow("too many words") << flood << "Server Reject";
    QTest::newRow("not xml") << QByteArray("text please") << "Malformed request";
    QTest::newRow("dtd") << QByteArray("<!DOCTYPE a [<!ENTITY e 'x'>]><submitText/>")
                         << "Malformed request";
}

void TestSpellingServer::bad_requests()
{
    QFETCH(QByteArray, body);
    QFETCH(QString, phrase);
    int status = 0;
    const QByteArray reply = post_spelling(*https(server_), cookie_, body, &status);
    QCOMPARE(status, 200);
    QVERIFY(reply.startsWith("<errors>"));
    QVERIFY2(QString::fromUtf8(reply).contains(phrase, Qt::CaseInsensitive), reply.constData());
}

void TestSpellingServer::oversized_body_refused()
{
    // From an address of its own: the first refusal from an address is
    // logged in full.
    QVERIFY(https(server_)->Get("/orvane/cgi/x%0D%0Aforged", {{"X-Forwarded-For", "10.70.0.1"}}));
    int status = 0;
    post_spelling(*https(server_), cookie_, QByteArray(2 * 1024 * 1024, 'x'), &status);
    QCOMPARE(status, 413);
    // The service goes on answering.
    post_spelling(*https(server_), cookie_, spelling_request_envelope("<wd id='1' val='ok'/>", 1, "US"),
                  &status);
    QCOMPARE(status, 200);
}

void TestSpellingServer::refused_requests_end_their_connection_data()
{
    QTest::addColumn<bool>("secure");
    QTest::addColumn<QByteArray>("head");
    QTest::addColumn<QByteArray>("body"); // sent, never finished
    QTest::addColumn<QString>("reply"); // its status line or a phrase in it
    const QByteArray cookie = "Cookie: " + QByteArray::fromStdString(cookie_) + "\r\n";
    const QByteArray post = "POST /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\n";
    const QByteArray spelling = post + cookie;
    const QByteArray login = "POST /orvane/cgi/login HTTP/1.1\r\nHost: x\r\n";
    const QByteArray next = "GET /orvane/cgi/next HTTP/1.1\r\nHost: x\r\n\r\n";
    const QByteArray chunked = "Transfer-Encoding: chunked\r\n";
    const QByteArray past_limit = chunks(1536 * 1024);
    QTest::newRow("chunks past the limit") << false << post + cookie + chunked + "\r\n" << past_limit
                                           << "413";
    QTest::newRow("chunks past the limit, https") << true << post + cookie + chunked + "\r\n"
                                                  << past_limit << "413";
    QTest::newRow("no length past the limit") << false << post + cookie + "\r\n"
                                              << QByteArray(1536 * 1024, 'x') << "413";
    // Without a session the body is never read.
    QTest::newRow("chunks, no cookie") << false << post + chunked + "\r\n" << chunks(64 * 1024)
                                       << "Moved Temp";
    QTest::newRow("chunks, no cookie, https") << true << post + chunked + "\r\n"
                                              << chunks(64 * 1024) << "Moved Temp";
    QTest::newRow("chunks to sign in over http")
        << false << "POST /orvane/cgi/login HTTP/1.1\r\nHost: x\r\n" + chunked + "\r\n"
        << past_limit << "403";
    QTest::newRow("chunks to another path")
        << false << "POST /orvane/cgi/other HTTP/1.1\r\nHost: x\r\n" + chunked + "\r\n"
        << past_limit << "404";
    QTest::newRow("chunks with another method")
        << false << "PUT /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\n" + cookie + chunked + "\r\n"
        << past_limit << "405";

    QByteArray lines, large_lines;
    for (int i = 0; i < 101; ++i)
        lines += "X-Line-" + QByteArray::number(i) + ": a\r\n";
    for (int i = 0; i < 40; ++i)
        large_lines += "X-Line-" + QByteArray::number(i) + ": " + QByteArray(1000, 'a') + "\r\n";

    // The head's limits, whatever the path.
    QTest::newRow("101 header lines") << true << spelling + lines + "\r\n" << QByteArray() << "431";
    QTest::newRow("header lines past 32 KiB") << false << spelling + large_lines + "\r\n"
                                              << QByteArray() << "431";
    QTest::newRow("header line past 8 KiB")
        << false << spelling + "X-Long: " + QByteArray(9000, 'a') + "\r\n\r\n"
        << QByteArray() << "431";
    QTest::newRow("header line without end")
        << true << spelling + "X-Long: " << QByteArray(4 * 1024 * 1024, 'a') << "431";
    QTest::newRow("request line without end")
        << false << QByteArray("GET /") << QByteArray(4 * 1024 * 1024, 'a') << "414";
    // The sign-in body is small.
    QTest::newRow("sign-in body past 4 KiB") << true << login + "Content-Length: 5000\r\n\r\n"
                                             << QByteArray(5000, 'a') << "413";
    QTest::newRow("sign-in body past 4 KiB, unfinished") << true << login + "Content-Length: 900000\r\n\r\n"
                                                         << QByteArray(800000, 'a') << "413";
    QTest::newRow("sign-in chunks past 4 KiB") << true << login + "Transfer-Encoding: chunked\r\n\r\n"
                                               << chunks(64 * 1024) << "413";
    // Framing read in one way only, and nothing read after a refusal.
    QTest::newRow("two lengths") << false << spelling + "Content-Length: 5\r\nContent-Length: 6\r\n\r\n"
                                 << QByteArray("hello") << "400";
    QTest::newRow("length and chunks")
        << false << spelling + "Content-Length: 5\r\nTransfer-Encoding: chunked\r\n\r\n"
        << "0\r\n\r\n" + next << "400";
    QTest::newRow("chunks and length")
        << false << spelling + "Transfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\n"
        << "0\r\n\r\n" + next << "400";
    // Shapes a proxy in front may read otherwise (the first as chunked,
    // then the request after it as a second one).
    const QByteArray get = "GET /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\n";
    QTest::newRow("space before a field's colon")
        << false << get + "Transfer-Encoding : chunked\r\n\r\n" << "0\r\n\r\n" + next << "400";
    QTest::newRow("folded header line")
        << false << get + "X-Folded: a\r\n\tand b\r\n\r\n" << "0\r\n\r\n" + next << "400";
    QTest::newRow("header line folded with a space")
        << false << get + "X-Folded: a\r\n and b\r\n\r\n" << "0\r\n\r\n" + next << "400";
    // A bare CR ends a line for some proxies; a NUL ends a text early.
    QTest::newRow("bare CR inside a header line")
        << false << get + QByteArray("X: a\rContent-Length: 0\r\n\r\n") << next << "400";
    QTest::newRow("NUL inside a header value")
        << false << get + QByteArray("X: a\0b\r\n\r\n", 9) << next << "400";
    QTest::newRow("bare CR inside the request line")
        << false << QByteArray("GET /orvane/cgi/wizbridge\rX HTTP/1.1\r\nHost: x\r\n\r\n") << next << "400";
    // The library skips a line ended by LF alone: the head's end or a
    // length it would not see.
    QTest::newRow("blank line ended by LF") << false << get + "\n" << QByteArray() << "400";
    QTest::newRow("length line ended by LF")
        << false << spelling + "Content-Length: 5\n\r\n" << QByteArray("hello") << "400";
    QTest::newRow("request line with two spaces")
        << false << QByteArray("GET  /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\n\r\n") << next << "400";
    QTest::newRow("unknown transfer coding")
        << false
        << QByteArray("GET /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked, "
                      "identity\r\n\r\n")
        << "0\r\n\r\n" + next << "400";
    // Chunk framing read strictly and within small bounds, before the
    // library reads it (which would take each of these bodies, answer the
    // sign-in and then the next request, or hold each line without end).
    const QByteArray chunked_login =
        login + "Content-Type: application/x-www-form-urlencoded\r\n" + chunked + "\r\n";
    const QByteArray form = login_form("alice", kPasswordForm);
    const QByteArray size = QByteArray::number(form.size(), 16);
    const QByteArray end = "\r\n0\r\n\r\n" + next;
    QTest::newRow("chunk size 0x") << true << chunked_login << "0x" + size + "\r\n" + form + end << "400";
    QTest::newRow("chunk size after a space")
        << true << chunked_login << " " + size + "\r\n" + form + end << "400";
    QTest::newRow("chunk size with a sign")
        << true << chunked_login << "+" + size + "\r\n" + form + end << "400";
    QTest::newRow("chunk size -0") << false << spelling + chunked + "\r\n"
                                   << "-0\r\n\r\n" + next << "400";
    QTest::newRow("chunk lines ended by LF")
        << true << chunked_login << size + "\n" + form + "\n0\n\n" + next << "400";
    QTest::newRow("chunk data without its line end")
        << true << chunked_login << size + "\r\n" + form + "X\r\n" + next << "400";
    QTest::newRow("chunk size line past its bound")
        << true << chunked_login << QByteArray(300, '0') + size + "\r\n" + form + end << "400";
    QTest::newRow("bare CR in a chunk extension")
        << true << chunked_login << size + ";x=a\rb\r\n" + form + end << "400";
    QTest::newRow("NUL in a chunk extension")
        << true << chunked_login << size + QByteArray(";x=a\0b\r\n", 8) + form + end << "400";
    QTest::newRow("chunk extension past its bound")
        << true << chunked_login << size + ";x=" + QByteArray(300, 'a') + "\r\n" + form + end << "400";
    QTest::newRow("trailer line past its bound")
        << true << chunked_login
        << size + "\r\n" + form + "\r\n0\r\nX-Trailer: " + QByteArray(300, 'a') + "\r\n\r\n" + next << "400";
    QTest::newRow("chunk size line without end")
        << true << chunked_login << size + QByteArray(4 * 1024 * 1024, '0') << "400";
    QTest::newRow("chunk extension without end")
        << true << chunked_login << size + ";x=" + QByteArray(4 * 1024 * 1024, 'a') << "400";
    QTest::newRow("trailer line without end")
        << true << chunked_login
        << size + "\r\n" + form + "\r\n0\r\nX-Trailer: " + QByteArray(4 * 1024 * 1024, 'a') << "400";
    QTest::newRow("multipart sign-in")
        << true << login + "Content-Type: multipart/form-data; boundary=b\r\nContent-Length: 54\r\n\r\n"
        << QByteArray("--b\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nb\r\n--b--\r\n") + next
        << "415";
    QTest::newRow("unknown path, then another request")
        << false << QByteArray("GET /orvane/cgi/none HTTP/1.1\r\nHost: x\r\n\r\n") << next << "404";
}

void TestSpellingServer::refused_requests_end_their_connection()
{
    QFETCH(bool, secure);
    QFETCH(QByteArray, head);
    QFETCH(QByteArray, body);
    QFETCH(QString, reply);
    const auto socket = raw_socket(server_, secure);
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    bool closed_while_sending = false;
    const QByteArray got = send_unfinished(*socket, head, body, &closed_while_sending);
    QVERIFY2(got.startsWith("HTTP/1.1 ") && got.contains(reply.toLatin1()), got.left(300).constData());
    // A line without end is refused as it comes, not once the client stops.
    QVERIFY(body.isEmpty() || body.endsWith('\n') || closed_while_sending);
    // One reply, then the connection closes; nothing names the service's
    // internals.
    QCOMPARE(got.count("HTTP/1.1 "), 1);
    QVERIFY(got.contains("Connection: close"));
    QCOMPARE(socket->state(), QAbstractSocket::UnconnectedState);
    QVERIFY2(!got.toLower().contains("exception"), got.left(300).constData());
    // The service goes on answering.
    int status = 0;
    post_spelling(*https(server_), cookie_, spelling_request_envelope("<wd id='1' val='ok'/>", 1, "US"),
                  &status);
    QCOMPARE(status, 200);
}

void TestSpellingServer::chunked_bodies_read_data()
{
    QTest::addColumn<QByteArray>("body"); // a sign-in form in two chunks
    const QByteArray form = login_form("alice", kPasswordForm);
    const QByteArray first = form.left(10), rest = form.mid(10);
    const QByteArray sizes[] = {QByteArray::number(first.size(), 16), QByteArray::number(rest.size(), 16)};
    QTest::newRow("chunks") << sizes[0] + "\r\n" + first + "\r\n" + sizes[1] + "\r\n" + rest
                                   + "\r\n0\r\n\r\n";
    // The first chunk's 10 bytes: "A".
    QTest::newRow("upper case size") << sizes[0].toUpper() + "\r\n" + first + "\r\n" + sizes[1].toUpper()
                                            + "\r\n" + rest + "\r\n0000\r\n\r\n";
    QTest::newRow("extensions") << sizes[0] + ";a=b\r\n" + first + "\r\n" + sizes[1] + ";c;d=\"e f\"\r\n"
                                       + rest + "\r\n0;g\r\n\r\n";
    QTest::newRow("trailer") << sizes[0] + "\r\n" + first + "\r\n" + sizes[1] + "\r\n" + rest
                                    + "\r\n0\r\nX-Checksum: 1\r\nX-Other:a b\r\n\r\n";
    QTest::newRow("extension and trailer") << sizes[0] + ";a=b\r\n" + first + "\r\n" + sizes[1] + "\r\n"
                                                  + rest + "\r\n0;c=d\r\nX-Checksum: 1\r\n\r\n";
}

void TestSpellingServer::chunked_bodies_read()
{
    QFETCH(QByteArray, body);
    const auto socket = raw_socket(server_, true);
    QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
    const QByteArray head = "POST /orvane/cgi/login HTTP/1.1\r\nHost: x\r\n"
                            "Content-Type: application/x-www-form-urlencoded\r\n"
                            "Transfer-Encoding: chunked\r\n\r\n";
    QByteArray got =
        send_unfinished(*socket, head, body + "GET /orvane/cgi/next HTTP/1.1\r\nHost: x\r\n\r\n");
    // Told that the service is busy, an honest client asks again after the
    // wait (see obeying_busy()).
    for (int tries = 0; tries < 20; ++tries) {
        const QRegularExpressionMatch m =
            QRegularExpression("^HTTP/1.1 (\\d+) .*\r\nRetry-After: (\\d+)\r\n",
                               QRegularExpression::DotMatchesEverythingOption)
                .match(QString::fromLatin1(got.left(got.indexOf("\r\n\r\n") + 2)));
        const int wait = m.hasMatch() ? busy_wait_seconds(m.captured(1).toInt(), got.toStdString(),
                                                          m.captured(2).toStdString())
                                      : 0;
        if (wait == 0)
            break;
        QThread::sleep(unsigned(wait));
        const auto again = raw_socket(server_, true);
        got = send_unfinished(*again, head, body + "GET /orvane/cgi/next HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    // Signed in, and the next request on the connection answered.
    QVERIFY2(got.startsWith("HTTP/1.1 200 ") && got.contains("Set-Cookie: "), got.left(300).constData());
    QCOMPARE(got.count("HTTP/1.1 "), 2);
    QVERIFY2(got.contains("HTTP/1.1 404 "), got.constData());
}

void TestSpellingServer::range_ignored_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("range");
    QTest::addColumn<QByteArray>("reply"); // the start of the whole reply
    const QByteArray many = "bytes=" + QByteArrayList(QVector<QByteArray>(1000, "0-").toList()).join(',');
    const QByteArray sentence = spelling_request_envelope("<wd id='1' val='Helo'/>", 1, "US");
    QTest::newRow("sign-in, many parts")
        << QByteArray("/orvane/cgi/login") << login_form("alice", kPasswordForm) << many
        << QByteArray("<html><body><p>Signed in.");
    QTest::newRow("spelling, many parts")
        << QByteArray("/orvane/cgi/wizbridge") << sentence << many << QByteArray("<spellingResult>");
    QTest::newRow("spelling, one part") << QByteArray("/orvane/cgi/wizbridge") << sentence
                                        << QByteArray("bytes=0-3") << QByteArray("<spellingResult>");
    QTest::newRow("spelling, malformed") << QByteArray("/orvane/cgi/wizbridge") << sentence
                                         << QByteArray("lines=9-1") << QByteArray("<spellingResult>");
    QTest::newRow("no session, many parts")
        << QByteArray("/orvane/cgi/wizbridge?x") << sentence << many << QByteArray("<errors>");
}

void TestSpellingServer::range_ignored()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, range);
    QFETCH(QByteArray, reply);
    httplib::Headers headers{{"Range", range.toStdString()}};
    if (!path.endsWith("?x"))
        headers.emplace("Cookie", cookie_);
    const auto res =
        https(server_)->Post(path.toStdString(), headers, body.toStdString(),
                             path.contains("login") ? "application/x-www-form-urlencoded" : "text/xml");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QVERIFY2(QByteArray::fromStdString(res->body).startsWith(reply), res->body.substr(0, 200).c_str());
    QCOMPARE(res->body.size(), size_t(res->get_header_value<uint64_t>("Content-Length")));
    QVERIFY(res->body.size() < 2000);
    QVERIFY(res->get_header_value("Content-Type").find("multipart") == std::string::npos);
}

void TestSpellingServer::reply_has_a_deadline()
{
    // A client that takes its reply slowly, never pausing long enough for
    // the silence allowed, still loses its connection when the reply's time
    // is over: it gets part of the reply only.
    LocalSpellingService scripted(SPELLING_SERVER_PATH);
    QVERIFY(scripted.make_certificate());
    const int size = 16 * 1024 * 1024;
    QVERIFY(scripted.start_script("[{\"status\": 200, \"body\": \"" + QByteArray(size, 'x') + "\"}]"));
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(quint16(scripted.http_port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    QVERIFY(::connect(fd, reinterpret_cast<sockaddr *>(&to), sizeof to) == 0);
    const char request[] = "GET /x HTTP/1.1\r\nHost: x\r\n\r\n";
    QVERIFY(::send(fd, request, sizeof request - 1, MSG_NOSIGNAL) == ssize_t(sizeof request - 1));
    timeval wait{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    static char buffer[256 * 1024];
    qint64 received = 0;
    QElapsedTimer clock;
    clock.start();
    for (ssize_t got = 1; got > 0;) {
        // 256 KiB every half second for 15 s, then as fast as it comes.
        got = ::recv(fd, buffer, sizeof buffer, clock.elapsed() < 15000 ? MSG_WAITALL : 0);
        received += std::max<ssize_t>(got, 0);
        if (clock.elapsed() < 15000)
            QThread::msleep(500);
    }
    ::close(fd);
    QVERIFY2(received < size, QByteArray::number(received).constData());
    scripted.stop();
    QVERIFY(scripted.log().contains("that did not take its reply in 10 s"));
}

void TestSpellingServer::parallel_wrong_passwords_counted()
{
    // Sent at once, the attempts are all counted before any password is
    // checked: a few are checked, the others refused.
    // Slow hashing, as real accounts have: all the attempts arrive while
    // the first is being checked.
    QCOMPARE(server_.run({"--accounts", path("accounts"), "--add-user", "burst", "--iterations",
                          "300000"}, kPassword.toUtf8() + "\n"), 0);
    const QStringList replies =
        sign_ins_at_once(server_, "10.20.0.1", QVector<QByteArray>(40, "burst").toList(), "guess");
    const int checked = int(std::count_if(replies.begin(), replies.end(), [](const QString &r) {
        return r.contains("username or password");
    }));
    // Five free, two waiting their turns (a few more only on a machine so
    // slow that the attempts arrive seconds apart).
    QVERIFY2(checked <= 10, qPrintable(replies.join('\n')));
    QCOMPARE(int(std::count_if(replies.begin(), replies.end(),
                               [](const QString &r) { return r.startsWith("429 "); })),
             40 - checked);
}

void TestSpellingServer::throttle_fair_to_honest_users_data()
{
    QTest::addColumn<QByteArrayList>("names"); // each fails once from the address
    QTest::addColumn<int>("repeat");           // times over
    QTest::addColumn<QByteArray>("user");      // then signs in with the right password
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<QString>("outcome");
    QByteArrayList guesses;
    for (int i = 0; i < 15; ++i)
        guesses << "guess" + QByteArray::number(i);
    QTest::newRow("user failing elsewhere") << QByteArrayList{"frank"} << 12 << QByteArray("frank")
                                            << QByteArray("10.30.0.2") << "signed in";
    // Some 25 failures, but by a few users only: not guessing.
    QTest::newRow("other users failing at the address")
        << QByteArrayList{"gina", "gus", "gwen", "gail"} << 7 << QByteArray("hank")
        << QByteArray("10.31.0.1") << "signed in";
    QTest::newRow("guessing address, user elsewhere") << guesses << 1 << QByteArray("ivan")
                                                      << QByteArray("10.32.0.2") << "signed in";
    QTest::newRow("guessing address, user there") << guesses << 1 << QByteArray("ivan")
                                                  << QByteArray("10.32.0.1") << "429 ";
}

void TestSpellingServer::throttle_fair_to_honest_users()
{
    QFETCH(QByteArrayList, names);
    QFETCH(int, repeat);
    QFETCH(QByteArray, user);
    QFETCH(QByteArray, from);
    QFETCH(QString, outcome);
    QVERIFY(server_.add_user(QString::fromLatin1(user), kPassword.toUtf8()));
    // The failures come from the first address of from's network.
    const QByteArray guessing = from.left(from.lastIndexOf('.')) + ".1";
    std::vector<std::thread> threads;
    for (const QByteArray &name : names) {
        for (int i = 0; i < repeat; ++i)
            threads.emplace_back([&, name] { sign_in_from(server_, guessing, name, "guess"); });
    }
    for (std::thread &t : threads)
        t.join();
    const QString reply = sign_in_from(server_, from, user, kPasswordForm);
    QVERIFY2(reply.startsWith(outcome), qPrintable(reply));
}

void TestSpellingServer::class_signs_in_at_once_data()
{
    QTest::addColumn<QByteArray>("from");
    QTest::addColumn<bool>("known");       // the class signed in from there before
    QTest::addColumn<int>("mistyped");     // learners who first mistype their user name
    QTest::addColumn<QByteArray>("typed"); // with this password
    QTest::addColumn<bool>("signed_in");

    const QByteArray right(kPasswordForm);
    QTest::newRow("class at once") << QByteArray("10.50.0.1") << false << 0 << right << true;
    QTest::newRow("class after a few mistyped names") << QByteArray("10.50.0.2") << false << 9 << right << true;
    QTest::newRow("class after guessing") << QByteArray("10.50.0.3") << false << 10 << right << false;
    // One pupil's mistakes do not lock out those who signed in there before.
    QTest::newRow("known class after guessing") << QByteArray("10.50.0.4") << true << 10 << right << true;
    // Empty passwords are refused at once and count for nothing.
    QTest::newRow("class after empty passwords") << QByteArray("10.50.0.5") << false << 10 << QByteArray()
                                                 << true;
}

void TestSpellingServer::class_signs_in_at_once()
{
    QFETCH(QByteArray, from);
    QFETCH(bool, known);
    QFETCH(int, mistyped);
    QFETCH(QByteArray, typed);
    QFETCH(bool, signed_in);
    // The accounts, for all the rows, hashed with few iterations: whether
    // the class gets in is the behaviour, how fast thirty real hashes go is
    // the machine's (spelling-load times it: class_signin_s). Added five at
    // a time.
    static bool added = false;
    std::atomic<int> failed{0};
    std::vector<std::thread> adding;
    for (int t = 0; t < 5 && !added; ++t) {
        adding.emplace_back([&, t] {
            QString errors;
            for (int i = t; i < 30; i += 5)
                failed += server_.run({"--accounts", path("accounts"), "--add-user",
                                       QStringLiteral("pupil%1").arg(i), "--iterations", "1000"},
                                      kPassword.toUtf8() + "\n", &errors) != 0;
        });
    }
    for (std::thread &t : adding)
        t.join();
    QCOMPARE(failed.load(), 0);
    added = true;
    QByteArrayList pupils;
    for (int i = 0; i < 30; ++i)
        pupils << "pupil" + QByteArray::number(i);
    if (known)
        QCOMPARE(sign_ins_at_once(server_, from, pupils, kPasswordForm).count("signed in"), 30);
    for (int i = 0; i < mistyped; ++i)
        sign_in_from(server_, from, "pupl" + QByteArray::number(i), typed);
    QCOMPARE(sign_ins_at_once(server_, from, pupils, kPasswordForm).count("signed in"), signed_in ? 30 : 0);
    if (!signed_in) {
        // Retry-After tells the true wait: the 15 minutes from the tenth name.
        const auto res = https(server_)->Post("/orvane/cgi/login", {{"X-Forwarded-For", from.toStdString()}},
                                               login_form("pupil0", kPasswordForm).toStdString(),
                                               "application/x-www-form-urlencoded");
        QVERIFY(res);
        QCOMPARE(res->status, 429);
        const int retry = std::stoi(res->get_header_value("Retry-After"));
        QVERIFY2(retry > 15 * 60 - 60 && retry <= 15 * 60, qPrintable(QString::number(retry)));
    }
}

void TestSpellingServer::flood_of_addresses_shuts_nobody_out_data()
{
    QTest::addColumn<QByteArray>("password"); // of the flood's sign-ins

    QTest::newRow("wrong passwords") << QByteArray("guess");
    QTest::newRow("empty passwords") << QByteArray();
}

void TestSpellingServer::flood_of_addresses_shuts_nobody_out()
{
    // 120 addresses try 10 new names each (names of their own, which no
    // user delay slows down), more guessing addresses than the throttle's
    // table of 100 keys holds; then a clean address signs in.
    QFETCH(QByteArray, password);
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("alice", kPassword.toUtf8()));
    // Its log goes to a file: nothing reads the pipe meanwhile.
    QVERIFY2(service.start({"--proxy", "127.0.0.1", "--throttle-keys", "100", "--log", service.path("server.log")}),
             qPrintable(service.errors()));
    std::vector<std::thread> threads;
    std::atomic<int> answered{0};
    std::mutex unanswered_mutex;
    QStringList unanswered; // why, for each sign-in that got no reply
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int a = t; a < 120; a += 8) {
                for (int n = 0; n < 10; ++n) {
                    const auto res = https(service)->Post(
                        "/orvane/cgi/login", {{"X-Forwarded-For", "10.70.0." + std::to_string(a)}},
                        login_form("flood" + QByteArray::number(a * 10 + n), password).toStdString(),
                        "application/x-www-form-urlencoded");
                    answered += res ? 1 : 0;
                    if (!res) {
                        std::lock_guard<std::mutex> lock(unanswered_mutex);
                        unanswered << QString::fromStdString(httplib::to_string(res.error()));
                    }
                }
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    QVERIFY2(answered.load() == 1200, qPrintable(QStringLiteral("%1 answered; not answered: %2")
                                                     .arg(answered.load())
                                                     .arg(unanswered.join(QStringLiteral(", ")))));
    const QString reply = sign_in_from(service, "10.71.0.1", "alice", kPasswordForm);
    QVERIFY2(reply == "signed in", qPrintable(reply));
    // The flood's latest addresses are still refused.
    if (!password.isEmpty())
        QVERIFY(sign_in_from(service, "10.70.0.119", "flood", "guess").startsWith("429 "));
}

void TestSpellingServer::sign_ins_wait_in_bounds()
{
    // An address's sign-ins past those it may have waiting are refused at
    // once, with a Retry-After of a second, not queued without end. Slow
    // hashing keeps the first ones checking while the others arrive.
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QCOMPARE(service.run({"--accounts", service.path("accounts"), "--add-user", "slow", "--iterations",
                          "3000000"}, kPassword.toUtf8() + "\n"), 0);
    QVERIFY2(service.start({"--proxy", "127.0.0.1", "--log", service.path("server.log")}),
             qPrintable(service.errors()));
    std::vector<std::thread> threads;
    std::mutex mutex;
    QStringList retries;
    for (int i = 0; i < 100; ++i) {
        threads.emplace_back([&, i] {
            const auto res = https(service)->Post("/orvane/cgi/login", {{"X-Forwarded-For", "10.80.0.1"}},
                                                   login_form("name" + QByteArray::number(i), "guess").toStdString(),
                                                   "application/x-www-form-urlencoded");
            std::lock_guard<std::mutex> lock(mutex);
            retries << (!res ? QStringLiteral("no reply")
                             : res->status == 429 ? QString::fromStdString(res->get_header_value("Retry-After"))
                                                  : QStringLiteral("checked"));
        });
    }
    for (std::thread &t : threads)
        t.join();
    // 4 are checked, 60 may wait (a busy machine may drop a connection or
    // two before its TLS handshake is over).
    QVERIFY2(retries.count("1") >= 100 - 4 - 60 - retries.count("no reply"), qPrintable(retries.join(' ')));
    QVERIFY2(retries.count("no reply") <= 5, qPrintable(retries.join(' ')));
}

void TestSpellingServer::busy_hashing_answers_with_the_wait()
{
    // 60 addresses sign in at once, hashing slowly (4 at a time): those
    // whose turn is too far off are answered at once with a 429 and the
    // wait, the others in bounded time; none waits without an answer.
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QCOMPARE(service.run({"--accounts", service.path("accounts"), "--add-user", "slow", "--iterations",
                          "3000000"},
                         kPassword.toUtf8() + "\n"),
             0);
    QVERIFY2(service.start({"--proxy", "127.0.0.1", "--log", service.path("server.log")}),
             qPrintable(service.errors()));
    std::vector<std::thread> threads;
    std::mutex mutex;
    QStringList replies;
    for (int i = 0; i < 60; ++i) {
        threads.emplace_back([&, i] {
            auto client = https(service);
            client->set_read_timeout(60, 0);
            const auto res =
                client->Post("/orvane/cgi/login", {{"X-Forwarded-For", "10.81.0." + std::to_string(i)}},
                             login_form("name" + QByteArray::number(i), "guess").toStdString(),
                             "application/x-www-form-urlencoded");
            std::lock_guard<std::mutex> lock(mutex);
            replies << (!res ? QStringLiteral("no reply")
                        : res->status == 429
                            ? "429 " + QString::fromStdString(res->get_header_value("Retry-After"))
                            : QString::number(res->status));
        });
    }
    for (std::thread &t : threads)
        t.join();
    const int busy = int(std::count_if(replies.begin(), replies.end(), [](const QString &r) {
        return r.startsWith("429 ") && r.mid(4).toInt() >= 1 && r.mid(4).toInt() <= 60;
    }));
    QVERIFY2(busy > 0, qPrintable(replies.join(' ')));
    QVERIFY2(busy + replies.count("200") == 60, qPrintable(replies.join(' ')));
}

void TestSpellingServer::refusals_summed_in_the_log_data()
{
    QTest::addColumn<QString>("request"); // sent 300 times from 10.60.0.1
    QTest::addColumn<QString>("line");    // its line in the log

    QTest::newRow("unknown path") << "404" << "POST /orvane/cgi/nothing 404 from 10.60.0.1";
    QTest::newRow("spelling without a session") << "no session" << "POST /orvane/cgi/wizbridge 200 from 10.60.0.1";
    QTest::newRow("sign-in of a guessing address")
        << "429" << "POST /orvane/cgi/login 429 (address guessing) from 10.60.0.1";
}

void TestSpellingServer::refusals_summed_in_the_log()
{
    QFETCH(QString, request);
    QFETCH(QString, line);
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("alice", kPassword.toUtf8()));
    QVERIFY2(service.start({"--proxy", "127.0.0.1"}), qPrintable(service.errors()));
    const httplib::Headers from{{"X-Forwarded-For", "10.60.0.1"}};
    QElapsedTimer clock;
    clock.start();
    // The failed sign-ins make the address guessing; their lines must stay.
    for (int i = 0; i < 10; ++i)
        sign_in_from(service, "10.60.0.1", "nobody" + QByteArray::number(i), "x");
    auto client = https(service);
    for (int i = 0; i < 300; ++i) {
        if (request == "404")
            client->Post("/orvane/cgi/nothing", from, "x", "text/plain");
        else if (request == "no session")
            client->Post("/orvane/cgi/wizbridge", from, "x", "text/xml");
        else
            client->Post("/orvane/cgi/login", from, login_form("alice", kPasswordForm).toStdString(),
                         "application/x-www-form-urlencoded");
    }
    // The first of each minute in full, the others summed up: one line
    // each, unless a loaded machine took more than a minute.
    const int periods = int(clock.elapsed() / 60000) + 1;
    service.stop();
    const QString log = service.log();
    const auto told = [&log](const QString &in_full, const QString &what) {
        int n = log.count(in_full);
        const QRegularExpression sum("refused (\\d+) more " + what + " from 10\\.60\\.0\\.1 ");
        for (auto it = sum.globalMatch(log); it.hasNext();)
            n += it.next().captured(1).toInt();
        return n;
    };
    QVERIFY2(log.count(line) >= 1 && log.count(line) <= periods, qPrintable(log.right(2000)));
    QCOMPARE(told(line, "requests"), 300);
    // Failed sign-ins of unknown names past the first of the minute are
    // summed up too.
    const QString nobody = "sign-in refused: user \"nobody";
    QVERIFY2(log.count(nobody) >= 1 && log.count(nobody) <= periods, qPrintable(log.right(2000)));
    QCOMPARE(told(nobody, "sign-ins"), 10);
    QVERIFY2(log.contains("users most tried: \"nobody"), qPrintable(log.right(2000)));
    // A failed sign-in has its one line, no request line besides.
    QCOMPARE(log.count("POST /orvane/cgi/login 200"), 0);
}

void TestSpellingServer::device_token_keeps_its_owner_in()
{
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("alice", kPassword.toUtf8()));
    QVERIFY2(service.start({"--proxy", "127.0.0.1"}), qPrintable(service.errors()));
    const auto sign_in = [&](const QByteArray &password, const std::string &device,
                             const std::string &from = "10.70.0.1") {
        httplib::Headers headers{{"X-Forwarded-For", from}};
        if (!device.empty())
            headers.emplace("Cookie", "orvaneDevice=" + device);
        return https(service)->Post("/orvane/cgi/login", headers, login_form("alice", password).toStdString(),
                                    "application/x-www-form-urlencoded");
    };
    const auto first = sign_in(kPasswordForm, std::string());
    QVERIFY(first);
    std::string device;
    for (size_t i = 0; i < first->get_header_value_count("Set-Cookie"); ++i) {
        const std::string cookie = first->get_header_value("Set-Cookie", i);
        if (cookie.rfind("orvaneDevice=", 0) == 0) {
            device = cookie.substr(13, cookie.find(';') - 13);
            QVERIFY2(cookie.find("; Path=/orvane/cgi/login;") != std::string::npos, cookie.c_str());
            QVERIFY2(cookie.find("HttpOnly; Secure") != std::string::npos, cookie.c_str());
        }
    }
    QCOMPARE(device.size(), size_t(64));
    // At a café alice never signed in from, someone tries ten names: the
    // café is refused for a quarter of an hour, however slow the machine.
    for (int i = 0; i < 10; ++i)
        sign_in_from(service, "10.70.0.2", "nobody" + QByteArray::number(i), "x");
    const auto without = sign_in(kPasswordForm, std::string(), "10.70.0.2");
    QVERIFY(without);
    QCOMPARE(without->status, 429);
    QVERIFY(std::stoi(without->get_header_value("Retry-After")) > 600);
    // Alice's device gets her in there.
    const auto with = sign_in(kPasswordForm, device, "10.70.0.2");
    QVERIFY(with);
    QCOMPARE(with->status, 200);
    QVERIFY(with->get_header_value("Set-Cookie").rfind("orvaneRegistration=", 0) == 0);
    // The same token comes back.
    QVERIFY(with->get_header_value("Set-Cookie", 1).rfind("orvaneDevice=" + device + ";", 0) == 0);
    service.stop();
    QVERIFY(!service.log().contains(QString::fromStdString(device)));
}

void TestSpellingServer::connections_limited_per_address()
{
    LocalSpellingService limited(SPELLING_SERVER_PATH);
    QVERIFY(limited.make_certificate());
    QVERIFY(limited.add_user("alice", kPassword.toUtf8()));
    QVERIFY2(limited.start({"--max-connections-per-address", "3"}), qPrintable(limited.errors()));
    // Three idle connections are kept; a fourth is closed at once, before
    // anything is read from it. The service closes a connection whose
    // request head has not come 10 s after it opened (sooner than the
    // silence it allows), so on a machine too loaded to do all this within
    // that time a held one may be gone: then the round is tried again.
    std::vector<std::unique_ptr<QTcpSocket>> held;
    bool refused_while_held = false;
    for (int round = 0; round < 5 && !refused_while_held; ++round) {
        if (round > 0) {
            held.clear();
            QTest::qWait(500); // the service lets the closed ones go
        }
        QElapsedTimer clock;
        clock.start();
        for (int i = 0; i < 3; ++i)
            held.push_back(raw_socket(limited, i % 2 == 1));
        for (const auto &socket : held)
            QCOMPARE(socket->state(), QAbstractSocket::ConnectedState);
        const auto refused = raw_socket(limited, false);
        refused->waitForDisconnected(10000);
        const bool got_through =
            bool(https(limited)->Post("/orvane/cgi/login", login_form("alice", kPasswordForm).toStdString(),
                                      "application/x-www-form-urlencoded"));
        // The clock started before the held ones opened: under 10 s now,
        // they were all open when the service took the last two.
        if (clock.elapsed() < 9500) {
            QCOMPARE(refused->state(), QAbstractSocket::UnconnectedState);
            QVERIFY(!got_through);
            refused_while_held = true;
        }
    }
    QVERIFY2(refused_while_held, "the machine never held three connections long enough");
    // Once one closes, a sign-in gets through.
    held.front()->disconnectFromHost();
    held.front()->waitForDisconnected(10000);
    QString reply;
    for (int i = 0; i < 50 && reply != "signed in"; ++i) {
        reply = sign_in_from(limited, "", "alice", kPasswordForm);
        QTest::qWait(100);
    }
    QCOMPARE(reply, QString("signed in"));

    // The system's listen backlog, not a handful, so that a burst of
    // connections does not wait for SYN retries.
    for (const int port : {limited.https_port, limited.http_port}) {
        const int backlog = listen_backlog(port);
        QVERIFY2(backlog > 100, qPrintable(QString::number(backlog)));
    }
}

void TestSpellingServer::tls_handshake_has_its_own_deadline()
{
    // Well within the time for a whole request (15 s), a TLS hello trickled
    // a byte at a time is cut off by the handshake's own deadline (5 s).
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("alice", kPassword.toUtf8()));
    QVERIFY(service.start({"--silence-seconds", "5"}));
    QTcpSocket trickling;
    trickling.connectToHost(QHostAddress::LocalHost, quint16(service.https_port));
    QVERIFY(trickling.waitForConnected(5000));
    trickle(trickling, QByteArray("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)
                           + QByteArray(500, '\x01'), 500, 12000);
    QCOMPARE(trickling.state(), QAbstractSocket::UnconnectedState);
    QCOMPARE(sign_in_from(service, "", "alice", kPasswordForm), QString("signed in"));
}

void TestSpellingServer::silence_allowed_as_set()
{
    // The tests' services allow a minute of silence: a connection idle
    // after its handshake past the default 5 s stays open (well within the
    // time for a whole request, 15 s).
    const auto idle = raw_socket(server_, true);
    QCOMPARE(idle->state(), QAbstractSocket::ConnectedState);
    idle->waitForDisconnected(7000);
    QCOMPARE(idle->state(), QAbstractSocket::ConnectedState);
}

void TestSpellingServer::slow_connections_closed()
{
    LocalSpellingService strict(SPELLING_SERVER_PATH);
    QVERIFY(strict.make_certificate());
    QVERIFY(strict.add_user("alice", kPassword.toUtf8()));
    QVERIFY(strict.start({"--request-seconds", "1"}));
    // One trickles a request header a byte at a time, well within the
    // library's read time-out; one holds a TLS connection without a
    // handshake; one keeps its connection after a reply.
    QTcpSocket trickling, holding;
    trickling.connectToHost(QHostAddress::LocalHost, quint16(strict.http_port));
    holding.connectToHost(QHostAddress::LocalHost, quint16(strict.https_port));
    QVERIFY(trickling.waitForConnected(5000));
    QVERIFY(holding.waitForConnected(5000));
    trickle(trickling, "POST /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\nX-Slow: aaaaaaaaaaaaaaaaaaaaaaaaa",
            300, 8000);
    QCOMPARE(trickling.state(), QAbstractSocket::UnconnectedState);
    holding.waitForDisconnected(3000);
    QCOMPARE(holding.state(), QAbstractSocket::UnconnectedState);
    // A normal request is answered all the while.
    const auto res = https(strict)->Post("/orvane/cgi/login", login_form("alice", kPasswordForm).toStdString(),
                                          "application/x-www-form-urlencoded");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    strict.stop();
    QVERIFY(strict.log().contains("that sent no whole request in 1 s"));
}

void TestSpellingServer::busiest_address_gives_way_first_data()
{
    QTest::addColumn<QString>("waiting"); // what an address's only connection waits for
    QTest::newRow("its request head") << "head";
    QTest::newRow("its TLS handshake") << "handshake";
    QTest::newRow("its next request") << "next request";
}

void TestSpellingServer::busiest_address_gives_way_first()
{
    QFETCH(QString, waiting);
    const bool secure = waiting != "head";
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("alice", kPassword.toUtf8()));
    QVERIFY2(service.start({"--max-threads", "3"}), qPrintable(service.errors()));
    const int port = secure ? service.https_port : service.http_port;
    // Over HTTPS a sign-in, over HTTP a spelling request (signed in over
    // HTTPS, whose threads are others).
    QByteArray request, answered;
    if (secure) {
        const QByteArray form = login_form("alice", kPasswordForm);
        request = "POST /orvane/cgi/login HTTP/1.1\r\nHost: x\r\n"
                  "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: "
            + QByteArray::number(form.size()) + "\r\n\r\n" + form;
        answered = "Set-Cookie: ";
    } else {
        const auto res = https(service)->Post("/orvane/cgi/login",
                                              login_form("alice", kPasswordForm).toStdString(),
                                              "application/x-www-form-urlencoded");
        QVERIFY(res && res->has_header("Set-Cookie"));
        const std::string cookie = res->get_header_value("Set-Cookie");
        SpellingXml xml;
        QString elements;
        QCOMPARE(xml.text_to_spelling_xml("Helo", elements), 0);
        const QByteArray body = spelling_request_envelope(elements, 1, "US");
        request = "POST /orvane/cgi/wizbridge HTTP/1.1\r\nHost: x\r\nCookie: "
            + QByteArray::fromStdString(cookie.substr(0, cookie.find(';')))
            + "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size())
            + "\r\n\r\n" + body;
        answered = "<spellingResult>";
    }
    const auto served = [&answered](const QByteArray &reply) {
        return reply.startsWith("HTTP/1.1 200 ") && reply.contains(answered);
    };
    const auto handshake = [secure](QSslSocket &socket) {
        if (secure) {
            socket.startClientEncryption();
            socket.waitForEncrypted(10000);
        }
    };
    // 127.0.0.2's only connection waits longest, then two of 127.0.0.3:
    // the three threads are taken. A connection from 127.0.0.4 queues, and
    // the first of 127.0.0.3 gives its thread up to it. The service closes a
    // connection whose request head has not come 10 s after it opened (or
    // after its last reply), so on a machine too loaded to do all this
    // within 9 s the round is tried again.
    for (int round = 0; round < 5; ++round) {
        QElapsedTimer clock;
        clock.start();
        const int head_line = request.indexOf("\r\n") + 2;
        auto alone = connection_from("127.0.0.2", port);
        if (waiting == "head")
            alone->write(request.left(head_line));
        if (waiting == "next request") {
            handshake(*alone);
            QVERIFY(served(exchange(*alone, request)));
            clock.restart();
        }
        QTest::qWait(300);
        auto first = connection_from("127.0.0.3", port);
        QTest::qWait(300);
        auto second = connection_from("127.0.0.3", port);
        QTest::qWait(300);
        auto queued = connection_from("127.0.0.4", port);
        handshake(*queued);
        const QByteArray reply = exchange(*queued, request);
        if (waiting == "handshake")
            handshake(*alone);
        const QByteArray alone_reply =
            exchange(*alone, waiting == "head" ? request.mid(head_line) : request);
        if (clock.elapsed() > 9000 && round < 4)
            continue;
        // The queued connection is served on the thread given up.
        QVERIFY2(served(reply), reply.constData());
        QVERIFY(first->waitForDisconnected(5000));
        // The others stay, and are served normally.
        QVERIFY2(served(alone_reply), alone_reply.constData());
        QCOMPARE(second->state(), QAbstractSocket::ConnectedState);
        handshake(*second);
        QVERIFY(served(exchange(*second, request)));
        break;
    }
}

void TestSpellingServer::command_line_errors_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    const QString cert = path("cert.pem");
    const QString key = path("key.pem");
    const QString accounts = path("accounts");
    QTest::newRow("missing accounts")
        << QStringList{"--accounts", path("none"), "--cert", cert, "--key", key, "--port", "0"}
        << QByteArray() << 3 << "accounts file";
    QTest::newRow("missing certificate")
        << QStringList{"--accounts", accounts, "--cert", path("none.pem"), "--key", key, "--port", "0"}
        << QByteArray() << 3 << "certificate file";
    QTest::newRow("key is not a key")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", accounts, "--port", "0"}
        << QByteArray() << 3 << "cannot use certificate";
    QTest::newRow("no accounts option") << QStringList{"--cert", cert, "--key", key}
                                        << QByteArray() << 2 << "--accounts";
    QTest::newRow("bad port")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--port", "99999"}
        << QByteArray() << 2 << "port";
    QTest::newRow("bad silence")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--silence-seconds", "0"}
        << QByteArray() << 2 << "--silence-seconds";
    QTest::newRow("port in use")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--port",
                       QString::number(server_.https_port)}
        << QByteArray() << 4 << "cannot listen";
    QTest::newRow("empty password")
        << QStringList{"--accounts", path("other-accounts"), "--add-user", "dave"}
        << QByteArray("\n") << 3 << "password";
    QTest::newRow("unknown user to lock")
        << QStringList{"--accounts", accounts, "--lock-user", "nobody"} << QByteArray() << 3 << "nobody";
    QTest::newRow("no connection threads")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--port", "0",
                       "--max-threads", "0"}
        << QByteArray() << 2 << "--max-threads";
    // --parent names the process that started the service, which it ends with.
    QTest::newRow("starter gone before the start")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--port", "0", "--parent", "1"}
        << QByteArray() << 0 << "process 1 is not the service's parent";
    QTest::newRow("no starter")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--port", "0", "--parent", "0"}
        << QByteArray() << 2 << "--parent";
    QTest::newRow("unreadable descriptions")
        << QStringList{"--accounts", accounts, "--cert", cert, "--key", key, "--port", "0",
                       "--descriptions", path("none.txt")}
        << QByteArray() << 3 << "descriptions file";
}

void TestSpellingServer::command_line_errors()
{
    QFETCH(QStringList, args);
    QFETCH(QByteArray, input);
    QFETCH(int, code);
    QFETCH(QString, message);
    QString errors;
    QCOMPARE(server_.run(args, input, &errors), code);
    QVERIFY2(errors.contains(message), qPrintable(errors));
}

void TestSpellingServer::stops_at_any_moment_data()
{
    QTest::addColumn<int>("after_ms"); // -1: the signal waits until the service has started
    QTest::newRow("as soon as started") << -1;
    for (const int ms : {0, 50, 100, 200, 300, 500})
        QTest::addRow("after %d ms", ms) << ms;
}

void TestSpellingServer::stops_at_any_moment()
{
    // A SIGTERM while the service starts (ports bound, listeners not yet
    // taking connections) or at any later moment ends it, with both ports
    // as ./scripts/run starts it. A stop lost on a listener not yet running
    // left it accepting for ever.
    QFETCH(int, after_ms);
    StarterProcess service;
    service.hold_sigterm = after_ms < 0;
    service.start(server_.server_path(), {"--accounts", path("accounts"), "--cert", path("cert.pem"), "--key",
                                          path("key.pem"), "--port", "0", "--http-port", "0"});
    QVERIFY(service.waitForStarted(10000));
    if (after_ms > 0)
        QTest::qWait(after_ms);
    const bool ended = ends_on_sigterm(service);
    QVERIFY2(ended, service.readAllStandardError().constData());
    // Before it takes signals itself, SIGTERM ends it the default way.
    if (service.exitStatus() == QProcess::NormalExit || after_ms < 0) {
        QCOMPARE(service.exitStatus(), QProcess::NormalExit);
        QCOMPARE(service.exitCode(), 0);
    }
}

void TestSpellingServer::stops_while_language_data_loads_data()
{
    QTest::addColumn<int>("after_ms");
    for (const int ms : {300, 1500})
        QTest::addRow("after %d ms", ms) << ms;
}

void TestSpellingServer::stops_while_language_data_loads()
{
    // Loading the language data takes seconds: a stop meanwhile gives it
    // up instead of waiting for it.
    QFETCH(int, after_ms);
    StarterProcess service;
    service.start(server_.server_path(), {"--accounts", path("accounts"), "--cert", path("cert.pem"), "--key",
                                          path("key.pem"), "--port", "0", "--language-data", LANGUAGE_DATA_DIR});
    QVERIFY(service.waitForStarted(10000));
    // Listening (it loads the data after that).
    QVERIFY(service.waitForReadyRead(kEndsWithinMs));
    QTest::qWait(after_ms);
    const bool ended = ends_on_sigterm(service);
    const QByteArray log = service.readAllStandardError();
    QVERIFY2(ended, log.constData());
    QCOMPARE(service.exitStatus(), QProcess::NormalExit);
    QCOMPARE(service.exitCode(), 0);
    // (with sanitizers the data takes longer to load than the longest wait)
    QVERIFY2(log.contains("loading the language data stopped") && !log.contains("language data loaded"),
             log.constData());
}

void TestSpellingServer::ends_with_its_starter_data()
{
    QTest::addColumn<bool>("hook"); // started by the run hook, else by a shell with --parent
    QTest::addColumn<int>("signal"); // what ends the starter
    QTest::newRow("run hook, starter killed") << true << int(SIGKILL);
    QTest::newRow("run hook, starter stopped") << true << int(SIGTERM);
    QTest::newRow("--parent, starter killed") << false << int(SIGKILL);
    QTest::newRow("--parent, starter stopped") << false << int(SIGTERM);
}

void TestSpellingServer::ends_with_its_starter()
{
    // A shell starts the service, then becomes the editor (here a sleep),
    // as ./scripts/run does after sourcing the run hook: however the
    // editor ends, the service ends by itself, nothing else watching it.
    QFETCH(bool, hook);
    QFETCH(int, signal);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString data = dir.filePath("xdg/quillory-spelling-server");
    QVERIFY(QDir().mkpath(dir.filePath("build/spelling_server")) && QDir().mkpath(data));
    QVERIFY(QFile::link(server_.server_path(), dir.filePath("build/spelling_server/quillory-spelling-server")));
    for (const char *file : {"cert.pem", "key.pem", "accounts"})
        QVERIFY(QFile::copy(path(file), data + '/' + file));
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("BUILD", dir.filePath("build"));
    env.insert("XDG_DATA_HOME", dir.filePath("xdg"));
    env.insert("QUILLORY_SPELLING_PORT", QString::number(free_port()));
    env.insert("QUILLORY_SPELLING_HTTP_PORT", QString::number(free_port()));
    env.insert("SERVICE_DATA", data);
    StarterProcess starter;
    starter.setProcessEnvironment(env);
    if (hook) {
        starter.start("bash", {"-c", "source \"$0\" && exec sleep 600", RUN_HOOK_PATH});
    } else {
        starter.start("bash", {"-c", "d=$SERVICE_DATA; \"$0\" --accounts $d/accounts --cert $d/cert.pem --key "
                                     "$d/key.pem --port 0 --http-port 0 --parent $$ >$d/server.out 2>&1 & "
                                     "exec sleep 600",
                               server_.server_path()});
    }
    QVERIFY(starter.waitForStarted(10000));
    const pid_t starter_pid = pid_t(starter.processId());
    const auto listening = [&data] {
        QFile out(data + "/server.out");
        return out.open(QIODevice::ReadOnly) && out.readAll().contains("https");
    };
    QTRY_VERIFY_WITH_TIMEOUT(listening(), 120000);
    const pid_t service = child_running(starter_pid, QFileInfo(server_.server_path()).canonicalFilePath());
    QVERIFY(service > 0);
    QCOMPARE(::kill(starter_pid, signal), 0);
    QVERIFY(starter.waitForFinished(10000));
    QTRY_VERIFY_WITH_TIMEOUT(!running(service), kEndsWithinMs);
}

void TestSpellingServer::scripted_replies()
{
    LocalSpellingService scripted(SPELLING_SERVER_PATH);
    QVERIFY(scripted.make_certificate());
    QVERIFY(scripted.start_script(R"([
        {"status": 200, "headers": {"Set-Cookie": "XORVANEREGISTRATIONy=1; Path=/"}, "body": "signed"},
        {"status": 302, "headers": {"Location": "/orvane/cgi/other"}},
        {"action": "close", "body": "never sent"},
        {"action": "hang"},
        {"status": 500, "body": "<errors>Moved Temp</errors>", "delay_ms": 100}
    ])"));
    auto client = https(scripted);

    auto res = client->Post("/orvane/cgi/login", login_form("u", "p").toStdString(),
                            "application/x-www-form-urlencoded");
    QVERIFY(res);
    QCOMPARE(res->status, 200);
    QCOMPARE(res->get_header_value("Set-Cookie"), std::string("XORVANEREGISTRATIONy=1; Path=/"));
    QCOMPARE(res->body, std::string("signed"));

    res = client->Post("/orvane/cgi/wizbridge", "<submitText/>", "text/xml");
    QVERIFY(res);
    QCOMPARE(res->status, 302);
    QCOMPARE(res->get_header_value("Location"), std::string("/orvane/cgi/other"));

    res = client->Post("/orvane/cgi/wizbridge", "<submitText/>", "text/xml");
    QVERIFY(!res || res->body.empty()); // closed before the body

    auto hanging = https(scripted);
    hanging->set_read_timeout(1, 0);
    res = hanging->Post("/orvane/cgi/wizbridge", "<submitText/>", "text/xml");
    QVERIFY(!res);

    for (int i = 0; i < 2; ++i) { // the last step repeats
        res = https(scripted)->Post("/orvane/cgi/wizbridge", "<submitText/>", "text/xml");
        QVERIFY(res);
        QCOMPARE(res->status, 500);
        QCOMPARE(res->body, std::string("<errors>Moved Temp</errors>"));
    }
    scripted.stop();
    QCOMPARE(scripted.exit_code(), 0);

    const QList<QJsonObject> requests = scripted.recorded();
    QCOMPARE(requests.size(), 6);
    const QJsonObject first = requests.first();
    QCOMPARE(first.value("method").toString(), QString("POST"));
    QCOMPARE(first.value("path").toString(), QString("/orvane/cgi/login"));
    QCOMPARE(first.value("body").toString(), QString::fromLatin1(login_form("u", "p")));
    QCOMPARE(first.value("headers").toObject().value("Content-Type").toString(),
             QString("application/x-www-form-urlencoded"));
}

QTEST_GUILESS_MAIN(TestSpellingServer)
#include "test_spelling_server.moc"
