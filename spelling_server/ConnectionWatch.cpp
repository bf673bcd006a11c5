/*
 * Shuts down, once a second, the connections on the watched ports that have gone longer than the
 * limit with no request being handled. A thread lists /proc/self/fd and keys each connected socket
 * by its inode. This lets a connection keep its first-seen time from one look to the next.
 * request_started and request_done mark each peer as busy, or idle since a time.
 */
#include "ConnectionWatch.h"

#include "Clock.h"

#include <QDebug>
#include <QDir>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <chrono>

namespace {

QString peer_key(const std::string &address, int port)
{
    return QString::fromStdString(address) + QLatin1Char(' ') + QString::number(port);
}

// The port of a socket address, and its host as text in host.
int address_port(const sockaddr_storage &a, std::string *host = nullptr)
{
    char text[INET6_ADDRSTRLEN] = {};
    // -1 and an empty host for any family other than IPv4 or IPv6.
    int port = -1;
    if (a.ss_family == AF_INET) {
        const auto &in = reinterpret_cast<const sockaddr_in &>(a);
        inet_ntop(AF_INET, &in.sin_addr, text, sizeof text);
        port = ntohs(in.sin_port);
    } else if (a.ss_family == AF_INET6) {
        const auto &in6 = reinterpret_cast<const sockaddr_in6 &>(a);
        inet_ntop(AF_INET6, &in6.sin6_addr, text, sizeof text);
        port = ntohs(in6.sin6_port);
    }
    if (host)
        *host = text;
    return port;
}

} // namespace

// thread_ is declared last, so the watching thread starts only after every other member is built.
ConnectionWatch::ConnectionWatch(const QSet<int> &ports, int limit_seconds)
    : ports_(ports), limit_ms_(qint64(limit_seconds) * 1000), thread_([this] { watch(); })
{
}

ConnectionWatch::~ConnectionWatch()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ConnectionWatch::request_started(const std::string &address, int port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    // The key must match the one look builds from the socket's numeric peer address, or its
    // connections never count as busy.
    peers_[peer_key(address, port)].busy = true;
}

void ConnectionWatch::request_done(const std::string &address, int port)
{
    std::lock_guard<std::mutex> lock(mutex_);
    Peer &peer = peers_[peer_key(address, port)];
    peer.busy = false;
    peer.idle_since_ms = monotonic_ms();
}

void ConnectionWatch::watch()
{
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stopping_; })) {
        // look takes mutex_ itself, so it runs unlocked; the loop ends once stopping_ is set.
        lock.unlock();
        look(monotonic_ms());
        lock.lock();
    }
}

void ConnectionWatch::look(qint64 now)
{
    QHash<quint64, Connection> open;
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System);
    for (const QString &name : fds) {
        const int fd = name.toInt();
        sockaddr_storage local{}, peer{};
        socklen_t local_size = sizeof local, peer_size = sizeof peer;
        struct stat st{};
        std::string host;
        // Skips descriptors that are not sockets, are bound to other ports, or have no peer, such
        // as a listening socket.
        if (getsockname(fd, reinterpret_cast<sockaddr *>(&local), &local_size) != 0
            || !ports_.contains(address_port(local))
            || getpeername(fd, reinterpret_cast<sockaddr *>(&peer), &peer_size) != 0
            || fstat(fd, &st) != 0)
            continue;
        const int port = address_port(peer, &host);
        open.insert(quint64(st.st_ino), {quint64(st.st_ino), fd, peer_key(host, port), now});
    }

    QList<Connection> overdue;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        QHash<QString, Peer> peers;
        for (auto it = open.begin(); it != open.end(); ++it) {
            const auto known = connections_.constFind(it.key());
            // Same inode and same peer means the connection seen before, which keeps its
            // first-seen time; otherwise now counts as its opening, up to a second late.
            if (known != connections_.constEnd() && known->peer == it->peer)
                it->opened_ms = known->opened_ms;
            const Peer peer = peers_.value(it->peer);
            peers.insert(it->peer, peer);
            // An unreported peer has idle_since_ms 0, so opened_ms counts: with a 15 s limit, a
            // connection first seen at 1000 ms is overdue from 16001 ms.
            if (!peer.busy && now - std::max(it->opened_ms, peer.idle_since_ms) > limit_ms_)
                overdue.append(it.value());
        }
        // Forgets the clients whose connections have closed, except those with
        // a request being handled (their connection may have opened since
        // the look at the descriptors).
        for (auto it = peers_.constBegin(); it != peers_.constEnd(); ++it) {
            if (it->busy)
                peers.insert(it.key(), it.value());
        }
        // Only connections open now and their peers are kept, so both tables stay bounded.
        connections_.swap(open);
        peers_.swap(peers);
    }
    for (const Connection &c : qAsConst(overdue)) {
        // The descriptor may have been closed and reused since the look.
        struct stat st{};
        if (fstat(c.fd, &st) != 0 || quint64(st.st_ino) != c.inode)
            continue;
        // shutdown ends the connection but leaves the descriptor open, so its number is not freed
        // under the thread serving it.
        shutdown(c.fd, SHUT_RDWR);
        qDebug().noquote() << "ConnectionWatch - closed a connection from" << c.peer
                           << "that sent no whole request in" << limit_ms_ / 1000 << "s";
    }
}
