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
//   sentences per 1,000 of their correctly spelled words;
// - speed: the time of one check of a word alone (ms_per_word), and of one
//   text of 3,000 characters of held-out sentences with 30 misspellings
//   (text_ms), every suggestion included, on a checker that has not seen
//   its words before;
// - meanings: the share of the suggestions for the misspellings (and of the
//   first suggestions) that the reply gives at least one meaning.
//
// Usage: spelling-quality [--pairs N] [--offset N] [--misses] [--bare] [--text TEXT]
//   --pairs   misspellings sampled (default 1500)
//   --offset  where the sample starts (below its step: the number of
//             pairs over N): the default sample (0) is the one the ranking
//             was developed on; others are held out of that work
//   --misses  print each misspelling whose correction is not suggested first
//   --bare    print each suggestion that comes without a meaning
//   --text    only print the findings for TEXT
// The last line holds the figures:
//   recall1=… recall5=… hunspell_recall1=… hunspell_recall5=… c_precision=…
//   c_recall=… g_precision=… g_recall=… false_alarms_per_1000_words=… ms_per_word=…
//   text_ms=… meaning_share=… first_meaning_share=…
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QTextStream>

#include <hunspell/hunspell.hxx>

#include <algorithm>
#include <map>

#include "Checker.h"
#include "ContextChecks.h"
#include "LanguageData.h"
#include "Sources.h"
#include "SpellingTokens.h"
#include "Suggester.h"

namespace {

QTextStream out(stdout);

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

// The lower-case one-word pairs of the misspellings list.
QList<Pair> all_misspellings()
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
    return all;
}

// Every Nth pair from the offset on (N such that about `wanted` are taken)
// whose misspelling Hunspell rejects and whose correction it accepts.
QList<Pair> sample(const QList<Pair> &all, Hunspell &hunspell, int wanted, int offset)
{
    QList<Pair> taken;
    const int step = std::max(1, all.size() / std::max(1, wanted));
    for (int i = offset; i < all.size() && taken.size() < wanted; i += step) {
        if (!hunspell.spell(all[i].typed.toStdString()) && hunspell.spell(all[i].wanted.toStdString()))
            taken.append(all[i]);
    }
    return taken;
}

// About 3,000 characters of held-out sentences with 30 of their words
// misspelled: as the list misspells them where it has the word, else with
// two letters reversed. The words misspelled are spread over the text.
QString misspelled_text(const QList<Pair> &all, Hunspell &hunspell)
{
    constexpr int kChars = 3000, kMisspellings = 30;
    QHash<QString, QString> misspelling;
    for (const Pair &p : all)
        misspelling.insert(p.wanted, p.typed);
    QString text;
    for (const QString &sentence : held_out_sentences()) {
        if (text.size() + sentence.size() + 1 > kChars)
            break;
        text += sentence + QLatin1Char(' ');
    }
    QList<int> starts; // of words of four letters or more, in lower case
    const QRegularExpression word(QStringLiteral("\\b[a-z]{4,}\\b"));
    for (auto it = word.globalMatch(text); it.hasNext();)
        starts << it.next().capturedStart();
    const int step = std::max(1, starts.size() / kMisspellings);
    int changed = 0;
    for (int k = starts.size() - 1; k >= 0 && changed < kMisspellings; k -= step) {
        const QRegularExpressionMatch m = word.match(text, starts[k]);
        QString wrong = misspelling.value(m.captured());
        if (wrong.isEmpty()) {
            const QString right = m.captured();
            wrong = right.left(1) + right[2] + right[1] + right.mid(3);
        }
        if (hunspell.spell(wrong.toStdString()))
            continue;
        text.replace(m.capturedStart(), m.capturedLength(), wrong);
        ++changed;
    }
    return text;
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

// Chooses the edit costs on a sample of misspellings by coordinate search,
// printing each better set found (a tool for choosing the defaults; run it
// on the development sample only).
int tune_costs(Hunspell &hunspell, const QList<Pair> &pairs)
{
    LanguageData data;
    QString message;
    if (!data.load(QStringLiteral(LANGUAGE_DATA_DIR), message))
        return 1;
    Suggester suggester(data);
    const auto accepted = [&hunspell](const std::string &w) {
        if (w.find(' ') != std::string::npos)
            return hunspell.spell(w.substr(0, w.find(' '))) && hunspell.spell(w.substr(w.find(' ') + 1));
        return hunspell.spell(w);
    };
    // Found first, and within the first five, as the checker ranks them.
    const auto measure = [&](const EditCosts &costs) {
        suggester.set_costs(costs);
        double found = 0;
        for (const Pair &p : pairs) {
            int rank = 0;
            for (const ScoredWord &c : suggester.candidates(p.typed.toStdString(), 10)) {
                if (!accepted(c.text))
                    continue;
                if (c.text == p.wanted.toStdString()) {
                    found += (rank == 0 ? 1.0 : 0) + (rank < 5 ? 0.5 : 0);
                    break;
                }
                if (++rank >= 5)
                    break;
            }
        }
        return found / double(pairs.size());
    };
    EditCosts best;
    double best_value = measure(best);
    const auto show = [&](const EditCosts &c, double value) {
        out << "value=" << value << " vowel_for_vowel=" << c.vowel_for_vowel
            << " sound_alike=" << c.sound_alike << " letter_for_letter=" << c.letter_for_letter
            << " first_letter=" << c.first_letter << " doubled=" << c.doubled
            << " apostrophe=" << c.apostrophe << " digraph=" << c.digraph << " vowel=" << c.vowel
            << " consonant=" << c.consonant << " last_typed=" << c.last_typed
            << " reversal=" << c.reversal << " split=" << c.split
            << " sounding_alike=" << c.sounding_alike
            << " weight=" << c.weight << Qt::endl;
    };
    show(best, best_value);
    double EditCosts::*const fields[] = {
        &EditCosts::vowel_for_vowel, &EditCosts::sound_alike, &EditCosts::letter_for_letter,
        &EditCosts::first_letter, &EditCosts::doubled, &EditCosts::apostrophe,
        &EditCosts::digraph, &EditCosts::vowel, &EditCosts::consonant, &EditCosts::last_typed,
        &EditCosts::reversal, &EditCosts::split, &EditCosts::sounding_alike, &EditCosts::weight};
    for (int round = 0; round < 3; ++round) {
        bool better = false;
        for (double EditCosts::*field : fields) {
            for (double factor : {0.6, 0.8, 1.25, 1.6}) {
                EditCosts trial = best;
                trial.*field *= factor;
                const double value = measure(trial);
                if (value > best_value + 1e-9) {
                    best = trial;
                    best_value = value;
                    better = true;
                    show(best, best_value);
                }
            }
        }
        if (!better)
            break;
    }
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("*.debug=false"));
    int pairs_wanted = 1500, offset = 0;
    QString text;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const bool valued = i + 1 < args.size();
        if (args[i] == QLatin1String("--pairs") && valued)
            pairs_wanted = args[++i].toInt();
        else if (args[i] == QLatin1String("--offset") && valued)
            offset = args[++i].toInt();
        else if (args[i] == QLatin1String("--text") && valued)
            text = args[++i];
    }
    const bool show_misses = args.contains(QStringLiteral("--misses"));
    const bool show_bare = args.contains(QStringLiteral("--bare"));
    if (args.contains(QStringLiteral("--tune"))) {
        Hunspell hunspell(DICTIONARY_DIR "/en_US.aff", DICTIONARY_DIR "/en_US.dic");
        return tune(hunspell);
    }

    if (args.contains(QStringLiteral("--tune-costs"))) {
        Hunspell hunspell(DICTIONARY_DIR "/en_US.aff", DICTIONARY_DIR "/en_US.dic");
        return tune_costs(hunspell, sample(all_misspellings(), hunspell, pairs_wanted, offset));
    }

    Checker checker(QStringLiteral(DICTIONARY_DIR), 1);
    QString message;
    if (!checker.load_language_data(QStringLiteral(LANGUAGE_DATA_DIR), message)) {
        out << "spelling-quality: " << message << Qt::endl;
        return 1;
    }
    for (const char *file : {"words-descriptions1.txt", "words-descriptions2.txt"}) {
        if (checker.load_descriptions(QStringLiteral(LANGUAGE_DATA_DIR "/db/") + QLatin1String(file)) < 0)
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

    // The first check waits for the language data and its indexes.
    QElapsedTimer timer;
    timer.start();
    check(checker, {{1, QStringLiteral("teh"), false}});
    out << "language data and indexes ready in " << timer.elapsed() << " ms" << Qt::endl;

    Hunspell hunspell(DICTIONARY_DIR "/en_US.aff", DICTIONARY_DIR "/en_US.dic");
    const QList<Pair> all = all_misspellings();
    const QList<Pair> pairs = sample(all, hunspell, pairs_wanted, offset);
    if (pairs.isEmpty())
        return 1;

    // One text of 3,000 characters with 30 misspellings, as the editor
    // sends it, before any of its words were asked for.
    const QList<RequestWord> text_words = request_words(misspelled_text(all, hunspell));
    timer.restart();
    const QList<Finding> text_findings = check(checker, text_words);
    const double text_ms = double(timer.nsecsElapsed()) / 1e6;
    int bare = 0;
    for (const Finding &f : text_findings)
        bare += f.suggestions.isEmpty();
    out << "the text: " << text_words.size() << " words, " << text_findings.size()
        << " reported, " << bare << " without suggestions" << Qt::endl;

    // Misspellings.
    int at1 = 0, at5 = 0, h1 = 0, h5 = 0;
    int shown = 0, with_meaning = 0, firsts = 0, first_with_meaning = 0;
    qint64 checking_ns = 0;
    for (const Pair &p : pairs) {
        timer.restart();
        const QList<Finding> findings = check(checker, {{1, p.typed, false}});
        checking_ns += timer.nsecsElapsed();
        const QStringList ours = findings.isEmpty() ? QStringList() : findings.first().suggestions;
        const int rank = ours.indexOf(p.wanted);
        at1 += rank == 0;
        at5 += rank >= 0 && rank < 5;
        shown += ours.size();
        firsts += !ours.isEmpty();
        for (int i = 0; i < ours.size(); ++i) {
            const bool meant = !checker.descriptions(ours[i]).isEmpty();
            with_meaning += meant;
            first_with_meaning += i == 0 && meant;
            if (show_bare && !meant)
                out << "bare " << ours[i] << (i == 0 ? " (first)" : "") << '\n';
        }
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
    out << "misspellings: " << pairs.size() << " of " << all.size() << " sentences: " << sentences.size()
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
        << " text_ms=" << QString::number(text_ms, 'f', 1)
        << " meaning_share=" << ratio(with_meaning, shown)
        << " first_meaning_share=" << ratio(first_with_meaning, firsts)
        << Qt::endl;
    return 0;
}
