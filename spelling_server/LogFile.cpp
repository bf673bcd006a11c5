/*
 * Appends UTF-8 lines under a mutex and flushes each one. A line that would push the file past
 * max_bytes first moves the file to "<path>.1".
 */
#include "LogFile.h"

LogFile::LogFile(const QString &path, qint64 max_bytes)
    : path_(path), max_bytes_(max_bytes), file_(path)
{
}

bool LogFile::open()
{
    if (!file_.open(QIODevice::Append))
        return false;
    file_.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return true;
}

void LogFile::write(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::lock_guard<std::mutex> lock(mutex_);
    // An empty file always takes the line, so a line longer than max_bytes is still written.
    if (file_.size() > 0 && file_.size() + bytes.size() > max_bytes_) {
        file_.close();
        QFile::remove(path_ + QStringLiteral(".1"));
        QFile::rename(path_, path_ + QStringLiteral(".1"));
        if (!open())
            return;
    }
    file_.write(bytes);
    file_.flush();
}
