#pragma once

#include <QPoint>
#include <QSize>
#include <QString>
#include <QStringList>

class WeekdayLog;

// The data directory given with "-n DIR" (DIR joined with the user name), or
// an empty text when the arguments or the user name do not give one.
QString data_dir_from_arguments(const QStringList &arguments, const QString &user_name);

// True when a file can be created and written in `dir`. The probe is a new
// temporary file, so no file of the directory is ever truncated or removed.
bool is_dir_writable(const QString &dir);

// Creates the data directory, probes it and opens the weekday's log in it,
// then rotates the logs of other weekdays. Problems go to the standard error
// stream. Returns 0 when the log is open, else -1.
int start_weekday_log(const QString &dir, int weekday, WeekdayLog &log);

// Scale of the window from the device pixel ratio: 3, 2 or 1.
int window_scale(double device_pixel_ratio);
// Size of the main window on an available screen area.
QSize window_size(const QSize &available, double device_pixel_ratio);
// Top-left corner that centres a window of `window` size on the area.
QPoint window_position(const QSize &available, const QSize &window);
