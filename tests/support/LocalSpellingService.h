#pragma once

#include "ConnectionManager.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

class OPreferences;

// Runs quillory-spelling-server on loopback ports (chosen by the service)
// for tests and benchmarks, with a throw-away certificate made with openssl
// and a throw-away accounts file in a temporary folder. The process stops
// with the object (and by itself after ten minutes at most).
class LocalSpellingService
{
public:
    explicit LocalSpellingService(const QString &server_path);
    ~LocalSpellingService();

    // A self-signed certificate for 127.0.0.1 and localhost; false on failure.
    bool make_certificate();
    // Adds an account (password on standard input), then changes its state
    // with state_option ("--lock-user", "--delete-user"; empty: active). Few
    // PBKDF2 iterations: the account is thrown away.
    bool add_user(const QString &name, const QByteArray &password,
                  const QString &state_option = QString());
    // Runs the service's command line once with input on standard input
    // (e.g. account commands on a file of the test's own); returns its exit
    // code, negative when it did not start or end in time. What it writes on
    // standard error goes to *errors when given, else to errors().
    int run(const QStringList &args, const QByteArray &input, QString *errors = nullptr);
    // The real service, with these extra arguments (e.g. --descriptions).
    // Its connections may be silent for kSilenceSeconds (a loaded machine
    // is slow to take its replies) unless extra says otherwise.
    bool start(const QStringList &extra = {});
    static constexpr int kSilenceSeconds = 60;
    // Started with --language-data: waits until the service has loaded it
    // (it loads it after it starts listening, and answers without it until
    // then); false when it could not, ended, or took longer than timeout_ms.
    bool wait_for_language_data(int timeout_ms = 300000);
    // Waits until the service's log holds text (or unless, when given);
    // false when it ended or timeout_ms passed first.
    bool wait_for_log(const QString &text, int timeout_ms = 300000, const QString &unless = QString());
    // Scripted replies (a JSON array of steps); each request is recorded.
    bool start_script(const QByteArray &steps);
    void stop();
    // Pauses the service's process (it takes connections but answers none)
    // or lets it go on; false when it is not running.
    bool pause(bool paused);
    // After stop(): the exit code of the service, -1 when it crashed.
    int exit_code() const;

    // The requests the scripted service received, in order.
    QList<QJsonObject> recorded() const;
    // The client's address of this service; trusts the certificate when asked.
    ConnectionConfig config(bool encrypted = true, bool trust = true) const;
    // Points config at a loopback port nobody listens on, where every
    // connection is refused at once; false when no port could be found.
    static bool point_at_a_closed_port(ConnectionConfig &config);
    // Points the editor's settings at this service over the encrypted port,
    // trusting its certificate, with US English and nothing of the first run
    // left to ask.
    void configure_editor(OPreferences &prefs) const;

    QString certificate() const { return path("cert.pem"); }
    QString path(const char *name) const { return dir_.filePath(QLatin1String(name)); }
    QString errors() const { return errors_; }
    // What the service wrote on standard error up to stop() (its log).
    QString log() const { return log_; }
    QString server_path() const { return server_path_; }

    int https_port = 0;
    int http_port = 0;

private:
    bool launch(const QStringList &args);

    // Ends with the process that started it (a test that crashed or was
    // killed leaves no service behind).
    class ServiceProcess : public QProcess
    {
    protected:
        void setupChildProcess() override;
    };

    QString server_path_;
    QTemporaryDir dir_;
    ServiceProcess process_;
    QString errors_;
    QString log_;
};
