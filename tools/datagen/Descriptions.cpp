// Word descriptions from the WordNet glosses.
#include "DataGen.h"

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

} // namespace

int buildDescriptions(const Sources &src, const QString &out)
{
    std::map<std::string, std::vector<std::string>> byWord;
    for (const char *pos : {"noun", "verb", "adj", "adv"}) {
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
            const size_t senses = size_t(std::atoi(f[2].c_str()));
            const size_t pointers = size_t(std::atoi(f[3].c_str()));
            const size_t first = 4 + pointers + 2;
            for (size_t i = first; i < f.size() && i < first + senses; ++i) {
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
                std::vector<std::string> &list = byWord[written];
                if (list.size() < kMaxDescriptions
                    && std::find(list.begin(), list.end(), text) == list.end())
                    list.push_back(text);
            }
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
