/*
 * Loads a JSON array of reply steps and serves them one per HTTP request, for testing a client.
 * handle first records the request as one JSON line when a record path was given. It then takes
 * the next step under the mutex, waits the step's delay, and either replies, hangs until stopping,
 * or sends the headers and aborts the body. load must succeed before handle runs, since next_step
 * reads steps_ by index. The mutex is shared by next_step and record.
 */
#include "Script.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <httplib.h>

#include <chrono>
#include <thread>

namespace {

// Sleeps up to ms milliseconds in short steps, ending early when stopping.
void wait_unless_stopping(qint64 ms, const std::atomic<bool> &stopping)
{
    // Sleeps in 50 ms steps, so it can overshoot: ms = 120 sleeps at waited 0, 50 and 100, 150 ms
    // in all. ms <= 0 does not sleep.
    for (qint64 waited = 0; waited < ms && !stopping; waited += 50)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

} // namespace

int Script::load(const QString &path, const QString &record_path, QString &message)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        message = QStringLiteral("cannot read script %1: %2").arg(path, file.errorString());
        return -1;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse failure yields a null document, which is not an array, so one message covers both
    // cases.
    if (!doc.isArray() || doc.array().isEmpty()) {
        message = QStringLiteral("script %1 is not a non-empty JSON array of steps (%2)")
                      .arg(path, error.errorString());
        return -1;
    }
    for (const QJsonValue &value : doc.array()) {
        // An element that is not an object becomes an empty object, so it turns into a default
        // step: 200, empty body, reply.
        const QJsonObject o = value.toObject();
        Step step;
        step.status = o.value(QLatin1String("status")).toInt(200);
        step.body = o.value(QLatin1String("body")).toString().toUtf8();
        step.delay_ms = o.value(QLatin1String("delay_ms")).toInt(0);
        step.action = o.value(QLatin1String("action")).toString(QStringLiteral("reply"));
        const QJsonObject headers = o.value(QLatin1String("headers")).toObject();
        for (auto it = headers.begin(); it != headers.end(); ++it)
            step.headers.append({it.key().toUtf8(), it.value().toString().toUtf8()});
        if (step.action != QLatin1String("reply") && step.action != QLatin1String("hang")
            && step.action != QLatin1String("close")) {
            message = QStringLiteral("script %1: unknown action %2").arg(path, step.action);
            return -1;
        }
        steps_.append(step);
    }
    // Set only on success; an empty record path turns recording off.
    record_path_ = record_path;
    return 0;
}

Script::Step Script::next_step()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const Step step = steps_.at(next_);
    // next_ stops at the last index, so the last step repeats: with 3 steps, requests get steps 0,
    // 1, 2, 2, 2.
    if (next_ + 1 < steps_.size())
        ++next_;
    return step;
}

void Script::record(const httplib::Request &req, const std::string &body)
{
    if (record_path_.isEmpty())
        return;
    QJsonObject headers;
    for (const auto &h : req.headers)
        headers.insert(QString::fromStdString(h.first), QString::fromStdString(h.second));
    const QJsonObject line{
        {QStringLiteral("method"), QString::fromStdString(req.method)},
        {QStringLiteral("path"), QString::fromStdString(req.path)},
        {QStringLiteral("headers"), headers},
        {QStringLiteral("body"), QString::fromUtf8(body.data(), int(body.size()))}};
    // Only the append is locked, so lines from concurrent handlers are written whole; the JSON is
    // built before the lock.
    std::lock_guard<std::mutex> lock(mutex_);
    QFile file(record_path_);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

void Script::handle(const httplib::Request &req, const std::string &body,
                    httplib::Response &res, const std::atomic<bool> &stopping)
{
    // Recorded before the step is taken, so hanging and closing requests are recorded too.
    record(req, body);
    const Step step = next_step();
    wait_unless_stopping(step.delay_ms, stopping);
    if (step.action == QLatin1String("hang")) {
        // Ends after ten minutes or when stopping is set; the 503 is set only after that.
        wait_unless_stopping(600 * 1000, stopping);
        res.status = 503;
        return;
    }
    res.status = step.status;
    for (const auto &h : step.headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
    // A Content-Type given in the step's headers wins; otherwise the reply is UTF-8 XML.
    const std::string type = res.has_header("Content-Type")
        ? res.get_header_value("Content-Type") : std::string("text/xml; charset=utf-8");
    if (step.action == QLatin1String("close")) {
        // Declares one byte more than the body, so the length is never zero, and the callback
        // returns false at once, so no body is written.
        res.set_content_provider(
            step.body.size() + 1, type,
            [](size_t, size_t, httplib::DataSink &) { return false; });
        return;
    }
    res.set_content(step.body.toStdString(), type.c_str());
}
