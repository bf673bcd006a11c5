#include "SpellingServer.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>

#include <httplib.h>

#include <chrono>
#include <thread>

#include "Accounts.h"
#include "Checker.h"
#include "Clock.h"
#include "ConnectionThreads.h"
#include "Connections.h"
#include "Protocol.h"
#include "RefusalLog.h"
#include "Script.h"
#include "Sessions.h"
#include "SignIns.h"
#include "Throttle.h"
#include "Turns.h"

namespace {

const char kCookieName[] = "orvaneRegistration";
// The device token a successful sign-in gives, sent with the next ones.
const char kDeviceCookieName[] = "orvaneDevice";
const char kHtmlType[] = "text/html; charset=utf-8";
const char kXmlType[] = "text/xml; charset=utf-8";

std::string html(const char *text)
{
    return std::string("<html><body><p>") + text + "</p></body></html>";
}

// The value of the request's cookie of that exact name, if any.
QString cookie_token(const httplib::Request &req, const char *name = kCookieName)
{
    for (size_t i = 0; i < req.get_header_value_count("Cookie"); ++i) {
        const QString token = session_cookie_token(
            QString::fromStdString(req.get_header_value("Cookie", i)), QLatin1String(name));
        if (!token.isEmpty())
            return token;
    }
    return QString();
}

// Answers with an "<errors>" reply; the editor reads the phrase in it.
void set_error_reply(httplib::Response &res, const char *text)
{
    res.set_content(error_reply(QLatin1String(text)).toStdString(), kXmlType);
}

// Reads the request's body into body, refusing it past limit bytes however
// it is framed (a declared length, chunks, or none), while it is being read.
// False when it is refused or cannot be read: the reply is set and the
// connection closes after it.
bool read_body(const httplib::Request &req, httplib::Response &res, const httplib::ContentReader &content,
               std::string &body, size_t limit = SpellingServer::kMaxBodyBytes)
{
    // No request of the service's has parts (and the library reads them
    // only for a handler that takes them).
    const bool parts = req.is_multipart_form_data();
    bool too_large =
        req.has_header("Content-Length") && req.get_header_value<uint64_t>("Content-Length") > limit;
    if (!parts && !too_large && content([&](const char *data, size_t size) {
            too_large = body.size() + size > limit;
            if (!too_large)
                body.append(data, size);
            return !too_large;
        }))
        return true;
    res.status = parts ? 415 : too_large ? 413 : 400;
    Connections::close_after_reply(res);
    return false;
}

bool readable_file(const QString &path, const char *what, QString &message)
{
    const QFileInfo info(path);
    if (path.isEmpty() || !info.isFile() || !info.isReadable()) {
        message = QStringLiteral("%1 file %2 is missing or unreadable")
                      .arg(QLatin1String(what), path.isEmpty() ? QStringLiteral("(none)") : path);
        return false;
    }
    return true;
}

} // namespace

SpellingServer::SpellingServer(const ServerOptions &options)
    : options_(options)
{
}

SpellingServer::~SpellingServer()
{
    stop();
}

int SpellingServer::start(QString &message)
{
    if (!readable_file(options_.cert, "certificate", message)
        || !readable_file(options_.key, "key", message))
        return -1;

    if (!options_.script.isEmpty()) {
        script_ = std::make_unique<Script>();
        if (script_->load(options_.script, options_.record, message) != 0)
            return -1;
    } else {
        if (!readable_file(options_.accounts, "accounts", message))
            return -1;
        accounts_ = std::make_unique<Accounts>(options_.accounts, options_.iterations, nullptr,
                                               options_.accounts_settle_ms);
        sessions_ = std::make_unique<Sessions>(options_.session_seconds);
        checker_ = std::make_unique<Checker>(options_.dictionary_dir, options_.spelling_at_once);
        sign_in_path_ = std::make_unique<SignInPath>(*accounts_, *sessions_, options_.sign_ins_at_once,
                                                     options_.throttle_keys, Clock::steady());
        // What an account gave ends as soon as the accounts taken say so.
        accounts_->on_ended([this](const QString &user, const QByteArray &stamp) {
            sessions_->end({user, stamp});
            sign_in_path_->throttle.revoke_devices(user, stamp);
        });
        watcher_ = std::thread([this] {
            std::unique_lock<std::mutex> lock(watcher_mutex_);
            while (!watcher_woken_.wait_for(lock, std::chrono::milliseconds(kWatchMs), [this] { return stopping_.load(); })) {
                lock.unlock();
                accounts_->watch();
                lock.lock();
            }
        });
        if (!options_.language_data.isEmpty()
            && !checker_->load_language_data(options_.language_data, message))
            return -1;
        for (const QString &path : qAsConst(options_.descriptions)) {
            const int taken = checker_->load_descriptions(path);
            if (taken < 0) {
                message = QStringLiteral("descriptions file %1 is missing or unreadable").arg(path);
                return -1;
            }
            qDebug().noquote() << "SpellingServer::start - descriptions:" << taken << "from" << path;
        }
    }

    refusals_ = std::make_unique<RefusalLog>();
    ConnectionLimits limits;
    limits.per_address = options_.max_connections_per_address;
    limits.unlimited = QSet<QString>(options_.proxies.begin(), options_.proxies.end());
    limits.handshake_ms = qint64(options_.silence_seconds) * 1000;
    limits.request_ms = qint64(options_.request_seconds) * 1000;
    limits.silence_ms = qint64(options_.silence_seconds) * 1000;
    connections_ = std::make_unique<Connections>(limits);

    const auto bind = [this, &message](auto &server, int port) {
        const std::string host = options_.bind.toStdString();
        const int bound = port == 0 ? server.bind_to_any_port(host)
                                    : (server.bind_to_port(host, port) ? port : -1);
        if (bound <= 0)
            message = QStringLiteral("cannot listen on %1 port %2").arg(options_.bind).arg(port);
        else if (!server.use_system_backlog())
            qWarning() << "SpellingServer::start - the listen backlog stays the library's";
        return bound;
    };
    auto https = std::make_unique<GuardedServer<httplib::SSLServer>>(
        *connections_, QFile::encodeName(QFileInfo(options_.cert).absoluteFilePath()).constData(),
        QFile::encodeName(QFileInfo(options_.key).absoluteFilePath()).constData());
    if (!https->is_valid()) {
        message = QStringLiteral("cannot use certificate %1 with key %2").arg(options_.cert, options_.key);
        return -1;
    }
    install_routes(*https, true);
    https_port_ = bind(*https, options_.port);
    https_ = std::move(https);
    if (https_port_ <= 0)
        return -2;
    if (options_.http_port >= 0) {
        auto http = std::make_unique<GuardedServer<httplib::Server>>(*connections_);
        install_routes(*http, false);
        http_port_ = bind(*http, options_.http_port);
        http_ = std::move(http);
        if (http_port_ <= 0)
            return -2;
    }
    https_thread_ = std::thread([this] {
        https_->listen_after_bind();
        https_ended_ = true;
    });
    if (http_) {
        http_thread_ = std::thread([this] {
            http_->listen_after_bind();
            http_ended_ = true;
        });
    }
    return 0;
}

void SpellingServer::stop()
{
    stopping_ = true;
    // The library's stop() is lost on a listener that has not yet entered
    // its loop (it would then accept for ever): each is stopped once it runs
    // or has ended. A stop right after start() waits a moment for that.
    const auto stop_listener = [](httplib::Server *server, std::thread &thread, const std::atomic<bool> &ended) {
        if (!thread.joinable())
            return;
        while (!server->is_running() && !ended)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server->stop();
    };
    stop_listener(https_.get(), https_thread_, https_ended_);
    stop_listener(http_.get(), http_thread_, http_ended_);
    if (https_thread_.joinable())
        https_thread_.join();
    if (http_thread_.joinable())
        http_thread_.join();
    {
        std::lock_guard<std::mutex> lock(watcher_mutex_);
        watcher_woken_.notify_all();
    }
    if (watcher_.joinable())
        watcher_.join();
    refusals_.reset(); // what it still counts is logged
    sign_in_path_.reset();
}

void SpellingServer::install_routes(httplib::Server &server, bool secure)
{
    // The library's default also sets SO_REUSEPORT, which would let a second
    // service share a port in use instead of failing to start.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // A reply's head and body go out at once: without this, the body waits
    // for the client's delayed acknowledgement of the head (some 40 ms) on a
    // kept-alive connection.
    server.set_tcp_nodelay(true);
    server.set_payload_max_length(kMaxBodyBytes);
    // What the replies' Keep-Alive header tells (Connections holds to it).
    server.set_keep_alive_timeout(options_.silence_seconds);
    server.set_keep_alive_max_count(ConnectionLimits().requests_per_connection);
    const int threads = options_.connection_threads;
    server.new_task_queue = [threads] { return new ConnectionThreads(threads); };
    // Method, path, status and client only: bodies carry passwords and the
    // user's text. Refusals (a client error or an error reply) from one
    // address are summed up after the first.
    server.set_logger([this, secure](const httplib::Request &req, const httplib::Response &res) {
        // A sign-in answered (signed in or not) has its own line.
        if (!script_ && res.status == 200 && req.path == "/orvane/cgi/login")
            return;
        QString address = client_address(req);
        if (address.isEmpty())
            address = QString::fromStdString(req.remote_addr);
        const bool refused = (res.status >= 400 && res.status < 500) || res.body.rfind("<errors>", 0) == 0;
        if (refused && !refusals_->first(Throttle::address_key(address), res.status, monotonic_ms()))
            return;
        QDebug line = qDebug().noquote();
        line << "SpellingServer -" << (secure ? "https" : "http") << log_text(QString::fromStdString(req.method))
             << log_text(QString::fromStdString(req.path)) << res.status;
        // A refused sign-in's reason (SignInPolicy::text()).
        if (!res.reason.empty())
            line << QStringLiteral("(%1)").arg(QString::fromStdString(res.reason));
        line << "from" << log_text(address);
    });
    server.set_error_handler([](const httplib::Request &, httplib::Response &res) {
        Connections::close_after_error(res);
        if (res.status == 413)
            set_error_reply(res, "Server Reject: request too large.");
    });
    // Bodies are read by the handlers below, within the limit: other
    // methods that may carry one are refused before it is read.
    // So is a request whose client a trusted proxy left unnamed: it would
    // be counted with no address (and all such requests as one).
    server.set_pre_routing_handler([this](const httplib::Request &req, httplib::Response &res) {
        const bool known_method = req.method == "GET" || req.method == "HEAD" || req.method == "POST";
        if (known_method && !client_address(req).isEmpty())
            return httplib::Server::HandlerResponse::Unhandled;
        res.status = known_method ? 400 : 405;
        Connections::close_after_reply(res);
        return httplib::Server::HandlerResponse::Handled;
    });

    if (script_) {
        server.Get(".*", [this](const httplib::Request &req, httplib::Response &res) {
            script_->handle(req, req.body, res, stopping_);
        });
        server.Post(".*", [this](const httplib::Request &req, httplib::Response &res,
                                 const httplib::ContentReader &content) {
            std::string body;
            if (read_body(req, res, content, body))
                script_->handle(req, body, res, stopping_);
        });
        return;
    }
    server.Post(".*", [this, secure](const httplib::Request &req, httplib::Response &res,
                                     const httplib::ContentReader &content) {
        if (req.path == "/orvane/cgi/login") {
            handle_login(req, res, content, secure);
        } else if (req.path == "/orvane/cgi/wizbridge") {
            handle_spelling(req, res, content);
        } else {
            res.status = 404;
            Connections::close_after_reply(res);
        }
    });
}

QString SpellingServer::client_address(const httplib::Request &req) const
{
    const QString peer = QString::fromStdString(req.remote_addr);
    if (!options_.proxies.contains(peer) || !req.has_header("X-Forwarded-For"))
        return peer;
    // The proxy appends the address it took the request from: the last
    // entry of the last line (the lines before may come from the client).
    // Empty when that entry is ("a," or "a, "): the proxy named no client,
    // and the request is refused.
    const size_t lines = req.get_header_value_count("X-Forwarded-For");
    return QString::fromStdString(req.get_header_value("X-Forwarded-For", lines - 1))
        .section(QLatin1Char(','), -1).trimmed();
}

void SpellingServer::handle_login(const httplib::Request &req, httplib::Response &res,
                                  const httplib::ContentReader &content, bool secure)
{
    if (!secure) {
        // Passwords travel over the encrypted port only.
        res.status = 403;
        res.set_content(html("Sign in over HTTPS."), kHtmlType);
        Connections::close_after_reply(res);
        return;
    }
    // The password comes in the body only: a query string ends up in
    // proxies' and servers' logs.
    httplib::Params query;
    const size_t mark = req.target.find('?');
    if (mark != std::string::npos)
        httplib::detail::parse_query_text(req.target.substr(mark + 1), query);
    if (query.count("password") > 0) {
        res.status = 400;
        res.set_content(html("Send the password in the body of the request."), kHtmlType);
        qDebug().noquote() << "SpellingServer::handle_login - password in the query refused, from"
                           << log_text(client_address(req));
        Connections::close_after_reply(res);
        return;
    }
    std::string body;
    if (!read_body(req, res, content, body, kMaxSignInBodyBytes))
        return;
    // The library also mixes the query's fields into req.params: the form
    // is read from the body alone.
    httplib::Params fields;
    httplib::detail::parse_query_text(body, fields);
    const SignInForm form = sign_in_form(fields);
    if (form.form != QLatin1String("signinAction")) {
        res.status = 400;
        res.set_content(html("Unknown form."), kHtmlType);
        return;
    }
    const SignIns::Answer answer = sign_in_path_->sign_ins.sign_in(
        {form.user, form.password, client_address(req), cookie_token(req, kDeviceCookieName)});
    const auto set_cookie = [&res](const char *name, const QString &value, const QString &attributes) {
        res.set_header("Set-Cookie",
                       (QLatin1String(name) + QLatin1Char('=') + value + attributes).toStdString());
    };
    switch (answer.kind) {
    case SignIns::Answer::SignedIn:
        set_cookie(kCookieName, answer.session, QStringLiteral("; Path=/orvane; HttpOnly; Secure"));
        if (!answer.device.isEmpty())
            set_cookie(kDeviceCookieName, answer.device,
                       QStringLiteral("; Path=/orvane/cgi/login; Max-Age=%1; HttpOnly; Secure")
                           .arg(Throttle::kDeviceMs / 1000));
        res.set_content(html("Signed in."), kHtmlType);
        return;
    case SignIns::Answer::Incorrect:
        res.set_content(html("Incorrect username or password, please try again."), kHtmlType);
        return;
    case SignIns::Answer::Locked:
        res.set_content(html("This account has been locked."), kHtmlType);
        return;
    case SignIns::Answer::Deleted:
        res.set_content(html("This account has been deleted."), kHtmlType);
        return;
    case SignIns::Answer::Refused: {
        // Retry-After: the seconds until an attempt can be admitted; the
        // reason goes to the log line.
        const SignInPolicy::RefusalText text = SignInPolicy::text(answer.refusal);
        res.status = text.status;
        res.reason = text.log;
        res.set_header("Retry-After", std::to_string(SignIns::retry_after_seconds(answer.retry_after_ms)));
        res.set_content(html(text.body), kHtmlType);
        return;
    }
    case SignIns::Answer::Unreadable:
        res.status = 500;
        res.set_content(html("The service cannot check accounts now."), kHtmlType);
        return;
    case SignIns::Answer::NoToken:
        res.status = 500;
        return;
    }
}

void SpellingServer::handle_spelling(const httplib::Request &req, httplib::Response &res,
                                     const httplib::ContentReader &content)
{
    // The session is checked before the body is read: without one, the body
    // is never read and the connection closes after the reply.
    const QString token = cookie_token(req);
    Sessions::Owner owner;
    bool session = !token.isEmpty() && sessions_->touch(token, Sessions::monotonic_now(), &owner);
    if (session && !accounts_->still_valid(owner.user, owner.stamp)) {
        // Locked, deleted or given a new password since the sign-in: what
        // was given under that password ends (not what a sign-in since gave).
        sessions_->end(owner);
        sign_in_path_->throttle.revoke_devices(owner.user, owner.stamp);
        qDebug().noquote() << "SpellingServer::handle_spelling - sessions ended: user"
                           << log_name(owner.user);
        session = false;
    }
    if (!session) {
        set_error_reply(res, "Session ended: Moved Temporarily.");
        Connections::close_after_reply(res);
        return;
    }
    std::string body;
    if (!read_body(req, res, content, body))
        return;
    // The time budget runs from the arrival of the whole request: time spent
    // waiting for a turn counts.
    const QDeadlineTimer deadline(options_.spelling_budget_ms);
    SpellingRequest request;
    const ParseResult parsed = parse_spelling_request(QByteArray::fromStdString(body), request);
    if (parsed == ParseResult::TooLarge) {
        set_error_reply(res, "Server Reject: too many words.");
        return;
    }
    if (parsed == ParseResult::Malformed) {
        set_error_reply(res, "Malformed request.");
        return;
    }
    if (request.words.isEmpty()) {
        set_error_reply(res, "The text is empty.");
        return;
    }
    QList<Finding> findings;
    switch (checker_->check(request.language, request.words, findings, deadline)) {
    case Checker::Result::NoDictionary:
        set_error_reply(res, "No dictionary for this language.");
        return;
    case Checker::Result::TooManyErrors:
        set_error_reply(res, "Server Reject: too many errors.");
        return;
    case Checker::Result::Checked:
        break;
    }
    res.set_content(spelling_reply(request.chunk, findings, *checker_).toStdString(), kXmlType);
}
