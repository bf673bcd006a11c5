// The words that prediction never offers: vulgar words and slurs.
//
// WordNet 3.0 tags a sense with a usage domain through a ";u" pointer from
// the sense's synset (or, when the pointer's source word number is not zero,
// from that one word of it) to the synset naming the domain. Three domain
// synsets of data.noun mark offensive use (each lists its members with "-u"
// pointers back):
//   07124340  obscenity, smut, vulgarism, filth, dirty_word
//   06718862  ethnic_slur
//   06717170  disparagement, depreciation, derogation
// A word is left out when every one of its senses carries such a pointer, so
// a word with any ordinary sense ("cock", "paddy", "taco", "tom") stays. An
// inflected word that may come from a word with an ordinary sense stays too
// ("screwing" is a marked noun, but also a form of "screw"; "spikes" is not a
// plural of the slur "spik"). The list file next to this one adds what
// WordNet does not mark and keeps given names that WordNet knows only as
// slurs.
#include "DataGen.h"

#include <QDebug>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace datagen {

namespace {

const char *const kOffensiveDomains[] = {"07124340", "06718862", "06717170"};

struct SenseCount {
    unsigned all = 0;
    unsigned marked = 0;
};

// Adds the senses of one WordNet data file to `senses`.
bool readSenses(const QString &path, std::unordered_map<std::string, SenseCount> &senses)
{
    std::unordered_map<std::string, WordNetSynset> synsets;
    if (!readWordNetData(path, synsets))
        return false;
    for (const auto &kv : synsets) {
        const WordNetSynset &s = kv.second;
        std::vector<bool> marked(s.words.size(), false);
        for (size_t i = 0; i + 3 < s.pointers.size(); i += 4) {
            const std::string *p = &s.pointers[i];
            if (p[0] != ";u" || p[2] != "n"
                || std::find(std::begin(kOffensiveDomains), std::end(kOffensiveDomains), p[1])
                       == std::end(kOffensiveDomains))
                continue;
            // The source word's number, 0 for the whole synset.
            const size_t source = std::strtoul(p[3].substr(0, 2).c_str(), nullptr, 16);
            if (source == 0)
                marked.assign(s.words.size(), true);
            else if (source <= s.words.size())
                marked[source - 1] = true;
        }
        for (size_t k = 0; k < s.words.size(); ++k) {
            SenseCount &c = senses[toLower(s.words[k])];
            ++c.all;
            c.marked += marked[k] ? 1 : 0;
        }
    }
    return true;
}

bool endsWith(const std::string &w, const char *suffix)
{
    const size_t n = std::strlen(suffix);
    return w.size() > n && w.compare(w.size() - n, n, suffix) == 0;
}

} // namespace

std::vector<std::string> baseForms(std::string w, bool derived)
{
    std::vector<std::string> out;
    if (endsWith(w, "'"))
        w.pop_back(); // "-in'"
    if (endsWith(w, "'s"))
        w.resize(w.size() - 2);
    out.push_back(w);
    std::vector<const char *> toY = {"ies", "ied", "ier", "iest"};
    std::vector<const char *> suffixes = {"s", "es", "ing", "in", "ed", "er", "ers"};
    if (derived) {
        toY.insert(toY.end(), {"ily", "iness"});
        suffixes.push_back("y");
    }
    for (const char *suffix : toY)
        if (endsWith(w, suffix))
            out.push_back(w.substr(0, w.size() - std::strlen(suffix)) + 'y');
    for (const char *suffix : suffixes) {
        if (!endsWith(w, suffix) || w.size() < std::strlen(suffix) + 3)
            continue;
        const std::string stem = w.substr(0, w.size() - std::strlen(suffix));
        out.push_back(stem);
        if (*suffix != 's') {
            out.push_back(stem + 'e');
            const size_t n = stem.size();
            if (stem[n - 1] == stem[n - 2]) // "shitting": the doubled consonant
                out.push_back(stem.substr(0, n - 1));
        }
    }
    return out;
}

bool PredictionFilter::excludes(const std::string &word) const
{
    const std::string w = toLower(word);
    // A listed word is found through two endings, derived ones included
    // ("bitchiness", "bitchy", "bitch").
    const std::vector<std::string> bases = baseForms(w, true);
    std::vector<std::string> forms = bases;
    for (size_t i = 1; i < bases.size(); ++i) {
        const std::vector<std::string> more = baseForms(bases[i], true);
        forms.insert(forms.end(), more.begin() + 1, more.end());
    }
    auto isOrdinary = [this](const std::string &part) {
        for (const std::string &b : baseForms(part, false))
            if (ordinary.count(b))
                return true;
        return false;
    };
    for (const std::string &f : forms) {
        if (listed.count(f))
            return true;
        // A listed word joined to an ordinary one: "<listed>head", "horse<listed>".
        for (const std::string &l : listed) {
            if (f.size() < l.size() + 3)
                continue;
            if ((f.compare(0, l.size(), l) == 0 && isOrdinary(f.substr(l.size())))
                || (f.compare(f.size() - l.size(), l.size(), l) == 0
                    && ordinary.count(f.substr(0, f.size() - l.size()))))
                return true;
        }
    }
    // A word that WordNet marks, through inflections only; a form of an
    // ordinary word stays ("spikes" and "japed" are not forms of slurs).
    if (isOrdinary(w))
        return false;
    for (const std::string &b : baseForms(w, false))
        if (marked.count(b))
            return true;
    return false;
}

int buildPredictionFilter(const Sources &src, const QString &listPath, PredictionFilter &filter)
{
    std::unordered_map<std::string, SenseCount> senses;
    for (const char *pos : {"noun", "verb", "adj", "adv"})
        if (!readSenses(src.wordnet + QStringLiteral("/data.") + QLatin1String(pos), senses))
            return -1;
    std::vector<std::string> lines;
    if (!readLines(listPath, lines))
        return -1;
    std::set<std::string> keep;
    for (const std::string &line : lines) {
        const std::vector<std::string> f = splitWhite(line.substr(0, line.find('#')));
        if (f.empty())
            continue;
        if (f.size() != 2 || (f[0] != "exclude" && f[0] != "keep")) {
            qCritical() << "datagen::buildPredictionFilter - bad line in" << listPath << line.c_str();
            return -1;
        }
        (f[0] == "keep" ? keep : filter.listed).insert(toLower(f[1]));
    }

    // Words with an ordinary sense, and the words whose senses are all marked
    // unless the word is a form of a word with an ordinary sense.
    std::vector<std::string> allMarked;
    for (const auto &kv : senses) {
        if (kv.second.marked < kv.second.all)
            filter.ordinary.insert(kv.first);
        else if (kv.first.find('_') == std::string::npos && !keep.count(kv.first))
            allMarked.push_back(kv.first);
    }
    for (const std::string &w : allMarked) {
        bool formOfOrdinary = false;
        const std::vector<std::string> bases = baseForms(w, false);
        for (size_t i = 1; i < bases.size(); ++i)
            formOfOrdinary = formOfOrdinary || filter.ordinary.count(bases[i]);
        if (!formOfOrdinary)
            filter.marked.insert(w);
    }
    qDebug() << "datagen::buildPredictionFilter - words marked in WordNet" << filter.marked.size()
             << "listed" << filter.listed.size() << "kept names" << keep.size();
    return 0;
}

} // namespace datagen
