#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>
#include <mutex>
#include <string>

namespace httplib {
struct Request;
struct Response;
}

// Scripted replies for testing a client: a JSON file holding an array of
// steps, one used per request in order (the last one repeats):
//   {"status": 200, "headers": {"Set-Cookie": "..."}, "body": "...",
//    "delay_ms": 0, "action": "reply" | "hang" | "close"}
// "hang" never answers (until the server stops); "close" sends the headers
// and closes the connection before the body. Each request can be appended
// to a record file as one JSON line (method, path, headers, body).
class Script
{
public:
    struct Step
    {
        int status = 200;
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;
        int delay_ms = 0;
        QString action = QStringLiteral("reply");
    };

    // 0, or -1 with message when the file cannot be read or is malformed.
    int load(const QString &path, const QString &record_path, QString &message);

    // Answers req (whose body is body) with the next step.
    void handle(const httplib::Request &req, const std::string &body, httplib::Response &res,
                const std::atomic<bool> &stopping);

private:
    Step next_step();
    void record(const httplib::Request &req, const std::string &body);

    std::mutex mutex_;
    QList<Step> steps_;
    int next_ = 0;
    QString record_path_;
};
