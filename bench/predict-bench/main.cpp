// Replays the typing of a text, each word letter by letter with the context
// the editor would send, and reports the latency of the ranking engine per
// keystroke for phonetics on and off, 8 and 3 candidates, UK and US English.
//   predict-bench FILE [--max-words N]
#include "PredictionBench.h"

#include "OPreferences.h"
#include "WpAlgo.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Latencies in ms of one configuration; calls is the number of predict calls, one per keystroke.
struct Figures {
    double p50 = 0, p99 = 0, max = 0, mean = 0;
    size_t calls = 0;
};

Figures measure(WpAlgo *algo, const QVector<TypedWord> &words)
{
    std::vector<double> ms;
    QElapsedTimer timer;
    for (const TypedWord &w : words) {
        // "cat" is typed as "c", "ca" and "cat", each with the same context. Only the predict call
        // itself is timed.
        for (int k = 1; k <= w.word.size(); ++k) {
            QStringList out;
            timer.start();
            algo->predict(out, w.context.capitalise, w.word.left(k), w.context.w1,
                          w.context.w2, w.context.w3, w.context.context);
            ms.push_back(timer.nsecsElapsed() / 1e6);
        }
    }
    Figures f;
    f.calls = ms.size();
    // No keystrokes leaves all figures at zero.
    if (ms.empty())
        return f;
    double sum = 0;
    for (double v : ms)
        sum += v;
    std::sort(ms.begin(), ms.end());
    // Nearest-rank percentile: index q×size, clamped to the last. With 200 values, p50 is index
    // 100 and p99 is index 198.
    const auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * ms.size()))]; };
    f.p50 = at(0.50);
    f.p99 = at(0.99);
    f.max = ms.back();
    f.mean = sum / ms.size();
    return f;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quiet_logging();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: predict-bench FILE [--max-words N]\n");
        return 2;
    }
    // -1 means no limit; "--max-words 0" leaves no words, so the run stops with an error.
    int max_words = -1;
    const int mw = args.indexOf(QStringLiteral("--max-words"));
    if (mw > 0 && mw + 1 < args.size())
        max_words = args.at(mw + 1).toInt();

    const QString text = read_text_file(args.at(1));
    QVector<TypedWord> words = typed_words(text);
    if (max_words >= 0 && words.size() > max_words)
        words.resize(max_words);
    if (words.isEmpty()) {
        std::fprintf(stderr, "no words to type\n");
        return 1;
    }
    QElapsedTimer load;
    load.start();
    WpAlgo *algo = load_prediction_engine();
    if (!algo)
        return 1;
    // load_ms covers only the engine load, which starts after the text has been read.
    std::printf("load_ms=%lld words=%d\n", static_cast<long long>(load.elapsed()), int(words.size()));

    OPreferences *prefs = OPreferences::instance();
    Figures def;
    // 2 × 2 × 2 = 8 configurations, run in this order on the same engine, which is changed in
    // place between runs.
    for (const bool us : {false, true}) {
        algo->set_us_english(us);
        for (const int n : {8, 3}) {
            algo->set_candidates_number(n);
            for (const bool phonetic : {true, false}) {
                prefs->set_phonetic_creative_spelling(phonetic);
                const Figures f = measure(algo, words);
                std::printf("variant=%s n=%d phonetic=%s calls=%zu mean_ms=%.3f p50_ms=%.3f "
                            "p99_ms=%.3f max_ms=%.3f\n",
                            us ? "US" : "UK", n, phonetic ? "on" : "off", f.calls, f.mean, f.p50,
                            f.p99, f.max);
                std::fflush(stdout);
                // UK, 8 candidates with phonetics on is the configuration repeated on the final
                // summary line.
                if (!us && n == 8 && phonetic)
                    def = f;
            }
        }
    }
    std::printf("p50_ms=%.3f p99_ms=%.3f max_ms=%.3f mean_ms=%.3f calls=%zu n=8 phonetic=on "
                "variant=UK\n",
                def.p50, def.p99, def.max, def.mean, def.calls);
    return 0;
}
