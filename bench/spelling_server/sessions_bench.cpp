// sessions-bench: what a sign-in's session costs (Sessions::open, then a
// spelling request's Sessions::touch) with few and with many live sessions,
// so that a growing number of signed-in users cannot slow every sign-in.
//   sessions-bench [--rounds N]
// Ends with one line of key=value figures: microseconds per open and touch
// with 100 and with 50,000 live sessions, and their ratio.

#include "Sessions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <cstdio>

namespace {

// Microseconds per sign-in (open, then touch) over rounds of them, with
// `live` sessions open beforehand.
double per_sign_in_us(int live, int rounds)
{
    Sessions sessions(8 * 3600);
    const qint64 now = 1000;
    for (int i = 0; i < live; ++i)
        sessions.open(now, {QStringLiteral("user%1").arg(i), "stamp"});
    QElapsedTimer timer;
    timer.start();
    for (int i = 0; i < rounds; ++i) {
        const QString token = sessions.open(now + i / 100, {QStringLiteral("probe%1").arg(i % 50), "stamp"});
        sessions.touch(token, now + i / 100);
    }
    return double(timer.nsecsElapsed()) / 1000.0 / rounds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int at = int(args.indexOf("--rounds"));
    const int rounds = at > 0 && at + 1 < args.size() ? args[at + 1].toInt() : 20000;
    const double few = per_sign_in_us(100, rounds);
    const double many = per_sign_in_us(50000, rounds);
    std::printf("sign_in_us_100=%.2f sign_in_us_50000=%.2f ratio=%.2f rounds=%d\n", few, many, many / few, rounds);
    return 0;
}
