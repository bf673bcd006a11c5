// quillory-spelling-server: the local spelling service of the editor.
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QTextStream>

#include <climits>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <string>
#include <iostream>
#include <memory>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include "Accounts.h"
#include "LogFile.h"
#include "SpellingServer.h"

namespace {

// Exit codes: 2 a wrong command line, 3 a file or account problem, 4 a port
// that cannot be bound.
enum ExitCode { Ok = 0, Usage = 2, FileProblem = 3, Network = 4 };

// Reads the whole number of option name into value when it is given; false
// when it is not a number from min to max.
bool number_value(const QCommandLineParser &parser, const char *name, int min, int max,
                  int &value)
{
    // An option that is not given leaves value untouched and counts as valid, so the caller's
    // default stays.
    if (!parser.isSet(name))
        return true;
    bool ok = false;
    // toInt sets ok to false for text that is not a whole number, and value is then still written
    // (as 0), but the false return makes every caller stop before using it.
    value = parser.value(name).toInt(&ok);
    return ok && value >= min && value <= max;
}

// Where log lines go when --log is given (else to standard error).
LogFile *log_file = nullptr;

// Each log line starts with its local time in ISO 8601 with the offset from
// UTC, e.g. 2026-12-14T01:02:03.456+01:00.
void write_log_line(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    const QDateTime now = QDateTime::currentDateTime();
    // offsetFromUtc is in seconds: -5400 gives -90 minutes, which the sign and the absolute value
    // below turn into -01:30.
    const int offset_minutes = now.offsetFromUtc() / 60;
    const QString line = now.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))
        + (offset_minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        + QStringLiteral("%1:%2")
              .arg(qAbs(offset_minutes) / 60, 2, 10, QLatin1Char('0'))
              .arg(qAbs(offset_minutes) % 60, 2, 10, QLatin1Char('0'))
        + QLatin1Char(' ') + qFormatLogMessage(type, context, message);
    // With no log file (before --log is opened, or after LogScope clears the pointer) the line
    // goes to standard error, flushed at once so it is not held in the buffer.
    if (log_file) {
        log_file->write(line);
    } else {
        const QByteArray bytes = line.toLocal8Bit() + '\n';
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
        std::fflush(stderr);
    }
}

int fail(int code, const QString &message)
{
    // Returns the code so that callers can end with return fail(...); the message goes to standard
    // error after the program's name.
    QTextStream(stderr) << "quillory-spelling-server: " << message << '\n';
    return code;
}

// One line from standard input, without echo when it is a terminal.
QByteArray read_password()
{
    termios saved{};
    // Echo is turned off only when standard input is a terminal whose settings could be read;
    // piped input is read as it comes.
    const bool tty = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &saved) == 0;
    if (tty) {
        std::fputs("Password: ", stderr);
        termios quiet = saved;
        quiet.c_lflag &= ~tcflag_t(ECHO);
        // TCSAFLUSH drops input typed ahead before the change, so nothing typed earlier ends up in
        // the password.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string line;
    std::getline(std::cin, line);
    if (tty) {
        // The saved settings are restored even when getline meets the end of input, and the
        // newline is printed because the Enter key was not echoed.
        tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        std::fputs("\n", stderr);
    }
    // A carriage return left by a CRLF line ending is not part of the password.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    return QByteArray::fromStdString(line);
}

int manage_account(const QCommandLineParser &parser, const QString &accounts_path)
{
    int iterations = Accounts::kDefaultIterations;
    // The same bounds as in the serving mode; without the option the Accounts default applies.
    if (!number_value(parser, "iterations", 1000, 10000000, iterations))
        return fail(Usage, "--iterations takes a number from 1000 to 10000000");
    Accounts accounts(accounts_path, iterations);
    QString message;
    // --add-user takes precedence over the state options when several are given.
    if (parser.isSet("add-user")) {
        const QByteArray password = read_password();
        if (accounts.set_password(parser.value("add-user"), password, message) != 0)
            return fail(FileProblem, message);
        std::printf("%s\n", qPrintable(message));
        return Ok;
    }
    // The first of these options given names the account and its new state.
    const struct { const char *option; Accounts::State state; } changes[] = {
        {"lock-user", Accounts::State::Locked},
        {"delete-user", Accounts::State::Deleted},
        {"unlock-user", Accounts::State::Active}};
    // Only the first option set, in this table's order, is applied: --lock-user and --unlock-user
    // together lock the account.
    for (const auto &change : changes) {
        if (!parser.isSet(change.option))
            continue;
        if (accounts.set_state(parser.value(change.option), change.state, message) != 0)
            return fail(FileProblem, message);
        break;
    }
    // Ok also when no option in the table matched; main calls this only when one of the four
    // account options is set.
    return Ok;
}

} // namespace

// Has two modes: the account options change the accounts file and return before any serving setup,
// while serving checks every option, starts the server and waits for a stop signal or the time
// limit.
int main(int argc, char *argv[])
{
    // Log lines go to standard error (a service manager or the caller keeps
    // them) or to the --log file, each with its time.
    qSetMessagePattern(QStringLiteral(
        "%{if-critical}critical: %{endif}%{if-warning}warning: %{endif}%{message}"));
    // Installed before QCoreApplication exists, so messages logged while it is made get the time
    // prefix too.
    qInstallMessageHandler(write_log_line);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("quillory-spelling-server");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "The local spelling service of Orvane Quillory.\n"
        "Serve:   --accounts FILE --cert FILE --key FILE [--port N] [--http-port N] [--bind ADDR]\n"
        "Account: --accounts FILE --add-user NAME   (password on standard input)\n"
        "Exit codes: 2 wrong command line, 3 file or account problem, 4 port cannot be bound.");
    parser.addHelpOption();
    parser.addOptions({
        {"accounts", "Accounts file.", "file"},
        {"cert", "TLS certificate (PEM).", "file"},
        {"key", "TLS private key (PEM).", "file"},
        {"port", "HTTPS port (default 8443, 0 picks a free one).", "n"},
        {"http-port", "Also serve spelling requests over plain HTTP on this port.", "n"},
        {"bind", "Address to listen on (default 127.0.0.1).", "addr"},
        {"proxy", "A reverse proxy in front of the service (repeatable): for requests from "
                  "this address the client is the last one of X-Forwarded-For.", "addr"},
        {"descriptions", "Word descriptions file (repeatable).", "file"},
        {"language-data", "Language data folder (word, pair and triple counts) to rank "
                          "suggestions and find confused words and grammar errors with.", "dir"},
        {"log", "Append log lines to this file instead of standard error; past 10 MB it "
                "becomes FILE.1 and a new one starts.", "file"},
        {"dictionaries", "Hunspell dictionary folder (default /usr/share/hunspell).", "dir"},
        {"session-minutes", "Idle minutes before a session ends (default 480).", "n"},
        {"accounts-settle-seconds", "Seconds an accounts file written in place stays unchanged before "
                                    "the accounts it removes, the passwords it changes and the accounts "
                                    "it locks or deletes are taken (default 2; a file moved into place "
                                    "is taken at once).", "n"},
        {"add-user", "Add or replace an account; the password is read from standard input.", "name"},
        {"iterations", "PBKDF2 iterations for --add-user, and what an unknown user's sign-in "
                       "costs when no account gives the count (default 600000).", "n"},
        {"spelling-budget-ms", "Milliseconds a spelling request may take before its remaining "
                               "errors are reported without suggestions (default 2000).", "n"},
        {"lock-user", "Lock an account.", "name"},
        {"delete-user", "Mark an account deleted.", "name"},
        {"unlock-user", "Make an account active again.", "name"},
        {"script", "Answer with the scripted replies of this JSON file (for client tests).", "file"},
        {"record", "With --script: append each request to this file.", "file"},
        {"stop-after", "Stop after this many seconds.", "n"},
        {"parent", "Stop when this process, the one that started the service, ends "
                   "(./scripts/run passes the editor's).", "pid"},
        {"request-seconds", "Close a connection whose whole request has not come this many "
                            "seconds after it opened or after its last reply (default 15).", "n"},
        {"silence-seconds", "Close a connection silent this many seconds while a request is read or "
                            "a reply written, or between two requests, or whose TLS handshake takes "
                            "longer (default 5).", "n"},
        {"throttle-keys", "Keys the sign-in throttle keeps of user names without account and of "
                          "client addresses (default 10000, at least 100).", "n"},
        {"max-connections-per-address", "Open connections allowed from one client address; "
                                        "more are closed at once (default 50, 0: no limit; "
                                        "--proxy addresses have none).", "n"},
        {"max-threads", "Threads serving the connections of each port, one per open connection "
                        "(default 5000); past them connections queue, and connections waiting "
                        "for their clients are closed to make room.", "n"},
    });
    // process answers --help itself and ends the program on an unknown option.
    parser.process(app);

    if (!parser.positionalArguments().isEmpty())
        return fail(Usage, "unexpected argument " + parser.positionalArguments().first());

    // Any account option selects the account mode, and serving options given with it are ignored.
    const bool manage = parser.isSet("add-user") || parser.isSet("lock-user")
        || parser.isSet("delete-user") || parser.isSet("unlock-user");
    if (manage) {
        if (!parser.isSet("accounts"))
            return fail(Usage, "--accounts FILE is required");
        return manage_account(parser, parser.value("accounts"));
    }

    ServerOptions options;
    options.accounts = parser.value("accounts");
    options.cert = parser.value("cert");
    options.key = parser.value("key");
    options.script = parser.value("script");
    options.record = parser.value("record");
    options.descriptions = parser.values("descriptions");
    options.language_data = parser.value("language-data");
    options.proxies = parser.values("proxy");
    if (parser.isSet("bind"))
        options.bind = parser.value("bind");
    if (parser.isSet("dictionaries"))
        options.dictionary_dir = parser.value("dictionaries");
    // A scripted run may go without an accounts file, but the certificate and the key are needed
    // in either case.
    if (options.script.isEmpty() && options.accounts.isEmpty())
        return fail(Usage, "--accounts FILE is required (see --help)");
    if (options.cert.isEmpty() || options.key.isEmpty())
        return fail(Usage, "--cert FILE and --key FILE are required (see --help)");
    if (!number_value(parser, "port", 0, 65535, options.port)
        || !number_value(parser, "http-port", 0, 65535, options.http_port))
        return fail(Usage, "a port is a number from 0 to 65535");
    // 0 remains when --session-minutes is absent, so the ServerOptions default is kept; the qint64
    // product cannot overflow for INT_MAX minutes.
    int minutes = 0;
    if (!number_value(parser, "session-minutes", 1, INT_MAX, minutes))
        return fail(Usage, "--session-minutes takes a positive number");
    if (minutes > 0)
        options.session_seconds = qint64(minutes) * 60;
    if (!number_value(parser, "iterations", 1000, 10000000, options.iterations))
        return fail(Usage, "--iterations takes a number from 1000 to 10000000");
    // The default in milliseconds is turned into whole seconds so that writing it back keeps it
    // when the option is absent: 2000 ms gives 2, and 2 gives 2000 again.
    int settle_seconds = int(options.accounts_settle_ms / 1000);
    if (!number_value(parser, "accounts-settle-seconds", 0, 3600, settle_seconds))
        return fail(Usage, "--accounts-settle-seconds takes a number from 0 to 3600");
    options.accounts_settle_ms = qint64(settle_seconds) * 1000;
    if (!number_value(parser, "spelling-budget-ms", 1, 600000, options.spelling_budget_ms))
        return fail(Usage, "--spelling-budget-ms takes a number from 1 to 600000");
    if (!number_value(parser, "request-seconds", 1, 3600, options.request_seconds))
        return fail(Usage, "--request-seconds takes a number from 1 to 3600");
    if (!number_value(parser, "silence-seconds", 1, 3600, options.silence_seconds))
        return fail(Usage, "--silence-seconds takes a number from 1 to 3600");
    if (!number_value(parser, "max-connections-per-address", 0, 1000000,
                      options.max_connections_per_address))
        return fail(Usage, "--max-connections-per-address takes a number from 0 to 1000000");
    if (!number_value(parser, "max-threads", 1, 1000000, options.connection_threads))
        return fail(Usage, "--max-threads takes a number from 1 to 1000000");
    if (!number_value(parser, "throttle-keys", 100, 10000000, options.throttle_keys))
        return fail(Usage, "--throttle-keys takes a number from 100 to 10000000");
    // 0, when the option is absent, means the wait loop below has no limit.
    int stop_after = 0;
    if (!number_value(parser, "stop-after", 1, INT_MAX, stop_after))
        return fail(Usage, "--stop-after takes a positive number of seconds");
    int parent = 0;
    if (!number_value(parser, "parent", 1, INT_MAX, parent))
        return fail(Usage, "--parent takes a process id");

    // Signals are taken by this thread only, below.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    // Blocked before the server starts its threads, which inherit this mask, so these signals stay
    // pending for sigtimedwait below instead of ending the process on whichever thread they reach.
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    // A write to a peer that has closed its connection then fails with an error instead of ending
    // the process.
    signal(SIGPIPE, SIG_IGN);
    // The parent's end is told with a SIGTERM, taken below like any other
    // (also while the service starts); a parent that ended before this
    // was asked for is no longer the parent.
    if (parent != 0) {
        // Requested before the getppid check: a parent ending after the check still sends SIGTERM,
        // and one that ended before it makes getppid differ.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // This case ends with exit code 0 after the message.
        if (getppid() != pid_t(parent))
            return fail(Ok, QStringLiteral("process %1 is not the service's parent (it has ended, or "
                                           "another process started the service): not started")
                                .arg(parent));
    }
    // One descriptor per open connection: allow as many as the system lets.
    rlimit files{};
    // Only the soft limit is raised, up to the hard limit, which needs no privilege; a failed call
    // leaves the limit as it was.
    if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
        files.rlim_cur = files.rlim_max;
        setrlimit(RLIMIT_NOFILE, &files);
    }

    // Lines logged until the file is closed go to it.
    struct LogScope
    {
        std::unique_ptr<LogFile> file;
        // The destructor body runs before the member file is destroyed, so the message handler
        // stops using the pointer before the LogFile is freed.
        ~LogScope() { log_file = nullptr; }
    } log;
    if (parser.isSet("log")) {
        log.file = std::make_unique<LogFile>(parser.value("log"));
        if (!log.file->open())
            return fail(FileProblem, "cannot write log file " + parser.value("log"));
        log_file = log.file.get();
    }

    // Declared after log, so the server is destroyed first and the lines it logs while ending
    // still reach the file.
    SpellingServer server(options);
    QString message;
    // 0 is success; -2 maps to exit code 4 (a port that cannot be bound) and any other failure to
    // 3.
    const int started = server.start(message);
    if (started != 0)
        return fail(started == -2 ? Network : FileProblem, message);
    QTextStream out(stdout);
    // The ports printed are the ones bound, so with --port 0 the port picked shows here.
    out << "quillory-spelling-server: https " << options.bind << ':' << server.https_port();
    if (server.http_port() > 0)
        out << " http " << options.bind << ':' << server.http_port();
    out << Qt::endl;

    // Each round waits at most one second, so waited counts seconds: --stop-after 3 stops after
    // three rounds without a signal.
    const timespec step{1, 0};
    for (int waited = 0; stop_after == 0 || waited < stop_after; ++waited) {
        // sigtimedwait returns the number of a stop signal that arrived and -1 on a time-out,
        // which lets the loop go on.
        if (sigtimedwait(&stop_signals, nullptr, &step) > 0)
            break;
    }
    // A signal, the parent's end (a SIGTERM) and the time limit all stop the server the same way.
    server.stop();
    return Ok;
}
