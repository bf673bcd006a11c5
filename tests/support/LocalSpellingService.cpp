/*
 * Drives the spelling server executable as a child process. make_certificate must run first,
 * because launch passes the certificate and key paths from the temporary folder. Accounts are
 * added through one-shot runs before start. launch learns the ports from the first line on
 * standard output. Standard error accumulates in errors_ (every diagnostic) and in log_ (the
 * service's own log), which wait_for_log searches and stop drains.
 */
#include "LocalSpellingService.h"

#include "OPreferences.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTcpServer>

#include <signal.h>
#include <sys/prctl.h>

LocalSpellingService::LocalSpellingService(const QString &server_path)
    : server_path_(server_path)
{
}

LocalSpellingService::~LocalSpellingService()
{
    stop();
}

bool LocalSpellingService::make_certificate()
{
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                   "-nodes", "-keyout", path("key.pem"), "-out", path("cert.pem"), "-days", "2",
                   "-subj", "/CN=localhost", "-addext",
                   "subjectAltName=DNS:localhost,IP:127.0.0.1"});
    // False when openssl did not start, did not end within 30 s, or failed. Its standard error is
    // appended to errors_.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
        errors_ += QString::fromLocal8Bit(openssl.readAllStandardError());
        return false;
    }
    return true;
}

int LocalSpellingService::run(const QStringList &args, const QByteArray &input, QString *errors)
{
    QProcess p;
    p.start(server_path_, args);
    if (!p.waitForStarted(10000))
        return -100;
    p.write(input);
    // Closing standard input gives the server end-of-file once it has read the input, so it does
    // not wait for more.
    p.closeWriteChannel();
    // -100 means the server did not start within 10 s. -101 means it was still running after 60 s
    // and was killed.
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        return -101;
    }
    (errors ? *errors : errors_) += QString::fromLocal8Bit(p.readAllStandardError());
    return p.exitCode();
}

bool LocalSpellingService::add_user(const QString &name, const QByteArray &password,
                                    const QString &state_option)
{
    const QString accounts = path("accounts");
    // The password goes in as one line. The second run, which changes the account's state, only
    // happens when state_option is given, and a non-zero exit from either run gives false.
    if (run({"--accounts", accounts, "--add-user", name, "--iterations", "1000"},
            password + "\n") != 0)
        return false;
    return state_option.isEmpty() || run({"--accounts", accounts, state_option, name}, {}) == 0;
}

void LocalSpellingService::ServiceProcess::setupChildProcess()
{
    // Runs in the child before exec: the kernel sends it SIGTERM when the thread that started it
    // ends.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
}

bool LocalSpellingService::launch(const QStringList &args)
{
    // The last of an option given twice holds: args may set the silence.
    // It stops by itself after the longest a test may run.
    process_.start(server_path_, QStringList{"--silence-seconds", QString::number(kSilenceSeconds)} + args
                                     + QStringList{"--cert", path("cert.pem"), "--key", path("key.pem"),
                                                   "--port", "0", "--http-port", "0", "--stop-after",
                                                   "1800"});
    // Port 0 lets the service choose free ports, which it then reports.
    if (!process_.waitForStarted(10000))
        return false;
    // It says where it listens once started: a loaded machine may take a
    // while, a service that ended at start says nothing.
    QByteArray line;
    const QDeadlineTimer deadline(120000);
    // Reads standard output until a newline arrives, the process ends, or 120 s pass.
    while (!line.contains('\n') && !deadline.hasExpired()) {
        process_.waitForReadyRead(300);
        line += process_.readAllStandardOutput();
        if (process_.state() != QProcess::Running)
            break;
    }
    const QRegularExpressionMatch m = QRegularExpression("https [0-9.]+:(\\d+) http [0-9.]+:(\\d+)")
                                          .match(QString::fromLatin1(line));
    if (!m.hasMatch()) {
        // Any other first line counts as a failed start, and the service's standard error is kept
        // for the test to show.
        errors_ += QString::fromLocal8Bit(process_.readAllStandardError());
        return false;
    }
    https_port = m.captured(1).toInt();
    http_port = m.captured(2).toInt();
    return true;
}

bool LocalSpellingService::start(const QStringList &extra)
{
    return launch(QStringList{"--accounts", path("accounts")} + extra);
}

bool LocalSpellingService::wait_for_language_data(int timeout_ms)
{
    // The service's log says so, on its standard error.
    return wait_for_log(QStringLiteral("Checker - language data loaded"), timeout_ms,
                        QStringLiteral("Checker - suggestions from Hunspell alone"));
}

bool LocalSpellingService::wait_for_log(const QString &text, int timeout_ms, const QString &unless)
{
    const QDeadlineTimer deadline(timeout_ms);
    // waitForReadyRead watches the current read channel, so it is switched to standard error for
    // the wait and back afterwards.
    process_.setReadChannel(QProcess::StandardError);
    bool found = false;
    for (;;) {
        const QString more = QString::fromLocal8Bit(process_.readAllStandardError());
        log_ += more;
        errors_ += more;
        // The search covers the whole accumulated log, so text written before this call also
        // counts. Output is read before the end checks, so the last lines of a service that has
        // ended are still searched.
        found = log_.contains(text);
        if (found || (!unless.isEmpty() && log_.contains(unless)) || process_.state() != QProcess::Running
            || deadline.hasExpired())
            break;
        process_.waitForReadyRead(300);
    }
    process_.setReadChannel(QProcess::StandardOutput);
    return found;
}

bool LocalSpellingService::start_script(const QByteArray &steps)
{
    QFile script(path("script.json"));
    if (!script.open(QIODevice::WriteOnly) || script.write(steps) != steps.size())
        return false;
    script.close();
    // Removing the old record means recorded() sees only the requests of this run.
    QFile::remove(path("record.jsonl"));
    return launch({"--script", path("script.json"), "--record", path("record.jsonl")});
}

bool LocalSpellingService::pause(bool paused)
{
    const qint64 pid = process_.processId();
    // processId is 0 when no process runs, which gives false.
    return pid > 0 && ::kill(pid_t(pid), paused ? SIGSTOP : SIGCONT) == 0;
}

void LocalSpellingService::stop()
{
    if (process_.state() != QProcess::NotRunning) {
        // A stopped process does not act on SIGTERM until it is continued.
        pause(false); // a paused service would not end
        process_.terminate();
        if (!process_.waitForFinished(20000)) {
            process_.kill();
            process_.waitForFinished();
        }
    }
    // Drained even when the service had already ended, so its last log lines reach log() and
    // errors().
    const QString log = QString::fromLocal8Bit(process_.readAllStandardError());
    log_ += log;
    errors_ += log;
}

int LocalSpellingService::exit_code() const
{
    // A crash gives -1 rather than the meaningless exit code.
    return process_.exitStatus() == QProcess::NormalExit ? process_.exitCode() : -1;
}

QList<QJsonObject> LocalSpellingService::recorded() const
{
    QList<QJsonObject> requests;
    QFile record(path("record.jsonl"));
    if (!record.open(QIODevice::ReadOnly))
        return requests;
    // The record holds one JSON object per line. Blank lines are skipped, and a line that does not
    // parse yields an empty object.
    const QList<QByteArray> lines = record.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (!line.trimmed().isEmpty())
            requests.append(QJsonDocument::fromJson(line).object());
    }
    return requests;
}

ConnectionConfig LocalSpellingService::config(bool encrypted, bool trust) const
{
    ConnectionConfig config;
    // Login always goes over https; only the spelling URL follows `encrypted`.
    config.login_url = QUrl(QStringLiteral("https://127.0.0.1:%1/orvane/cgi/login").arg(https_port));
    config.spelling_url = encrypted
        ? QUrl(QStringLiteral("https://127.0.0.1:%1/orvane/cgi/wizbridge").arg(https_port))
        : QUrl(QStringLiteral("http://127.0.0.1:%1/orvane/cgi/wizbridge").arg(http_port));
    if (trust)
        config.trusted_certificates.append(certificate());
    return config;
}

bool LocalSpellingService::point_at_a_closed_port(ConnectionConfig &config)
{
    QTcpServer closed;
    // Listening on port 0 gets a free loopback port. Closing the socket at once leaves that port
    // with no listener.
    if (!closed.listen(QHostAddress::LocalHost))
        return false;
    const quint16 port = closed.serverPort();
    closed.close();
    // Only the ports change; the scheme, host and path stay.
    config.login_url.setPort(port);
    config.spelling_url.setPort(port);
    return true;
}

void LocalSpellingService::configure_editor(OPreferences &prefs) const
{
    // Points the editor at the encrypted port, trusts the certificate made here, and marks each
    // first-run setting as done.
    prefs.set_spelling_host(QStringLiteral("127.0.0.1"));
    prefs.set_spelling_https_port(https_port);
    prefs.set_trusted_certificate(certificate());
    prefs.set_encrypted_connection(true);
    prefs.set_english_dict_configured(true);
    prefs.set_voice_configured(true);
    prefs.set_credentials_configured(true);
    prefs.set_english_dictionary(QStringLiteral("US"));
}
