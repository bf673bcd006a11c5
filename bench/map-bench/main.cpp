// map-bench: loading, lookup and memory figures of the prediction data.
//
//   map-bench [--source DIR]
//
// Uses the embedded data (or the map, n-gram and phonetic files in DIR) and
// a temporary data directory. Ends with one line of key=value figures.

#include "DoubleMetaphone.h"
#include "LoadThread.h"
#include "PhoneticCompletion.h"
#include "WordCompletionMap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Buffered stream for the report lines; main flushes it before returning.
QTextStream out(stdout);

// The fastest of several runs: the one least disturbed by other work.
double fastest(const std::vector<double> &values)
{
    // An empty list gives 0 instead of dereferencing end(); {3.1, 2.4, 2.9} gives 2.4.
    return values.empty() ? 0.0 : *std::min_element(values.begin(), values.end());
}

// Current resident set size in MB: VmRSS is given in kB, so "VmRSS:  204800 kB" gives 200.0. Gives
// 0 when the file cannot be opened or has no such line.
double resident_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A /proc file reports no size, so lines are read until readLine returns nothing; reaching the
    // end without a VmRSS line gives 0.
    while (true) {
        const QByteArray line = status.readLine();
        if (line.isEmpty())
            return 0;
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
}

// Every n-th key of a map copy.
QStringList sample_keys(const QString &path, int every)
{
    QStringList keys;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return keys;
    for (int n = 0; !file.atEnd(); ++n) {
        const QByteArray line = file.readLine();
        if (n % every == 0)
            keys << QString::fromUtf8(line.left(line.indexOf('\0')));
    }
    return keys;
}

// Lookups per second over the keys; also the mean number of candidates.
double lookups_per_second(WordCompletionMap &map, const QStringList &keys, bool combined, double *mean)
{
    QElapsedTimer timer;
    timer.start();
    qint64 candidates = 0;
    for (const QString &key : keys) {
        // combined picks the gen lookup, otherwise the se one; a null list counts as 0 candidates.
        // Each result goes through keep_result and release_results before the next key, so that
        // handling is inside the timing.
        StringItemList *list = combined ? map.completion_words_from_gen(key) : map.completion_words_from_se(key);
        candidates += list ? list->size() : 0;
        map.keep_result(list);
        map.release_results();
    }
    // Rate and mean both guard the zero cases: 5000 keys in 0.25 s gives 20000/s, and no keys or
    // no elapsed time gives 0 instead of a division by zero.
    const double seconds = timer.nsecsElapsed() / 1e9;
    *mean = keys.isEmpty() ? 0 : double(candidates) / keys.size();
    return seconds > 0 ? keys.size() / seconds : 0;
}

// One misspelled word as typed (prefix) with its Double Metaphone primary code (key).
struct Typed
{
    QByteArray prefix;
    QString key;
};

// complete() calls per second for typed words whose key length is in range.
double completions_per_second(const PhoneticCompletion &completion, const std::vector<Typed> &typed, int min_key,
                              int max_key, int *calls)
{
    // Keeps, in input order, at most 3000 words whose key length lies in [min_key, max_key], so
    // each band's run is capped at 3000 calls.
    std::vector<const Typed *> chosen;
    for (const Typed &t : typed) {
        if (t.key.size() >= min_key && t.key.size() <= max_key && chosen.size() < 3000)
            chosen.push_back(&t);
    }
    *calls = static_cast<int>(chosen.size());
    QElapsedTimer timer;
    timer.start();
    // Each call gets a fresh list and 8 as its count; odd-numbered calls pass "the" and even ones
    // an empty string, so both cases are timed.
    for (size_t i = 0; i < chosen.size(); ++i) {
        QStringList words;
        completion.complete(words, chosen[i]->prefix, 8, chosen[i]->key, i % 2 ? QStringLiteral("the") : QString(),
                            QString());
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    return seconds > 0 ? chosen.size() / seconds : 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Formats every message that is not critical as empty text, so the loaders' log lines do not
    // mix with the figures.
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    // Resource path of the embedded data, used unless a source directory is given.
    QString source = QStringLiteral(":/db");
    const QStringList args = app.arguments();
    // Only the exact form "map-bench --source DIR" is accepted; any other argument list keeps the
    // embedded data.
    if (args.size() == 3 && args.at(1) == QLatin1String("--source"))
        source = args.at(2);

    QTemporaryDir data;
    if (!data.isValid()) {
        std::fprintf(stderr, "map-bench: no temporary directory\n");
        return 1;
    }
    // The copies the first load writes into the temporary directory; the cat runs and sample_keys
    // read them.
    const QString gen_copy = data.path() + "/" + WordCompletionMap::kGenFileName;
    const QString se_copy = data.path() + "/" + WordCompletionMap::kSeFileName;

    WordCompletionMap map;
    map.set_source_dir(source);
    map.set_copy_dir(data.path());

    // First load: builds the copies.
    QElapsedTimer timer;
    timer.start();
    // Both loads must return 0, with no stop flag. The unload afterwards makes every later load
    // start from an empty map.
    if (map.initSet_1(nullptr) != 0 || map.init_0(nullptr) != 0) {
        std::fprintf(stderr, "map-bench: the maps cannot be loaded from %s\n", qPrintable(source));
        return 1;
    }
    const double first_ms = timer.nsecsElapsed() / 1e6;
    map.unload();

    // Reading the copies once, against loading them from existing copies
    // on two threads (each the fastest of nine runs; the reads run first so
    // that no process start falls between the loads).
    std::vector<double> load_runs, cat_runs;
    // Baseline: an external cat reading both copies into the null device; each run includes
    // starting that process.
    for (int run = 0; run < 9; ++run) {
        timer.restart();
        QProcess cat;
        cat.setStandardOutputFile(QProcess::nullDevice());
        cat.start(QStringLiteral("cat"), {gen_copy, se_copy});
        cat.waitForFinished(-1);
        cat_runs.push_back(timer.nsecsElapsed() / 1e6);
    }
    for (int run = 0; run < 9; ++run) {
        // stop stays 0, so neither thread is asked to stop. The single-word thread's engine init
        // is replaced by one that does nothing and reports 0, so only map loading is timed.
        const char stop = 0;
        LoadThread combined(nullptr, 1, &map, nullptr, true, &stop);
        LoadThread single(nullptr, 0, &map, nullptr, true, &stop);
        single.set_engine_init([](const char *) { return 0; });
        timer.restart();
        combined.start();
        single.start();
        combined.wait();
        single.wait();
        // Runs after both threads have joined and before is_ready is checked; its cost is part of
        // the load time.
        map.settle_ready();
        load_runs.push_back(timer.nsecsElapsed() / 1e6);
        if (!map.is_ready()) {
            std::fprintf(stderr, "map-bench: loading failed\n");
            return 1;
        }
        // The ninth run keeps the maps loaded for the sizes, lookups and memory figures below.
        if (run < 8)
            map.unload();
    }
    const double load_ms = fastest(load_runs);
    const double cat_ms = fastest(cat_runs);
    // Memory with the maps loaded, taken before the phonetic data is loaded.
    const double rss_maps = resident_mb();

    int gen_longest = 0, se_longest = 0;
    double gen_average = 0, se_average = 0;
    // chain_lengths fills the longest and the average chain of each table.
    map.table(true).chain_lengths(&gen_longest, &gen_average);
    map.table(false).chain_lengths(&se_longest, &se_average);
    out << "maps: combined " << map.mapped_size(true) << " bytes, " << map.table(true).node_count()
        << " lines, chains " << gen_average << " average, " << gen_longest << " longest; single-word "
        << map.mapped_size(false) << " bytes, " << map.table(false).node_count() << " lines, chains " << se_average
        << " average, " << se_longest << " longest\n";
    out << "load: first (building the copies) " << first_ms << " ms; from copies " << load_ms << " ms; cat "
        << cat_ms << " ms; ratio " << load_ms / cat_ms << "\n";

    // Every 20th combined key and every 2nd single-word key.
    const QStringList gen_keys = sample_keys(gen_copy, 20);
    const QStringList se_keys = sample_keys(se_copy, 2);
    double gen_mean = 0, se_mean = 0;
    const double gen_rate = lookups_per_second(map, gen_keys, true, &gen_mean);
    const double se_rate = lookups_per_second(map, se_keys, false, &se_mean);
    // Adding "qx" to each single-word key gives keys meant to be absent; they are looked up in the
    // combined map to time misses.
    QStringList missing;
    for (const QString &key : se_keys)
        missing << key + QStringLiteral("qx");
    double missing_mean = 0;
    const double missing_rate = lookups_per_second(map, missing, true, &missing_mean);
    out << "lookups: combined " << gen_keys.size() << " keys, " << gen_rate << "/s (" << gen_mean
        << " candidates); single-word " << se_keys.size() << " keys, " << se_rate << "/s (" << se_mean
        << " candidates); absent keys " << missing_rate << "/s\n";

    // Phonetic completion over the phonetic map's own words, typed with the
    // first letter doubled so that they are misspelled.
    PhoneticCompletion completion;
    completion.set_source_dir(source);
    timer.restart();
    const int phonetic = completion.init(nullptr);
    const double phonetic_ms = timer.nsecsElapsed() / 1e6;
    std::vector<Typed> typed;
    // Read directly from the source; with the default ":/db" this is the embedded resource file.
    QFile phonetic_map(source + QStringLiteral("/phonetic.GB.map"));
    if (phonetic == 0 && phonetic_map.open(QIODevice::ReadOnly)) {
        DoubleMetaphone encoder;
        for (int n = 0; !phonetic_map.atEnd(); ++n) {
            const QByteArray line = phonetic_map.readLine().trimmed();
            // Only every 7th line (0, 7, 14, ...) becomes a typed word.
            if (n % 7 != 0)
                continue;
            // Everything after the first space is the word; a line with no space is taken whole,
            // since indexOf gives -1.
            QByteArray prefix = line.mid(line.indexOf(' ') + 1);
            // "word" becomes "wword". The encoder is reset before each word, and the key comes
            // from the misspelled form.
            prefix.insert(1, prefix.at(0));
            encoder.reset();
            encoder.word = prefix.toStdString();
            std::string primary, secondary;
            encoder.encode(primary, secondary);
            typed.push_back(Typed{prefix, QString::fromStdString(primary)});
        }
    }
    int calls2 = 0, calls34 = 0, calls5 = 0;
    // Three bands of key length: exactly 2, 3 to 4, and 5 to 63.
    const double rate2 = completions_per_second(completion, typed, 2, 2, &calls2);
    const double rate34 = completions_per_second(completion, typed, 3, 4, &calls34);
    const double rate5 = completions_per_second(completion, typed, 5, 63, &calls5);
    out << "phonetic: init " << phonetic_ms << " ms; complete() key of 2: " << rate2 << "/s (" << calls2
        << " calls); 3-4: " << rate34 << "/s (" << calls34 << "); 5+: " << rate5 << "/s (" << calls5 << ")\n";

    // Second memory figure, with the phonetic data also loaded.
    const double rss = resident_mb();
    out << "memory: resident " << rss_maps << " MB with the maps, " << rss << " MB with phonetic data\n";
    // load_ratio is load over cat time: 30.0 ms against 12.0 ms gives 2.50.
    out << "load_ratio=" << QString::number(load_ms / cat_ms, 'f', 2) << " load_ms=" << QString::number(load_ms, 'f', 1)
        << " cat_ms=" << QString::number(cat_ms, 'f', 1) << " first_load_ms=" << QString::number(first_ms, 'f', 0)
        << " gen_lookups_per_s=" << qRound64(gen_rate) << " se_lookups_per_s=" << qRound64(se_rate)
        << " complete2_per_s=" << qRound64(rate2) << " complete34_per_s=" << qRound64(rate34)
        << " complete5up_per_s=" << qRound64(rate5) << " rss_mb=" << QString::number(rss, 'f', 1) << "\n";
    // Writes the buffered report before main returns.
    out.flush();
    return 0;
}
