#ifndef QUILLORY_PREDICTION_WPTABLES_H
#define QUILLORY_PREDICTION_WPTABLES_H

#include "CapitalizationMap.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>

// One candidate word of a map lookup: the word and its priority (its count in
// the map, or the priority the learning code gave it).
struct WpCandidate {
    QString word;
    quint32 priority = 0;
};
using WpCandidateList = QVector<WpCandidate>;

// Everything the ranking engine reads: the prediction maps, the word tables,
// the tagger with its tag counts and overrides, the phonetic data and the
// settings. WpAlgo works only through this interface, so that every table is
// optional (a table that failed to load answers "nothing") and so that tests
// can hand the engine small tables of their own.
class WpTables {
public:
    virtual ~WpTables() = default;

    // Loads the tables the engine needs once; polls the stop flag between
    // steps. 0 on success, -1 on failure (a stop seen after the first step
    // is a failure without a message).
    virtual int init(const char *stop_loading) = 0;

    // Prediction maps. Copies the candidates of the key in the single-word
    // map or in the combined map to out (learned words included); false when
    // the key is absent (or its list is empty).
    virtual bool lookup(const QString &key, bool single_word_map,
                        WpCandidateList &out) = 0;

    // Spelling variants: fill the British/American tables (and the list of
    // British words Canadian English keeps when british_words is set).
    virtual void fill_spelling_variants(bool british_words) = 0;
    // The English variant the word-to-tag overrides follow ("data" and
    // "staff" count as singular in American English).
    virtual void set_tag_dialect(const QString &code) = 0;
    virtual QString to_american(const QString &word) = 0;
    virtual QString to_british(const QString &word) = 0;
    virtual bool is_kept_british(const QString &word) = 0;

    virtual Capitalization capitalization(const QString &word) = 0;

    // Tagging: tags one sentence (8-bit text) and returns the tags the
    // handler kept (at most seven); empty when no tagger is available.
    virtual bool can_tag() const = 0;
    virtual QStringList tag_sentence(const QByteArray &text) = 0;
    // Incremental form for many sentences that share their start:
    // tag_continuation(rest) after set_tag_context(context) returns what
    // tag_sentence(context + " " + rest) would.
    virtual void set_tag_context(const QByteArray &context) = 0;
    virtual QStringList tag_continuation(const QByteArray &rest) = 0;
    // Corpus count of a tag sequence; 0 when unknown.
    virtual int tag_sequence_count(const QByteArray &tags) = 0;
    // The fixed tag of a word, or an empty string.
    virtual QString tag_override(const QString &word) = 0;

    // Phonetic and creative spellings of a prefix's first letters, in table
    // order (the pair listed last first).
    virtual QStringList prefix_alternatives(const QString &prefix) = 0;
    // Words that sound like the prefix (Double Metaphone code of the prefix,
    // then the phonetic map), appended to out until out holds `wanted`
    // entries. Does nothing when the phonetic data or the encoder is missing.
    virtual void phonetic_complete(QStringList &out, const QByteArray &prefix,
                                   int wanted, const QString &w1,
                                   const QString &w2) = 0;

    // Settings.
    virtual bool phonetic_creative_spelling() = 0;
    virtual int configured_candidates_number() = 0;
};

class BritishWordMap;
class OPreferences;
class PhoneticCompletion;
class PhoneticPrefixMap;
class Postag_Map;
class Postag_Overrides;
class Postag_Tagger;
class SpellingVariantMap;
class WordCompletionMap;

// What the program's tables are made of: the prediction maps, the settings
// and the word tables, tagger and phonetic data. Every pointer may be null
// (no candidates, default settings, a table that is missing answers
// "nothing"); init() fails when the capitalisation table, the tag counts or
// the tagger are missing.
struct WpTableSources {
    WordCompletionMap *map = nullptr;
    OPreferences *preferences = nullptr;
    CapitalizationMap *capitals = nullptr;
    SpellingVariantMap *variants = nullptr;
    BritishWordMap *british = nullptr;
    Postag_Map *tag_counts = nullptr;
    Postag_Tagger *tagger = nullptr;
    Postag_Overrides *overrides = nullptr;
    PhoneticPrefixMap *prefixes = nullptr;
    PhoneticCompletion *phonetic = nullptr;
};

// The tables of the running program over `sources`; init() loads the word
// tables, the tagger and the phonetic data it is given.
std::unique_ptr<WpTables> make_default_wp_tables(const WpTableSources &sources);
// The program's word tables, tagger and phonetic data (their process-wide
// objects) with the given map and settings.
WpTableSources program_wp_table_sources(WordCompletionMap *map, OPreferences *preferences);

#endif
