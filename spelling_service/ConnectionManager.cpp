/*
 * Carries the editor's spelling requests to the service over HTTP or HTTPS, signing in first when
 * there is no session, and shows progress, credential dialogs and messages meanwhile.
 * send_text_to_server builds the request body and blocks in a local event loop while replies reach
 * requestFinished, which branches to sign-in handling, spelling handling, redirects, the busy
 * answer or failure. Handlers either post again or call end_exchange, which sets outcome_, clears
 * busy_ and ends the wait. A successful sign-in posts the pending body, and an ended session leads
 * to a few new sign-ins before the credentials are asked anew.
 */
#include "ConnectionManager.h"

#include "LoginDialog.h"
#include "OPreferences.h"
#include "ProgressDelay.h"
#include "Prompter.h"
#include "ScreenPlacement.h"
#include "SpellingXml.h"

#include <QAuthenticator>
#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QNetworkProxyQuery>
#include <QNetworkReply>
#include <QProgressDialog>
#include <QPushButton>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QWidget>
#include <QXmlStreamReader>

namespace ConnectionMessages {
const char *const kCommunication = "\nCommunication problem.\n\nPlease, check your Internet connection.";
const char *const kIncorrect = "Username or Password are incorrect.";
const char *const kIncorrectSpaces =
    "Username or Password are incorrect:\nThere are extra spaces.\n\n"
    "When copying, select only the text without extra spaces.\n"
    "Alternatively, type the credentials.";
const char *const kAccount =
    "Your account cannot be accessed.\nPlease contact Support:\n"
    "the administrator of your spelling service";
const char *const kTrust =
    "Authentication trust issue\npossibly relatedto the currently\nset date and time.\n\n"
    "Please, set the the correct\ndate and time in your area\n"
    "and re-run this application again.\n\nIf not helpful, contact Support:\n"
    "the administrator of your spelling service";
const char *const kEmpty = "Please select text containing words.";
const char *const kReject = "Too much errors in the text.\nPlease select less text\nfor correction.";
const char *const kUnspecified = "Unspecified error";
// %1 is the settings folder, in the platform's separators.
const char *const kNotWritable =
    "Contact your Admin in order to update credentials\n"
    "from a user with administrative privileges:\ntrue for the folder %1.";
// %1 is the proxy's host name, HTML-escaped by the caller.
const char *const kProxy =
    "Proxy server \"%1\" required authentication.\n"
    "Please, press OK and enter your Proxy-server related\n"
    "username and password in the next dialog form.\n";
// %1 is the Retry-After seconds, or 1 when the header gives none.
const char *const kBusy = "The spelling service is busy.\nPlease try again in %1 s.";
} // namespace ConnectionMessages

using namespace ConnectionMessages;

namespace {

const char kLoginCookie[] = "orvaneRegistration";
// The service's token for this device, sent with each sign-in so that
// others' guesses at the account never lock it out here.
const char kDeviceCookie[] = "orvaneDevice";
// Redirects followed for one post; the next one fails the exchange.
const int kMaxRedirects = 4;
// With 3, two new sign-ins are tried after ended sessions in a row (counts 1 and 2), and the third
// ending asks for the credentials anew.
const int kMaxRelogins = 3;

// The body up to its first NUL byte.
QByteArray up_to_nul(const QByteArray &body)
{
    // Replies are cut at the first NUL so that nothing after it is matched or parsed; a body with
    // no NUL is returned whole.
    const int nul = body.indexOf('\0');
    return nul < 0 ? body : body.left(nul);
}

bool contains(const QByteArray &body, const char *phrase)
{
    // Decoded as UTF-8 and matched ignoring case, so the service's phrases are found in any
    // capitalisation.
    return QString::fromUtf8(body).contains(QLatin1String(phrase), Qt::CaseInsensitive);
}

// A value in application/x-www-form-urlencoded form: UTF-8, a blank as "+".
QByteArray form_value(const QString &value)
{
    // The blank is excluded from percent-encoding so it can become '+', while a literal '+' is
    // encoded: "a b+c" gives a+b%2Bc.
    return value.toUtf8().toPercentEncoding(" ").replace(' ', '+');
}

bool starts_or_ends_with_space(const QString &text)
{
    return !text.isEmpty() && (text.front().isSpace() || text.back().isSpace());
}

int default_port(const QUrl &url)
{
    // A URL with no explicit port gets 443 for https and 80 otherwise, so an explicit default port
    // and an absent one compare equal.
    return url.port(url.scheme() == QLatin1String("https") ? 443 : 80);
}

bool well_formed_xml(const QByteArray &body)
{
    // Reading to the end lets hasError report a parse error anywhere in the body.
    QXmlStreamReader xml(body);
    while (!xml.atEnd())
        xml.readNext();
    return !xml.hasError();
}

// The user name and password of a local account file ("user=NAME" and
// "password=PASSWORD" lines); false when it holds no such pair.
bool read_local_account(const QString &path, QString *username, QString *password)
{
    QFile file(path);
    // Files over 4096 bytes are not read; a missing file fails to open.
    if (file.size() > 4096 || !file.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        // Other lines are ignored, a later line with the same key replaces an earlier one, and
        // values keep any blanks they have.
        if (line.startsWith("user="))
            *username = QString::fromUtf8(line.mid(5));
        else if (line.startsWith("password="))
            *password = QString::fromUtf8(line.mid(9));
    }
    // On false the outputs may be partly set; the caller clears them.
    return !username->isEmpty() && !password->isEmpty();
}

// The progress dialog of the program: a title bar without buttons and a
// Cancel button, centred over the main window. It leaves the keyboard where
// the learner has it: the wait holds the keys for the text, and takes
// Escape and the Cancel click.
class ProgressDialogIndicator : public WaitIndicator
{
public:
    explicit ProgressDialogIndicator(QWidget *parent)
        // Made without a button of its own (a null text): each cancel button
        // a progress dialog is given brings an Escape shortcut, and the
        // shortcut of a button replaced stays. Two of them make Escape
        // ambiguous, and it would cancel nothing.
        : dialog_(new QProgressDialog(QObject::tr("Correction in progress. Please, wait."),
                                      QString(), 0, 100, parent))
    {
        dialog_->setObjectName(QStringLiteral("CorrectionProgress"));
        dialog_->setAccessibleName(QObject::tr("Correction in progress"));
        auto *cancel = new QPushButton(QObject::tr("Cancel"), dialog_);
        cancel->setObjectName(QStringLiteral("cancel"));
        cancel->setAccessibleName(QObject::tr("Cancel"));
        dialog_->setCancelButton(cancel);
        // The callback is filled in by set_wait_indicator, which ties it to cancel_wait.
        QObject::connect(dialog_, &QProgressDialog::canceled, dialog_, [this] {
            if (on_cancel)
                on_cancel();
        });
        // A title bar with no window buttons, so Cancel and Escape are the only ways to leave the
        // wait.
        dialog_->setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
        offer_no_minimise_or_maximise(dialog_);
        DelayedProgress::prepare_dialog(dialog_);
        // No minimum delay, automatic reset or automatic close: when the dialog shows and hides is
        // left to show_waiting and hide_waiting.
        dialog_->setMinimumDuration(0);
        dialog_->setAutoReset(false);
        dialog_->setAutoClose(false);
        dialog_->hide();
    }
    // dialog_ is a QPointer, so when the parent window has already destroyed the dialog this
    // deletes a null pointer, which does nothing.
    ~ProgressDialogIndicator() override { delete dialog_; }

    QWidget *window() const override { return dialog_; }

    void show_waiting() override
    {
        if (QWidget *window = dialog_->parentWidget())
            centre_window_over(dialog_, window);
        shown_ = true;
        dialog_->show();
    }
    void set_value(int value) override
    {
        // Only while it is shown: a progress dialog shows itself again as
        // its value moves, over a message the wait shows meanwhile.
        if (shown_ && dialog_)
            dialog_->setValue(value);
    }
    void hide_waiting() override
    {
        shown_ = false;
        if (dialog_) {
            // Back at its start. (A value set instead would start the
            // dialog's own timer that shows it again.)
            dialog_->reset();
            dialog_->hide();
        }
    }

private:
    // Guarded because the dialog is a child of the host's window and can be destroyed with it;
    // set_value and hide_waiting check it.
    QPointer<QProgressDialog> dialog_;
    bool shown_ = false;
};

} // namespace

namespace {

// A port named by an environment variable, else the setting's. A value that is
// not a port is logged and ignored.
int port_from_environment(const QProcessEnvironment &environment, const char *name, int configured)
{
    // An unset or empty variable keeps the setting; blanks around it are trimmed, so " 8443 "
    // gives 8443, while "0" or "70000" is logged and ignored.
    const QString value = environment.value(QLatin1String(name));
    if (value.isEmpty())
        return configured;
    bool ok = false;
    const int port = value.trimmed().toInt(&ok);
    if (ok && port > 0 && port < 65536)
        return port;
    qWarning("ConnectionConfig: %s is not a port number; using %d", name, configured);
    return configured;
}

} // namespace

// Sign-in uses https on the HTTPS port, while the spelling address uses https or plain http
// according to the encrypted-connection preference; each port can be overridden by its environment
// variable.
ConnectionConfig ConnectionConfig::from_preferences(OPreferences *prefs,
                                                    const QProcessEnvironment &environment)
{
    ConnectionConfig config;
    const QString host = prefs->get_spelling_host();
    const int https_port = port_from_environment(environment, "QUILLORY_SPELLING_PORT",
                                                 prefs->get_spelling_https_port());
    const int http_port = port_from_environment(environment, "QUILLORY_SPELLING_HTTP_PORT",
                                                prefs->get_spelling_http_port());
    config.login_url.setScheme(QStringLiteral("https"));
    config.login_url.setHost(host);
    config.login_url.setPort(https_port);
    config.login_url.setPath(QStringLiteral("/orvane/cgi/login"));
    const bool encrypted = prefs->get_encrypted_connection();
    config.spelling_url.setScheme(encrypted ? QStringLiteral("https") : QStringLiteral("http"));
    config.spelling_url.setHost(host);
    config.spelling_url.setPort(encrypted ? https_port : http_port);
    config.spelling_url.setPath(QStringLiteral("/orvane/cgi/wizbridge"));
    // The preference's certificate file comes first, and the environment's is added only when it
    // names another path, so one file is not loaded twice.
    const QString configured = prefs->get_trusted_certificate();
    if (!configured.isEmpty())
        config.trusted_certificates.append(configured);
    const QString local = environment.value(QStringLiteral("QUILLORY_SPELLING_CERTIFICATE"));
    if (!local.isEmpty() && local != configured)
        config.trusted_certificates.append(local);
    // Empty when the variable is unset, which turns offer_local_account off.
    config.local_account_file = environment.value(QStringLiteral("QUILLORY_SPELLING_ACCOUNT"));
    return config;
}

ConnectionManager::ConnectionManager(ConnectionHost *host, OPreferences *prefs, Prompter *prompter,
                                     const ConnectionConfig &config, QObject *parent)
    : QNetworkAccessManager(parent)
    , host_(host)
    , prefs_(prefs)
    , prompter_(prompter)
    , config_(config)
{
    connect(this, &QNetworkAccessManager::proxyAuthenticationRequired, this,
            &ConnectionManager::proxyAuthenticationRequired);
    // Every reply of this manager arrives at requestFinished; sslErrors only logs, so a
    // certificate error ends its reply with an error.
    connect(this, &QNetworkAccessManager::finished, this, &ConnectionManager::requestFinished);
    connect(this, &QNetworkAccessManager::sslErrors, this, &ConnectionManager::sslErrors);

    // Redirects are not followed by the network layer: requestFinished gets the 3xx reply and
    // follow_redirect applies its own rules.
    for (QNetworkRequest *request : {&login_request_, &spelling_request_})
        request->setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                              QNetworkRequest::ManualRedirectPolicy);
    login_request_.setUrl(config_.login_url);
    login_request_.setHeader(QNetworkRequest::ContentTypeHeader,
                             QStringLiteral("application/x-www-form-urlencoded"));
    spelling_request_.setUrl(config_.spelling_url);
    spelling_request_.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("text/xml"));

    // Without preferences the credentials start empty, and login asks for them.
    if (prefs_) {
        username_ = prefs_->get_username();
        password_ = prefs_->get_password();
        device_ = prefs_->get_device_token();
        language_ = prefs_->get_english_dictionary();
    }

    // Single-shot and restarted by each send_current, so timeout_ms counts from each post, not
    // from the start of the exchange.
    connection_timer_.setSingleShot(true);
    connection_timer_.setInterval(config_.timeout_ms);
    connect(&connection_timer_, &QTimer::timeout, this,
            &ConnectionManager::on_connection_timer_check_status);

    // The first showProgress makes the default dialog through indicator(); the value and hide
    // signals do nothing while there is no indicator.
    connect(&progress_, &DelayedProgress::showProgress, this, [this] { indicator()->show_waiting(); });
    connect(&progress_, &DelayedProgress::progressValue, this, [this](int value) {
        if (indicator_)
            indicator_->set_value(value);
    });
    connect(&progress_, &DelayedProgress::hideProgress, this, [this] {
        if (indicator_)
            indicator_->hide_waiting();
    });
    connect(&progress_, &DelayedProgress::cancelRequested, this, &ConnectionManager::cancel_wait);
}

ConnectionManager::~ConnectionManager() = default;

void ConnectionManager::set_host(ConnectionHost *host)
{
    host_ = host;
    // The progress dialog belongs to the window it is shown over.
    if (default_indicator_)
        indicator_.reset();
}

void ConnectionManager::set_wait_indicator(std::unique_ptr<WaitIndicator> indicator)
{
    // Replacing the indicator destroys the previous one; DelayedProgress is then given the new
    // window, or null when none is left.
    indicator_ = std::move(indicator);
    default_indicator_ = false;
    if (indicator_)
        indicator_->on_cancel = [this] { cancel_wait(); };
    progress_.set_progress_window(indicator_ ? indicator_->window() : nullptr);
}

WaitIndicator *ConnectionManager::indicator()
{
    if (!indicator_) {
        set_wait_indicator(std::make_unique<ProgressDialogIndicator>(dialog_parent()));
        // Set after set_wait_indicator, which clears the flag, so only this lazily made dialog
        // counts as the default.
        default_indicator_ = true;
    }
    return indicator_.get();
}

QWidget *ConnectionManager::dialog_parent() const
{
    return host_ ? host_->dialog_parent() : nullptr;
}

int ConnectionManager::ask_login(const QString &name, QString *username, QString *password)
{
    // A QPointer, because the dialog can be destroyed with its parent window while the prompter
    // runs it.
    QPointer<LoginDialog> dialog = new LoginDialog(dialog_parent());
    dialog->setObjectName(name);
    // Only filled when there is something to offer, such as an account from the local account
    // file.
    if (!username->isEmpty() || !password->isEmpty())
        dialog->fill_fields(*username, *password);
    const int result = prompter_->dialog(dialog);
    if (!dialog) // gone with its window
        return QDialog::Rejected;
    *username = dialog->getUsername();
    *password = dialog->getPassword();
    dialog->clearFields();
    delete dialog;
    return result;
}

void ConnectionManager::set_system_proxy()
{
    // The first proxy the system gives for the sign-in address is used for every request of this
    // manager.
    const QList<QNetworkProxy> proxies = QNetworkProxyFactory::systemProxyForQuery(
        QNetworkProxyQuery(config_.login_url, QNetworkProxyQuery::UrlRequest));
    if (!proxies.isEmpty())
        setProxy(proxies.first());
}

void ConnectionManager::set_language()
{
    if (prefs_)
        language_ = prefs_->get_english_dictionary();
}

// Takes effect at the next sign-in: login builds the form from these, and new_credentials_ makes a
// successful sign-in store them in the preferences.
void ConnectionManager::set_credentials(const QString &username, const QString &password)
{
    username_ = username;
    password_ = password;
    login_form_.clear();
    logged_in_ = false;
    new_credentials_ = true;
}

void ConnectionManager::close_progress_dialog()
{
    // The keys held meanwhile go to the text; a question or message that
    // follows takes the learner's input.
    progress_.finish();
}

void ConnectionManager::show_progress_later()
{
    // The wait shows it once the exchange has gone on for a while.
    if (busy_)
        progress_.start(dialog_parent());
}

// Blocks until the exchange ends. With a session and no call for fresh credentials the body is
// posted at once; otherwise a sign-in comes first. reply receives the body only on
// Outcome::Corrected and is empty for every other outcome.
ConnectionManager::Outcome ConnectionManager::send_text_to_server(const QString &elements,
                                                                  bool fresh_credentials,
                                                                  QByteArray &reply)
{
    reply.clear();
    // Refused while busy_, for example when called again from an event handled inside the wait.
    if (busy_) {
        qCritical() << "ConnectionManager::send_text_to_server - an exchange is under way";
        return Outcome::Failed;
    }
    // Built before any post so that a successful sign-in can send it; chunk_id_ moves on only when
    // a correction comes back.
    pending_body_ = spelling_request_envelope(elements, chunk_id_, language_);
    reply_body_.clear();
    busy_ = true;
    outcome_ = Outcome::Failed;
    qDebug() << "ConnectionManager::send_text_to_server - request" << chunk_id_ << "of"
             << pending_body_.size() << "bytes";

    if (logged_in_ && !fresh_credentials) {
        post_spelling_request();
    } else {
        relogin_count_ = 0;
        // Fresh credentials bring a new cookie jar and no session cookie on the spelling request,
        // so nothing of the old session is sent; credentials from set_credentials are kept,
        // otherwise they are read again from the preferences.
        if (fresh_credentials) {
            logged_in_ = false;
            if (!new_credentials_ && prefs_) {
                username_ = prefs_->get_username();
                password_ = prefs_->get_password();
            }
            login_form_.clear();
            setCookieJar(new QNetworkCookieJar(this));
            spelling_request_.setHeader(QNetworkRequest::CookieHeader, QVariant());
        }
        login();
    }
    // login may already have ended the exchange (no credentials given, settings not writable); the
    // wait then returns at once.
    wait_for_reply();
    if (outcome_ == Outcome::Corrected)
        reply.swap(reply_body_);
    reply_body_.clear();
    return outcome_;
}

void ConnectionManager::login()
{
    // A form kept from an earlier sign-in is reused, as in a new sign-in after the session ended.
    if (login_form_.isEmpty()) {
        if (!username_.isEmpty() && !password_.isEmpty()) {
            set_login_form(username_, password_);
        } else {
            close_progress_dialog();
            // Credentials entered here could not be kept, so the learner is told whom to ask and
            // no dialog is shown.
            if (prefs_ && !prefs_->is_ini_writable()) {
                qCritical() << "ConnectionManager::login - the settings file is not writable, "
                               "credentials cannot be kept";
                show_message_box(QString::fromLatin1(kNotWritable)
                                     .arg(QDir::toNativeSeparators(prefs_->data_dir())));
                end_exchange(Outcome::Failed);
                return;
            }
            QString username;
            QString password;
            offer_local_account(&username, &password);
            const int result =
                ask_login(QStringLiteral("CredentialsDialog"), &username, &password);
            // Entries of blanks only count as none; the exchange ends as Declined and the caller
            // gets an empty reply.
            if (result != QDialog::Accepted || username.trimmed().isEmpty()
                || password.trimmed().isEmpty()) {
                qDebug() << "ConnectionManager::login - no credentials given";
                end_exchange(Outcome::Declined);
                return;
            }
            // Kept in memory until the service accepts them.
            username_ = username;
            password_ = password;
            new_credentials_ = true;
            set_login_form(username_, password_);
        }
    }
    post(Posted::Login);
}

void ConnectionManager::offer_local_account(QString *username, QString *password)
{
    // Offered once a run: after a refusal the dialog comes empty.
    if (local_account_offered_ || config_.local_account_file.isEmpty())
        return;
    local_account_offered_ = true;
    // A host name that is not an IP address gives a null address, which is not loopback, hence the
    // separate check for localhost.
    const QHostAddress host(config_.login_url.host());
    if (!host.isLoopback() && config_.login_url.host() != QLatin1String("localhost"))
        return;
    // The file is read only when the sign-in address is on this machine, and only on the first
    // call of a run.
    if (!read_local_account(config_.local_account_file, username, password)) {
        qDebug() << "ConnectionManager::offer_local_account - no account in the file of scripts/run";
        username->clear();
        password->clear();
    }
}

void ConnectionManager::reset_credentials()
{
    login_form_.clear();
    username_.clear();
    password_.clear();
    logged_in_ = false;
    new_credentials_ = false;
    // Called after refusals and repeated session endings: with everything forgotten, login asks
    // the learner, and the exchange goes on with the new credentials.
    login();
}

void ConnectionManager::set_login_form(const QString &username, const QString &password)
{
    // Blanks at either end are noted so that a later refusal can mention extra spaces.
    extra_spaces_ = starts_or_ends_with_space(username) || starts_or_ends_with_space(password);
    login_form_ = "form=signinAction&user=" + form_value(username) + "&password="
                  + form_value(password)
                  + "&affiliate_id=QUILLORY-WIN-X86&rememberme=off&subAction=";
}

void ConnectionManager::post_spelling_request()
{
    post(Posted::Spelling);
}

void ConnectionManager::post(Posted kind)
{
    redirect_count_ = 0;
    current_kind_ = kind;
    // Each post starts from its configured address; a redirect changes last_url_ for this post
    // only.
    current_body_ = kind == Posted::Login ? login_form_ : pending_body_;
    last_url_ = kind == Posted::Login ? config_.login_url : config_.spelling_url;
    // The delay counts from the post on, the first one's preparation aside.
    send_current(last_url_);
    // Started after the post is sent, so the first exchange's preparation in prepare_connection is
    // not counted in the delay.
    show_progress_later();
}

void ConnectionManager::prepare_connection()
{
    // Reading the system's certificate authorities and asking for the proxy
    // take a while: the first exchange does it, not the program's start.
    if (connection_prepared_)
        return;
    connection_prepared_ = true;
    // DefaultProxy means the caller chose none; the system's proxy for the sign-in address is then
    // looked up once.
    if (proxy().type() == QNetworkProxy::DefaultProxy) // none chosen by the caller
        set_system_proxy();

    // Trust: the system's certificate authorities and the configured files.
    QList<QSslCertificate> authorities = QSslConfiguration::systemCaCertificates();
    for (const QString &path : qAsConst(config_.trusted_certificates)) {
        // A file without certificates is logged and the others still apply; the system authorities
        // stay in the list in any case.
        const QList<QSslCertificate> certificates = QSslCertificate::fromPath(path, QSsl::Pem);
        if (certificates.isEmpty())
            qCritical().noquote() << "ConnectionManager::prepare_connection - no certificate in"
                                  << path;
        authorities += certificates;
    }
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setCaCertificates(authorities);
    for (QNetworkRequest *request : {&login_request_, &spelling_request_})
        request->setSslConfiguration(tls);
}

void ConnectionManager::send_current(const QUrl &url)
{
    prepare_connection();
    // A copy of the prepared request, so setting a redirect's address leaves the stored one alone.
    QNetworkRequest request = current_kind_ == Posted::Login ? login_request_ : spelling_request_;
    request.setUrl(url);
    if (current_kind_ == Posted::Login && !device_.isEmpty()) {
        // Through the jar, which sends it to the sign-in alone.
        QNetworkCookie device(kDeviceCookie, device_.toLatin1());
        // Limited to the sign-in path and marked Secure, so the jar sends it only with HTTPS posts
        // to that path.
        device.setPath(url.path());
        device.setSecure(true);
        device.setHttpOnly(true);
        cookieJar()->setCookiesFromUrl({device}, url);
    }
    // Reset for each post so that the error log names a time-out only for this reply.
    timed_out_ = false;
    // reply_ marks the one reply whose end counts; requestFinished ignores any other.
    reply_ = QNetworkAccessManager::post(request, current_body_);
    connection_timer_.start();
}

void ConnectionManager::wait_for_reply()
{
    // Replies that lead to further posts are handled inside this one wait:
    // it lasts until the exchange ends, and is never entered twice. The
    // progress shows once the exchange has gone on for a while; the
    // learner's keys wait for the text meanwhile.
    if (wait_loop_ || !busy_)
        return;
    QEventLoop loop;
    wait_loop_ = &loop;
    if (host_)
        host_->set_waiting(true);
    // Entered again while busy_, so that only end_exchange ends the wait.
    while (busy_)
        loop.exec();
    wait_loop_ = nullptr;
    close_progress_dialog();
    if (host_)
        host_->set_waiting(false);
}

void ConnectionManager::end_exchange(Outcome outcome)
{
    // The one place busy_ is cleared; it quits the wait loop when one runs and also works before
    // the wait starts, as when login ends the exchange at once.
    outcome_ = outcome;
    busy_ = false;
    connection_timer_.stop();
    if (wait_loop_)
        wait_loop_->quit();
}

void ConnectionManager::cancel_wait()
{
    if (!busy_)
        return;
    qDebug() << "ConnectionManager::cancel_wait - the user stopped waiting for the service";
    QNetworkReply *reply = reply_;
    // Cleared before abort so that, whenever finished follows, requestFinished treats the reply as
    // no longer current.
    reply_ = nullptr; // what it brings now is not applied
    if (reply)
        reply->abort();
    pending_body_.clear();
    current_body_.clear();
    end_exchange(Outcome::Cancelled);
}

void ConnectionManager::requestFinished(QNetworkReply *reply)
{
    // Every finished reply is freed later, whether it is current or not.
    reply->deleteLater();
    if (reply != reply_)
        return; // handled already (aborted after a time-out), or not ours
    reply_ = nullptr;
    connection_timer_.stop();

    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Checked before the error code because the network layer reports a 429 as an error too; the
    // learner then gets the retry time instead of the communication message.
    if (status == 429) {
        service_busy(reply);
        return;
    }
    if (reply->error() != QNetworkReply::NoError) {
        qCritical().noquote() << "ConnectionManager::requestFinished - with error:"
                              << (timed_out_ ? QStringLiteral("no reply in time")
                                             : QLatin1Char('"') + reply->errorString()
                                                   + QLatin1Char('"'));
        communication_failed();
        return;
    }
    // A 2xx reply goes to the handler of the kind posted, a 3xx reply to follow_redirect, and any
    // other status ends the exchange.
    if (status >= 200 && status <= 299) {
        const QByteArray body = reply->readAll();
        if (current_kind_ == Posted::Login)
            on_reply_to_login(reply, body);
        else
            on_reply_to_spelling(body);
    } else if (status >= 300 && status <= 399) {
        follow_redirect(reply);
    } else {
        qCritical() << "ConnectionManager::requestFinished - unexpected HTTP status" << status;
        communication_failed();
    }
    // A handler that neither ended the exchange nor posted again would leave busy_ set with no
    // reply to end it, and the wait would never return.
    if (busy_ && !reply_) {
        qCritical() << "ConnectionManager::requestFinished - the exchange ended without outcome";
        communication_failed();
    }
}

void ConnectionManager::follow_redirect(QNetworkReply *reply)
{
    const QUrl target = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    const QUrl next = reply->url().resolved(target);
    const QUrl &origin = current_kind_ == Posted::Login ? config_.login_url : config_.spelling_url;
    const char *refused = nullptr;
    if (target.isEmpty() || !next.isValid())
        refused = "without a target";
    else if (next.scheme() != origin.scheme()
             || next.host().compare(origin.host(), Qt::CaseInsensitive) != 0
             || default_port(next) != default_port(origin))
        refused = "to another scheme, host or port";
    else if (next == last_url_)
        refused = "to the same address";
    else if (++redirect_count_ > kMaxRedirects)
        refused = "once too often";
    if (refused) {
        qCritical() << "ConnectionManager::requestFinished - redirect refused:" << refused;
        communication_failed();
        return;
    }
    qDebug().noquote() << "ConnectionManager::requestFinished - redirected to" << next.path();
    last_url_ = next;
    send_current(next); // this post only: later posts go to the configured address
}

void ConnectionManager::on_reply_to_login(QNetworkReply *reply, const QByteArray &body)
{
    // The cookies the sign-in set are read from the jar, and from the Set-Cookie header only when
    // the jar gives none.
    QList<QNetworkCookie> cookies = cookieJar()->cookiesForUrl(config_.login_url);
    if (cookies.isEmpty())
        cookies = reply->header(QNetworkRequest::SetCookieHeader).value<QList<QNetworkCookie>>();
    bool signed_in = false;
    QString device;
    // The device cookie is taken out so it never goes with spelling requests; a cookie whose name,
    // up to a NUL, contains the sign-in cookie's name (ignoring case) means the sign-in succeeded.
    for (auto it = cookies.begin(); it != cookies.end();) {
        if (it->name() == kDeviceCookie) {
            // Not for the spelling requests.
            device = QString::fromLatin1(it->value());
            it = cookies.erase(it);
            continue;
        }
        if (QString::fromUtf8(up_to_nul(it->name())).contains(QLatin1String(kLoginCookie), Qt::CaseInsensitive))
            signed_in = true;
        ++it;
    }
    // An empty body fails the exchange even when the sign-in cookie came.
    if (body.isEmpty()) {
        qCritical() << "ConnectionManager::on_reply_to_login - empty reply";
        communication_failed();
        return;
    }
    if (signed_in) {
        qDebug() << "ConnectionManager::on_reply_to_login - signed in";
        spelling_request_.setHeader(QNetworkRequest::CookieHeader, QVariant::fromValue(cookies));
        logged_in_ = true;
        // The device token is kept with the credentials, like the password.
        const bool new_device = !device.isEmpty() && device.size() <= 128 && device != device_;
        if (new_device)
            device_ = device;
        // The preferences are written only after the service accepted the sign-in, and only when
        // something changed.
        if (prefs_ && (new_credentials_ || new_device)) {
            if (new_credentials_) {
                prefs_->set_username(username_);
                prefs_->set_password(password_);
            }
            prefs_->set_device_token(device_);
            prefs_->sync();
        }
        new_credentials_ = false;
        // With no spelling body pending there is nothing to post, so the exchange ends as Failed.
        if (pending_body_.isEmpty())
            end_exchange(Outcome::Failed);
        else
            post_spelling_request();
        return;
    }
    qDebug() << "ConnectionManager::on_reply_to_login - sign-in refused";
    // The refusal is recognised by its text: an ended session, wrong credentials, or a locked or
    // deleted account; anything else is shown as a date and time trust problem.
    if (contains(body, "Moved Temp"))
        on_moved_temp();
    else if (contains(body, "username or password, please try again"))
        credentials_refused(QLatin1String(extra_spaces_ ? kIncorrectSpaces : kIncorrect));
    else if (contains(body, "has been locked") || contains(body, "has been deleted"))
        credentials_refused(QLatin1String(kAccount));
    else {
        show_message_box(QLatin1String(kTrust));
        end_exchange(Outcome::Failed);
    }
}

void ConnectionManager::on_reply_to_spelling(const QByteArray &body)
{
    const QByteArray text = up_to_nul(body);
    // A reply with an errors element is a message from the service rather than a correction, and
    // one that also says Moved Temp means the session ended.
    if (contains(text, "<errors>")) {
        if (contains(text, "Moved Temp"))
            on_moved_temp();
        else
            on_error_msg_from_server(text);
        return;
    }
    if (!well_formed_xml(text)) {
        qCritical() << "ConnectionManager::on_reply_to_spelling - malformed reply of" << text.size()
                    << "bytes";
        show_message_box(QLatin1String(kUnspecified));
        end_exchange(Outcome::Failed);
        return;
    }
    reply_body_ = text;
    // Only a well-formed correction moves chunk_id_ on and clears the count of sign-ins after
    // ended sessions.
    ++chunk_id_;
    relogin_count_ = 0;
    end_exchange(Outcome::Corrected);
}

void ConnectionManager::on_moved_temp()
{
    // The session ended: sign in again and send the request again, a few
    // times in a row at most, then ask for the credentials anew.
    logged_in_ = false;
    if (++relogin_count_ < kMaxRelogins) {
        qDebug() << "ConnectionManager - session ended, signing in again" << relogin_count_;
        login();
        return;
    }
    qCritical() << "ConnectionManager - session ended" << relogin_count_
                << "times in a row, asking for credentials";
    // Stored credentials are cleared only where the settings can be written; reset_credentials
    // then asks for new ones.
    if (prefs_ && prefs_->is_ini_writable())
        prefs_->clear_credentials();
    reset_credentials();
}

void ConnectionManager::credentials_refused(const QString &message)
{
    show_message_box(message);
    if (prefs_ && prefs_->is_ini_writable())
        prefs_->clear_credentials();
    reset_credentials();
}

void ConnectionManager::on_error_msg_from_server(const QByteArray &body)
{
    if (contains(body, "username or password, please try again")) {
        credentials_refused(QLatin1String(extra_spaces_ ? kIncorrectSpaces : kIncorrect));
        return;
    }
    if (contains(body, "has been locked") || contains(body, "has been deleted")) {
        credentials_refused(QLatin1String(kAccount));
        return;
    }
    if (contains(body, "is empty.")) {
        show_message_box(QLatin1String(kEmpty));
    } else if (contains(body, "Server Reject")) {
        show_message_box(QLatin1String(kReject));
    } else {
        qCritical() << "ConnectionManager::on_error_msg_from_server - error from server, reply of"
                    << body.size() << "bytes";
        show_message_box(QLatin1String(kUnspecified));
    }
    // These errors end this text's exchange, and the bodies are dropped so that no later sign-in
    // posts it again.
    pending_body_.clear();
    current_body_.clear();
    end_exchange(Outcome::Failed);
}

void ConnectionManager::communication_failed()
{
    show_message_box(QLatin1String(kCommunication));
    end_exchange(Outcome::Failed);
}

void ConnectionManager::service_busy(QNetworkReply *reply)
{
    // The service tells how long its queue is (Retry-After, in seconds):
    // the user is told so rather than kept waiting.
    bool ok = false;
    // Only a whole number of seconds is understood; a date, zero or a negative number shows 1 s in
    // the message.
    const qint64 seconds = reply->rawHeader("Retry-After").trimmed().toLongLong(&ok);
    qCritical() << "ConnectionManager::requestFinished - the service is busy, retry after"
                << reply->rawHeader("Retry-After").left(40);
    show_message_box(QString::fromLatin1(kBusy).arg(ok && seconds > 0 ? seconds : 1));
    end_exchange(Outcome::Failed);
}

void ConnectionManager::show_message_box(const QString &text)
{
    close_progress_dialog();
    Prompter::Message message;
    message.text = text;
    message.sheet = true;
    prompter_->message(dialog_parent(), message);
}

void ConnectionManager::on_connection_timer_check_status()
{
    // Fires only after a post has waited timeout_ms without finishing.
    connection_timer_.stop();
    QNetworkReply *reply = reply_;
    if (!reply)
        return;
    qCritical() << "ConnectionManager::on_connection_timer_check_status - no reply after"
                << config_.timeout_ms << "ms";
    timed_out_ = true;
    reply->abort(); // finishes the reply, which requestFinished handles once
    // When abort has already delivered finished, reply_ is null by now and the reply is not
    // handled twice.
    if (reply_ == reply)
        requestFinished(reply);
}

void ConnectionManager::proxyAuthenticationRequired(const QNetworkProxy &proxy,
                                                    QAuthenticator *authenticator)
{
    qDebug().noquote() << "ConnectionManager::proxyAuthenticationRequired - by proxy:"
                       << QLatin1Char('"') + proxy.hostName() + QLatin1Char('"');
    // The time-out is paused while the learner answers about the proxy and, when it was running,
    // restarts afterwards from the full timeout_ms.
    const bool timing = connection_timer_.isActive();
    connection_timer_.stop();
    show_message_box(QString::fromLatin1(kProxy).arg(proxy.hostName().toHtmlEscaped()));
    QString user;
    QString password;
    const int result = ask_login(QStringLiteral("ProxyCredentialsDialog"), &user, &password);
    // A declined or half-filled answer leaves the authenticator without credentials.
    if (result == QDialog::Accepted && !user.isEmpty() && !password.isEmpty()) {
        authenticator->setUser(user);
        authenticator->setPassword(password);
    }
    if (timing)
        connection_timer_.start();
    // The message box closed the progress dialog, so its delayed showing starts again.
    show_progress_later();
}

void ConnectionManager::sslErrors(QNetworkReply *, const QList<QSslError> &errors)
{
    // Never ignored: the reply fails and the user sees the communication
    // message.
    qCritical() << "ConnectionManager::sslErrors :";
    for (const QSslError &error : errors)
        qCritical().noquote() << QLatin1Char('"') + error.errorString() + QLatin1Char('"');
}
