#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace httplib {
class ContentReader;
class Server;
struct Request;
struct Response;
}
class Accounts;
class Checker;
class Connections;
class RefusalLog;
class Script;
class Sessions;
struct SignInPath;

struct ServerOptions
{
    QString accounts;
    QString cert;
    QString key;
    QString bind = QStringLiteral("127.0.0.1");
    QString dictionary_dir = QStringLiteral("/usr/share/hunspell");
    QStringList descriptions;
    // The language data folder the suggestions are ranked with; Hunspell
    // alone when empty.
    QString language_data;
    // Reverse proxies whose X-Forwarded-For header names the client.
    QStringList proxies;
    QString script;         // scripted replies instead of the service
    QString record;         // scripted mode: file receiving each request
    int port = 8443;        // HTTPS; 0 picks a free port
    int http_port = -1;     // plain HTTP when 0 or above
    qint64 session_seconds = 8 * 3600;
    // How long an accounts file written in place stays unchanged before
    // what it takes away is taken (see Accounts).
    qint64 accounts_settle_ms = 2000;
    // PBKDF2 iterations an unknown user's sign-in costs when the accounts
    // file holds no account to take the count from.
    int iterations = 600000;
    // Past this, a spelling request's remaining errors get no suggestions.
    int spelling_budget_ms = 2000;
    int spelling_at_once = 0; // 0: one per processor
    int sign_ins_at_once = 4; // each hashes on a processor for a fifth of a second
    // Keys the sign-in throttle keeps of user names without account and of
    // addresses (what it knows of accounts is kept apart).
    int throttle_keys = 10000;
    // Threads serving the connections of each port (one per open
    // connection).
    int connection_threads = 5000;
    // Open connections of one client address (0: no limit); trusted
    // proxies have none.
    int max_connections_per_address = 50;
    // A connection whose whole request has not come this long after it
    // opened or after its last reply is closed.
    int request_seconds = 15;
    // Silence allowed while a request is read or a reply written, and
    // between two requests; and the time a TLS handshake may take.
    int silence_seconds = 5;
};

// The local spelling service: sign-in and spelling endpoints over HTTPS, and
// the spelling endpoint over plain HTTP when asked for.
class SpellingServer
{
public:
    explicit SpellingServer(const ServerOptions &options);
    ~SpellingServer();

    // Loads what the service needs and binds its ports. 0; -1 a file is
    // missing or unusable; -2 a port cannot be bound; message tells which.
    int start(QString &message);
    int https_port() const { return https_port_; }
    int http_port() const { return http_port_; }

    // Stops the listeners and waits for them.
    void stop();

    static constexpr size_t kMaxBodyBytes = 1024 * 1024;
    // A sign-in form holds a name and a password.
    static constexpr size_t kMaxSignInBodyBytes = 4 * 1024;

private:
    void install_routes(httplib::Server &server, bool secure);
    void handle_login(const httplib::Request &req, httplib::Response &res,
                      const httplib::ContentReader &content, bool secure);
    void handle_spelling(const httplib::Request &req, httplib::Response &res,
                         const httplib::ContentReader &content);
    // The client's address: the peer's, or the one a trusted proxy names
    // (empty when its entry is).
    QString client_address(const httplib::Request &req) const;

    ServerOptions options_;
    std::unique_ptr<Accounts> accounts_;
    std::unique_ptr<Sessions> sessions_;
    std::unique_ptr<Checker> checker_;
    std::unique_ptr<Script> script_;
    std::unique_ptr<Connections> connections_;
    std::unique_ptr<RefusalLog> refusals_;
    std::unique_ptr<SignInPath> sign_in_path_;
    std::unique_ptr<httplib::Server> https_;
    std::unique_ptr<httplib::Server> http_;
    std::thread https_thread_;
    std::thread http_thread_;
    // Looks at the accounts file every kWatchMs (see Accounts::watch()).
    static constexpr int kWatchMs = 250;
    std::thread watcher_;
    std::mutex watcher_mutex_;
    std::condition_variable watcher_woken_;
    std::atomic<bool> https_ended_{false}; // its listener has returned
    std::atomic<bool> http_ended_{false};
    std::atomic<bool> stopping_{false};
    int https_port_ = -1;
    int http_port_ = -1;
};
