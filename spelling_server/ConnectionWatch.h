#pragma once

#include <QHash>
#include <QSet>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

// Ends connections that take too long to deliver a request. The HTTP library
// only limits the silence between two reads, so a client sending a byte now
// and then would hold its connection (and a thread) for ever. Once a second
// this looks at the service's open connections (Linux: /proc/self/fd) and
// shuts down each one that has had no request being handled for longer than
// the limit since it was opened or since its last reply. The handlers tell
// it when a request starts and when its reply has been sent.
class ConnectionWatch
{
public:
    ConnectionWatch(const QSet<int> &ports, int limit_seconds);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch &) = delete;
    ConnectionWatch &operator=(const ConnectionWatch &) = delete;

    // The client at address and port has a whole request being handled.
    void request_started(const std::string &address, int port);
    // Its reply has been sent.
    void request_done(const std::string &address, int port);

private:
    struct Peer
    {
        bool busy = false;
        qint64 idle_since_ms = 0;
    };
    struct Connection
    {
        quint64 inode = 0;
        int fd = -1;
        QString peer;
        qint64 opened_ms = 0;
    };
    void watch();
    void look(qint64 now_ms);

    const QSet<int> ports_;
    const qint64 limit_ms_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    QHash<QString, Peer> peers_;             // by "address port"
    QHash<quint64, Connection> connections_; // by socket inode
    std::thread thread_;
};
