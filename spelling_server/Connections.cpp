#include "Connections.h"

#include "ChunkedBody.h"
#include "Clock.h"
#include "ConnectionThreads.h"
#include "RequestHead.h"
#include "Throttle.h"

#include <QDebug>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

namespace {

// Set by a handler on its connection's thread: close after this reply.
thread_local bool closing_after_reply = false;
// Set by the connection's stream when it refused the request's head or the
// framing of its body: the status to reply with.
thread_local int read_refusal = 0;

// Slices of a wait, so that a stopping server is noticed.
constexpr qint64 kWaitSliceMs = 250;
// After a reply that closes the connection: what the client still sends
// is read and dropped for this long, at most kDrainBytes of it.
constexpr qint64 kDrainMs = 2000;
constexpr size_t kDrainBytes = 8 * 1024 * 1024;

// The numeric host and port of the socket's peer, or of its own end.
void host_and_port(int fd, bool peer, std::string &host, int &port)
{
    sockaddr_storage address{};
    socklen_t size = sizeof address;
    char text[NI_MAXHOST] = {};
    char service[NI_MAXSERV] = {};
    if ((peer ? getpeername : getsockname)(fd, reinterpret_cast<sockaddr *>(&address), &size) == 0
        && getnameinfo(reinterpret_cast<const sockaddr *>(&address), size, text, sizeof text,
                       service, sizeof service, NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
        host = text;
        port = atoi(service);
    }
}

// Waits until fd is ready for events; false when deadline_ms passed first
// or the server stopped.
bool wait_for(int fd, short events, qint64 deadline_ms, const std::atomic<int> &listening)
{
    for (;;) {
        const qint64 left = deadline_ms - monotonic_ms();
        if (left <= 0 || listening == INVALID_SOCKET || ConnectionThreads::evicted())
            return false;
        pollfd p{fd, events, 0};
        const int ready = poll(&p, 1, int(std::min(left, kWaitSliceMs)));
        if (ready > 0)
            return true;
        if (ready < 0 && errno != EINTR)
            return false;
    }
}

// A connection's byte stream (TLS or plain) as the library reads and writes
// it, on a non-blocking socket, within the connection's time limits. Each
// request's head is checked line by line (RequestHead) before the library
// sees it, and so are the framing lines of a chunked body (ChunkedBody);
// what is read past a line waits in a buffer.
class ConnectionStream : public httplib::Stream
{
public:
    ConnectionStream(int fd, SSL *ssl, const ConnectionLimits &limits,
                     const std::atomic<int> &listening)
        : fd_(fd), ssl_(ssl), limits_(limits), listening_(listening)
    {
    }

    // A request begins at started_ms: its head must have come whole within
    // the head's time, the rest of it within the request's.
    void begin_request(qint64 started_ms)
    {
        head_ = RequestHead();
        in_head_ = true;
        in_chunks_ = false;
        line_.clear();
        line_served_ = 0;
        head_deadline_ms_ = started_ms + head_ms();
        request_deadline_ms_ = started_ms + limits_.request_ms;
        reply_deadline_ms_ = 0;
        time_over_ = nullptr;
        read_refusal = 0;
        ConnectionThreads::waiting_since(started_ms);
    }
    // What the client failed to do in time when a read or write failed for
    // lack of it (null when none did), and the time it had.
    const char *time_over() const { return time_over_; }
    qint64 time_over_limit_ms() const { return time_over_limit_ms_; }

    bool is_readable() const override
    {
        return line_served_ < line_.size() || in_begin_ < in_end_ || (ssl_ && SSL_pending(ssl_) > 0)
               || wait(POLLIN, read_deadline());
    }
    bool is_writable() const override { return wait(POLLOUT, write_deadline()); }

    ssize_t read(char *ptr, size_t size) override
    {
        for (;;) {
            if (line_served_ < line_.size())
                return ssize_t(serve(line_.data(), line_.size(), line_served_, ptr, size));
            if (read_refusal != 0)
                return 0; // nothing more of this connection is read
            if (in_head_) {
                const ssize_t got = read_line(RequestHead::kMaxLineBytes);
                if (got <= 0)
                    return got;
                take_head_line();
            } else if (in_chunks_ && chunks_.wants_line()) {
                const ssize_t got = read_line(ChunkedBody::kMaxLineBytes);
                if (got <= 0)
                    return got;
                take_chunk_line();
            } else {
                break;
            }
        }
        // Raw bytes: a chunk's data (no more of it than is left), or a body
        // the library reads by its length.
        const size_t most = in_chunks_ ? size_t(std::min<uint64_t>(size, chunks_.data_left())) : size;
        const ssize_t got = in_begin_ < in_end_ ? ssize_t(serve(in_, in_end_, in_begin_, ptr, most))
                                                : transfer(true, ptr, most);
        if (in_chunks_ && got > 0)
            chunks_.took_data(uint64_t(got));
        return got;
    }
    // (The bytes are only read when writing.)
    ssize_t write(const char *ptr, size_t size) override
    {
        if (reply_deadline_ms_ == 0)
            reply_deadline_ms_ = monotonic_ms() + limits_.reply_ms;
        return transfer(false, const_cast<char *>(ptr), size);
    }

    void get_remote_ip_and_port(std::string &ip, int &port) const override
    {
        host_and_port(fd_, true, ip, port);
    }
    void get_local_ip_and_port(std::string &ip, int &port) const override
    {
        host_and_port(fd_, false, ip, port);
    }
    socket_t socket() const override { return fd_; }

private:
    // The head's line just read.
    void take_head_line()
    {
        switch (head_.take(line_)) {
        case RequestHead::Verdict::Pass:
            break;
        case RequestHead::Verdict::Drop:
            line_.clear();
            break;
        case RequestHead::Verdict::Last:
            in_head_ = false;
            if (head_.chunked()) {
                chunks_ = ChunkedBody();
                in_chunks_ = true;
            }
            break;
        case RequestHead::Verdict::Refuse:
            read_refusal = head_.refusal();
            in_head_ = false;
            break;
        }
        if (!in_head_)
            ConnectionThreads::waiting_over();
    }
    // The chunked body's framing line just read: the library never sees a
    // refused one.
    void take_chunk_line()
    {
        switch (chunks_.take(line_)) {
        case ChunkedBody::Verdict::Pass:
            break;
        case ChunkedBody::Verdict::Drop:
            line_.clear();
            break;
        case ChunkedBody::Verdict::Last:
            in_chunks_ = false;
            break;
        case ChunkedBody::Verdict::Refuse:
            line_.clear();
            read_refusal = 400;
            in_chunks_ = false;
            break;
        }
    }

    // Copies what is left of from (from served up to end) to ptr, at most size bytes.
    static size_t serve(const char *from, size_t end, size_t &served, char *ptr, size_t size)
    {
        const size_t n = std::min(size, end - served);
        memcpy(ptr, from + served, n);
        served += n;
        return n;
    }

    // Reads the next line of the head or of a body's framing into line_:
    // whole, or its first max_bytes + 1 bytes. Its size; 0 at the end of the
    // stream, -1 on an error or when the time is over.
    ssize_t read_line(size_t max_bytes)
    {
        line_.clear();
        line_served_ = 0;
        for (;;) {
            if (in_begin_ == in_end_) {
                const ssize_t got = transfer(true, in_, sizeof in_);
                if (got <= 0)
                    return got;
                in_begin_ = 0;
                in_end_ = size_t(got);
            }
            const char *start = in_ + in_begin_;
            const auto *newline = static_cast<const char *>(memchr(start, '\n', in_end_ - in_begin_));
            const size_t n = std::min(newline ? size_t(newline - start) + 1 : in_end_ - in_begin_,
                                      max_bytes + 1 - line_.size());
            line_.append(start, n);
            in_begin_ += n;
            if (line_.back() == '\n' || line_.size() > max_bytes)
                return ssize_t(line_.size());
        }
    }

    // One read or write: the bytes moved, 0 at the end of a read, -1 on an
    // error or when the time is over.
    ssize_t transfer(bool reading, char *ptr, size_t size)
    {
        const int n = int(std::min<size_t>(size, INT_MAX));
        for (;;) {
            short want = reading ? POLLIN : POLLOUT;
            if (ssl_) {
                const int done = reading ? SSL_read(ssl_, ptr, n) : SSL_write(ssl_, ptr, n);
                if (done > 0)
                    return done;
                const int error = SSL_get_error(ssl_, done);
                if (error == SSL_ERROR_ZERO_RETURN && reading)
                    return 0;
                if (error == SSL_ERROR_WANT_READ)
                    want = POLLIN;
                else if (error == SSL_ERROR_WANT_WRITE)
                    want = POLLOUT;
                else
                    return -1;
            } else {
                const ssize_t done = reading ? ::recv(fd_, ptr, size_t(n), 0)
                                             : ::send(fd_, ptr, size_t(n), MSG_NOSIGNAL);
                if (done >= 0)
                    return done;
                if (errno == EINTR)
                    continue;
                if (errno != EAGAIN && errno != EWOULDBLOCK)
                    return -1;
            }
            if (!wait(want, reading ? read_deadline() : write_deadline())) {
                const qint64 now = monotonic_ms();
                if (!reading && now >= reply_deadline_ms_)
                    ran_out("did not take its reply", limits_.reply_ms);
                else if (reading && now >= request_deadline_ms_)
                    ran_out("sent no whole request", limits_.request_ms);
                else if (reading && in_head_ && now >= head_deadline_ms_)
                    ran_out("sent no whole request head", head_ms());
                return -1;
            }
        }
    }
    qint64 head_ms() const { return std::min(limits_.head_ms, limits_.request_ms); }
    void ran_out(const char *what, qint64 limit_ms)
    {
        time_over_ = what;
        time_over_limit_ms_ = limit_ms;
    }
    qint64 read_deadline() const
    {
        return std::min(monotonic_ms() + limits_.silence_ms,
                        in_head_ ? head_deadline_ms_ : request_deadline_ms_);
    }
    qint64 write_deadline() const
    {
        const qint64 silence = monotonic_ms() + limits_.silence_ms;
        return reply_deadline_ms_ > 0 ? std::min(silence, reply_deadline_ms_) : silence;
    }
    bool wait(short events, qint64 deadline_ms) const
    {
        return wait_for(fd_, events, deadline_ms, listening_);
    }

    const int fd_;
    SSL *const ssl_;
    const ConnectionLimits &limits_;
    const std::atomic<int> &listening_;
    RequestHead head_;
    bool in_head_ = false;
    ChunkedBody chunks_;
    bool in_chunks_ = false; // reading a chunked body
    std::string line_; // the head's or the framing's line being handed on
    size_t line_served_ = 0;
    char in_[4096]; // read past the line
    size_t in_begin_ = 0;
    size_t in_end_ = 0;
    qint64 head_deadline_ms_ = 0;
    qint64 request_deadline_ms_ = 0;
    qint64 reply_deadline_ms_ = 0; // 0 until the reply starts
    const char *time_over_ = nullptr;
    qint64 time_over_limit_ms_ = 0;
};

// The TLS handshake, over by deadline_ms; false when it failed or took too long.
bool handshake(SSL *ssl, int fd, qint64 deadline_ms, const std::atomic<int> &listening)
{
    for (;;) {
        const int done = SSL_accept(ssl);
        if (done == 1)
            return true;
        const int error = SSL_get_error(ssl, done);
        if (error != SSL_ERROR_WANT_READ && error != SSL_ERROR_WANT_WRITE)
            return false;
        if (!wait_for(fd, error == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT, deadline_ms, listening))
            return false;
    }
}

// Reads and drops what the client still sends, for a moment, so that closing
// the socket with unread bytes does not reset the connection before the
// client has read its reply.
void drain(int fd, const std::atomic<int> &listening)
{
    shutdown(fd, SHUT_WR);
    const qint64 deadline = monotonic_ms() + kDrainMs;
    char buffer[16384];
    size_t total = 0;
    while (total < kDrainBytes && wait_for(fd, POLLIN, deadline, listening)) {
        const ssize_t got = ::recv(fd, buffer, sizeof buffer, 0);
        if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR))
            break;
        total += size_t(std::max<ssize_t>(got, 0));
    }
}

} // namespace

void Connections::close_after_reply(httplib::Response &res)
{
    if (res.get_header_value("Connection") != "close")
        res.set_header("Connection", "close");
    closing_after_reply = true;
}

void Connections::close_after_error(httplib::Response &res)
{
    if (read_refusal != 0)
        res.status = read_refusal;
    close_after_reply(res);
}

void Connections::failed_request(httplib::Response &res, std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception &e) {
        qWarning() << "Connections - a request failed:" << e.what();
    } catch (...) {
        qWarning() << "Connections - a request failed";
    }
    res.status = 500;
}

bool Connections::admit(const QString &address)
{
    if (limits_.unlimited.contains(address))
        return true;
    const QString key = Throttle::address_key(address);
    std::lock_guard<std::mutex> lock(mutex_);
    int &open = open_[key];
    if (limits_.per_address > 0 && open >= limits_.per_address)
        return false;
    ++open;
    return true;
}

void Connections::release(const QString &address)
{
    if (limits_.unlimited.contains(address))
        return;
    const QString key = Throttle::address_key(address);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = open_.find(key);
    if (it != open_.end() && --it.value() <= 0)
        open_.erase(it);
}

void Connections::serve(int sock, SSL_CTX *tls, const std::atomic<int> &listening,
                        const Process &process)
{
    const qint64 opened = monotonic_ms();
    std::string host;
    int port = -1;
    host_and_port(sock, true, host, port);
    const QString address = QString::fromStdString(host);
    if (!admit(address)) {
        {
            // One line for every so many refused, so that a flood does not
            // fill the log.
            static std::atomic<quint64> refused{0};
            if (refused++ % 1000 == 0)
                qDebug().noquote() << "Connections - refused a connection from" << address
                                   << "past its" << limits_.per_address << "open ones";
        }
        ::close(sock);
        return;
    }
    fcntl(sock, F_SETFL, fcntl(sock, F_GETFL) | O_NONBLOCK);
    // Threads are taken back from the addresses holding the most waiting
    // connections, counted as the limit counts them.
    ConnectionThreads::serving(Throttle::address_key(address).toStdString());
    ConnectionThreads::waiting_since(opened);
    SSL *ssl = nullptr;
    bool ok = true;
    if (tls) {
        ssl = SSL_new(tls);
        ok = ssl && SSL_set_fd(ssl, sock) == 1;
        if (ok) {
            SSL_set_mode(ssl, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
            ok = handshake(ssl, sock,
                           opened + std::min(limits_.handshake_ms, limits_.request_ms), listening);
        }
        ERR_clear_error();
    }
    closing_after_reply = false;
    const QString peer_text = address + QLatin1Char(' ') + QString::number(port);
    ConnectionStream stream(sock, ssl, limits_, listening);
    for (int left = limits_.requests_per_connection; ok && left > 0; --left) {
        const bool first = left == limits_.requests_per_connection;
        stream.begin_request(first ? opened : monotonic_ms());
        bool closed = false;
        ok = process(stream, left == 1, closed) && !closed && !closing_after_reply;
        if (const char *over = stream.time_over())
            qDebug().noquote() << "Connections - closed a connection from" << peer_text << "that" << over
                               << "in" << stream.time_over_limit_ms() / 1000 << "s";
    }
    if (ssl) {
        if (SSL_is_init_finished(ssl))
            SSL_shutdown(ssl); // close_notify, not waiting for the client's
        SSL_free(ssl);
        ERR_clear_error();
    }
    if (closing_after_reply)
        drain(sock, listening);
    closing_after_reply = false;
    shutdown(sock, SHUT_RDWR);
    ::close(sock);
    release(address);
}
