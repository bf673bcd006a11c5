/*
 * Writes Qt's messages to one log file per weekday, with a single mutex serialising open, close
 * and each write. The static helpers choose the file names and which other days' files are deleted
 * at startup. The injected clock dates each line and judges staleness, and process_log() is the
 * one instance the message handler writes to.
 */
#include "WeekdayLog.h"

#include "PrivateFiles.h"

#include <QFileInfo>
#include <QTextCodec>

WeekdayLog::WeekdayLog(Clock clock) : clock_(std::move(clock))
{
}

int WeekdayLog::weekday_of(const QDate &date)
{
    // dayOfWeek() runs from 1 for Monday to 7 for Sunday; the remainder turns Sunday into 0 and
    // leaves the other days as they are.
    return date.dayOfWeek() % 7;
}

QString WeekdayLog::file_name(const QString &dir, int weekday)
{
    return dir + QStringLiteral("/orvane-logfile") + QLatin1Char('-') + QString::number(weekday)
           + QStringLiteral(".txt");
}

QList<int> WeekdayLog::weekdays_to_delete(int weekday)
{
    // Only starting on Sunday, Tuesday or Friday deletes anything: on 2, for example, the files
    // for 3, 4 and 5 go, and other days delete nothing.
    switch (weekday) {
    case 0:
        return {1, 2};
    case 2:
        return {3, 4, 5};
    case 5:
        return {6, 0};
    default:
        return {};
    }
}

void WeekdayLog::rotate(const QString &dir, int weekday)
{
    for (int day : weekdays_to_delete(weekday))
        QFile::remove(file_name(dir, day));
}

QString WeekdayLog::format_line(QtMsgType type, const QString &message, const QDateTime &when)
{
    const char *word = nullptr;
    switch (type) {
    case QtDebugMsg:
        word = " Debug: ";
        break;
    case QtWarningMsg:
        word = " Warning: ";
        break;
    case QtCriticalMsg:
        word = " Critical: ";
        break;
    case QtFatalMsg:
        word = " Fatal: ";
        break;
    // QtInfoMsg and any other type end here, so write() drops them.
    default:
        return QString();
    }
    return when.toString(QStringLiteral("dd:MM:yy")) + QLatin1Char('-')
           + when.toString(QStringLiteral("hh:mm:ss.zzz")) + QLatin1String(word) + message;
}

int WeekdayLog::open(const QString &path)
{
    QMutexLocker locker(&mutex_);
    if (file_.isOpen()) {
        // The stream is detached first so it never holds a closed device.
        stream_.setDevice(nullptr);
        file_.close();
    }
    // The name is reused every week; a log that the rotation missed (the
    // program did not run on the rotation days) starts afresh.
    QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Text;
    const QFileInfo info(path);
    // A file last written more than six days before the clock's now is truncated: seven days ago
    // gives 604800 seconds, which is more than 518400.
    if (info.exists() && info.lastModified().secsTo(clock_()) > kStaleAfterSecs)
        mode |= QIODevice::Truncate;
    else
        mode |= QIODevice::Append;
    file_.setFileName(path);
    if (!file_.open(mode))
        return -1;
    make_private_file(path);
    stream_.setDevice(&file_);
    stream_.setCodec(QTextCodec::codecForName("UTF-8"));
    return 0;
}

bool WeekdayLog::is_open()
{
    QMutexLocker locker(&mutex_);
    return file_.isOpen();
}

void WeekdayLog::close()
{
    QMutexLocker locker(&mutex_);
    stream_.setDevice(nullptr);
    file_.close();
}

void WeekdayLog::write(QtMsgType type, const QString &message)
{
    QMutexLocker locker(&mutex_);
    if (!file_.isOpen())
        return;
    const QString line = format_line(type, message, clock_());
    if (line.isEmpty())
        return;
    stream_ << line << '\n';
    // Flushed under the lock, so each line reaches the file before another thread writes.
    stream_.flush();
}

WeekdayLog &process_log()
{
    // Built on the first call, thread-safely by C++ rules, with the current-time clock.
    static WeekdayLog log;
    return log;
}

void log_message_handler(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    try {
        process_log().write(type, message);
    } catch (...) {
        // A log line is never worth ending the program for.
    }
}
