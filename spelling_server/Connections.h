#pragma once

#include <httplib.h>

#include <QHash>
#include <QSet>
#include <QString>

#include <sys/socket.h>

#include <atomic>
#include <exception>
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
    // or after its last reply, and its head (request line and header lines)
    // within head_ms of the same.
    qint64 request_ms = 15000;
    qint64 head_ms = 10000;
    // A reply must have been sent this long after its first byte.
    qint64 reply_ms = 10000;
    // Silence allowed while a request is read or a reply written, and
    // between two requests.
    qint64 silence_ms = 5000;
    int requests_per_connection = 100;
};

// Serves the connections of the service's HTTP servers in place of the
// library's own loop, which limits only the silence between two reads: a
// client sending a byte now and then would hold its connection (and a
// thread) for ever. Here each connection is counted against its client's
// address (its /64 network for IPv6) and refused at once past the limit, a TLS handshake has its own
// deadline, each request's head is checked as it comes (RequestHead), each
// request must come whole within its time and each reply must be taken
// within its own.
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
    // Called by the server's error handler for every reply of status 400 or
    // more: the connection closes after it, and a request whose head was
    // refused while it was read (RequestHead) gets the status it was
    // refused with.
    static void close_after_error(httplib::Response &res);
    // The server's exception handler: the failure is logged, and the reply
    // says no more than 500.
    static void failed_request(httplib::Response &res, std::exception_ptr error);

    // Counts a connection from address against its limit (an IPv6 address
    // counts by its /64 network, as the throttle counts it); false when
    // the address already holds its limit. An admitted one is released.
    bool admit(const QString &address);
    void release(const QString &address);

private:

    const ConnectionLimits limits_;
    std::mutex mutex_;
    QHash<QString, int> open_; // by client address key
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
        // The library's own handling names the exception in a reply header.
        this->set_exception_handler(
            [](const httplib::Request &, httplib::Response &res, std::exception_ptr error) {
                Connections::failed_request(res, error);
            });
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
