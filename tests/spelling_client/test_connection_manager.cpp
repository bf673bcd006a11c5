// The spelling service client against the real local service on loopback
// (a throw-away account and certificate) and against its scripted mode.
#include <QtTest>

#include <QDeadlineTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QProcess>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTcpServer>
#include <QTcpSocket>

#include "ConnectionManager.h"
#include "FakePrompter.h"
#include "LocalSpellingService.h"
#include "LoginDialog.h"
#include "OPreferences.h"
#include "ProgressDelay.h"
#include "Prompter.h"
#include "SpellingXml.h"
#include "TestServices.h"

using Outcome = ConnectionManager::Outcome;

namespace {

const QByteArray kPassword = "p+ss w&rd";
// An exchange over within this long shows no progress, whatever the delay
// before one is set to.
const int kBlinkMs = 200;

QStringList g_log;
QtMessageHandler g_previous_handler = nullptr;

void keep_log(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    g_log.append(text);
    if (g_previous_handler)
        g_previous_handler(type, context, text);
}

// The window types an X11 window asks its window manager for, the one it
// prefers first; empty on other platforms or when xprop failed.
QString x11_window_type(QWidget *window)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return QString();
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window->winId()),
                                          QStringLiteral("_NET_WM_WINDOW_TYPE")});
    if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0)
        return QString();
    return QString::fromLatin1(xprop.readAllStandardOutput()).section(QLatin1String(" = "), 1).trimmed();
}

class FakeHost : public ConnectionHost
{
public:
    QWidget *dialog_parent() override { return parent; }
    void set_waiting(bool on) override { waiting.append(on); }

    QList<bool> waiting;
    QWidget *parent = nullptr;
};

class CountingIndicator : public WaitIndicator
{
public:
    explicit CountingIndicator(int *shows) : shows_(shows) {}
    void show_waiting() override
    {
        ++*shows_;
        if (shown)
            shown();
    }
    std::function<void()> shown;
    void set_value(int) override {}
    void hide_waiting() override {}

private:
    int *shows_;
};

// One client with its own settings, prompter and host.
struct Client
{
    explicit Client(const ConnectionConfig &config)
    {
        prefs = test_preferences(dir.path());
        manager = std::make_unique<ConnectionManager>(&host, prefs.get(), &prompter, config);
        manager->set_wait_indicator(std::make_unique<CountingIndicator>(&shows));
    }

    // The login dialog is answered with these pairs in turn, then cancelled.
    void answer_logins(const QList<QPair<QString, QString>> &answers)
    {
        logins = answers;
        prompter.answer_dialog = [this](QDialog *dialog) {
            if (logins.isEmpty()) {
                dialog->reject();
                return int(QDialog::Rejected);
            }
            const auto answer = logins.takeFirst();
            dialog->findChild<QLineEdit *>("username")->setText(answer.first);
            dialog->findChild<QLineEdit *>("password")->setText(answer.second);
            dialog->accept();
            return int(QDialog::Accepted);
        };
    }

    Outcome correct(const QString &text, bool fresh = false)
    {
        QString elements;
        if (xml.text_to_spelling_xml(text, elements) != 0)
            return Outcome::Failed;
        QByteArray reply;
        const Outcome outcome = manager->send_text_to_server(elements, fresh, reply);
        if (!reply.isEmpty()) {
            ++applied;
            words = xml.on_spelling_suggestions_reply(reply);
        }
        return outcome;
    }

    QTemporaryDir dir;
    FakeHost host;
    FakePrompter prompter;
    std::unique_ptr<OPreferences> prefs;
    SpellingXml xml;
    int applied = 0; // replies handed back
    QMap<int, WordSuggestion> words; // of the last reply
    std::unique_ptr<ConnectionManager> manager;
    QList<QPair<QString, QString>> logins;
    int shows = 0;
};


const QByteArray kSignedIn =
    R"({"status": 200, "headers": {"Set-Cookie": "XORVANEREGISTRATIONy=abc; Path=/"}, "body": "Signed in."})";
const QByteArray kResult =
    R"({"status": 200, "body": "<r><wd id='1' errType='m'><sugg id='1' val='Hello'/></wd></r>"})";
const QByteArray kMovedTemp =
    R"({"status": 200, "body": "<errors><error>Session ended: Moved Temporarily.</error></errors>"})";

// A proxy that asks for Basic credentials, then tunnels CONNECT requests.
class TunnelProxy : public QTcpServer
{
public:
    explicit TunnelProxy(const QByteArray &credentials)
        : expected_("Basic " + credentials.toBase64())
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *client = nextPendingConnection())
                connect(client, &QTcpSocket::readyRead, this, [this, client] { on_read(client); });
        });
    }

    int refused = 0;
    int tunnels = 0;

private:
    void on_read(QTcpSocket *client)
    {
        if (client->property("tunnel").toBool())
            return;
        QByteArray head = client->property("head").toByteArray() + client->readAll();
        const int end = head.indexOf("\r\n\r\n");
        if (end < 0) {
            client->setProperty("head", head);
            return;
        }
        const QList<QByteArray> lines = head.left(end).split('\n');
        QByteArray authorization;
        for (const QByteArray &line : lines) {
            if (line.toLower().startsWith("proxy-authorization:"))
                authorization = line.mid(line.indexOf(':') + 1).trimmed();
        }
        const QList<QByteArray> request = lines.first().split(' ');
        if (authorization != expected_ || request.value(0) != "CONNECT") {
            ++refused;
            client->write("HTTP/1.1 407 Proxy Authentication Required\r\n"
                          "Proxy-Authenticate: Basic realm=\"test\"\r\n"
                          "Content-Length: 0\r\nConnection: close\r\n\r\n");
            client->disconnectFromHost();
            return;
        }
        ++tunnels;
        const QList<QByteArray> target = request.value(1).split(':');
        auto *server = new QTcpSocket(client);
        client->setProperty("tunnel", true);
        connect(server, &QTcpSocket::connected, client, [client] {
            client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        });
        connect(server, &QTcpSocket::readyRead, client, [client, server] {
            client->write(server->readAll());
        });
        connect(client, &QTcpSocket::readyRead, server, [client, server] {
            server->write(client->readAll());
        });
        connect(server, &QTcpSocket::disconnected, client, &QTcpSocket::disconnectFromHost);
        connect(client, &QTcpSocket::disconnected, server, &QTcpSocket::disconnectFromHost);
        server->connectToHost(QString::fromLatin1(target.value(0)), target.value(1).toUShort());
        client->write(head.mid(end + 4));
    }

    QByteArray expected_;
};

} // namespace

class TestConnectionManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    // The real service.
    void signs_in_once_and_corrects();
    void spelling_over_plain_http();
    void language_follows_the_setting();
    void login_failures_data();
    void login_failures();
    void untrusted_certificate_refused();
    void local_account_offered_once_data();
    void local_account_offered_once();

    // Scripted replies.
    void login_form_and_cookie();
    void device_token_kept_and_sent();
    void every_error_kind();
    void moved_temp_signs_in_again_and_resends();
    void moved_temp_three_times_asks_for_credentials();
    void session_ends_count_in_a_row_only();
    void redirects_data();
    void redirects();
    void redirect_is_not_kept();
    void redirect_to_another_port_refused();
    void failures_data();
    void failures();
    void time_out();
    void cancel_ends_the_wait();
    void quick_reply_shows_no_progress();
    void slow_exchanges_hold_the_keys();
    void progress_dialog_has_a_cancel_data();
    void progress_dialog_has_a_cancel();
    void unwritable_settings_name_their_folder();
    void message_takes_the_keys_data();
    void message_takes_the_keys();
    void proxy_asks_for_credentials();
    void ports_from_the_environment_data();
    void ports_from_the_environment();

private:
    std::unique_ptr<LocalSpellingService> scripted(const QByteArray &json)
    {
        auto service = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
        if (!service->make_certificate() || !service->start_script(json))
            return nullptr;
        return service;
    }

    std::unique_ptr<LocalSpellingService> service_;
};

void TestConnectionManager::initTestCase()
{
    g_previous_handler = qInstallMessageHandler(keep_log);
    service_ = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
    QVERIFY(service_->make_certificate());
    QVERIFY(service_->add_user("ann", kPassword));
    QVERIFY(service_->add_user("bob", kPassword, "--lock-user"));
    QVERIFY(service_->add_user("cat", kPassword, "--delete-user"));
    // However slow the sanitizer build, every error comes with suggestions.
    QVERIFY2(service_->start({"--spelling-budget-ms", "60000"}), qPrintable(service_->errors()));
}

void TestConnectionManager::cleanupTestCase()
{
    qInstallMessageHandler(g_previous_handler);
    service_.reset();
    // Neither passwords nor the user's words reach the log.
    const QString log = g_log.join('\n');
    QVERIFY(!log.contains(QLatin1String(kPassword)));
    QVERIFY(!log.contains("p%26w"));
    QVERIFY(!log.contains("wrld"));
    QVERIFY(!log.contains("Helo"));
}

void TestConnectionManager::signs_in_once_and_corrects()
{
    Client c(service_->config());
    c.answer_logins({{"ann", kPassword}});
    QCOMPARE(c.correct("Helo wrld"), Outcome::Corrected);
    QCOMPARE(c.prompter.dialogs, 1);
    QCOMPARE(c.applied, 1);
    QVERIFY(c.prompter.messages.isEmpty());
    QCOMPARE(c.words.value(1).error_type, SpellErrorType::Misspelled);
    QStringList suggested;
    for (const SuggestionItem &item : c.words.value(1).suggestions)
        suggested.append(item.text);
    QVERIFY(suggested.contains("Hello"));
    QCOMPARE(c.words.value(2).error_type, SpellErrorType::Misspelled);
    // Stored once the service accepted them, and written to the file.
    QCOMPARE(c.prefs->get_username(), QString("ann"));
    QCOMPARE(c.prefs->get_password(), QString(kPassword));
    QVERIFY(!QSettings(c.dir.filePath(OPreferences::kSettingsFileName), QSettings::IniFormat)
                 .value("Credentials/password").toString().isEmpty());
    // The window is told around the wait.
    QCOMPARE(c.host.waiting, (QList<bool>{true, false}));

    // Signed in: the next correction posts at once.
    QCOMPARE(c.correct("teh cat"), Outcome::Corrected);
    QCOMPARE(c.prompter.dialogs, 1);
    QCOMPARE(c.applied, 2);
    QCOMPARE(c.manager->chunk_id(), 3);
}

void TestConnectionManager::spelling_over_plain_http()
{
    Client c(service_->config(false));
    c.manager->set_credentials("ann", kPassword);
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.words.value(1).error_type, SpellErrorType::Misspelled);
}

void TestConnectionManager::language_follows_the_setting()
{
    auto service = scripted("[" + kSignedIn + "," + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    QVERIFY(c.prefs->get_english_dictionary() != QLatin1String("CA"));
    c.prefs->set_english_dictionary("CA");
    c.manager->set_language();
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QVERIFY(service->recorded().last().value("body").toString().contains("<language val='CA'/>"));
}

void TestConnectionManager::login_failures_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("message");

    QTest::newRow("wrong password") << "ann" << ConnectionMessages::kIncorrect;
    QTest::newRow("extra space") << "ann " << ConnectionMessages::kIncorrectSpaces;
    QTest::newRow("locked") << "bob" << ConnectionMessages::kAccount;
    QTest::newRow("deleted") << "cat" << ConnectionMessages::kAccount;
}

void TestConnectionManager::login_failures()
{
    QFETCH(QString, user);
    QFETCH(QString, message);

    Client c(service_->config());
    const QString password = user == "ann" ? QString("wrong") : QString(kPassword);
    c.answer_logins({{user, password}}); // then the dialog is cancelled
    QCOMPARE(c.correct("Helo"), Outcome::Declined);
    QCOMPARE(c.prompter.message_texts(), QStringList{message});
    QCOMPARE(c.prompter.dialogs, 2);
    QCOMPARE(c.applied, 0);
    // Never stored; the wait is over.
    QVERIFY(c.prefs->get_username().isEmpty());
    QVERIFY(c.prefs->get_password().isEmpty());
    QCOMPARE(c.host.waiting.last(), false);
}

void TestConnectionManager::untrusted_certificate_refused()
{
    Client c(service_->config(true, false));
    c.answer_logins({{"ann", kPassword}});
    QCOMPARE(c.correct("Helo"), Outcome::Failed);
    QCOMPARE(c.prompter.message_texts(), QStringList{ConnectionMessages::kCommunication});
    QCOMPARE(c.applied, 0);
    QVERIFY(c.prefs->get_username().isEmpty());
    QVERIFY(g_log.join('\n').contains("ConnectionManager::sslErrors"));
}

void TestConnectionManager::local_account_offered_once_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QStringList>("users_shown");  // in each dialog, in turn
    QTest::addColumn<int>("outcome");

    const QByteArray account = "user=ann\npassword=" + kPassword + "\n";
    QTest::newRow("accepted") << account << QString() << QStringList{"ann"} << int(Outcome::Corrected);
    // Refused once, then the user is asked with empty fields.
    QTest::newRow("refused") << QByteArray("user=ann\npassword=wrong\n") << QString()
                             << QStringList{"ann", ""} << int(Outcome::Declined);
    QTest::newRow("service elsewhere") << account << "spelling.invalid" << QStringList{""}
                                       << int(Outcome::Declined);
    QTest::newRow("no password") << QByteArray("user=ann\n") << QString() << QStringList{""}
                                 << int(Outcome::Declined);
}

void TestConnectionManager::local_account_offered_once()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, host);
    QFETCH(QStringList, users_shown);
    QFETCH(int, outcome);

    ConnectionConfig config = service_->config();
    if (!host.isEmpty())
        config.login_url.setHost(host);
    QTemporaryDir dir;
    config.local_account_file = dir.filePath("local-account");
    QFile account(config.local_account_file);
    QVERIFY(account.open(QIODevice::WriteOnly));
    account.write(file);
    account.close();

    Client c(config);
    QStringList shown;
    // The user presses Login on what is filled in; an empty dialog is
    // cancelled.
    c.prompter.answer_dialog = [&shown](QDialog *dialog) {
        const QString user = dialog->findChild<QLineEdit *>("username")->text();
        shown.append(user);
        if (user.isEmpty()) {
            dialog->reject();
            return int(QDialog::Rejected);
        }
        dialog->accept();
        return int(QDialog::Accepted);
    };
    QCOMPARE(int(c.correct("Helo")), outcome);
    QCOMPARE(shown, users_shown);
    // Kept (enciphered) only once the service accepted it.
    QCOMPARE(c.prefs->get_username(), outcome == int(Outcome::Corrected) ? QString("ann") : QString());
}

void TestConnectionManager::login_form_and_cookie()
{
    auto service = scripted("[" + kSignedIn + "," + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    c.answer_logins({{"a b+c&d", QString::fromUtf8("p&w rd+\xc3\xa9")}});
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.words.value(1).error_type, SpellErrorType::Misspelled);

    const QList<QJsonObject> requests = service->recorded();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests[0].value("path").toString(), QString("/orvane/cgi/login"));
    QCOMPARE(requests[0].value("body").toString(),
             QString("form=signinAction&user=a+b%2Bc%26d&password=p%26w+rd%2B%C3%A9"
                     "&affiliate_id=QUILLORY-WIN-X86&rememberme=off&subAction="));
    QCOMPARE(requests[0].value("headers").toObject().value("Content-Type").toString(),
             QString("application/x-www-form-urlencoded"));
    QCOMPARE(requests[1].value("path").toString(), QString("/orvane/cgi/wizbridge"));
    QCOMPARE(requests[1].value("headers").toObject().value("Cookie").toString(),
             QString("XORVANEREGISTRATIONy=abc"));
    QCOMPARE(requests[1].value("headers").toObject().value("Content-Type").toString(),
             QString("text/xml"));
    QCOMPARE(requests[1].value("body").toString(),
             QString("<submitText><window id='702'/><chunk id='1'/><wd id='1' val='Helo'/>"
                     "</submitText>"));
    QCOMPARE(c.prefs->get_username(), QString("a b+c&d"));
}

void TestConnectionManager::device_token_kept_and_sent()
{
    // A service of its own: the guesses below hold its address back. A name
    // without account costs what the accounts' few iterations do.
    LocalSpellingService service(SPELLING_SERVER_PATH);
    QVERIFY(service.make_certificate());
    QVERIFY(service.add_user("dan", kPassword));
    QVERIFY(service.add_user("eve", kPassword));
    QVERIFY2(service.start({"--iterations", "1000"}), qPrintable(service.errors()));
    Client owner(service.config());
    owner.answer_logins({{"dan", kPassword}});
    QCOMPARE(owner.correct("Helo"), Outcome::Corrected);
    const QString token = owner.prefs->get_device_token();
    QCOMPARE(token.size(), 64);
    // Kept like the password, never in clear.
    const QString stored = QSettings(owner.dir.filePath(OPreferences::kSettingsFileName), QSettings::IniFormat)
                               .value("Credentials/device")
                               .toString();
    QVERIFY(!stored.isEmpty() && !stored.contains(token));

    // Someone at the same address tries ten names that have no account: the
    // address is refused as guessing for a quarter of an hour, however slow
    // the machine, to every account that never signed in from it.
    Client guesser(service.config());
    const auto guessed = [&guesser] {
        return guesser.prompter.message_texts().filter(QStringLiteral("incorrect")).size();
    };
    const QDeadlineTimer guessing(120000);
    while (guessed() < 10 && !guessing.hasExpired()) {
        QList<QPair<QString, QString>> names;
        for (int i = guessed(); i < 10; ++i)
            names.append({QStringLiteral("nobody%1").arg(i), "wrong"});
        guesser.answer_logins(names);
        guesser.correct("Helo");
    }
    QCOMPARE(guessed(), 10);
    Client elsewhere(service.config());
    elsewhere.manager->set_credentials("eve", kPassword);
    QVERIFY(elsewhere.correct("Helo") != Outcome::Corrected);
    // Told to come back when the address's refusal ends, not in a moment.
    const QRegularExpressionMatch busy = QRegularExpression("busy\\.\\s+Please try again in (\\d+) s")
                                             .match(elsewhere.prompter.message_texts().join(' '));
    QVERIFY2(busy.hasMatch() && busy.captured(1).toInt() > 600,
             qPrintable(elsewhere.prompter.message_texts().join('\n')));
    // The owner signs in again on its device: the token it kept is sent,
    // and the service, knowing it, gives the same one back (an unknown
    // token would get a new one).
    QCOMPARE(owner.correct("Helo", true), Outcome::Corrected);
    QCOMPARE(owner.prefs->get_device_token(), token);
    service.stop();
    QVERIFY(!service.log().contains(token));
    QVERIFY(!g_log.join('\n').contains(token));
}

void TestConnectionManager::every_error_kind()
{
    auto service = scripted("[" + kSignedIn + R"(, {"body": "<r>)"
                            R"(<wd id='1' errType='m'><sugg id='1' val='x'/></wd>)"
                            R"(<wd id='2' errType='c'><sugg id='1' val='x'/></wd>)"
                            R"(<wd id='3' errType='g'><sugg id='1' val='x'/></wd>)"
                            R"(<wd id='4' errType='nm'><sugg id='1' val='x'/></wd>)"
                            R"(<wd id='6' errType='dp'><sugg id='1' val='x'/></wd>)"
                            R"(</r>"}])");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("aa bb cc dd ee ff gg"), Outcome::Corrected);
    QList<SpellErrorType> types;
    for (const WordSuggestion &w : c.words)
        types.append(w.error_type);
    QCOMPARE(types, (QList<SpellErrorType>{SpellErrorType::Misspelled, SpellErrorType::Confused,
                                           SpellErrorType::Grammar, SpellErrorType::Merged,
                                           SpellErrorType::MergedNext, SpellErrorType::Dp,
                                           SpellErrorType::NoError}));
}

void TestConnectionManager::moved_temp_signs_in_again_and_resends()
{
    auto service = scripted("[" + kSignedIn + "," + kMovedTemp + "," + kSignedIn + "," + kResult
                            + "]");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QVERIFY(c.prompter.messages.isEmpty());
    QCOMPARE(c.applied, 1);
    const QList<QJsonObject> requests = service->recorded();
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[2].value("path").toString(), QString("/orvane/cgi/login"));
    QCOMPARE(requests[3].value("body"), requests[1].value("body"));
}

void TestConnectionManager::moved_temp_three_times_asks_for_credentials()
{
    auto service = scripted("[" + kSignedIn + "," + kMovedTemp + "," + kSignedIn + "," + kMovedTemp
                            + "," + kSignedIn + "," + kMovedTemp + "]");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    c.answer_logins({}); // the credentials dialog is cancelled
    QCOMPARE(c.correct("Helo"), Outcome::Declined);
    QCOMPARE(service->recorded().size(), 6);
    QCOMPARE(c.prompter.dialogs, 1);
    QCOMPARE(c.applied, 0);
}

void TestConnectionManager::session_ends_count_in_a_row_only()
{
    // Two session ends, a correction that goes through, one more: signed in
    // again without the credentials dialog.
    auto service = scripted("[" + kSignedIn + "," + kMovedTemp + "," + kSignedIn + "," + kMovedTemp
                            + "," + kSignedIn + "," + kResult + "," + kMovedTemp + "," + kSignedIn
                            + "," + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    c.answer_logins({}); // the credentials dialog is cancelled
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.prompter.dialogs, 0);
    const QList<QJsonObject> requests = service->recorded();
    QCOMPARE(requests.size(), 9);
    // A text sent again keeps its chunk; the next text has the next one.
    QVERIFY(requests[5].value("body").toString().contains("<chunk id='1'/>"));
    QVERIFY(requests[8].value("body").toString().contains("<chunk id='2'/>"));
}

void TestConnectionManager::redirects_data()
{
    QTest::addColumn<QByteArray>("redirects");
    QTest::addColumn<int>("requests");
    QTest::addColumn<bool>("followed");

    auto to = [](const char *location) {
        return QByteArray(R"({"status": 302, "headers": {"Location": ")") + location + "\"}},";
    };
    QTest::newRow("same place") << to("/orvane/cgi/moved") << 3 << true;
    QTest::newRow("four times") << to("/a") + to("/b") + to("/c") + to("/d") << 6 << true;
    QTest::newRow("five times") << to("/a") + to("/b") + to("/c") + to("/d") + to("/e") << 6
                                << false;
    QTest::newRow("to plain http") << to("http://127.0.0.1/orvane/cgi/wizbridge") << 2 << false;
    QTest::newRow("to another host") << to("https://localhost/orvane/cgi/wizbridge") << 2 << false;
    QTest::newRow("to itself") << to("/orvane/cgi/wizbridge") << 2 << false;
}

void TestConnectionManager::redirects()
{
    QFETCH(QByteArray, redirects);
    QFETCH(int, requests);
    QFETCH(bool, followed);

    auto service = scripted("[" + kSignedIn + "," + redirects + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), followed ? Outcome::Corrected : Outcome::Failed);
    QCOMPARE(c.applied, followed ? 1 : 0);
    QCOMPARE(c.prompter.message_texts(),
             followed ? QStringList() : QStringList{ConnectionMessages::kCommunication});
    const QList<QJsonObject> recorded = service->recorded();
    QCOMPARE(recorded.size(), requests);
    // The redirected post carries the same body.
    QCOMPARE(recorded.last().value("body"), recorded[1].value("body"));
}

void TestConnectionManager::redirect_is_not_kept()
{
    auto service = scripted("[" + kSignedIn
                            + R"(, {"status": 307, "headers": {"Location": "/orvane/cgi/moved"}},)"
                            + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    const QList<QJsonObject> requests = service->recorded();
    QCOMPARE(requests.size(), 4);
    QCOMPARE(requests[2].value("path").toString(), QString("/orvane/cgi/moved"));
    QCOMPARE(requests[3].value("path").toString(), QString("/orvane/cgi/wizbridge"));
}

void TestConnectionManager::redirect_to_another_port_refused()
{
    // Another service on the same host, trusted too: only its port differs.
    auto other = scripted("[" + kResult + "]");
    QVERIFY(other);
    auto service = scripted("[" + kSignedIn + R"(, {"status": 302, "headers": {"Location": ")"
                            + QByteArray("https://127.0.0.1:") + QByteArray::number(other->https_port)
                            + R"(/orvane/cgi/wizbridge"}}])");
    QVERIFY(service);
    ConnectionConfig config = service->config();
    config.trusted_certificates.append(other->certificate());
    Client c(config);
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), Outcome::Failed);
    QCOMPARE(c.prompter.message_texts(), QStringList{ConnectionMessages::kCommunication});
    QVERIFY(other->recorded().isEmpty());
}

void TestConnectionManager::failures_data()
{
    QTest::addColumn<QByteArray>("script");
    QTest::addColumn<QString>("message");

    const QByteArray in = "[" + kSignedIn + ",";
    QTest::newRow("connection closed") << in + R"({"action": "close", "body": "x"}])"
                                       << ConnectionMessages::kCommunication;
    QTest::newRow("404") << in + R"({"status": 404, "body": "gone"}])"
                         << ConnectionMessages::kCommunication;
    QTest::newRow("500") << in + R"({"status": 500, "body": "<errors>Moved Temp</errors>"}])"
                         << ConnectionMessages::kCommunication;
    QTest::newRow("odd status") << in + R"({"status": 199, "body": "x"}])"
                                << ConnectionMessages::kCommunication;
    QTest::newRow("empty text") << in + R"({"body": "<errors><error>The text is empty.</error></errors>"}])"
                                << ConnectionMessages::kEmpty;
    QTest::newRow("server reject") << in + R"({"body": "<ERRORS>Server Reject: too many</ERRORS>"}])"
                                   << ConnectionMessages::kReject;
    QTest::newRow("other error") << in + R"({"body": "<errors>Boom</errors>"}])"
                                 << ConnectionMessages::kUnspecified;
    QTest::newRow("not xml") << in + R"({"body": "<html><p>Proxy page</html>"}])"
                             << ConnectionMessages::kUnspecified;
    QTest::newRow("empty login reply")
        << QByteArray(R"([{"headers": {"Set-Cookie": "orvaneRegistration=1"}, "body": ""}])")
        << ConnectionMessages::kCommunication;
    QTest::newRow("login page without cookie") << QByteArray(R"([{"body": "<p>Hello</p>"}])")
                                               << ConnectionMessages::kTrust;
    // A busy service tells how long to wait: the user is told it.
    QTest::newRow("busy at sign-in") << QByteArray(
        R"([{"status": 429, "headers": {"Retry-After": "7"}, "body": "<p>Busy</p>"}])")
                                     << QString::fromLatin1(ConnectionMessages::kBusy).arg(7);
    QTest::newRow("busy at sign-in, no wait told")
        << QByteArray(R"([{"status": 429, "body": "<p>Busy</p>"}])")
        << QString::fromLatin1(ConnectionMessages::kBusy).arg(1);
    QTest::newRow("busy spelling")
        << in + R"({"status": 429, "headers": {"Retry-After": "12"}, "body": "x"}])"
        << QString::fromLatin1(ConnectionMessages::kBusy).arg(12);
}

void TestConnectionManager::failures()
{
    QFETCH(QByteArray, script);
    QFETCH(QString, message);

    auto service = scripted(script);
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), Outcome::Failed);
    QCOMPARE(c.prompter.message_texts(), QStringList{message});
    QCOMPARE(c.applied, 0);
    QVERIFY(!c.manager->is_busy());
    QCOMPARE(c.host.waiting.last(), false);
}

void TestConnectionManager::time_out()
{
    auto service = scripted("[" + kSignedIn + R"(, {"action": "hang"}])");
    QVERIFY(service);
    ConnectionConfig config = service->config();
    config.timeout_ms = 300;
    Client c(config);
    c.manager->set_credentials("u", "p");
    QElapsedTimer clock;
    clock.start();
    QCOMPARE(c.correct("Helo"), Outcome::Failed);
    QVERIFY(clock.elapsed() < 20000);
    QCOMPARE(c.prompter.message_texts(), QStringList{ConnectionMessages::kCommunication});
    QCOMPARE(c.applied, 0);

    // The client is ready for the next correction.
    QCOMPARE(c.correct("Helo"), Outcome::Failed);
    QCOMPARE(c.prompter.messages.size(), 2);
}

void TestConnectionManager::cancel_ends_the_wait()
{
    auto service = scripted("[" + kSignedIn + R"(, {"action": "hang"}, )" + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    // The user presses Cancel a moment after the wait first shows: the
    // spelling request's (the sign-in's, answered at once, shows none;
    // shown on a loaded machine, it is over before the moment has passed),
    // and only then: the next correction's wait, shown on a loaded
    // machine, is not cancelled.
    auto indicator = std::make_unique<CountingIndicator>(&c.shows);
    CountingIndicator *cancelling = indicator.get();
    c.manager->set_wait_indicator(std::move(indicator));
    QTimer moment;
    moment.setSingleShot(true);
    moment.setInterval(300);
    connect(&moment, &QTimer::timeout, [cancelling] { cancelling->on_cancel(); });
    bool pressed = false;
    cancelling->shown = [&] {
        if (!pressed)
            moment.start();
        pressed = true;
    };
    c.manager->set_credentials("u", "p");
    QCOMPARE(c.correct("Helo"), Outcome::Cancelled);
    QVERIFY(c.prompter.messages.isEmpty());
    QCOMPARE(c.applied, 0);
    QVERIFY(!c.manager->is_busy());
    QCOMPARE(c.host.waiting.last(), false);

    // The next correction goes through.
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.applied, 1);
}

// A reply that comes within a blink shows no progress (a window that shows
// and goes at once helps nobody, and may keep the keyboard); one shows only
// once the exchange has gone on for the delay. The sign-in with the first
// correction, then corrections on the session.
void TestConnectionManager::quick_reply_shows_no_progress()
{
    auto service = scripted("[" + kSignedIn + ", " + kResult + ", " + kResult + ", " + kResult + "]");
    QVERIFY(service);
    Client c(service->config());
    c.manager->set_credentials("u", "p");
    for (int i = 0; i < 3; ++i) {
        const int shows = c.shows;
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(c.correct("Helo"), Outcome::Corrected);
        const qint64 took = clock.elapsed();
        if (took < qMax(kProgressDelayMs, kBlinkMs))
            QVERIFY2(c.shows == shows, qPrintable(QStringLiteral("shown for a reply in %1 ms").arg(took)));
    }
    QCOMPARE(c.applied, 3);
}

// Each exchange that goes on past the delay shows its progress, the second
// as the first, and the keys typed into the main window meanwhile land in its
// text once the exchange is over, in order: a space or Return ends no wait.
void TestConnectionManager::slow_exchanges_hold_the_keys()
{
    const QByteArray slow_result =
        R"({"status": 200, "delay_ms": 1500, "body": "<r><wd id='1' errType='m'><sugg id='1' val='Hello'/></wd></r>"})";
    auto service = scripted("[" + kSignedIn + ", " + slow_result + ", " + slow_result + "]");
    QVERIFY(service);
    QWidget main_window;
    auto *text = new QPlainTextEdit(&main_window);
    main_window.resize(400, 300);
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    text->setFocus();
    Client c(service->config());
    c.host.parent = &main_window;
    auto indicator = std::make_unique<CountingIndicator>(&c.shows);
    CountingIndicator *counting = indicator.get();
    c.manager->set_wait_indicator(std::move(indicator));
    QString before;
    bool held = true;
    counting->shown = [&] {
        before = text->toPlainText();
        for (const char key : {'a', ' ', 'b'})
            QTest::keyClick(main_window.windowHandle(), key);
        QTest::keyClick(main_window.windowHandle(), Qt::Key_Return);
        held = held && text->toPlainText() == before && c.manager->is_busy();
    };
    c.manager->set_credentials("u", "p");
    for (int round = 1; round <= 2; ++round) {
        QCOMPARE(c.correct("Helo"), Outcome::Corrected);
        QCOMPARE(c.shows, round);
        QVERIFY(held);
        QTRY_COMPARE(text->toPlainText(), QStringLiteral("a b\n").repeated(round));
    }
    QCOMPARE(c.applied, 2);
}

// The program's own progress dialog ends the wait as its Cancel button is
// clicked, or with Escape typed where the keyboard is (the main window: the
// dialog never takes the keyboard), each key through the shortcuts first, as
// the keyboard delivers it. A space typed first is a key of the text and
// cancels nothing.
void TestConnectionManager::progress_dialog_has_a_cancel_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("a click on Cancel") << "click";
    QTest::newRow("Escape") << "escape";
    QTest::newRow("a space, then Escape") << "space";
}

void TestConnectionManager::progress_dialog_has_a_cancel()
{
    QFETCH(QString, how);
    auto service = scripted("[" + kSignedIn + R"(, {"action": "hang"}])");
    QVERIFY(service);
    // The main window partly off the screen: the dialog centred on it stays
    // wholly on the screen.
    QWidget main_window;
    const QRect available = main_window.screen()->availableGeometry();
    main_window.resize(600, 400);
    main_window.move(available.bottomRight() - QPoint(100, 100));
    main_window.show();
    Client c(service->config());
    c.host.parent = &main_window;
    c.manager->set_wait_indicator(nullptr); // the program's own progress dialog
    c.manager->set_credentials("u", "p");
    bool modal = true;
    bool active = true;
    bool space_cancelled = false;
    Qt::FocusPolicy cancel_focus = Qt::StrongFocus;
    QString window_type;
    bool ended_by_user = false;
    QRect placed;
    QTimer user;
    user.setInterval(50);
    connect(&user, &QTimer::timeout, [&] {
        for (QWidget *window : QApplication::topLevelWidgets()) {
            auto *dialog = qobject_cast<QProgressDialog *>(window);
            if (!dialog || !dialog->isVisible() || dialog->objectName() != "CorrectionProgress")
                continue;
            auto *cancel = dialog->findChild<QPushButton *>("cancel");
            if (!cancel || cancel->text() != "Cancel")
                continue;
            cancel_focus = cancel->focusPolicy();
            modal = dialog->windowModality() != Qt::NonModal;
            active = dialog->isActiveWindow();
            window_type = x11_window_type(dialog);
            placed = dialog->frameGeometry();
            user.stop();
            if (how == "click") {
                cancel->click();
            } else {
                if (how == "space") {
                    QTest::keyClick(main_window.windowHandle(), Qt::Key_Space);
                    space_cancelled = !c.manager->is_busy();
                }
                QTest::keyClick(main_window.windowHandle(), Qt::Key_Escape);
            }
            // A key that did nothing: the wait is ended with a click, and
            // the test fails below.
            ended_by_user = !c.manager->is_busy();
            if (!ended_by_user)
                cancel->click();
            return;
        }
    });
    user.start();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    QCOMPARE(c.correct("Helo"), Outcome::Cancelled);
    QVERIFY(ended_by_user);
    QVERIFY(!space_cancelled);
    QVERIFY(!modal);
    // On X11 the keyboard stays where it was (the offscreen platform
    // activates every window shown).
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY(!active);
    QCOMPARE(cancel_focus, Qt::NoFocus);
    // On X11, a title bar without buttons to minimise or maximise it, as
    // window managers read it.
    if (QGuiApplication::platformName() == QLatin1String("xcb"))
        QVERIFY2(window_type.startsWith("_NET_WM_WINDOW_TYPE_TOOLBAR"), qPrintable(window_type));
    QVERIFY(available.contains(placed));
    QVERIFY(c.prompter.messages.isEmpty());
}

// Without stored credentials and with a settings file that cannot be
// written, the user is told to ask an administrator for the folder of the
// settings, and nothing is posted.
void TestConnectionManager::unwritable_settings_name_their_folder()
{
    QTemporaryDir dir;
    QFile blocker(dir.filePath("blocker")); // a file where the folder would be
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    const QString data = blocker.fileName() + "/data";
    auto prefs = test_preferences(data);
    QVERIFY(prefs && !prefs->is_ini_writable());
    FakeHost host;
    FakePrompter prompter;
    ConnectionManager manager(&host, prefs.get(), &prompter, service_->config());
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml(QStringLiteral("Helo"), elements), 0);
    QByteArray reply;
    QCOMPARE(manager.send_text_to_server(elements, false, reply), Outcome::Failed);
    QCOMPARE(prompter.message_texts(),
             QStringList{"Contact your Admin in order to update credentials\n"
                         "from a user with administrative privileges:\ntrue for the folder "
                         + QDir::toNativeSeparators(data) + "."});
    QCOMPARE(prompter.dialogs, 0);
}

// A message about the exchange is shown over the main window with nothing
// over it: the progress dialog is gone before it shows and stays gone while
// it is open (its values move on meanwhile), and the key the user presses
// (at whatever has the keyboard) closes the box.
void TestConnectionManager::message_takes_the_keys_data()
{
    QTest::addColumn<QByteArray>("script"); // none: no service at the address
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("message");
    QTest::newRow("no service, Escape") << QByteArray() << int(Qt::Key_Escape)
                                        << ConnectionMessages::kCommunication;
    QTest::newRow("no service, Return") << QByteArray() << int(Qt::Key_Return)
                                        << ConnectionMessages::kCommunication;
    QTest::newRow("an error reply, Escape")
        << "[" + kSignedIn + R"(, {"body": "<ERRORS>Server Reject: too many</ERRORS>"}])"
        << int(Qt::Key_Escape) << ConnectionMessages::kReject;
}

void TestConnectionManager::message_takes_the_keys()
{
    QFETCH(QByteArray, script);
    QFETCH(int, key);
    QFETCH(QString, message);
    std::unique_ptr<LocalSpellingService> service;
    ConnectionConfig config = service_->config();
    if (script.isEmpty()) {
        QVERIFY(LocalSpellingService::point_at_a_closed_port(config));
    } else {
        service = scripted(script);
        QVERIFY(service);
        config = service->config();
    }
    QWidget main_window;
    main_window.resize(600, 400);
    main_window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main_window));
    QTemporaryDir dir;
    auto prefs = test_preferences(dir.path());
    FakeHost host;
    host.parent = &main_window;
    WidgetPrompter prompter; // the boxes the user sees
    ConnectionManager manager(&host, prefs.get(), &prompter, config);
    manager.set_credentials("u", "p");

    QString shown;
    bool covered = false;
    bool at_start = true; // the progress dialog's value (if any), ready for the next wait
    bool closed_by_key = false;
    QDeadlineTimer deadline(60000);
    QTimer user;
    user.setInterval(50);
    connect(&user, &QTimer::timeout, [&] {
        QMessageBox *box = nullptr;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *b = qobject_cast<QMessageBox *>(window); b && b->isVisible())
                box = b;
        }
        if (!box)
            return;
        for (QWidget *window : QApplication::topLevelWidgets()) {
            if (auto *progress = qobject_cast<QProgressDialog *>(window)) {
                covered = covered || progress->isVisible();
                at_start = progress->value() <= progress->minimum();
            }
        }
        // The box takes the keyboard once the window system has activated
        // it (asynchronously, on a loaded machine after the box shows).
        if (QApplication::activeWindow() != box && !deadline.hasExpired())
            return;
        QWidget *keyboard = QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : QApplication::activeWindow();
        user.stop();
        shown = box->text();
        if (keyboard)
            QTest::keyClick(keyboard, Qt::Key(key));
        closed_by_key = !box->isVisible();
        if (!closed_by_key) // a key that did nothing: the test fails below
            box->reject();
    });
    user.start();
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml(QStringLiteral("Helo"), elements), 0);
    QByteArray reply;
    QCOMPARE(manager.send_text_to_server(elements, false, reply), Outcome::Failed);
    QCOMPARE(shown, message);
    QVERIFY(!covered);
    QVERIFY(at_start);
    QVERIFY(closed_by_key);
}

void TestConnectionManager::proxy_asks_for_credentials()
{
    TunnelProxy proxy("pu:pp");
    QVERIFY(proxy.listen(QHostAddress::LocalHost));
    Client c(service_->config());
    c.manager->setProxy(QNetworkProxy(QNetworkProxy::HttpProxy, "127.0.0.1", proxy.serverPort()));
    c.manager->set_credentials("ann", kPassword);
    c.answer_logins({{"pu", "pp"}}); // the proxy dialog
    QCOMPARE(c.correct("Helo"), Outcome::Corrected);
    QCOMPARE(c.prompter.dialogs, 1);
    QCOMPARE(c.prompter.messages.size(), 1);
    QVERIFY(c.prompter.messages[0].text.startsWith("Proxy server \"127.0.0.1\" required"));
    QVERIFY(proxy.refused >= 1);
    QVERIFY(proxy.tunnels >= 1);
}

// scripts/run starts the local service on the ports these variables name and
// the editor it starts must find it there; a value that is no port is ignored.
void TestConnectionManager::ports_from_the_environment_data()
{
    QTest::addColumn<QByteArray>("https");
    QTest::addColumn<QByteArray>("http");
    QTest::addColumn<bool>("encrypted");
    QTest::addColumn<int>("login_port");
    QTest::addColumn<int>("spelling_port");

    QTest::newRow("unset: the settings") << QByteArray() << QByteArray() << true << 8443 << 8443;
    QTest::newRow("https") << QByteArray("20443") << QByteArray() << true << 20443 << 20443;
    QTest::newRow("plain http") << QByteArray("20443") << QByteArray("20080") << false << 20443
                                << 20080;
    QTest::newRow("not a number") << QByteArray("port") << QByteArray() << true << 8443 << 8443;
    QTest::newRow("65536 is no port") << QByteArray("65536") << QByteArray() << true << 8443 << 8443;
    QTest::newRow("out of range") << QByteArray("70000") << QByteArray("0") << false << 8443
                                  << 8080;
}

void TestConnectionManager::ports_from_the_environment()
{
    QFETCH(QByteArray, https);
    QFETCH(QByteArray, http);
    QFETCH(bool, encrypted);
    QFETCH(int, login_port);
    QFETCH(int, spelling_port);

    // The environment the program was started with, not the process's own:
    // this one names a service of the person's, which is never asked.
    const QByteArray names[] = {"QUILLORY_SPELLING_PORT", "QUILLORY_SPELLING_HTTP_PORT"};
    const QByteArray saved[] = {qgetenv(names[0]), qgetenv(names[1])};
    qputenv(names[0], "1");
    qputenv(names[1], "2");
    const auto restore = qScopeGuard([&] {
        for (int i = 0; i < 2; ++i) {
            if (saved[i].isNull())
                qunsetenv(names[i]);
            else
                qputenv(names[i], saved[i]);
        }
    });
    QProcessEnvironment environment;
    if (!https.isNull())
        environment.insert(QStringLiteral("QUILLORY_SPELLING_PORT"), QString::fromLatin1(https));
    if (!http.isNull())
        environment.insert(QStringLiteral("QUILLORY_SPELLING_HTTP_PORT"), QString::fromLatin1(http));
    QTemporaryDir dir;
    auto prefs = test_preferences(dir.path());
    prefs->set_encrypted_connection(encrypted);
    const ConnectionConfig config = ConnectionConfig::from_preferences(prefs.get(), environment);

    QCOMPARE(config.login_url.scheme(), QStringLiteral("https"));
    QCOMPARE(config.login_url.port(), login_port);
    QCOMPARE(config.spelling_url.scheme(), encrypted ? QStringLiteral("https") : QStringLiteral("http"));
    QCOMPARE(config.spelling_url.port(), spelling_port);
}

QTEST_MAIN(TestConnectionManager)
#include "test_connection_manager.moc"
