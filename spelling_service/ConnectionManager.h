#pragma once

#include "ProgressDelay.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QPointer>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>

class OPreferences;
class Prompter;
class QAuthenticator;
class QEventLoop;
class QNetworkProxy;
class QNetworkReply;
class QProgressDialog;
class QSslError;
class QWidget;

// What the spelling service client needs from the window it works for:
// where its credentials dialog and messages show, and a way to show that it
// waits.
class ConnectionHost
{
public:
    virtual ~ConnectionHost() = default;
    // Parent of the client's dialogs and message boxes (may be null).
    virtual QWidget *dialog_parent() = 0;
    // The client starts (true) and stops (false) waiting for the service:
    // the window holds back what must not run meanwhile.
    virtual void set_waiting(bool waiting) = 0;
};

// Where the service is and how long to wait for it.
struct ConnectionConfig
{
    QUrl login_url;              // always HTTPS
    QUrl spelling_url;           // HTTPS, or HTTP when encryption is off
    QStringList trusted_certificates; // PEM files trusted besides the system's CAs
    int timeout_ms = 60000;      // a reply not finished by then is aborted
    // The account scripts/run made for this user on the local service: a
    // file readable by its owner only, with the lines "user=NAME" and
    // "password=PASSWORD". The credentials dialog offers it once, filled
    // in, while the service is on this computer.
    QString local_account_file;

    // From the "Networking/" settings, plus what scripts/run sets in the
    // environment when it starts the local service: the ports
    // QUILLORY_SPELLING_PORT (HTTPS) and QUILLORY_SPELLING_HTTP_PORT, which
    // win over the settings' ports, the certificate
    // QUILLORY_SPELLING_CERTIFICATE (the local service's own) and the account
    // file QUILLORY_SPELLING_ACCOUNT. The program passes its own environment;
    // tests pass one of their own (empty: the settings alone), so a person's
    // service of their own never takes their requests.
    static ConnectionConfig from_preferences(OPreferences *prefs,
                                             const QProcessEnvironment &environment);
};

// Shows that the client waits: a progress value cycling from 0 to 99, and
// a Cancel that stops the wait.
class WaitIndicator
{
public:
    virtual ~WaitIndicator() = default;
    virtual void show_waiting() = 0;
    virtual void set_value(int value) = 0;
    virtual void hide_waiting() = 0;
    // The indicator's window, if it has one: its clicks reach it while the
    // client waits.
    virtual QWidget *window() const { return nullptr; }

    // What the indicator's Cancel does (the client sets it).
    std::function<void()> on_cancel;
};

// Sends a correction request and returns when the exchange is over (the
// client below; tests of the correction give a fake).
class SpellingSender
{
public:
    // What the exchange came to.
    enum class Outcome { Corrected, Failed, Declined, Cancelled };

    virtual ~SpellingSender() = default;
    // Wraps the token elements into the request envelope and posts it,
    // signing in first when needed (fresh_credentials: ask for new ones).
    // Returns when the whole exchange is over; reply then holds the
    // service's well-formed reply when the outcome is Corrected, else
    // nothing. Declined: the user gave no credentials, which ends the
    // program.
    virtual Outcome send_text_to_server(const QString &elements, bool fresh_credentials,
                                        QByteArray &reply) = 0;
};

// The web client of the spelling service. It signs in by posting a form
// over HTTPS, keeps the login cookie and posts each spelling request, then
// waits for the whole exchange behind a progress indicator while the event
// loop keeps running (without user input). Redirects are followed within
// the same scheme, host and port; TLS errors fail the request; the service's
// error replies become messages through the prompter.
class ConnectionManager : public QNetworkAccessManager, public SpellingSender
{
    Q_OBJECT

public:
    ConnectionManager(ConnectionHost *host, OPreferences *prefs, Prompter *prompter,
                      const ConnectionConfig &config, QObject *parent = nullptr);
    ~ConnectionManager() override;

    Outcome send_text_to_server(const QString &elements, bool fresh_credentials,
                                QByteArray &reply) override;

    // Posts the login form, asking for credentials when none are known.
    void login();
    // Forgets the form and the credentials in use, then login().
    void reset_credentials();
    // Replaces the credentials in use (new ones entered elsewhere).
    void set_credentials(const QString &username, const QString &password);
    void set_language();
    void close_progress_dialog();
    void set_system_proxy();

    // The window the client works for (null: none, dialogs without parent).
    void set_host(ConnectionHost *host);
    // Replaces the progress dialog (tests).
    void set_wait_indicator(std::unique_ptr<WaitIndicator> indicator);

    bool is_logged_in() const { return logged_in_; }
    bool is_busy() const { return busy_; }
    int chunk_id() const { return chunk_id_; }

public slots:
    void requestFinished(QNetworkReply *reply);
    void proxyAuthenticationRequired(const QNetworkProxy &proxy, QAuthenticator *authenticator);
    void sslErrors(QNetworkReply *reply, const QList<QSslError> &errors);
    void on_connection_timer_check_status();

private:
    enum class Posted { Login, Spelling };

    void post_spelling_request();
    void post(Posted kind);
    // The proxy and the trusted certificates, once before the first post.
    void prepare_connection();
    void send_current(const QUrl &url);
    void wait_for_reply();
    void end_exchange(Outcome outcome);
    // The user's Cancel: the exchange ends where it is, and a reply that
    // comes after all is dropped.
    void cancel_wait();
    void follow_redirect(QNetworkReply *reply);
    void set_login_form(const QString &username, const QString &password);
    void on_reply_to_login(QNetworkReply *reply, const QByteArray &body);
    void on_reply_to_spelling(const QByteArray &body);
    void on_error_msg_from_server(const QByteArray &body);
    void on_moved_temp();
    void credentials_refused(const QString &message);
    void communication_failed();
    void service_busy(QNetworkReply *reply);
    void show_message_box(const QString &text);
    // The local account, the first time and for a service on this computer
    // (else both stay empty).
    void offer_local_account(QString *username, QString *password);
    WaitIndicator *indicator();
    // Another post of the exchange under way: its progress shows once it
    // has gone on for a while, unless it shows already.
    void show_progress_later();
    QWidget *dialog_parent() const;
    // Asks for a user name and password in a login dialog named name,
    // filled in with *username and *password; returns the dialog's result.
    int ask_login(const QString &name, QString *username, QString *password);

    ConnectionHost *host_;
    OPreferences *prefs_;
    Prompter *prompter_;
    ConnectionConfig config_;

    bool connection_prepared_ = false;
    bool logged_in_ = false;
    QNetworkRequest login_request_;
    QByteArray login_form_;
    int relogin_count_ = 0;
    QNetworkRequest spelling_request_;
    QByteArray pending_body_;
    Posted current_kind_ = Posted::Spelling;
    QByteArray current_body_;
    int chunk_id_ = 1;
    QUrl last_url_;
    int redirect_count_ = 0;
    QNetworkReply *reply_ = nullptr; // the reply awaited, null once handled
    bool timed_out_ = false;
    QTimer connection_timer_;
    QByteArray reply_body_; // the spelling reply of the exchange, once it came
    QString username_;
    QString password_;
    QString device_; // the service's token for this device, if any
    QString language_;
    bool new_credentials_ = false;
    std::unique_ptr<WaitIndicator> indicator_;
    bool default_indicator_ = false; // indicator_ is the progress dialog
    bool busy_ = false;         // an exchange is under way
    QEventLoop *wait_loop_ = nullptr; // the running wait, if any
    DelayedProgress progress_;        // when the indicator shows; the keys meanwhile
    Outcome outcome_ = Outcome::Failed;
    bool extra_spaces_ = false;
    bool local_account_offered_ = false;
};

// The one-line messages of the client, as the user sees them.
namespace ConnectionMessages {
extern const char *const kCommunication;
extern const char *const kIncorrect;
extern const char *const kIncorrectSpaces;
extern const char *const kAccount;
extern const char *const kTrust;
extern const char *const kEmpty;
extern const char *const kReject;
extern const char *const kUnspecified;
extern const char *const kNotWritable; // %1: the folder of the settings file
extern const char *const kProxy;
extern const char *const kBusy; // %1: the seconds the service asks to wait
}
