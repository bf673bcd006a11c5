#pragma once

#include <httplib.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <sys/socket.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <type_traits>

// Time and count limits on the service's connections.
struct ConnectionLimits
{
    // Open connections of one client address; 0: no limit. Addresses in
    // `unlimited` (trusted reverse proxies, which carry many clients) have none.
    int per_address = 50;
    QSet<QString> unlimited;
    // A TLS handshake must be over this long after the connection opened.
    qint64 handshake_ms = 5000;
    // A whole request must have come this long after the connection opened
    // or after its last reply.
    qint64 request_ms = 15000;
    // Silence allowed while a request is read or a reply written, and
    // between two requests.
    qint64 silence_ms = 5000;
    int requests_per_connection = 100;
};

// Serves the connections of the service's HTTP servers in place of the
// library's own loop, which limits only the silence between two reads: a
// client sending a byte now and then would hold its connection (and a
// thread) for ever. Here each connection is counted against its client's
// address and refused at once past the limit, a TLS handshake has its own
// deadline, and each request must come whole within its time.
class Connections
{
public:
    explicit Connections(const ConnectionLimits &limits) : limits_(limits) {}
    Connections(const Connections &) = delete;
    Connections &operator=(const Connections &) = delete;

    // Handles one request read from the stream (the library's request
    // processing); false when the connection cannot go on.
    using Process = std::function<bool(httplib::Stream &, bool close_connection,
                                       bool &connection_closed)>;

    // Serves the accepted socket until it closes, and closes it. tls: null
    // for plain HTTP. The connection ends as well once `listening` is
    // invalid (the server stopping).
    void serve(int sock, SSL_CTX *tls, const std::atomic<int> &listening, const Process &process);

    // Called by a request handler: the connection closes after this reply
    // (res says so), the rest of the request's body unread; what the client
    // still sends is drained for a moment so that the reply reaches it.
    static void close_after_reply(httplib::Response &res);

private:
    bool admit(const QString &address);
    void release(const QString &address);

    const ConnectionLimits limits_;
    std::mutex mutex_;
    QHash<QString, int> open_; // by client address
};

// An HTTP server of the library whose connections are served by
// Connections. Base: httplib::Server or httplib::SSLServer.
template <class Base>
class GuardedServer : public Base
{
public:
    template <class... Args>
    explicit GuardedServer(Connections &connections, Args &&...args)
        : Base(std::forward<Args>(args)...), connections_(connections)
    {
    }

    // After binding: the system's listen backlog instead of the library's
    // 5, so that a burst of connections does not wait for SYN retries.
    bool use_system_backlog() { return ::listen(this->svr_sock_, SOMAXCONN) == 0; }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        SSL_CTX *tls = nullptr;
        if constexpr (std::is_base_of<httplib::SSLServer, Base>::value)
            tls = this->ssl_context();
        connections_.serve(sock, tls, this->svr_sock_,
                           [this](httplib::Stream &stream, bool close_connection, bool &closed) {
                               return this->process_request(stream, close_connection, closed,
                                                            [](httplib::Request &) {});
                           });
        return true;
    }

    Connections &connections_;
};
