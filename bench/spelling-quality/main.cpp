// spelling-quality: how good the local spelling service's answers are, with
// the service's checker in this process (no network), on data the set-up
// installs:
// - misspellings: the lower-case one-word pairs of the npm package
//   @cspell/dict-en-common-misspellings (a fixed sample: every Nth pair whose
//   misspelling Hunspell rejects and whose correction it accepts); recall@1
//   and @5 of the service's suggestions and of Hunspell's own order;
// - confused words and grammar: the held-out nlp-corpus sentences
//   (doc-90 to doc-99, never used for the language data). A copy of each
//   sentence gets one word of a confusion set swapped for another of its set
//   (c), or its agreement broken ("he goes" -> "he go", "they go" -> "they
//   goes", "an apple" -> "a apple") (g). Recall: copies flagged at that word
//   with the original word first. Precision: the flags of that kind on the
//   copies that are right. False alarms: "c" and "g" flags on the untouched
//   sentences per 1,000 of their correctly spelled words.
//
// Usage: spelling-quality [--pairs N] [--text TEXT]
//   --pairs  misspellings sampled (default 1500)
//   --text   only print the findings for TEXT
// The last line holds the figures:
//   recall1=… recall5=… hunspell_recall1=… hunspell_recall5=… c_precision=…
//   c_recall=… g_precision=… g_recall=… false_alarms_per_1000_words=… ms_per_word=…
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTextStream>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <map>

#include "Checker.h"
#include "ContextChecks.h"
#include "LanguageData.h"
#include "SpellingTokens.h"

namespace {

QTextStream out(stdout);

QString sources_dir()
{
    const QByteArray cache = qgetenv("QUILLORY_CACHE");
    return cache.isEmpty() ? QDir::homePath() + QStringLiteral("/.cache/quillory/sources")
                           : QString::fromLocal8Bit(cache) + QStringLiteral("/sources");
}

// The words of a text as a request carries them.
QList<RequestWord> request_words(const QString &text)
{
    QStringList tokens;
    split_text_to_tokens(text, tokens);
    QList<RequestWord> words;
    bool separator = false;
    for (const QString &token : qAsConst(tokens)) {
        const QByteArray bytes = token.toLocal8Bit();
        if (!bytes.isEmpty() && is_ascii_alnum(bytes.constData())) {
            words.append({words.size() + 1, token, separator});
            separator = false;
        } else {
            for (const QChar c : token) {
                if (c.unicode() > 0x20 && c.unicode() < 0x7f && c != QLatin1Char('\''))
                    separator = true;
            }
        }
    }
    return words;
}

QList<Finding> check(Checker &checker, const QList<RequestWord> &words)
{
    QList<Finding> findings;
    checker.check(QStringLiteral("US"), words, findings);
    return findings;
}

struct Pair
{
    QString typed;
    QString wanted;
};

QList<Pair> misspellings(Hunspell &hunspell, int wanted)
{
    const QString path = sources_dir()
        + QStringLiteral("/@cspell/dict-en-common-misspellings-2.2.7/dict/dict-en.json");
    QFile file(path);
    QList<Pair> all;
    if (!file.open(QIODevice::ReadOnly)) {
        out << "spelling-quality: cannot read " << path << " (run scripts/setup)" << Qt::endl;
        return all;
    }
    const QJsonArray lines = QJsonDocument::fromJson(file.readAll())
                                 .object()[QStringLiteral("dictionaryDefinitions")]
                                 .toArray()
                                 .at(0)[QStringLiteral("suggestWords")]
                                 .toArray();
    for (const QJsonValue &v : lines) {
        const QStringList parts = v.toString().split(QStringLiteral("->"));
        if (parts.size() != 2)
            continue;
        const QString typed = parts[0].trimmed(), correct = parts[1].trimmed();
        const auto plain = [](const QString &w) {
            for (const QChar c : w) {
                if (c < QLatin1Char('a') || c > QLatin1Char('z'))
                    return false;
            }
            return !w.isEmpty();
        };
        if (plain(typed) && plain(correct))
            all.append({typed, correct});
    }
    QList<Pair> sample;
    const int step = std::max(1, all.size() / std::max(1, wanted));
    for (int i = 0; i < all.size() && sample.size() < wanted; i += step) {
        if (!hunspell.spell(all[i].typed.toStdString()) && hunspell.spell(all[i].wanted.toStdString()))
            sample.append(all[i]);
    }
    return sample;
}

QStringList held_out_sentences()
{
    QStringList sentences;
    for (int n = 90; n <= 99; ++n) {
        QFile file(sources_dir() + QStringLiteral("/nlp-corpus-4.4.0/builds/doc-%1.json").arg(n));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        for (const QJsonValue &s : QJsonDocument::fromJson(file.readAll()).array())
            sentences << s.toString();
    }
    return sentences;
}

// The confusion sets the copies are made with: each word and the word put in
// its place.
const std::map<QString, QString> kSwaps = {
    {"their", "there"}, {"there", "their"}, {"they're", "their"}, {"too", "to"},
    {"your", "you're"}, {"you're", "your"}, {"its", "it's"}, {"it's", "its"},
    {"then", "than"}, {"than", "then"}, {"where", "were"}, {"were", "where"},
    {"know", "no"}, {"write", "right"}, {"hear", "here"}, {"here", "hear"}, {"knew", "new"},
    {"quite", "quiet"}, {"quiet", "quite"}, {"lose", "loose"}, {"loose", "lose"},
    {"accept", "except"}, {"except", "accept"}, {"affect", "effect"}, {"effect", "affect"},
    {"weather", "whether"}, {"whether", "weather"}, {"piece", "peace"}, {"peace", "piece"},
    {"whose", "who's"}, {"break", "brake"}, {"passed", "past"}, {"past", "passed"},
    {"through", "threw"}, {"threw", "through"}, {"whole", "hole"}, {"meet", "meat"},
    {"off", "of"}, {"two", "too"}, {"by", "buy"}, {"buy", "by"}, {"which", "witch"},
    {"new", "knew"}, {"right", "write"}, {"advice", "advise"}, {"principle", "principal"},
    {"lead", "led"}, {"led", "lead"}, {"chose", "choose"}, {"choose", "chose"},
};

// Agreement broken: the word and what replaces it, given the word before.
QString broken(const QString &before, const QString &word)
{
    static const std::map<QString, QString> third = {
        {"goes", "go"}, {"has", "have"}, {"does", "do"}, {"is", "are"}, {"says", "say"},
        {"makes", "make"}, {"wants", "want"}, {"knows", "know"}, {"thinks", "think"},
        {"likes", "like"}, {"gets", "get"}, {"comes", "come"}, {"needs", "need"},
        {"seems", "seem"}, {"works", "work"}, {"looks", "look"}, {"takes", "take"}};
    static const std::map<QString, QString> plural = {
        {"go", "goes"}, {"have", "has"}, {"do", "does"}, {"are", "is"}, {"say", "says"},
        {"make", "makes"}, {"want", "wants"}, {"know", "knows"}, {"think", "thinks"},
        {"like", "likes"}, {"get", "gets"}, {"come", "comes"}, {"seem", "seems"},
        {"work", "works"}, {"look", "looks"}, {"take", "takes"}};
    const QString b = before.toLower();
    if (b == QLatin1String("he") || b == QLatin1String("she")) {
        const auto it = third.find(word);
        return it == third.end() ? QString() : it->second;
    }
    if (b == QLatin1String("they") || b == QLatin1String("we")) {
        const auto it = plural.find(word);
        return it == plural.end() ? QString() : it->second;
    }
    if (b == QLatin1String("an") && !word.isEmpty() && QStringLiteral("aeio").contains(word[0]))
        return QStringLiteral("a*"); // the article itself is replaced
    return QString();
}

struct Tally
{
    int copies = 0;
    int found = 0; // flagged at the word, the original first
    int flags = 0; // flags of the kind on the copies
};

// Prints, for margins from 0 to 10, how the confused-word check would do on
// the held-out sentences (a tool for choosing the margin).
int tune(Hunspell &hunspell)
{
    LanguageData data;
    QString message;
    if (!data.load(QStringLiteral(LANGUAGE_DATA_DIR), message))
        return 1;
    ContextChecks checks(data);
    std::vector<double> right_gains, wrong_gains, alarms;
    long words_seen = 0;
    for (const QString &sentence : held_out_sentences()) {
        const QList<RequestWord> words = request_words(sentence);
        std::vector<std::vector<std::string>> stretches(1);
        for (const RequestWord &w : words) {
            if (w.after_separator && !stretches.back().empty())
                stretches.emplace_back();
            const std::string text = w.text.toLower().toStdString();
            stretches.back().push_back(hunspell.spell(w.text.toStdString()) ? text : std::string());
            ++words_seen;
        }
        for (std::vector<std::string> &stretch : stretches) {
            for (size_t i = 0; i < stretch.size(); ++i) {
                std::string better;
                const double gain = checks.best_alternative(stretch, i, better);
                if (gain > -1e8)
                    alarms.push_back(gain);
                const auto swap = kSwaps.find(QString::fromStdString(stretch[i]));
                if (swap == kSwaps.end())
                    continue;
                std::vector<std::string> copy = stretch;
                copy[i] = swap->second.toStdString();
                const double back = checks.best_alternative(copy, i, better);
                (better == stretch[i] ? right_gains : wrong_gains).push_back(back);
            }
        }
    }
    const size_t copies = right_gains.size() + wrong_gains.size();
    for (double margin = 0; margin <= 10; margin += 0.5) {
        const auto above = [margin](const std::vector<double> &v) {
            return std::count_if(v.begin(), v.end(), [margin](double g) { return g > margin; });
        };
        const long tp = above(right_gains), fp = above(wrong_gains) + above(alarms);
        out << "margin=" << margin << " recall=" << double(tp) / double(std::max<size_t>(copies, 1))
            << " precision=" << double(tp) / double(std::max<long>(tp + fp, 1))
            << " false_alarms_per_1000_words=" << 1000.0 * double(above(alarms)) / double(words_seen)
            << '\n';
    }
    out << "copies=" << copies << Qt::endl;
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    int pairs_wanted = 1500;
    QString text;
    const QStringList args = app.arguments();
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args[i] == QLatin1String("--pairs"))
            pairs_wanted = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--text"))
            text = args[i + 1];
    }
    const bool show_misses = args.contains(QStringLiteral("--misses"));
    if (args.contains(QStringLiteral("--tune"))) {
        Hunspell hunspell(DICTIONARY_DIR "/en_US.aff", DICTIONARY_DIR "/en_US.dic");
        return tune(hunspell);
    }

    Checker checker(QStringLiteral(DICTIONARY_DIR), 1);
    QString message;
    if (!checker.load_language_data(QStringLiteral(LANGUAGE_DATA_DIR), message)) {
        out << "spelling-quality: " << message << Qt::endl;
        return 1;
    }
    if (!text.isEmpty()) {
        const QList<RequestWord> words = request_words(text);
        for (const Finding &f : check(checker, words))
            out << words[f.id - 1].text << ' ' << f.code << ": " << f.suggestions.join(", ") << '\n';
        // The confused-word check's view of each word (one stretch).
        LanguageData data;
        data.load(QStringLiteral(LANGUAGE_DATA_DIR), message);
        const ContextChecks checks(data);
        std::vector<std::string> stretch;
        for (const RequestWord &w : words)
            stretch.push_back(w.text.toLower().toStdString());
        for (size_t i = 0; i < stretch.size(); ++i) {
            std::string better;
            const double gain = checks.best_alternative(stretch, i, better);
            if (gain > -1e8)
                out << QString::fromStdString(stretch[i]) << " -> " << QString::fromStdString(better)
                    << ' ' << gain << '\n';
        }
        out.flush();
        return 0;
    }

    // Misspellings.
    Hunspell hunspell(DICTIONARY_DIR "/en_US.aff", DICTIONARY_DIR "/en_US.dic");
    const QList<Pair> pairs = misspellings(hunspell, pairs_wanted);
    if (pairs.isEmpty())
        return 1;
    int at1 = 0, at5 = 0, h1 = 0, h5 = 0;
    qint64 checking_ns = 0;
    for (const Pair &p : pairs) {
        QElapsedTimer timer;
        timer.start();
        const QList<Finding> findings = check(checker, {{1, p.typed, false}});
        checking_ns += timer.nsecsElapsed();
        const QStringList ours = findings.isEmpty() ? QStringList() : findings.first().suggestions;
        const int rank = ours.indexOf(p.wanted);
        at1 += rank == 0;
        at5 += rank >= 0 && rank < 5;
        QStringList theirs;
        for (const std::string &s : hunspell.suggest(p.typed.toStdString()))
            theirs << QString::fromStdString(s);
        const int their_rank = theirs.indexOf(p.wanted);
        if (show_misses && rank != 0)
            out << "miss " << p.typed << " -> " << p.wanted << ": " << ours.join(QLatin1Char(','))
                << " | hunspell: " << theirs.join(QLatin1Char(',')) << '\n';
        h1 += their_rank == 0;
        h5 += their_rank >= 0 && their_rank < 5;
    }

    // Confused words and grammar.
    const QStringList sentences = held_out_sentences();
    Tally c, g;
    int alarms = 0, correct_words = 0;
    for (const QString &sentence : sentences) {
        const QList<RequestWord> words = request_words(sentence);
        const QList<Finding> findings = check(checker, words);
        QSet<int> misspelled;
        for (const Finding &f : findings) {
            if (f.code == QLatin1String("c") || f.code == QLatin1String("g"))
                ++alarms;
            else
                misspelled.insert(f.id);
        }
        correct_words += words.size() - misspelled.size();

        // One copy per kind: the first word that can be changed.
        bool swapped = false, broke = false;
        for (int i = 0; i < words.size() && !(swapped && broke); ++i) {
            const QString w = words[i].text;
            QList<RequestWord> copy = words;
            Tally *tally = nullptr;
            QString original;
            int at = i;
            const auto swap = kSwaps.find(w);
            if (!swapped && swap != kSwaps.end() && !misspelled.contains(words[i].id)) {
                copy[i].text = swap->second;
                tally = &c;
                original = w;
                swapped = true;
            } else if (!broke && i > 0 && !words[i].after_separator) {
                const QString change = broken(words[i - 1].text, w);
                if (change.isEmpty())
                    continue;
                if (change == QLatin1String("a*")) {
                    at = i - 1;
                    original = words[at].text;
                    copy[at].text = words[at].text.left(1);
                } else {
                    original = w;
                    copy[i].text = change;
                }
                tally = &g;
                broke = true;
            } else {
                continue;
            }
            ++tally->copies;
            const QString code = tally == &c ? QStringLiteral("c") : QStringLiteral("g");
            for (const Finding &f : check(checker, copy)) {
                if (f.code != code)
                    continue;
                ++tally->flags;
                if (f.id == words[at].id && !f.suggestions.isEmpty()
                    && f.suggestions.first().compare(original, Qt::CaseInsensitive) == 0)
                    ++tally->found;
            }
        }
    }

    const auto ratio = [](int a, int b) { return QString::number(b ? double(a) / b : 0, 'f', 3); };
    out << "misspellings: " << pairs.size() << " sentences: " << sentences.size()
        << " c copies: " << c.copies << " flags: " << c.flags << " g copies: " << g.copies
        << " flags: " << g.flags << '\n';
    out << "recall1=" << ratio(at1, pairs.size()) << " recall5=" << ratio(at5, pairs.size())
        << " hunspell_recall1=" << ratio(h1, pairs.size())
        << " hunspell_recall5=" << ratio(h5, pairs.size())
        << " c_precision=" << ratio(c.found, c.flags) << " c_recall=" << ratio(c.found, c.copies)
        << " g_precision=" << ratio(g.found, g.flags) << " g_recall=" << ratio(g.found, g.copies)
        << " false_alarms_per_1000_words="
        << QString::number(correct_words ? 1000.0 * alarms / correct_words : 0, 'f', 2)
        << " ms_per_word=" << QString::number(double(checking_ns) / 1e6 / pairs.size(), 'f', 2)
        << Qt::endl;
    return 0;
}
