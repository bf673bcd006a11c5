// Word descriptions from the WordNet glosses, the most used senses first.
// An inflected form without senses of its own ("worlds", "ate", "fatter")
// gets those of its base form in the parts of speech it inflects.
#include "DataGen.h"
#include "Inflections.h"

#include <QDebug>

#include <algorithm>

namespace datagen {

namespace {

const size_t kMaxDescriptions = 3;
const size_t kMaxLine = 1000; // the reader copies lines into 1024 bytes

// The gloss up to its first example, as a sentence.
std::string description(const std::string &gloss)
{
    std::string d = gloss.substr(0, gloss.find("; \""));
    while (!d.empty() && (d.back() == ' ' || d.back() == ';' || d.back() == ','))
        d.pop_back();
    size_t start = d.find_first_not_of(' ');
    if (start == std::string::npos)
        return std::string();
    d.erase(0, start);
    if (d[0] >= 'a' && d[0] <= 'z')
        d[0] = char(d[0] - 'a' + 'A');
    if (d.back() != '.')
        d += '.';
    return d;
}

const char *const kParts[kPartsOfSpeech] = {"noun", "verb", "adj", "adv"};

// WordNet's irregular forms ("noun.exc", ...: the form, then its lemmas).
bool readIrregularForms(const Sources &src, WordNetMorphology &out)
{
    for (int p = 0; p < kPartsOfSpeech; ++p) {
        std::vector<std::string> irregular;
        if (!readLines(src.wordnet + QLatin1Char('/') + QLatin1String(kParts[p]) + QStringLiteral(".exc"),
                       irregular))
            return false;
        for (const std::string &line : irregular) {
            const std::vector<std::string> f = splitWhite(line);
            if (f.size() >= 2)
                out.irregular[p][f[0]].assign(f.begin() + 1, f.end());
        }
    }
    return true;
}

} // namespace

// Tagged sense counts ("cntlist.rev": sense key, sense number, count) by
// lemma, part of speech (1 noun, 2 verb, 3 adjective, 4 adverb) and sense
// number within it.
bool readSenseCounts(const Sources &src, std::map<std::string, unsigned> &out)
{
    std::vector<std::string> lines;
    if (!readLines(src.wordnet + QStringLiteral("/cntlist.rev"), lines))
        return false;
    for (const std::string &line : lines) {
        const std::vector<std::string> f = splitWhite(line);
        const size_t percent = f.empty() ? std::string::npos : f[0].find('%');
        if (f.size() < 3 || percent == std::string::npos || percent + 1 >= f[0].size())
            continue;
        char pos = f[0][percent + 1];
        if (pos == '5')
            pos = '3'; // a satellite adjective is an adjective
        out[f[0].substr(0, percent) + ' ' + pos + ' ' + f[1]] += unsigned(std::atoi(f[2].c_str()));
    }
    return true;
}

int buildDescriptions(const Sources &src, const WordLists &lists, const QString &out)
{
    std::map<std::string, unsigned> senseCounts;
    WordNetMorphology morphology;
    if (!readSenseCounts(src, senseCounts) || !readIrregularForms(src, morphology))
        return -1;
    // Every sense of a word across its parts of speech, then the most used
    // ones first (WordNet's tagged sense counts; equal counts keep the
    // noun, verb, adjective, adverb order and WordNet's order within each).
    struct Sense {
        unsigned count;
        std::string text;
        int pos;
    };
    std::map<std::string, std::vector<Sense>> senses;
    for (int p = 0; p < kPartsOfSpeech; ++p) {
        const char *pos = kParts[p];
        std::unordered_map<std::string, WordNetSynset> synsets;
        std::vector<std::string> index;
        if (!readWordNetData(src.wordnet + QStringLiteral("/data.") + QLatin1String(pos), synsets)
            || !readLines(src.wordnet + QStringLiteral("/index.") + QLatin1String(pos), index))
            return -1;
        for (const std::string &line : index) {
            if (line.empty() || line[0] == ' ')
                continue;
            const std::vector<std::string> f = splitWhite(line);
            if (f.size() < 6 || f[0].find('_') != std::string::npos)
                continue;
            const std::string &lemma = f[0];
            morphology.lemmas[p].insert(lemma);
            const size_t senseTotal = size_t(std::atoi(f[2].c_str()));
            const size_t pointers = size_t(std::atoi(f[3].c_str()));
            const size_t first = 4 + pointers + 2;
            for (size_t i = first; i < f.size() && i < first + senseTotal; ++i) {
                auto it = synsets.find(f[i]);
                if (it == synsets.end())
                    continue;
                std::string written = lemma;
                for (const std::string &w : it->second.words)
                    if (toLower(w) == lemma) {
                        written = w;
                        break;
                    }
                std::string text = description(it->second.gloss);
                if (text.empty())
                    continue;
                if (written.size() + 1 + text.size() > kMaxLine)
                    text = text.substr(0, kMaxLine - written.size() - 2) + '.';
                const auto counted = senseCounts.find(lemma + ' ' + char('1' + p) + ' '
                                                      + std::to_string(i - first + 1));
                senses[written].push_back(
                    {counted == senseCounts.end() ? 0u : counted->second, text, p});
            }
        }
    }
    // Inflected forms from the word lists (lower case: names keep none),
    // with the senses their base forms have, written in lower case, in the
    // parts of speech that inflect that way: "fatter" the adjective's, not
    // the noun's.
    std::map<std::string, std::vector<Sense>> inflected;
    for (const std::string &word : lists.ordinary) {
        if (senses.count(word))
            continue;
        for (const WordBase &base : inflectionBases(word, morphology)) {
            const auto found = senses.find(base.lemma);
            if (found == senses.end())
                continue;
            for (const Sense &s : found->second)
                if (s.pos == base.pos)
                    inflected[word].push_back(s);
        }
    }
    qDebug() << "datagen::buildDescriptions - inflected forms" << inflected.size();
    senses.insert(inflected.begin(), inflected.end());
    std::map<std::string, std::vector<std::string>> byWord;
    for (auto &kv : senses) {
        std::stable_sort(kv.second.begin(), kv.second.end(), [](const Sense &a, const Sense &b) {
            return a.count > b.count;
        });
        std::vector<std::string> &list = byWord[kv.first];
        for (const Sense &s : kv.second) {
            if (list.size() < kMaxDescriptions
                && std::find(list.begin(), list.end(), s.text) == list.end())
                list.push_back(s.text);
        }
    }

    size_t total = 0;
    for (const auto &kv : byWord)
        total += kv.second.size();
    // Two files of about equal length, split between words.
    std::string first, second;
    size_t written = 0;
    for (const auto &kv : byWord) {
        const bool inFirst = written < total / 2;
        for (const std::string &d : kv.second) {
            if (inFirst)
                first += kv.first + ' ' + d + '\n';
            else
                second += kv.first + ' ' + d + "\r\n";
        }
        written += kv.second.size();
    }
    qDebug() << "datagen::buildDescriptions - words" << byWord.size() << "descriptions" << total;
    if (!writeFile(out, QStringLiteral("db/words-descriptions1.txt"), first)
        || !writeFile(out, QStringLiteral("db/words-descriptions2.txt"), second))
        return -1;
    return 0;
}

} // namespace datagen
