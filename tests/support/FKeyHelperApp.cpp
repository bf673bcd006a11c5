/*
 * Drives a helper program through two child processes: the helper itself, whose standard output is
 * parsed line by line, and a long-running xdotool that reads key commands on standard input. start
 * launches the helper, waits for its "shown" line, finds its window by exact title and only then
 * starts the keyboard xdotool; focus and key_now depend on that window id and process. text,
 * changes and selected first drain any pending output, so they reflect only what had arrived when
 * called.
 */
#include "FKeyHelperApp.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

FKeyHelperApp::~FKeyHelperApp()
{
    // Closing standard input lets xdotool end by itself; it is killed only if it has not ended
    // within five seconds.
    if (keyboard_.state() != QProcess::NotRunning) {
        keyboard_.closeWriteChannel();
        if (!keyboard_.waitForFinished(5000))
            keyboard_.kill();
    }
    if (process_.state() != QProcess::NotRunning) {
        process_.kill();
        process_.waitForFinished(5000);
    }
}

bool FKeyHelperApp::xdotool(const QStringList &args, QString *out)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), args);
    // A timeout, a crash or a nonzero exit all count as failure, and *out is then left untouched.
    if (!run.waitForFinished(15000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0)
        return false;
    if (out)
        *out = QString::fromUtf8(run.readAllStandardOutput()).trimmed();
    return true;
}

bool FKeyHelperApp::start(const QString &text, const QString &title, bool keeps_selection)
{
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    process_.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
    QStringList args = leading_args_ + QStringList{text, title};
    if (keeps_selection)
        args.append(QStringLiteral("keep"));
    process_.start(program_, args);
    if (!process_.waitForStarted(10000))
        return false;
    // One 30-second deadline covers all reads; bytes after "shown" stay in pending_ for read_lines
    // to parse later.
    const QDeadlineTimer deadline(30000);
    while (!pending_.contains("shown\n")) {
        pending_ += process_.readAllStandardOutput();
        if (pending_.contains("shown\n"))
            break;
        if (deadline.hasExpired() || !process_.waitForReadyRead(int(deadline.remainingTime())))
            return false;
    }
    QString found;
    // The title is anchored at both ends so that only an exact match is found, and --sync waits
    // until such a window is visible.
    if (!xdotool({QStringLiteral("search"), QStringLiteral("--sync"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QLatin1Char('^') + title + QLatin1Char('$')},
                 &found))
        return false;
    // When several windows match, the first id printed is used.
    window_ = found.split(QLatin1Char('\n')).value(0);
    keyboard_.start(QStringLiteral("xdotool"), {QStringLiteral("-")});
    return !window_.isEmpty() && keyboard_.waitForStarted(10000);
}

bool FKeyHelperApp::focus()
{
    return xdotool({QStringLiteral("windowraise"), window_})
        && xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window_});
}

bool FKeyHelperApp::key_now(const QString &keys)
{
    if (keyboard_.state() != QProcess::Running)
        return false;
    // One command per line, e.g. "key F6\n", which the running xdotool executes on reading it.
    const QByteArray line = "key " + keys.toUtf8() + "\n";
    return keyboard_.write(line) == line.size() && keyboard_.waitForBytesWritten(5000);
}

bool FKeyHelperApp::key(const QString &keys)
{
    return xdotool({QStringLiteral("key"), keys});
}

void FKeyHelperApp::read_lines()
{
    pending_ += process_.readAllStandardOutput();
    int end;
    // An incomplete last line stays in pending_ until the rest of it arrives.
    while ((end = pending_.indexOf('\n')) >= 0) {
        const QByteArray line = pending_.left(end);
        pending_.remove(0, end + 1);
        if (line.startsWith("text: ")) {
            text_ = QString::fromUtf8(line.mid(6));
            // Every text report is counted, even one that repeats the previous text.
            ++changes_;
        } else if (line.startsWith("selected: ")) {
            selected_ = QString::fromUtf8(line.mid(10));
        }
    }
}

QString FKeyHelperApp::text()
{
    read_lines();
    return text_;
}

int FKeyHelperApp::changes()
{
    read_lines();
    return changes_;
}

QString FKeyHelperApp::selected()
{
    read_lines();
    return selected_;
}
