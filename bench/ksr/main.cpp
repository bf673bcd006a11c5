// Keystroke savings of word prediction on a text: for each word, the letters
// typed until the word is among the N candidates, plus one key to choose it
// (the whole word when it never is).
//   ksr FILE... [--n N] [--no-phonetic] [--no-ahead] [--us]
// As in the editor's default settings, candidates are also offered before
// the first letter (predicting ahead after a blank); --no-ahead counts from
// the first letter on. A JSON array of strings is read as one line each.
#include "PredictionBench.h"

#include "OPreferences.h"
#include "WpAlgo.h"

#include <QCoreApplication>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    quiet_logging();
    QStringList args = app.arguments();
    args.removeFirst();
    int n = 8;
    bool phonetic = true;
    bool ahead = true;
    bool us = false;
    QStringList files;
    for (int i = 0; i < args.size(); ++i) {
        const QString &a = args.at(i);
        if (a == QLatin1String("--n") && i + 1 < args.size())
            n = args.at(++i).toInt();
        else if (a == QLatin1String("--no-phonetic"))
            phonetic = false;
        else if (a == QLatin1String("--no-ahead"))
            ahead = false;
        else if (a == QLatin1String("--us"))
            us = true;
        else
            files.append(a);
    }
    if (files.isEmpty() || n < 1 || n > 8) {
        std::fprintf(stderr, "usage: ksr FILE... [--n N (1-8)] [--no-phonetic] [--no-ahead] [--us]\n");
        return 2;
    }
    QVector<TypedWord> words;
    for (const QString &f : qAsConst(files))
        words += typed_words(read_text_file(f));
    if (words.isEmpty()) {
        std::fprintf(stderr, "no words\n");
        return 1;
    }
    WpAlgo *algo = load_prediction_engine();
    if (!algo)
        return 1;
    algo->set_candidates_number(n);
    algo->set_us_english(us);
    OPreferences::instance()->set_phonetic_creative_spelling(phonetic);

    long long letters = 0;
    long long keys = 0;
    long long keys_with_blanks = 0;
    long long calls = 0;
    // hits[k][0]: first candidate, hits[k][1]: among the N, with k + 1 letters.
    long long hits[3][2] = {};
    long long tried[3] = {};
    for (const TypedWord &w : words) {
        const int len = w.word.size();
        letters += len;
        int cost = len;
        bool found = false;
        for (int k = ahead ? 0 : 1; k < len; ++k) {
            // Once the word was offered, only the hit figures need more calls.
            if (found && k > 3)
                break;
            const QStringList c = candidates(algo, w.word.left(k), w.context);
            ++calls;
            const int rank = c.indexOf(w.word);
            if (k >= 1 && k <= 3) {
                ++tried[k - 1];
                hits[k - 1][0] += rank == 0;
                hits[k - 1][1] += rank >= 0;
            }
            if (rank >= 0 && !found) {
                found = true;
                cost = qMin(len, k + 1);
            }
        }
        keys += cost;
        // With the blank the editor adds after a chosen candidate.
        keys_with_blanks += cost + (found ? 0 : 1);
    }
    const double ksr = letters ? 1.0 - double(keys) / double(letters) : 0.0;
    const long long chars = letters + words.size();
    const double ksr_blanks = chars ? 1.0 - double(keys_with_blanks) / double(chars) : 0.0;
    const auto rate = [&](int k, int which) {
        return tried[k] ? double(hits[k][which]) / double(tried[k]) : 0.0;
    };
    std::printf("ksr=%.4f n=%d phonetic=%s ahead=%s variant=%s words=%d letters=%lld keys=%lld "
                "calls=%lld hit1_at1=%.4f hitN_at1=%.4f hit1_at2=%.4f hitN_at2=%.4f "
                "hit1_at3=%.4f hitN_at3=%.4f ksr_with_blanks=%.4f\n",
                ksr, n, phonetic ? "on" : "off", ahead ? "on" : "off", us ? "US" : "UK",
                int(words.size()), letters, keys, calls, rate(0, 0), rate(0, 1), rate(1, 0),
                rate(1, 1), rate(2, 0), rate(2, 1), ksr_blanks);
    return 0;
}
