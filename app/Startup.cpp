/*
 * Steps main takes at startup: reading the data directory from the command line, checking that it
 * can be written, opening the weekday's log there and rotating the others. It also sizes and
 * centres the main window from the screen's available area and pixel ratio. Each problem is
 * printed to standard error.
 */
#include "Startup.h"

#include "PrivateFiles.h"
#include "WeekdayLog.h"

#include <QFile>
#include <QTemporaryFile>

#include <algorithm>
#include <cstdio>

QString data_dir_from_arguments(const QStringList &arguments, const QString &user_name)
{
    // Only a "-n" as the very first argument counts: {"prog","-n","/data"} with user "u" gives
    // "/data/u", while {"prog","-x","-n","/data"} gives nothing.
    if (arguments.size() < 3 || arguments.at(1) != QLatin1String("-n") || arguments.at(2).isEmpty()
        || user_name.isEmpty())
        return QString();
    QString dir = arguments.at(2);
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + user_name;
}

bool is_dir_writable(const QString &dir)
{
    // QTemporaryFile replaces XXXXXX with a unique suffix and removes the file when the probe goes
    // out of scope.
    QTemporaryFile probe(dir + QStringLiteral("/test.txt.XXXXXX"));
    if (!probe.open()) {
        std::fprintf(stderr, "main - testFile.open() - failed for test.txt file\n");
        return false;
    }
    return probe.write("a", 1) > 0;
}

int start_weekday_log(const QString &dir, int weekday, WeekdayLog &log)
{
    bool writable = false;
    if (dir.isEmpty()) {
        std::fprintf(stderr, "main - logDirBundle.isEmpty()\n");
    } else {
        // A failure here is only reported; the probe below decides, since the directory may
        // already exist.
        if (make_private_dir(dir) != 0)
            std::fprintf(stderr, "main - failed to create logDirBundle: %s\n",
                         QFile::encodeName(dir).constData());
        writable = is_dir_writable(dir);
    }
    if (!writable) {
        std::fprintf(stderr,
                     "main - logDirBundle is empty or not writable. Not opening logging files\n");
        return -1;
    }

    const QString name = WeekdayLog::file_name(dir, weekday);
    const int opened = log.open(name);
    if (opened != 0)
        std::fprintf(stderr, "main - failed to open logfile: %s\n",
                     QFile::encodeName(name).constData());
    // Rotation runs even when opening failed.
    WeekdayLog::rotate(dir, weekday);
    return opened;
}

int window_scale(double device_pixel_ratio)
{
    // A ratio of 1.5 gives 1, 2.0 gives 2, and 2.7 or more gives 3.
    if (device_pixel_ratio >= 2.7)
        return 3;
    if (device_pixel_ratio >= 1.7)
        return 2;
    return 1;
}

QSize window_size(const QSize &available, double device_pixel_ratio)
{
    // The shares are single-precision constants, as the window has always
    // been sized with them.
    const double share = double(0.95f);
    const double ratio = double(0.47f);
    // Example: a 1920x1080 area at ratio 1 gives width min(825, 1824) = 825 and height min(482.2,
    // 387.75), truncated to 387.
    const int width = static_cast<int>(
        std::min(825.0 * window_scale(device_pixel_ratio), available.width() * share));
    const int height = static_cast<int>(
        std::min(available.height() * 0.95 * ratio, width * ratio));
    return QSize(width, height);
}

QPoint window_position(const QSize &available, const QSize &window)
{
    // Relative to the area's own origin, not its global top-left; a window larger than the area
    // gets negative coordinates.
    return QPoint((available.width() - window.width()) / 2,
                  (available.height() - window.height()) / 2);
}
