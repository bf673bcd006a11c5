/*
 * Shared helpers for the prediction benchmarks: they load the engine singletons into a temporary
 * data folder, split a text into the words a user would type, and rebuild for each word the
 * context the editor sends. typed_words walks the text with the same word pattern that
 * context_before uses. For each word it passes the preceding text of the same line, at most 300
 * characters, to context_before, which cuts it at the last sentence end and keeps up to three
 * words. load_prediction_engine has to return a non-null engine before candidates is called with
 * it.
 */
#include "PredictionBench.h"

#include "CommonWordSet.h"
#include "EnglishDictionary.h"
#include "KnownWords.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <thread>

namespace {

// Colons, semicolons and line breaks end a sentence as well as . ? and !.
bool is_sentence_end(QChar c)
{
    return c == QLatin1Char('.') || c == QLatin1Char('?') || c == QLatin1Char('!')
           || c == QLatin1Char(':') || c == QLatin1Char(';') || c == QLatin1Char('\n');
}

const QRegularExpression &word_pattern()
{
    // Static, so it is compiled once. Runs of word characters and apostrophes: "don't" is one
    // word, "3.50" gives "3" and "50".
    static const QRegularExpression re(QStringLiteral("[\\w']+"));
    return re;
}

QString strip_apostrophes(QString w)
{
    // Only outer apostrophes go: "'tis'" becomes "tis", "don't" stays, and a run of apostrophes
    // becomes empty.
    while (w.startsWith(QLatin1Char('\'')))
        w.remove(0, 1);
    while (w.endsWith(QLatin1Char('\'')))
        w.chop(1);
    return w;
}

} // namespace

void quiet_logging()
{
    // Replaces Qt's handler: critical and fatal messages go to stderr, and every other type is
    // dropped.
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &msg) {
        if (type == QtCriticalMsg || type == QtFatalMsg)
            std::fprintf(stderr, "%s\n", qPrintable(msg));
    });
}

WpAlgo *load_prediction_engine()
{
    // Static, so the folder stays for the rest of the process and a second call reuses it.
    static QTemporaryDir data_dir;
    if (!data_dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary data folder\n");
        return nullptr;
    }
    OPreferences::set_bundle_path(data_dir.path());
    // With no instance, the settings init is skipped.
    if (OPreferences *prefs = OPreferences::instance())
        prefs->init(); // settings of the temporary data folder, all defaults
    CommonWordSet::instance()->init();
    WordCompletionMap *map = WordCompletionMap::instance();
    WpAlgo *algo = WpAlgo::instance();
    const char stop = 0;
    int combined = -1;
    // The combined map loads on its own thread while the engine and single-word map load here.
    // combined is written by reference and read only after join; stop stays 0.
    std::thread loader([&] { combined = map->initSet_1(&stop); });
    const int engine = algo->init(&stop);
    const int single = map->init_0(&stop);
    loader.join();
    // Called after join, so both maps have finished before readiness is settled.
    map->settle_ready();
    // Any nonzero code or a map that is not ready fails. The message prints the codes in the order
    // engine, combined, single.
    if (engine != 0 || single != 0 || combined != 0 || !map->is_ready()) {
        std::fprintf(stderr, "loading the prediction data failed (engine %d, maps %d %d)\n",
                     engine, combined, single);
        return nullptr;
    }
    if (EnglishDictionary::instance()->init() != 0) {
        std::fprintf(stderr, "loading the English dictionary failed\n");
        return nullptr;
    }
    // Built only after the dictionary init succeeds.
    algo->set_known_word_check(known_word_check(EnglishDictionary::instance(), OPreferences::instance(),
                                                PersonalDictionary::instance()));
    return algo;
}

PredictionContext context_before(const QString &before)
{
    PredictionContext c;
    // Walks back to just after the last sentence end: "Hi. The big" gives start 3 and the sentence
    // " The big".
    int start = before.size();
    while (start > 0 && !is_sentence_end(before.at(start - 1)))
        --start;
    const QString sentence = before.mid(start);
    QStringList words;
    auto it = word_pattern().globalMatch(sentence);
    while (it.hasNext()) {
        const QString w = strip_apostrophes(it.next().captured());
        if (!w.isEmpty())
            words.append(w);
    }
    // capitalise needs a sentence end with a word before it: "Hello. " gives true, and "" or ". "
    // gives false.
    if (words.isEmpty()) {
        // A sentence end between the caret and the word before it.
        c.capitalise = start > 0 && word_pattern().match(before.left(start)).hasMatch();
        return c;
    }
    const int n = words.size();
    c.w1 = words[n - 1];
    if (n >= 2)
        c.w2 = words[n - 2];
    if (n >= 3) {
        c.w3 = words[n - 3];
        c.context = sentence.right(300).trimmed();
    }
    return c;
}

QVector<TypedWord> typed_words(const QString &text)
{
    QVector<TypedWord> out;
    auto it = word_pattern().globalMatch(text);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString raw = m.captured();
        // Skipping leading apostrophes makes at point to the first letter, so the context stops
        // right before the word.
        int lead = 0;
        while (lead < raw.size() && raw.at(lead) == QLatin1Char('\''))
            ++lead;
        const QString word = strip_apostrophes(raw);
        // \w also matches digits and underscores, so words holding them are skipped here.
        bool letters_only = !word.isEmpty();
        for (const QChar ch : word)
            letters_only = letters_only && (ch.isLetter() || ch == QLatin1Char('\''));
        if (!letters_only)
            continue;
        const int at = m.capturedStart() + lead;
        // The context starts at the line start or 300 characters back, whichever is later: at =
        // 500 on one line gives from = 200.
        const int from = qMax(text.lastIndexOf(QLatin1Char('\n'), at) + 1, at - 300);
        out.append({word, context_before(text.mid(from, at - from))});
    }
    return out;
}

QString read_text_file(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
        return QString();
    }
    const QByteArray data = file.readAll();
    // Each array entry becomes one line, and entries that are not strings become empty lines.
    // Invalid JSON or a non-array document falls back to the raw text.
    if (path.endsWith(QLatin1String(".json"))) {
        const QJsonDocument doc = QJsonDocument::fromJson(data);
        if (doc.isArray()) {
            QStringList lines;
            for (const QJsonValue &v : doc.array())
                lines.append(v.toString());
            return lines.join(QLatin1Char('\n'));
        }
    }
    return QString::fromUtf8(data);
}

QStringList candidates(WpAlgo *algo, const QString &prefix, const PredictionContext &c)
{
    QStringList out;
    algo->predict(out, c.capitalise, prefix, c.w1, c.w2, c.w3, c.context);
    // Only trailing single-space entries are removed; blanks between candidates stay.
    while (!out.isEmpty() && out.last() == QLatin1String(" "))
        out.removeLast();
    return out;
}
