// Reads lines "context<TAB>prefix" (context: the text before the word, as the
// editor has it) from standard input and prints the candidates of each line,
// tab-separated, in order.
//   predict-cli [--n N] [--no-phonetic] [--us]
#include "PredictionBench.h"

#include "OPreferences.h"
#include "WpAlgo.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quiet_logging();
    const QStringList args = app.arguments();
    int n = 8;
    const int ni = args.indexOf(QStringLiteral("--n"));
    if (ni > 0 && ni + 1 < args.size())
        n = args.at(ni + 1).toInt();
    WpAlgo *algo = load_prediction_engine();
    if (!algo)
        return 1;
    if (algo->set_candidates_number(n) != 0) {
        std::fprintf(stderr, "--n must be 1 to 8\n");
        return 2;
    }
    algo->set_us_english(args.contains(QStringLiteral("--us")));
    OPreferences::instance()->set_phonetic_creative_spelling(
        !args.contains(QStringLiteral("--no-phonetic")));

    QTextStream in(stdin);
    QTextStream out(stdout);
    QString line;
    while (in.readLineInto(&line)) {
        const int tab = line.lastIndexOf(QLatin1Char('\t'));
        const QString before = tab >= 0 ? line.left(tab) : QString();
        const QString prefix = tab >= 0 ? line.mid(tab + 1) : line;
        out << candidates(algo, prefix, context_before(before)).join(QLatin1Char('\t')) << '\n';
        out.flush();
    }
    return 0;
}
