// Start-up benchmark: the time from starting the editor program to the first
// frame of its main window, against a program that shows a bare QMainWindow,
// both started the same way in the same run; then the time until the work
// deferred past the first frame has run, how long the program takes to end
// right after that, and the editor's peak resident set.
//
//   startup-bench [--runs N] [--program PATH]
//
// Both programs run on the offscreen platform (unless QT_QPA_PLATFORM says
// otherwise) and print "shown" once their window's first frame is painted;
// the editor then prints "ready" once the work it deferred past the first
// frame has run, and ends. The editor uses a data directory of its own under
// a temporary folder. The last line holds the figures: medians in
// milliseconds (start to "shown", start to "ready", "ready" to the end of the
// process), the ratio of the two "shown" medians and the editor's peak
// resident set in MB.

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTimer>

#include "Timings.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ctime>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

struct Run
{
    double shown_ms = -1;
    double ready_ms = -1;
    double end_ms = -1;
    long max_rss_kb = 0;
};

double now_ms()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// Starts the program, waits for its "shown" and "ready" lines and its end.
Run run_once(const std::vector<std::string> &arguments)
{
    Run run;
    int out[2];
    if (pipe(out) != 0)
        return run;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);

    const double start = now_ms();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (spawned != 0) {
        close(out[0]);
        std::fprintf(stderr, "startup-bench: cannot start %s: %s\n", argv[0], std::strerror(spawned));
        return run;
    }
    std::string seen;
    char buffer[256];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n <= 0)
            continue;
        seen.append(buffer, static_cast<size_t>(n));
        if (run.shown_ms < 0 && seen.find("shown\n") != std::string::npos)
            run.shown_ms = now_ms() - start;
        if (run.ready_ms < 0 && seen.find("ready\n") != std::string::npos)
            run.ready_ms = now_ms() - start;
    }
    close(out[0]);
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) == pid)
        run.max_rss_kb = usage.ru_maxrss;
    run.end_ms = now_ms() - start;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        run.shown_ms = -1;
    return run;
}

// Says "shown" and ends the program once the window's first frame is
// painted, the way the editor tells its first frame.
class FirstFrame : public QObject
{
public:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !painted_) {
            painted_ = true;
            QTimer::singleShot(0, [] {
                std::fputs("shown\n", stdout);
                std::fflush(stdout);
                QCoreApplication::quit();
            });
        }
        return false;
    }

private:
    bool painted_ = false;
};

int bare_window(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QMainWindow window;
    FirstFrame first_frame;
    window.installEventFilter(&first_frame);
    window.setWindowTitle(QStringLiteral("bare"));
    window.show();
    window.resize(825, 387);
    return app.exec();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && std::strcmp(argv[1], "--bare") == 0)
        return bare_window(argc, argv);

    int runs = 7;
    std::string program = QUILLORY_PROGRAM;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[i + 1]));
        else if (std::strcmp(argv[i], "--program") == 0)
            program = argv[i + 1];
    }
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("QUILLORY_EXIT_AFTER_SHOW", "1", 1);
    setenv("USERNAME", "bench", 1);

    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0)
        return 1;
    self[length] = '\0';
    QTemporaryDir data;
    if (!data.isValid())
        return 1;
    const std::vector<std::string> editor = {program, "-n", data.path().toStdString()};
    const std::vector<std::string> bare = {self, "--bare"};

    // One start of each first: the editor writes its settings file, and
    // both warm the file cache.
    run_once(editor);
    run_once(bare);
    std::vector<double> editor_ms, bare_ms, ready_ms, exit_ms;
    long rss_kb = 0;
    for (int i = 0; i < runs; ++i) {
        const Run e = run_once(editor);
        const Run b = run_once(bare);
        if (e.shown_ms < 0 || e.ready_ms < 0 || b.shown_ms < 0) {
            std::fprintf(stderr, "startup-bench: a program did not show its window\n");
            return 1;
        }
        std::printf("run %d: editor %.1f ms, ready %.1f ms, ended %.1f ms later (%.1f MB); "
                    "bare window %.1f ms\n",
                    i + 1, e.shown_ms, e.ready_ms, e.end_ms - e.ready_ms, e.max_rss_kb / 1024.0,
                    b.shown_ms);
        editor_ms.push_back(e.shown_ms);
        bare_ms.push_back(b.shown_ms);
        ready_ms.push_back(e.ready_ms);
        exit_ms.push_back(e.end_ms - e.ready_ms);
        rss_kb = std::max(rss_kb, e.max_rss_kb);
    }
    const double start = Timings(editor_ms).median(), base = Timings(bare_ms).median();
    std::printf("start_ms=%.1f bare_ms=%.1f start_ratio=%.2f ready_ms=%.1f exit_ms=%.1f rss_mb=%.1f\n",
                start, base, start / base, Timings(ready_ms).median(), Timings(exit_ms).median(),
                rss_kb / 1024.0);
    return 0;
}
