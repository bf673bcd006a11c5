// Shared helpers of the language data generator.
#pragma once

#include <QString>

#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace datagen {

// Where the public sources lie.
struct Sources {
    QString npm;       // unpacked npm packages (NAME-VERSION folders)
    QString dict;      // /usr/share/dict
    QString hunspell;  // /usr/share/hunspell
    QString wordnet;   // /usr/share/wordnet
    QString brownDir() const;
    QString subtlexFile() const;
    QString nlpBuildsDir() const;
};

// Reads a whole file; false (with a critical log line) when it cannot.
bool readFile(const QString &path, std::string &out);
// Reads a file as lines without their line ends (LF or CR LF).
bool readLines(const QString &path, std::vector<std::string> &out);
// Writes bytes to dir/name, creating parent folders.
bool writeFile(const QString &dir, const QString &name, const std::string &data);

// One synset line of a WordNet data file.
struct WordNetSynset {
    std::vector<std::string> words;    // as written, without adjective markers ("(ip)")
    std::vector<std::string> pointers; // four fields each: symbol, offset, part of speech, source/target
    std::string gloss;
};
// Reads a WordNet data file (data.noun, ...) into synsets by offset.
bool readWordNetData(const QString &path, std::unordered_map<std::string, WordNetSynset> &out);

std::vector<std::string> splitWhite(const std::string &line);
std::string toLower(std::string s);
bool isLowerWord(const std::string &w);   // [a-z]+('[a-z]+)*
bool isPlainWord(const std::string &w);   // [A-Za-z']+

// One Brown sentence: words and tags, tags normalised.
struct TaggedSentence {
    std::vector<std::string> words;
    std::vector<std::string> tags;
    // Tags split at the token's first slash: a few tokens hold a slash in
    // the word ("1/2/cd"), which leaves the word's tail in front of the tag.
    std::vector<std::string> tagsAtFirstSlash;
};
bool readBrown(const Sources &src, std::vector<TaggedSentence> &out);

// Steps; each returns 0 or -1.
int buildTaggerFiles(const std::vector<TaggedSentence> &brown, const QString &out);

// Word lists shared by the later steps.
struct WordLists {
    std::set<std::string> british;    // wbritish-large entries as written
    std::set<std::string> vocabulary; // lower-cased [A-Za-z']+ entries of wbritish-large and
                                      // wamerican-large, plus the i-forms
    std::set<std::string> ordinary;   // entries of either list written in lower case
    std::unordered_map<std::string, std::string> toBritish;   // American -> British (safe pairs)
};
int buildWordLists(const Sources &src, WordLists &lists, const QString &out);

// The words that prediction never offers (vulgar words and slurs); see
// Exclusions.cpp for the rule.
struct PredictionFilter {
    std::set<std::string> marked;   // WordNet words whose every sense is offensive
    std::set<std::string> listed;   // "exclude" entries of the list file
    std::set<std::string> ordinary; // WordNet words with an ordinary sense
    // True for an excluded word, its inflected forms and the compounds of a
    // listed word (any case).
    bool excludes(const std::string &word) const;
};
int buildPredictionFilter(const Sources &src, const QString &listPath, PredictionFilter &filter);
// The word itself (without a trailing apostrophe or "'s"), then the bases
// that its plural, -ing, -in, -ed, -er and -ers endings may come from ("-ies",
// "-ied", "-ier", "-iest" from a word ending in "y"); `derived` adds -y, -ily
// and -iness.
std::vector<std::string> baseForms(std::string word, bool derived);

int buildNGramsAndMaps(const Sources &src, const std::vector<TaggedSentence> &brown,
                       const WordLists &lists, const PredictionFilter &filter, const QString &out);
int buildPhoneticMap(const WordLists &lists, const PredictionFilter &filter, const QString &out);
int buildEnglishDictionaries(const Sources &src, const QString &out);
int buildDescriptions(const Sources &src, const WordLists &lists, const QString &out);

} // namespace datagen
