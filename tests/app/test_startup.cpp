#include "Startup.h"
#include "TestSupport.h"
#include "WeekdayLog.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

namespace {

const QDateTime kFixedTime(QDate(2015, 3, 5), QTime(14, 7, 9, 250));

QStringList read_lines(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

void touch(const QString &path, const QByteArray &content = "old line\n")
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private slots:
    void data_dir_from_arguments_data();
    void data_dir_from_arguments();
    void weekday_digits();
    void log_file_name();
    void rotation_data();
    void rotation();
    void log_line_format_data();
    void log_line_format();
    void log_appends_and_restarts_when_stale_data();
    void log_appends_and_restarts_when_stale();
    void log_lines_from_threads_never_interleave();
    void handler_writes_to_the_process_log();
    void start_in_a_writable_directory();
    void start_where_nothing_can_be_written();
    void probe_leaves_existing_files_alone();
    void window_scale_data();
    void window_scale();
    void window_size_data();
    void window_size();
    void window_is_centred();
};

void TestStartup::data_dir_from_arguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("expected");

    QTest::newRow("-n dir") << QStringList{"prog", "-n", "C:/data"} << "ann" << "C:/data/ann";
    QTest::newRow("-n dir/") << QStringList{"prog", "-n", "C:/data/"} << "ann" << "C:/data/ann";
    QTest::newRow("more arguments") << QStringList{"prog", "-n", "/d", "x"} << "ann" << "/d/ann";
    QTest::newRow("-n last") << QStringList{"prog", "-n"} << "ann" << "";
    QTest::newRow("-n empty") << QStringList{"prog", "-n", ""} << "ann" << "";
    QTest::newRow("-n not first") << QStringList{"prog", "x", "-n", "/d"} << "ann" << "";
    QTest::newRow("-N") << QStringList{"prog", "-N", "/d"} << "ann" << "";
    QTest::newRow("no user") << QStringList{"prog", "-n", "/d"} << "" << "";
    QTest::newRow("no arguments") << QStringList{"prog"} << "ann" << "";
}

void TestStartup::data_dir_from_arguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, user);
    QFETCH(QString, expected);
    QCOMPARE(::data_dir_from_arguments(arguments, user), expected);
}

void TestStartup::weekday_digits()
{
    // 1 March 2015 was a Sunday.
    for (int i = 0; i < 7; ++i)
        QCOMPARE(WeekdayLog::weekday_of(QDate(2015, 3, 1).addDays(i)), i);
}

void TestStartup::log_file_name()
{
    QCOMPARE(WeekdayLog::file_name("/data/ann", 3), QString("/data/ann/orvane-logfile-3.txt"));
}

void TestStartup::rotation_data()
{
    QTest::addColumn<int>("weekday");
    QTest::addColumn<QList<int>>("deleted");

    QTest::newRow("Sunday") << 0 << QList<int>{1, 2};
    QTest::newRow("Monday") << 1 << QList<int>{};
    QTest::newRow("Tuesday") << 2 << QList<int>{3, 4, 5};
    QTest::newRow("Wednesday") << 3 << QList<int>{};
    QTest::newRow("Thursday") << 4 << QList<int>{};
    QTest::newRow("Friday") << 5 << QList<int>{6, 0};
    QTest::newRow("Saturday") << 6 << QList<int>{};
}

void TestStartup::rotation()
{
    QFETCH(int, weekday);
    QFETCH(QList<int>, deleted);

    QTemporaryDir dir;
    for (int day = 0; day < 7; ++day)
        touch(WeekdayLog::file_name(dir.path(), day));
    WeekdayLog::rotate(dir.path(), weekday);
    for (int day = 0; day < 7; ++day)
        QCOMPARE(QFile::exists(WeekdayLog::file_name(dir.path(), day)), !deleted.contains(day));
    WeekdayLog::rotate(dir.path(), weekday); // missing files are no error
}

void TestStartup::log_line_format_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("line");

    QTest::newRow("debug") << int(QtDebugMsg) << "05:03:15-14:07:09.250 Debug: text";
    QTest::newRow("warning") << int(QtWarningMsg) << "05:03:15-14:07:09.250 Warning: text";
    QTest::newRow("critical") << int(QtCriticalMsg) << "05:03:15-14:07:09.250 Critical: text";
    QTest::newRow("fatal") << int(QtFatalMsg) << "05:03:15-14:07:09.250 Fatal: text";
    QTest::newRow("info, not logged") << int(QtInfoMsg) << "";
}

void TestStartup::log_line_format()
{
    QFETCH(int, type);
    QFETCH(QString, line);
    QCOMPARE(WeekdayLog::format_line(QtMsgType(type), "text", kFixedTime), line);
}

void TestStartup::log_appends_and_restarts_when_stale_data()
{
    QTest::addColumn<int>("age_days");
    QTest::addColumn<int>("lines");

    QTest::newRow("written today, appended") << 0 << 2;
    QTest::newRow("written 6 days ago, appended") << 6 << 2;
    QTest::newRow("written 7 days ago, afresh") << 7 << 1;
}

void TestStartup::log_appends_and_restarts_when_stale()
{
    QFETCH(int, age_days);
    QFETCH(int, lines);

    QTemporaryDir dir;
    const QString path = WeekdayLog::file_name(dir.path(), 4);
    touch(path);
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.setFileTime(kFixedTime.addDays(-age_days).addSecs(60),
                                 QFileDevice::FileModificationTime));
    }
    WeekdayLog log([] { return kFixedTime; });
    QCOMPARE(log.open(path), 0);
    log.write(QtCriticalMsg, "new line");
    log.close();
    const QStringList content = read_lines(path);
    QCOMPARE(content.size(), lines);
    QCOMPARE(content.last(), QString("05:03:15-14:07:09.250 Critical: new line"));
    QVERIFY(owner_only(path));
}

void TestStartup::log_lines_from_threads_never_interleave()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/log.txt";
    WeekdayLog log([] { return kFixedTime; });
    QCOMPARE(log.open(path), 0);

    constexpr int kThreads = 4;
    constexpr int kLines = 300;
    QList<QThread *> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.append(QThread::create([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.write(QtDebugMsg, QString("thread %1 line %2 ").arg(t).arg(i) + QString(40, 'x'));
        }));
        threads.last()->start();
    }
    for (QThread *thread : qAsConst(threads)) {
        QVERIFY(thread->wait(30000));
        delete thread;
    }
    log.close();

    const QRegularExpression pattern(
        "^05:03:15-14:07:09\\.250 Debug: thread \\d line \\d+ x{40}$");
    const QStringList content = read_lines(path);
    QCOMPARE(content.size(), kThreads * kLines);
    for (const QString &line : content)
        QVERIFY2(pattern.match(line).hasMatch(), qPrintable(line));
}

void TestStartup::handler_writes_to_the_process_log()
{
    QTemporaryDir dir;
    const QString path = dir.path() + "/log.txt";
    QCOMPARE(process_log().open(path), 0);
    const QtMessageHandler previous = qInstallMessageHandler(log_message_handler);
    qCritical() << "Class::method - failed for" << QString("name");
    qInstallMessageHandler(previous);
    process_log().close();

    const QStringList content = read_lines(path);
    QCOMPARE(content.size(), 1);
    QVERIFY2(content.first().endsWith(" Critical: Class::method - failed for \"name\""),
             qPrintable(content.first()));
}

void TestStartup::start_in_a_writable_directory()
{
    QTemporaryDir temp;
    const QString dir = temp.path() + "/a/b";
    WeekdayLog log;
    QCOMPARE(start_weekday_log(dir, 0, log), 0);
    QVERIFY(log.is_open());
    log.write(QtDebugMsg, "hello");
    log.close();
    QVERIFY(owner_only(dir));
    QCOMPARE(read_lines(WeekdayLog::file_name(dir, 0)).size(), 1);
    // Only the log is left: the probe is gone.
    QCOMPARE(QDir(dir).entryList(QDir::Files), QStringList{"orvane-logfile-0.txt"});
}

void TestStartup::start_where_nothing_can_be_written()
{
    QTemporaryDir temp;
    const QString blocker = temp.path() + "/blocker";
    touch(blocker);
    WeekdayLog log;
    QCOMPARE(start_weekday_log(blocker + "/data", 3, log), -1);
    QVERIFY(!log.is_open());
    QCOMPARE(start_weekday_log(QString(), 3, log), -1);
}

void TestStartup::probe_leaves_existing_files_alone()
{
    QTemporaryDir dir;
    const QString existing = dir.path() + "/test.txt";
    touch(existing, "the user's own file");
    QVERIFY(is_dir_writable(dir.path()));
    QFile file(existing);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("the user's own file"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"test.txt"});
}

void TestStartup::window_scale_data()
{
    QTest::addColumn<double>("ratio");
    QTest::addColumn<int>("scale");

    QTest::newRow("1") << 1.0 << 1;
    QTest::newRow("1.69") << 1.69 << 1;
    QTest::newRow("1.7") << 1.7 << 2;
    QTest::newRow("2.69") << 2.69 << 2;
    QTest::newRow("2.7") << 2.7 << 3;
    QTest::newRow("4") << 4.0 << 3;
}

void TestStartup::window_scale()
{
    QFETCH(double, ratio);
    QFETCH(int, scale);
    QCOMPARE(::window_scale(ratio), scale);
}

void TestStartup::window_size_data()
{
    QTest::addColumn<QSize>("available");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<QSize>("size");

    QTest::newRow("1920x1040 at 1") << QSize(1920, 1040) << 1.0 << QSize(825, 387);
    QTest::newRow("800x600 at 1") << QSize(800, 600) << 1.0 << QSize(759, 267);
    QTest::newRow("1920x1040 at 1.7") << QSize(1920, 1040) << 1.7 << QSize(1650, 464);
    QTest::newRow("1920x1040 at 2.69") << QSize(1920, 1040) << 2.69 << QSize(1650, 464);
    QTest::newRow("3840x2100 at 2.7") << QSize(3840, 2100) << 2.7 << QSize(2475, 937);
}

void TestStartup::window_size()
{
    QFETCH(QSize, available);
    QFETCH(double, ratio);
    QFETCH(QSize, size);
    QCOMPARE(::window_size(available, ratio), size);
}

void TestStartup::window_is_centred()
{
    QCOMPARE(window_position(QSize(1920, 1040), QSize(640, 480)), QPoint(640, 280));
    QCOMPARE(window_position(QSize(801, 601), QSize(100, 100)), QPoint(350, 250));
}

QTEST_GUILESS_MAIN(TestStartup)
#include "test_startup.moc"
