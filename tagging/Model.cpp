/*
 * Parses the two whitespace-separated model files into tag numbers, n-gram count tables and a word
 * lexicon, then judges whether the result can drive tagging. The n-gram reader hands out tag
 * numbers as unigram lines appear. Bigram lines, trigram lines and lexicon pairs are accepted only
 * for tags that are already numbered, so a tag's unigram line must come before any use of it. Both
 * readers skip bad lines, print them and tally them in a ModelLoadReport. checkModel then turns
 * the assembled model and that report into a 0 or -1 verdict.
 */
#include "Model.h"

#include <QtGlobal>

#include <cctype>
#include <charconv>
#include <iostream>
#include <limits>
#include <string_view>
#include <vector>

namespace tagging::tagger {

const char *const START_MARKER = "<START>";
const char *const END_MARKER = "<END>";

namespace {

// Splits a line at white space; returns the number of fields.
std::size_t splitFields(const std::string &line, std::vector<std::string_view> &fields)
{
    fields.clear();
    std::size_t i = 0;
    const std::size_t n = line.size();
    while (i < n) {
        // The cast to unsigned char is needed because passing a negative char value to
        // std::isspace is undefined behaviour.
        while (i < n && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i == n)
            break;
        std::size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        // Each view points into line, so it is valid only until line changes; the loaders refill
        // fields after every getline.
        fields.emplace_back(line.data() + start, i - start);
    }
    return fields.size();
}

// A count field: a decimal number from 1 to 2^32 - 1, nothing else.
bool parseCount(std::string_view field, std::uint32_t *count)
{
    std::uint64_t value = 0;
    const char *end = field.data() + field.size();
    // from_chars on an unsigned type takes no sign and no leading blank, so "12x", "+3" and "0"
    // are all rejected, and a value past the 64-bit range sets ec.
    auto result = std::from_chars(field.data(), end, value);
    if (result.ec != std::errc() || result.ptr != end || value == 0
        || value > std::numeric_limits<std::uint32_t>::max())
        return false;
    *count = static_cast<std::uint32_t>(value);
    return true;
}

// Adds without wrapping; false when the sum would not fit.
bool addCount(std::uint32_t &total, std::uint32_t count)
{
    // Testing against max minus count avoids forming the overflowing sum: for total 4294967290 and
    // count 10, the limit is 4294967285, so this returns false and total is left unchanged.
    if (total > std::numeric_limits<std::uint32_t>::max() - count)
        return false;
    total += count;
    return true;
}

void reportLine(const char *what, const std::string &line)
{
    std::cout << what << " \"" << line << "\"" << std::endl;
}

} // namespace

NGrams::NGrams()
    : uniGrams_(std::make_shared<UniGramCounts>()), biGrams_(std::make_shared<BiGramCounts>()),
      triGrams_(std::make_shared<TriGramCounts>())
{
    uniGrams_->max_load_factor(1.0f);
    biGrams_->max_load_factor(1.0f);
    triGrams_->max_load_factor(1.0f);
}

bool NGrams::tagId(const std::string &tag, TagId *id) const
{
    auto it = tagNumbers_.find(tag);
    if (it == tagNumbers_.end())
        return false;
    *id = it->second;
    return true;
}

const std::string &NGrams::tagString(TagId id) const
{
    // A function-local static gives unknown ids a reference that stays valid after the call
    // returns.
    static const std::string empty;
    auto it = numberTags_.find(id);
    return it == numberTags_.end() ? empty : it->second;
}

// Null arguments are replaced by empty containers, so lexicon_ and nGrams_ are never null and the
// accessors can dereference them.
Model::Model(std::shared_ptr<Lexicon> lexicon, std::shared_ptr<NGrams> nGrams)
    : lexicon_(lexicon ? std::move(lexicon) : std::make_shared<Lexicon>()),
      nGrams_(nGrams ? std::move(nGrams) : std::make_shared<NGrams>())
{
}

std::shared_ptr<Model> Model::loadModel(std::istream &lexiconStream, std::istream &nGramStream,
                                        ModelLoadReport *report)
{
    std::shared_ptr<NGrams> nGrams = loadNGrams(nGramStream, report);
    std::shared_ptr<Lexicon> lexicon = loadLexicon(lexiconStream, *nGrams, report);
    return std::make_shared<Model>(lexicon, nGrams);
}

std::shared_ptr<NGrams> Model::loadNGrams(std::istream &in, ModelLoadReport *report)
{
    ModelLoadReport local;
    // Without a caller's report, counts go to a local one, so the code below updates a report in
    // every case.
    ModelLoadReport &r = report ? *report : local;
    auto nGrams = std::make_shared<NGrams>();
    std::string line;
    std::vector<std::string_view> fields;
    std::vector<TagId> ids;
    while (std::getline(in, line)) {
        std::size_t n = splitFields(line, fields);
        // n includes the count field: 2 fields is a unigram, 3 a bigram, 4 a trigram. A blank line
        // has 0 fields and is counted as malformed here, unlike in the lexicon reader.
        if (n < 2 || n > 4) {
            std::cout << "Encountered a line which does not contain a uni/bi/trigram!" << std::endl;
            ++r.malformedLines;
            continue;
        }
        std::uint32_t count = 0;
        if (!parseCount(fields[n - 1], &count)) {
            reportLine("Encountered an n-gram line without a count from 1 to 4294967295:", line);
            ++r.malformedLines;
            continue;
        }
        if (n == 2) {
            std::string tag(fields[0]);
            auto it = nGrams->tagNumbers_.find(tag);
            TagId id;
            if (it == nGrams->tagNumbers_.end()) {
                // The new id equals the number of tags seen so far, so ids stay contiguous from 0
                // in first-seen order.
                id = static_cast<TagId>(nGrams->numberTags_.size());
                nGrams->tagNumbers_.emplace(tag, id);
                nGrams->numberTags_.emplace(id, tag);
            } else {
                id = it->second;
            }
            // operator[] inserts a zero count on first sight, so repeated lines for the same
            // n-gram add up; on overflow the earlier total is kept.
            if (!addCount((*nGrams->uniGrams_)[UniGram{id}], count)) {
                reportLine("Encountered an n-gram line whose count overflows:", line);
                ++r.malformedLines;
            }
            continue;
        }
        ids.clear();
        // The loop stops at the first unknown tag, and the size check below then rejects the whole
        // line.
        for (std::size_t i = 0; i + 1 < n; ++i) {
            auto it = nGrams->tagNumbers_.find(std::string(fields[i]));
            if (it == nGrams->tagNumbers_.end())
                break;
            ids.push_back(it->second);
        }
        if (ids.size() != n - 1) {
            reportLine("Encountered an n-gram line with a tag that has no unigram line:", line);
            ++r.unknownTagLines;
            continue;
        }
        bool added = n == 3 ? addCount((*nGrams->biGrams_)[BiGram{ids[0], ids[1]}], count)
                            : addCount((*nGrams->triGrams_)[TriGram{ids[0], ids[1], ids[2]}], count);
        if (!added) {
            reportLine("Encountered an n-gram line whose count overflows:", line);
            ++r.malformedLines;
        }
    }
    return nGrams;
}

std::shared_ptr<Lexicon> Model::loadLexicon(std::istream &in, const NGrams &nGrams, ModelLoadReport *report)
{
    ModelLoadReport local;
    ModelLoadReport &r = report ? *report : local;
    auto lexicon = std::make_shared<Lexicon>();
    lexicon->max_load_factor(1.0f);
    std::string line;
    std::vector<std::string_view> fields;
    std::map<TagId, std::uint32_t> tags;
    while (std::getline(in, line)) {
        std::size_t n = splitFields(line, fields);
        // Blank lexicon lines are skipped without a report.
        if (n == 0)
            continue;
        // A valid line has an odd count of at least 3 fields, a word followed by pairs: "run VB 5
        // NN 2" has 5.
        if (n < 3 || n % 2 == 0) {
            reportLine("Encountered a lexicon line which is not a word with tag and count pairs:", line);
            ++r.malformedLines;
            continue;
        }
        tags.clear();
        bool good = true;
        bool unknownTag = false;
        // Counts are parsed before tags are looked up, so a bad count rejects the whole line even
        // in a pair whose tag is unknown; a pair with an unknown tag is only dropped.
        for (std::size_t i = 1; i + 1 < n; i += 2) {
            std::uint32_t count = 0;
            if (!parseCount(fields[i + 1], &count)) {
                good = false;
                break;
            }
            auto it = nGrams.tagNumbers().find(std::string(fields[i]));
            if (it == nGrams.tagNumbers().end()) {
                unknownTag = true;
                continue;
            }
            // A tag repeated within one line keeps its last count.
            tags[it->second] = count;
        }
        if (!good) {
            reportLine("Encountered a lexicon line without a count from 1 to 4294967295:", line);
            ++r.malformedLines;
            continue;
        }
        // The line is reported and counted once, however many of its tags are unknown.
        if (unknownTag) {
            reportLine("Encountered a lexicon line with a tag that has no unigram line:", line);
            ++r.unknownTagLines;
        }
        // Assignment replaces any earlier line for the same word; a word whose pairs all had
        // unknown tags gets no entry.
        if (!tags.empty())
            (*lexicon)[std::string(fields[0])] = tags;
    }
    return lexicon;
}

int Model::checkModel(const ModelLoadReport &report) const
{
    const char *fault = nullptr;
    TagId id;
    // The tests run in order, and only the first one that fails is logged.
    if (nGrams_->tagCount() < 2)
        fault = "fewer than two tags";
    else if (!nGrams_->tagId(START_MARKER, &id) || !nGrams_->tagId(END_MARKER, &id))
        fault = "no \"<START>\" or \"<END>\" tag";
    else if (nGrams_->triGrams()->empty())
        fault = "no trigrams";
    else if (lexicon_->empty())
        fault = "an empty lexicon";
    else if (report.unknownTagLines > 0)
        fault = "tags without a unigram line";
    if (!fault)
        return 0;
    qCritical("Model::checkModel - the tagger model has %s.", fault);
    return -1;
}

} // namespace tagging::tagger
