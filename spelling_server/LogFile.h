#pragma once

#include <QFile>
#include <QString>

#include <mutex>

// The service's log file: lines are appended; when the file would grow past
// its limit it becomes "<file>.1" (replacing the one before) and a new file
// starts, so the log never takes more than twice the limit.
class LogFile
{
public:
    static constexpr qint64 kDefaultMaxBytes = 10 * 1024 * 1024;

    explicit LogFile(const QString &path, qint64 max_bytes = kDefaultMaxBytes);

    // False when the file cannot be opened.
    bool open();

    // Appends one line (a line feed is added).
    void write(const QString &line);

private:
    QString path_;
    qint64 max_bytes_;
    std::mutex mutex_;
    QFile file_;
};
