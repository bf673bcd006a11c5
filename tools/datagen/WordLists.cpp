// Word lists: the vocabulary, the capitalisation and abbreviation lists and
// the British/American spelling pairs.
#include "DataGen.h"

#include <QDebug>
#include <QDir>

#include <algorithm>
#include <cstring>

namespace datagen {

namespace {

// SCOWL variant files whose numeric suffix is above this are skipped.
const int kVariantSize = 60;
// Forms of "I" go into the vocabulary and the capital list whether or not the dictionaries hold
// them.
const char *const kIForms[] = {"i", "i'm", "i'd", "i'll", "i've"};

// Adds every non-empty line to out, keeping what out already holds, and the set drops duplicates;
// returns false only when readLines fails.
bool readSet(const QString &path, std::set<std::string> &out)
{
    std::vector<std::string> lines;
    if (!readLines(path, lines))
        return false;
    for (std::string &l : lines)
        if (!l.empty())
            out.insert(std::move(l));
    return true;
}

// The "'s" is stripped before the letters are checked: "Paris's" has n = 7, becomes 5 and checks
// "Paris". After stripping at least two letters must remain, so "A" and "A's" are rejected.
bool isCapitalised(const std::string &w) // [A-Z][a-z]+('s)?
{
    size_t n = w.size();
    if (n >= 3 && w.compare(n - 2, 2, "'s") == 0)
        n -= 2;
    if (n < 2 || w[0] < 'A' || w[0] > 'Z')
        return false;
    for (size_t i = 1; i < n; ++i)
        if (w[i] < 'a' || w[i] > 'z')
            return false;
    return true;
}

// The two-letter minimum keeps single capitals such as "I" out of the abbreviations.
bool isAllCapitals(const std::string &w)
{
    return w.size() >= 2 && std::all_of(w.begin(), w.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// Replaces the text at pos (len bytes) with rep.
std::string replaced(const std::string &w, size_t pos, size_t len, const char *rep)
{
    std::string out = w;
    out.replace(pos, len, rep);
    return out;
}

// American spellings a British spelling may have, by the usual rules.
std::vector<std::string> americanCandidates(const std::string &b)
{
    // Each rule rewrites one occurrence at a time, giving one candidate per match: "colour" yields
    // "color" from "our" and "collour" from "l" to "ll".
    static const std::pair<const char *, const char *> rules[] = {
        {"our", "or"},   {"tre", "ter"}, {"tred", "tered"}, {"tring", "tering"},
        {"is", "iz"},    {"ys", "yz"},   {"ll", "l"},       {"ogue", "og"},
        {"ence", "ense"}, {"ae", "e"},   {"oe", "e"},       {"programme", "program"},
        {"l", "ll"},
    };
    std::vector<std::string> out;
    for (const auto &rule : rules) {
        const size_t len = std::strlen(rule.first);
        // The search restarts one byte past the match, so overlapping occurrences give candidates
        // too.
        for (size_t pos = b.find(rule.first); pos != std::string::npos; pos = b.find(rule.first, pos + 1))
            out.push_back(replaced(b, pos, len, rule.second));
    }
    return out;
}

// Pairs that no rule makes, with their usual inflections.
const std::pair<const char *, const char *> kTellingPairs[] = {
    {"aeroplane", "airplane"}, {"aeroplanes", "airplanes"},
    {"aluminium", "aluminum"},
    {"cheque", "check"},       {"cheques", "checks"},
    {"chequebook", "checkbook"}, {"chequebooks", "checkbooks"},
    {"programme", "program"},  {"programmes", "programs"},
    {"programmed", "programmed"},
    {"tyre", "tire"},          {"tyres", "tires"},
    {"gaol", "jail"},          {"gaols", "jails"}, {"gaoler", "jailer"}, {"gaolers", "jailers"},
    {"yoghourt", "yogurt"},    {"yoghourts", "yogurts"},
    {"yoghurt", "yogurt"},     {"yoghurts", "yogurts"},
    {"grey", "gray"},          {"greys", "grays"}, {"greyer", "grayer"}, {"greyest", "grayest"},
    {"plough", "plow"},        {"ploughs", "plows"}, {"ploughed", "plowed"}, {"ploughing", "plowing"},
    {"mould", "mold"},         {"moulds", "molds"}, {"mouldy", "moldy"},
    {"kerb", "curb"},          {"kerbs", "curbs"},
    {"pyjamas", "pajamas"},    {"sceptic", "skeptic"}, {"sceptical", "skeptical"},
    {"sceptics", "skeptics"},  {"scepticism", "skepticism"},
    {"draught", "draft"},      {"draughts", "drafts"},
    {"manoeuvre", "maneuver"}, {"manoeuvres", "maneuvers"}, {"manoeuvred", "maneuvered"},
    {"manoeuvring", "maneuvering"},
};

} // namespace

// Fills lists.british, vocabulary, ordinary and toBritish, and writes the capital, abbreviation
// and spelling-pair files; returns -1 when a source can't be read or a file can't be written.
int buildWordLists(const Sources &src, WordLists &lists, const QString &out)
{
    std::set<std::string> american; // wamerican-large entries as written
    if (!readSet(src.dict + QStringLiteral("/british-english-large"), lists.british)
        || !readSet(src.dict + QStringLiteral("/american-english-large"), american))
        return -1;

    std::set<std::string> &ordinary = lists.ordinary;
    std::set<std::string> capitals, abbreviations;
    // Both spellings feed the vocabulary in lower case, and each word's case decides its class:
    // all lower-case means ordinary, one leading capital means a name, all capitals means an
    // abbreviation. Any other mix only reaches the vocabulary.
    for (const auto *list : {&lists.british, &american}) {
        for (const std::string &w : *list) {
            if (!isPlainWord(w))
                continue;
            const std::string lower = toLower(w);
            lists.vocabulary.insert(lower);
            if (lower == w)
                ordinary.insert(w);
            else if (isCapitalised(w))
                capitals.insert(lower);
            else if (isAllCapitals(w))
                abbreviations.insert(lower);
        }
    }
    for (const char *w : kIForms)
        lists.vocabulary.insert(w);

    std::string capitalText, abbrText;
    std::set<std::string> capitalWords;
    // A name that is also an ordinary word (both "Bill" and "bill") isn't listed as always
    // capitalised.
    for (const std::string &w : capitals)
        if (!ordinary.count(w))
            capitalWords.insert(w);
    for (const char *w : kIForms)
        capitalWords.insert(w);
    for (const std::string &w : capitalWords)
        capitalText += w + '\n';
    // An abbreviation is written only if it is neither an ordinary word nor already on the capital
    // list.
    for (const std::string &w : abbreviations)
        if (!ordinary.count(w) && !capitalWords.count(w))
            abbrText += w + '\n';

    // British/American pairs from SCOWL's variant-only lists.
    std::set<std::string> britishOnly, americanOnly;
    const QDir scowl(src.dict + QStringLiteral("/scowl"));
    // The name sort gives a stable read order; the suffix after the last dot is the size, and a
    // suffix that isn't a number reads as 0 and is kept.
    for (const QString &name : scowl.entryList(QStringList() << QStringLiteral("british-words.*")
                                                             << QStringLiteral("american-words.*"),
                                               QDir::Files, QDir::Name)) {
        // Sizes up to 60: the spellings of everyday words.
        if (name.section(QLatin1Char('.'), -1).toInt() > kVariantSize)
            continue;
        std::set<std::string> words;
        if (!readSet(scowl.filePath(name), words))
            return -1;
        // The file name's prefix decides which side the words go to.
        auto &target = name.startsWith(QLatin1String("british")) ? britishOnly : americanOnly;
        // Only all-lower-case words are taken, so names never form a pair.
        for (const std::string &w : words)
            if (isPlainWord(w) && toLower(w) == w)
                target.insert(w);
    }
    std::map<std::string, std::string> pairs;
    for (const std::string &b : britishOnly) {
        std::vector<std::string> candidates = americanCandidates(b);
        // Words that need two rules ("colourise" -> "colorize").
        const size_t firstRound = candidates.size();
        // The second round runs only over the first-round candidates, since firstRound was fixed
        // before the vector grew.
        for (size_t i = 0; i < firstRound; ++i)
            for (std::string &c : americanCandidates(candidates[i]))
                candidates.push_back(std::move(c));
        for (const std::string &a : candidates) {
            // The a != b test drops a candidate that rules applied in turn have turned back into
            // the British word.
            if (a != b && americanOnly.count(a)) {
                // The first candidate found in the American list wins; emplace keeps any pair
                // already present.
                pairs.emplace(b, a);
                break;
            }
        }
    }
    // Table pairs override rule-made ones through operator[]; entries with the same spelling on
    // both sides, such as "programmed", are skipped.
    for (const auto &p : kTellingPairs)
        if (std::string(p.first) != p.second)
            pairs[p.first] = p.second;

    // One pair per line, "british american", sorted by the British word. An
    // American word that is also an ordinary British word ("check", "tire",
    // "program") must not be respelled British: such pairs go one way only,
    // which the table says with a closing pair of the word with itself (a
    // later pair replaces an earlier one when the table is read).
    std::string variantText, selfPairs;
    std::set<std::string> selfWords;
    for (const auto &p : pairs) {
        variantText += p.first + ' ' + p.second + '\n';
        // The reverse mapping is stored only when the American word is not itself a British word;
        // otherwise a self pair is queued once per word.
        if (lists.british.count(p.second) == 0)
            lists.toBritish[p.second] = p.first;
        else if (selfWords.insert(p.second).second)
            selfPairs += p.second + ' ' + p.second + '\n';
    }
    // Self pairs go after every ordinary pair, so when the table is read they replace the reverse
    // entries.
    variantText += selfPairs;

    qDebug() << "datagen::buildWordLists - vocabulary" << lists.vocabulary.size() << "capitals"
             << capitalWords.size() << "spelling pairs" << pairs.size();
    // The writes stop at the first failure, so later files are not written.
    if (!writeFile(out, QStringLiteral("wp/uni.capital.txt"), capitalText)
        || !writeFile(out, QStringLiteral("wp/uni.abbr.txt"), abbrText)
        || !writeFile(out, QStringLiteral("wp/british-american.txt"), variantText))
        return -1;
    return 0;
}

} // namespace datagen
