// Tagger model files from the tagged Brown corpus: the tag n-gram counts,
// the lexicon and the four-tag counts.
#include "BrownCorpus.h"

#include <QDebug>

#include <algorithm>
#include <map>

namespace datagen {

namespace {

const char *const kStart = "<START>";
const char *const kEnd = "<END>";

// Counts keyed by text, remembering the order of first appearance.
class OrderedCounts {
public:
    void add(const std::string &key, unsigned long long n = 1)
    {
        auto it = index_.find(key);
        if (it == index_.end()) {
            index_.emplace(key, order_.size());
            order_.emplace_back(key, n);
        } else {
            order_[it->second].second += n;
        }
    }
    const std::vector<std::pair<std::string, unsigned long long>> &items() const { return order_; }

private:
    std::unordered_map<std::string, size_t> index_;
    std::vector<std::pair<std::string, unsigned long long>> order_;
};

} // namespace

int buildTaggerFiles(const std::vector<TaggedSentence> &brown, const QString &out)
{
    OrderedCounts uni, bi, tri;
    uni.add("WPS", 0); // the first tag line of the file; its count follows from the corpus
    std::map<std::string, OrderedCounts> lexicon; // word -> tag counts
    std::vector<std::string> lexOrder;
    auto addLex = [&](const std::string &word, const std::string &tag, unsigned long long n) {
        auto it = lexicon.find(word);
        if (it == lexicon.end()) {
            it = lexicon.emplace(word, OrderedCounts()).first;
            lexOrder.push_back(word);
        }
        it->second.add(tag, n);
    };

    const size_t modelSize = std::min(kModelSentences, brown.size());
    for (size_t si = 0; si < modelSize; ++si) {
        const TaggedSentence &s = brown[si];
        std::vector<std::string> tags;
        tags.reserve(s.tags.size() + 3);
        tags.push_back(kStart);
        tags.push_back(kStart);
        tags.insert(tags.end(), s.tags.begin(), s.tags.end());
        tags.push_back(kEnd);
        for (size_t i = 0; i < tags.size(); ++i) {
            uni.add(tags[i]);
            if (i >= 1)
                bi.add(tags[i - 1] + ' ' + tags[i]);
            if (i >= 2)
                tri.add(tags[i - 2] + ' ' + tags[i - 1] + ' ' + tags[i]);
        }
        for (size_t i = 0; i < s.words.size(); ++i) {
            std::string word = s.words[i];
            if (i == 0 && word[0] >= 'A' && word[0] <= 'Z')
                word[0] = char(word[0] - 'A' + 'a');
            addLex(word, s.tags[i], 1);
        }
    }
    addLex(kStart, kStart, 2 * modelSize);
    addLex(kEnd, kEnd, modelSize);

    std::string ngrams;
    for (const auto *table : {&uni, &bi, &tri})
        for (const auto &kv : table->items())
            ngrams += kv.first + ' ' + std::to_string(kv.second) + '\n';

    std::string lex;
    for (const std::string &word : lexOrder) {
        lex += word;
        for (const auto &kv : lexicon[word].items())
            lex += ' ' + kv.first + ' ' + std::to_string(kv.second);
        lex += '\n';
    }

    // Four-tag runs over the whole corpus, each sentence framed by one
    // start and one end marker. The ranking looks up the tags of four words
    // only, so the markers never meet a lookup; the short sentence-boundary
    // names keep the file at its usual size.
    std::unordered_map<std::string, unsigned long long> four;
    static const std::string start("<s>"), end("</s>");
    for (const TaggedSentence &s : brown) {
        std::vector<const std::string *> tags;
        tags.push_back(&start);
        for (const std::string &t : s.tagsAtFirstSlash)
            tags.push_back(&t);
        tags.push_back(&end);
        for (size_t i = 3; i < tags.size(); ++i)
            ++four[*tags[i - 3] + ' ' + *tags[i - 2] + ' ' + *tags[i - 1] + ' ' + *tags[i]];
    }
    std::vector<std::pair<std::string, unsigned long long>> fourSorted(four.begin(), four.end());
    std::sort(fourSorted.begin(), fourSorted.end());
    std::string fourText;
    for (const auto &kv : fourSorted)
        fourText += kv.first + '\t' + std::to_string(kv.second) + '\n';

    qDebug() << "datagen::buildTaggerFiles - tags" << uni.items().size() << "bigrams"
             << bi.items().size() << "trigrams" << tri.items().size() << "lexicon"
             << lexOrder.size() << "four-tag runs" << fourSorted.size();
    if (!writeFile(out, QStringLiteral("tagger-db/ngrams-brown"), ngrams)
        || !writeFile(out, QStringLiteral("tagger-db/lexicon-brown"), lex)
        || !writeFile(out, QStringLiteral("tagger-db/brown-4.txt"), fourText))
        return -1;
    return 0;
}

} // namespace datagen
