// Word n-gram counts (1gr, 2gr, 3gr), the prediction maps and the common-word
// table, from SUBTLEX word counts and the Brown and nlp-corpus sentences.
#include "DataGen.h"

#include <QDebug>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>

namespace datagen {

namespace {

// Subtitle counts are scaled so that the most frequent word lands near 10^8.
const unsigned long long kSubtlexScale = 39;
// Corpus n-grams seen once are noise.
const unsigned kMinNGramCount = 2;
// MapLines::add keeps at most this many candidates per line, the best ones after its partial sort.
const size_t kMaxTokens = 24;
// A key that is empty or longer than this gets no line at all.
const size_t kMaxKey = 256;
// add stops taking candidates once the next one, with its separator and the closing newline, would
// pass this length.
const size_t kMaxValue = 1023; // bytes from the NUL to the LF
// Documents of nlp-corpus kept out of every table: the evaluation text.
const int kFirstHeldOutDoc = 90;

// Pieces of contractions that the subtitle counts list as words.
const char *const kFragments[] = {"don", "isn", "ll", "ve", "s", "t", "re", "m", "d",
                                  "didn", "doesn", "wasn", "aren", "couldn", "wouldn",
                                  "shouldn", "haven", "hasn", "weren", "hadn", "ain",
                                  "mustn", "needn", "shan"};

// Named entries of the common-word table; the rest are the most frequent words.
const char *const kCommonNamed[] = {
    "America", "america", "Christmas", "christmas", "Friday", "friday", "God", "god",
    "I", "i", "I'd", "i'd", "I'm", "i'm", "TV", "tv", "Thanksgiving", "thanksgiving",
    "a", "about", "afraid", "homework", "teacher's", "spelling", "spellchecker",
    "dyslexia", "dysgraphia", "each", "your", "told", "told", "won", "won"};
// The table's total length. The named entries count toward it, and the most frequent subtitle
// words fill the rest.
const size_t kCommonWords = 653;

using Sentence = std::vector<std::string>;

// Lower-cases one raw word, splits it at hyphens and strips outer
// apostrophes; appends the parts that are words.
void normaliseWord(std::string raw, const WordLists &lists, Sentence &out)
{
    // A typographic apostrophe is an apostrophe.
    for (size_t pos; (pos = raw.find("\xe2\x80\x99")) != std::string::npos;)
        raw.replace(pos, 3, "'");
    // Lower-casing comes first, so the British-spelling lookup and isLowerWord see lower case
    // only.
    raw = toLower(raw);
    size_t start = 0;
    // The loop runs once more after the last hyphen, so the text after it is handled too:
    // "well-known" gives "well", then "known".
    while (start <= raw.size()) {
        size_t end = raw.find('-', start);
        if (end == std::string::npos)
            end = raw.size();
        // Only outer apostrophes go ("'tis'" becomes "tis"); inner ones such as in "don't" stay.
        size_t a = start, b = end;
        while (a < b && raw[a] == '\'')
            ++a;
        while (b > a && raw[b - 1] == '\'')
            --b;
        std::string part = raw.substr(a, b - a);
        // A part that isLowerWord rejects is dropped, and the sentence goes on without it.
        if (isLowerWord(part)) {
            // The part is respelled through toBritish when listed, so variant spellings share one
            // entry.
            auto it = lists.toBritish.find(part);
            out.push_back(it == lists.toBritish.end() ? part : it->second);
        }
        start = end + 1;
    }
}

// Colons and semicolons also end sentences here, so no n-gram spans them.
bool isSentenceEnd(char c) { return c == '.' || c == '!' || c == '?' || c == ';' || c == ':'; }

// Splits free text into sentences of words; punctuation and numbers are
// dropped, and no sentence runs across a sentence end.
void tokeniseText(const std::string &text, const WordLists &lists, std::vector<Sentence> &out)
{
    Sentence current;
    size_t i = 0;
    const size_t n = text.size();
    // The moved-from sentence is cleared before reuse, and an empty sentence is never added.
    auto flush = [&] {
        if (!current.empty())
            out.push_back(std::move(current));
        current.clear();
    };
    while (i < n) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes from 0x80 up count as word bytes, so UTF-8 letters and the typographic apostrophe
        // stay inside a word. Hyphens and apostrophes are kept as well, for normaliseWord to split
        // and strip.
        const bool wordByte = std::isalnum(c) || c == '\'' || c == '-' || c >= 0x80;
        if (!wordByte) {
            // Any other byte, such as a space or comma, only separates words.
            if (isSentenceEnd(char(c)))
                flush();
            ++i;
            continue;
        }
        size_t j = i;
        while (j < n) {
            const unsigned char d = static_cast<unsigned char>(text[j]);
            if (!(std::isalnum(d) || d == '\'' || d == '-' || d >= 0x80))
                break;
            ++j;
        }
        normaliseWord(text.substr(i, j - i), lists, current);
        i = j;
    }
    flush();
}

bool readCorpus(const Sources &src, const std::vector<TaggedSentence> &brown,
                const WordLists &lists, std::vector<Sentence> &out)
{
    for (const TaggedSentence &s : brown) {
        Sentence current;
        for (size_t i = 0; i < s.words.size(); ++i) {
            // A Brown sentence is cut further at tokens tagged "." or ":", matching the sentence
            // ends of free text.
            if (s.tags[i] == "." || s.tags[i] == ":") {
                if (!current.empty())
                    out.push_back(std::move(current));
                current.clear();
                continue;
            }
            normaliseWord(s.words[i], lists, current);
        }
        if (!current.empty())
            out.push_back(std::move(current));
    }
    // Documents from kFirstHeldOutDoc on are never read.
    for (int doc = 0; doc < kFirstHeldOutDoc; ++doc) {
        const QString path = src.nlpBuildsDir() + QStringLiteral("/doc-%1.json").arg(doc);
        std::string data;
        if (!readFile(path, data))
            return false;
        QJsonParseError err;
        const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(data), &err);
        // A document that is not a JSON array fails the whole build.
        if (!json.isArray()) {
            qCritical() << "datagen::readCorpus - not a list of sentences:" << path << err.errorString();
            return false;
        }
        for (const QJsonValue &v : json.array())
            tokeniseText(v.toString().toStdString(), lists, out);
    }
    return true;
}

bool readSubtlex(const Sources &src, std::vector<std::pair<std::string, unsigned long long>> &out)
{
    std::string data;
    if (!readFile(src.subtlexFile(), data))
        return false;
    const QJsonDocument json = QJsonDocument::fromJson(QByteArray::fromStdString(data));
    if (!json.isArray()) {
        qCritical() << "datagen::readSubtlex - not a list of counts:" << src.subtlexFile();
        return false;
    }
    for (const QJsonValue &v : json.array()) {
        const QJsonObject o = v.toObject();
        // A count is read as a double and truncated. A missing field gives an empty word or a zero
        // count.
        out.emplace_back(o.value(QStringLiteral("word")).toString().toStdString(),
                         (unsigned long long)o.value(QStringLiteral("count")).toDouble());
    }
    return true;
}

// Map lines gathered in one buffer and sorted by key at the end.
class MapLines {
public:
    // Adds the line key NUL candidates; the candidates are (count, word)
    // and are put in order here.
    void add(const std::string &key, std::vector<std::pair<unsigned, const std::string *>> &cands)
    {
        if (cands.empty() || key.empty() || key.size() > kMaxKey)
            return;
        const size_t keep = std::min(kMaxTokens, cands.size());
        // The best `keep` candidates come first: higher count first, and on a tie the word that is
        // lower in byte order. For example, (5 "be"), (9 "as"), (5 "at") give "as", "at", "be".
        std::partial_sort(cands.begin(), cands.begin() + long(keep), cands.end(),
                          [](const auto &a, const auto &b) {
                              return a.first != b.first ? a.first > b.first : *a.second < *b.second;
                          });
        // A record holds only an offset into the shared buffer, so sorting moves small records,
        // not strings.
        Record r;
        r.offset = buffer_.size();
        r.keyLength = unsigned(key.size());
        buffer_ += key;
        buffer_ += '\0';
        size_t valueLength = 0;
        for (size_t i = 0; i < keep; ++i) {
            // A token is "word count", such as "the 120".
            std::string token = *cands[i].second + ' ' + std::to_string(cands[i].first);
            // The final 1 reserves the newline, and the tab is counted for every token but the
            // first. If not even the first token fits, the line holds only the key.
            if (valueLength + (i ? 1 : 0) + token.size() + 1 > kMaxValue)
                break;
            if (i) {
                buffer_ += '\t';
                ++valueLength;
            }
            buffer_ += token;
            valueLength += token.size();
        }
        buffer_ += '\n';
        // The length covers key, NUL, value and newline, so sortedParts can copy the line whole.
        r.length = unsigned(buffer_.size() - r.offset);
        records_.push_back(r);
    }

    // The lines in key order, cut into parts of about equal size.
    std::vector<std::string> sortedParts(size_t parts)
    {
        const char *base = buffer_.data();
        // Keys are compared bytewise up to the shorter length, and on a tie the shorter key sorts
        // first. This is plain byte order of the keys.
        std::sort(records_.begin(), records_.end(), [base](const Record &a, const Record &b) {
            const int c = std::memcmp(base + a.offset, base + b.offset, std::min(a.keyLength, b.keyLength));
            return c != 0 ? c < 0 : a.keyLength < b.keyLength;
        });
        std::vector<std::string> out(parts);
        const size_t total = buffer_.size();
        size_t written = 0, part = 0;
        for (const Record &r : records_) {
            // The next part starts once the bytes written reach that part's share of the total,
            // and a line is never split. With a total of 1000 bytes and two parts, the first line
            // that starts at or after byte 500 opens part two. The last part takes whatever
            // remains.
            if (part + 1 < parts && written >= total * (part + 1) / parts)
                ++part;
            out[part].append(base + r.offset, r.length);
            written += r.length;
        }
        return out;
    }
    size_t lines() const { return records_.size(); }

private:
    struct Record {
        size_t offset;
        unsigned keyLength;
        unsigned length;
    };
    std::string buffer_;
    std::vector<Record> records_;
};

// Adds the lines of one context: its candidate words (sorted, with counts)
// under every prefix of each word from `firstPrefix` letters up to one
// letter short of the word.
void addContextLines(const std::string &context, const std::vector<std::string> &words,
                     const std::vector<std::pair<unsigned, unsigned>> &cands, size_t firstPrefix,
                     MapLines &lines)
{
    // Prefix lengths run up to one short of the longest candidate word.
    size_t longest = 0;
    for (const auto &c : cands)
        longest = std::max(longest, words[c.first].size());
    std::vector<std::pair<unsigned, const std::string *>> group;
    // With firstPrefix 0, the empty prefix gives a line for the bare context.
    for (size_t k = firstPrefix; k < longest; ++k) {
        std::string prefix;
        group.clear();
        // This relies on the candidates being in word byte order, so words sharing their first k
        // letters are adjacent; a word with a new prefix closes the group. Words of k letters or
        // fewer are skipped, so no word is listed under itself.
        for (const auto &c : cands) {
            const std::string &w = words[c.first];
            if (w.size() <= k)
                continue;
            if (!group.empty() && w.compare(0, k, prefix) != 0) {
                lines.add(context + prefix, group);
                group.clear();
            }
            if (group.empty())
                prefix = w.substr(0, k);
            // The word pointers refer into `words`; add copies the text at once.
            group.emplace_back(c.second, &w);
        }
        if (!group.empty())
            lines.add(context + prefix, group);
    }
}

std::string countLine(const std::string &key, unsigned long long count)
{
    return key + ' ' + std::to_string(count) + '\n';
}

} // namespace

int buildNGramsAndMaps(const Sources &src, const std::vector<TaggedSentence> &brown,
                       const WordLists &lists, const PredictionFilter &filter, const QString &out)
{
    std::vector<std::pair<std::string, unsigned long long>> subtlex;
    std::vector<Sentence> corpus;
    if (!readSubtlex(src, subtlex) || !readCorpus(src, brown, lists, corpus))
        return -1;

    // Subtitle counts, lower-cased and in British spelling. Excluded words
    // stay out of every table, and so out of every n-gram.
    const std::set<std::string> fragments(std::begin(kFragments), std::end(kFragments));
    std::set<std::string> excluded;
    // Every rejected word is recorded, only for the count that is logged.
    auto offered = [&](const std::string &w) {
        if (!filter.excludes(w))
            return true;
        excluded.insert(w);
        return false;
    };
    std::map<std::string, unsigned long long> subCounts;
    unsigned long long subTotal = 0;
    for (const auto &e : subtlex) {
        // The total takes in every entry, fragments and words outside the vocabulary included, and
        // it feeds the corpus scale.
        subTotal += e.second;
        std::string w = toLower(e.first);
        if (fragments.count(w))
            continue;
        auto it = lists.toBritish.find(w);
        if (it != lists.toBritish.end())
            w = it->second;
        // Both spellings of a word add to its British form's count.
        if (lists.vocabulary.count(w) && offered(w))
            subCounts[w] += e.second;
    }

    // Corpus words as numbers.
    std::unordered_map<std::string, unsigned> ids;
    std::vector<std::string> names;
    std::vector<unsigned long long> corpusCounts;
    std::vector<std::vector<unsigned>> sentences;
    sentences.reserve(corpus.size());
    unsigned long long corpusTotal = 0;
    for (const Sentence &s : corpus) {
        std::vector<unsigned> ws;
        for (const std::string &w : s) {
            // emplace keeps an existing id. A new word gets the current size of `names`, and that
            // is how it is recognised.
            auto it = ids.emplace(w, unsigned(names.size())).first;
            if (it->second == names.size()) {
                names.push_back(w);
                corpusCounts.push_back(0);
            }
            ++corpusCounts[it->second];
            ++corpusTotal;
            ws.push_back(it->second);
        }
        sentences.push_back(std::move(ws));
    }
    corpus.clear();
    // Corpus counts are scaled to match the scaled subtitle counts. For example, 50M subtitle
    // words against 2M corpus tokens give 39 × 25 = 975, so a word seen 4 times gets 3900.
    const double corpusScale = double(kSubtlexScale) * double(subTotal) / double(corpusTotal);
    auto scaled = [corpusScale](unsigned long long n) {
        return (unsigned long long)std::llround(double(n) * corpusScale);
    };

    std::map<std::string, unsigned long long> unigrams;
    // Subtitle counts take precedence. A corpus count is used only for vocabulary words that the
    // subtitles lack.
    for (const auto &kv : subCounts)
        unigrams[kv.first] = kv.second * kSubtlexScale;
    for (size_t i = 0; i < names.size(); ++i)
        if (lists.vocabulary.count(names[i]) && !fragments.count(names[i]) && !unigrams.count(names[i])
            && offered(names[i]))
            unigrams[names[i]] = scaled(corpusCounts[i]);

    // Word numbers of the unigram words, in byte order.
    std::vector<std::string> words;
    std::vector<unsigned> wordCount;
    std::unordered_map<std::string, unsigned> wordId;
    std::string oneGram;
    // `unigrams` is ordered, so word ids follow byte order. Both the prefix grouping and the
    // n-gram sort below depend on that.
    for (const auto &kv : unigrams) {
        wordId.emplace(kv.first, unsigned(words.size()));
        words.push_back(kv.first);
        wordCount.push_back(unsigned(kv.second));
        oneGram += countLine(kv.first, kv.second);
    }
    // Corpus words without a unigram entry map to -1. Such a word yields no n-gram, and its
    // neighbours do not become adjacent.
    std::vector<int> toWord(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) {
        auto it = wordId.find(names[i]);
        if (it != wordId.end())
            toWord[i] = int(it->second);
    }

    // Bigrams and trigrams within sentences, words packed into one number.
    std::unordered_map<unsigned long long, unsigned> bi, tri;
    for (const auto &s : sentences) {
        for (size_t i = 0; i < s.size(); ++i) {
            const int w0 = toWord[s[i]];
            if (w0 < 0)
                continue;
            const int w1 = i >= 1 ? toWord[s[i - 1]] : -1;
            const int w2 = i >= 2 ? toWord[s[i - 2]] : -1;
            if (w1 >= 0) {
                // Each word takes 21 bits, so ids must stay below 2^21; a trigram uses 63 bits.
                ++bi[(unsigned long long)w1 << 21 | unsigned(w0)];
                if (w2 >= 0)
                    ++tri[((unsigned long long)w2 << 42) | ((unsigned long long)w1 << 21) | unsigned(w0)];
            }
        }
    }
    const unsigned long long mask = (1ull << 21) - 1;
    // N-grams seen fewer than kMinNGramCount times are dropped, and the rest are scaled. Sorting
    // by the packed number groups them by their leading words in byte order.
    auto keptSorted = [&](const std::unordered_map<unsigned long long, unsigned> &table) {
        std::vector<std::pair<unsigned long long, unsigned>> kept;
        for (const auto &kv : table)
            if (kv.second >= kMinNGramCount)
                kept.emplace_back(kv.first, unsigned(scaled(kv.second)));
        std::sort(kept.begin(), kept.end());
        return kept;
    };
    const auto biKept = keptSorted(bi);
    const auto triKept = keptSorted(tri);
    bi.clear();
    tri.clear();

    std::string twoGram, threeGram;
    for (const auto &kv : biKept)
        twoGram += countLine(words[kv.first >> 21] + ' ' + words[kv.first & mask], kv.second);
    for (const auto &kv : triKept)
        threeGram += countLine(words[kv.first >> 42] + ' ' + words[(kv.first >> 21) & mask] + ' '
                                   + words[kv.first & mask],
                               kv.second);

    // Single-word map: every unigram word under its prefixes.
    std::vector<std::pair<unsigned, unsigned>> all;
    for (unsigned i = 0; i < words.size(); ++i)
        all.emplace_back(i, wordCount[i]);
    MapLines gen;
    // A first prefix of 1 gives the single-word map no empty-prefix line.
    addContextLines(std::string(), words, all, 1, gen);
    // The copy is taken before context lines go into `gen`, so `se` holds only the prefix lines.
    MapLines se = gen;
    const std::string seText = se.sortedParts(1).front();

    // Combined map: the prefix lines, then one and two context words. The
    // n-grams are sorted, so those of one context lie together; the context
    // is every word but the last.
    std::vector<std::pair<unsigned, unsigned>> cands;
    auto addContexts = [&](const std::vector<std::pair<unsigned long long, unsigned>> &kept,
                           bool twoWords) {
        for (size_t i = 0; i < kept.size();) {
            // Dropping the last word's 21 bits leaves the context: one word for bigrams, two
            // packed words for trigrams.
            const unsigned long long ctx = kept[i].first >> 21;
            cands.clear();
            // Entries that share a context are contiguous because `kept` is sorted, and their last
            // words come in byte order as addContextLines needs.
            for (; i < kept.size() && (kept[i].first >> 21) == ctx; ++i)
                cands.emplace_back(unsigned(kept[i].first & mask), kept[i].second);
            std::string context = words[ctx & mask] + ' ';
            if (twoWords)
                context = words[ctx >> 21] + ' ' + context;
            addContextLines(context, words, cands, 0, gen);
        }
    };
    addContexts(biKept, false);
    addContexts(triKept, true);
    const size_t genLines = gen.lines();
    // The combined map is written as two files of about equal size.
    const std::vector<std::string> genParts = gen.sortedParts(2);

    qDebug() << "datagen::buildNGramsAndMaps - subtitle words" << subCounts.size() << "corpus tokens"
             << corpusTotal << "scale" << corpusScale << "unigrams" << words.size() << "bigrams"
             << biKept.size() << "trigrams" << triKept.size() << "map lines" << genLines << se.lines()
             << "excluded words" << excluded.size();

    // Common words: the named entries, then the most frequent ones.
    std::vector<std::pair<unsigned long long, std::string>> byFrequency;
    // The common words come from the subtitle counts only, after fragments and excluded words are
    // gone.
    for (const auto &kv : subCounts)
        byFrequency.emplace_back(kv.second, kv.first);
    std::sort(byFrequency.begin(), byFrequency.end(), [](const auto &a, const auto &b) {
        return a.first != b.first ? a.first > b.first : a.second < b.second;
    });
    std::vector<std::string> common(std::begin(kCommonNamed), std::end(kCommonNamed));
    std::set<std::string> taken(common.begin(), common.end());
    // `taken` stops a frequent word that is already named from being added twice.
    for (const auto &e : byFrequency) {
        if (common.size() >= kCommonWords)
            break;
        if (taken.insert(e.second).second)
            common.push_back(e.second);
    }
    std::string commonText;
    for (const std::string &w : common)
        commonText += w + '\n';

    // Writing stops at the first file that fails, and the build returns -1.
    if (!writeFile(out, QStringLiteral("db/1gr"), oneGram)
        || !writeFile(out, QStringLiteral("db/2gr"), twoGram)
        || !writeFile(out, QStringLiteral("db/3gr"), threeGram)
        || !writeFile(out, QStringLiteral("db/se-prediction-map.txt.sorted"), seText)
        || !writeFile(out, QStringLiteral("db/gen31-prediction-map.txt.sorted"), genParts[0])
        || !writeFile(out, QStringLiteral("db/gen32-prediction-map.txt.sorted"), genParts[1])
        || !writeFile(out, QStringLiteral("wp/common-words.txt"), commonText))
        return -1;
    return 0;
}

} // namespace datagen
