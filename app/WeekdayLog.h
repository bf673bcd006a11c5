#pragma once

#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMutex>
#include <QString>
#include <QTextStream>

#include <functional>

// The log of the current weekday in the data directory. Lines written from
// several threads at once never interleave.
class WeekdayLog
{
public:
    using Clock = std::function<QDateTime()>;

    // A log last written longer ago than this is started afresh.
    static constexpr qint64 kStaleAfterSecs = 6 * 24 * 3600;

    explicit WeekdayLog(Clock clock = &QDateTime::currentDateTime);

    // 0 Sunday, 1 Monday, ... 6 Saturday.
    static int weekday_of(const QDate &date);
    // The directory, "/orvane-logfile", "-", the weekday digit and ".txt".
    static QString file_name(const QString &dir, int weekday);
    // The weekdays whose logs are deleted when the program starts on `weekday`.
    static QList<int> weekdays_to_delete(int weekday);
    // Deletes those logs; a missing file is no error.
    static void rotate(const QString &dir, int weekday);
    // One line without its end: "dd:MM:yy-hh:mm:ss.zzz Debug: text"; empty
    // for a message type that is not logged.
    static QString format_line(QtMsgType type, const QString &message, const QDateTime &when);

    // Opens `path` for appending (afresh when stale), readable by the user
    // alone. Returns 0 or -1.
    int open(const QString &path);
    bool is_open();
    void close();
    void write(QtMsgType type, const QString &message);

private:
    QMutex mutex_;
    Clock clock_;
    QFile file_;
    QTextStream stream_;
};

// The process-wide log that log_message_handler writes to.
WeekdayLog &process_log();
void log_message_handler(QtMsgType type, const QMessageLogContext &context, const QString &message);
