/*
 * Adapts the program's process-wide tables to the WpTables interface the ranking engine reads.
 * make_default_wp_tables wraps a WpTableSources in a ProgramWpTables. Its init loads the
 * capitalisation table, tag counts, tagger, tag overrides and phonetic data in that order, then
 * creates the metaphone encoder, polling the stop flag between steps. Each member pointer stays
 * null until init or fill_spelling_variants stores it; the map and settings are the exception,
 * stored at construction. While a pointer is null, its question answers empty, false, zero or a
 * default. program_wp_table_sources fills the sources with each table's instance() object plus the
 * caller's map and settings.
 */
#include "WpTables.h"

#include "BritishWordMap.h"
#include "CapitalizationMap.h"
#include "DoubleMetaphone.h"
#include "OPreferences.h"
#include "PhoneticCompletion.h"
#include "PhoneticPrefixMap.h"
#include "PredictionData.h"
#include "SpellingVariantMap.h"
#include "WordCompletionMap.h"
#include "Postag_Map.h"
#include "Postag_Tagger.h"

#include <QDebug>

#include <new>
#include <string>

namespace {

// The tables of the running program: the map, the settings and the word
// tables, tagger and phonetic data it is given, which init() loads. Every
// pointer may be null (a table that could not be created or loaded); the
// questions that need it then answer "nothing".
class ProgramWpTables : public WpTables {
public:
    // The map and settings are usable at once; the other tables are only copied from sources_ into
    // members as init or fill_spelling_variants reaches them.
    explicit ProgramWpTables(const WpTableSources &sources)
        : sources_(sources), map_(sources.map), preferences_(sources.preferences)
    {
    }

    int init(const char *stop) override;

    bool lookup(const QString &key, bool single_word_map, WpCandidateList &out) override
    {
        // Cleared first, so every false return leaves out empty.
        out.clear();
        if (!map_)
            return false;
        // The flag chooses between the two map queries; a null list means the key is absent.
        StringItemList *list = single_word_map ? map_->completion_words_from_se(key)
                                               : map_->completion_words_from_gen(key);
        if (!list)
            return false;
        out.reserve(list->size());
        for (const StringItem *item : qAsConst(*list)) {
            // Null items are skipped, and each word is decoded from UTF-8 using its stated byte
            // length. If every item is null, the result is false.
            if (item)
                out.append({QString::fromUtf8(item->word(), item->word_length()), item->priority});
        }
        // The words are copied into out before the map's list is released, so out holds nothing of
        // the list.
        WordCompletionMap::release_list(list);
        return !out.isEmpty();
    }

    void set_tag_dialect(const QString &code) override
    {
        if (overrides_)
            overrides_->set_dialect(code);
    }

    void fill_spelling_variants(bool british_words) override
    {
        // Variant tables are loaded here rather than in init. The British word table is fetched
        // only when british_words is set; a later call with false keeps whatever british_ already
        // held.
        variants_ = sources_.variants;
        if (variants_)
            variants_->init();
        if (british_words) {
            british_ = sources_.british;
            if (british_)
                british_->init();
        }
    }
    QString to_american(const QString &word) override
    {
        return variants_ ? variants_->to_american(word) : QString();
    }
    QString to_british(const QString &word) override
    {
        return variants_ ? variants_->to_british(word) : QString();
    }
    bool is_kept_british(const QString &word) override
    {
        return british_ && british_->contains(word);
    }

    Capitalization capitalization(const QString &word) override
    {
        // Without the capitalisation table every word is left as it is.
        return capitals_ ? capitals_->lookup(word) : Capitalization::AsIs;
    }

    bool can_tag() const override { return handler_ != nullptr; }
    QStringList tag_sentence(const QByteArray &text) override
    {
        if (!handler_)
            return QStringList();
        // The processor runs the tagger over the text, and the handler registered in init collects
        // the tags that kept_tags then reads.
        processor_.tag_sentence(text.toStdString());
        return kept_tags();
    }
    void set_tag_context(const QByteArray &context) override
    {
        // The processor keeps this context, so a later tag_continuation tags only the rest.
        if (handler_)
            processor_.tag_context(context.toStdString());
    }
    QStringList tag_continuation(const QByteArray &rest) override
    {
        if (!handler_)
            return QStringList();
        processor_.tag_continuation(rest.toStdString());
        return kept_tags();
    }
    int tag_sequence_count(const QByteArray &tags) override
    {
        // tag_counts_ is stored only when a tagger handler was created, so without tagging every
        // count is 0.
        return tag_counts_ ? tag_counts_->lookup(tags.constData()) : 0;
    }
    QString tag_override(const QString &word) override
    {
        return overrides_ ? overrides_->lookup(word) : QString();
    }

    QStringList prefix_alternatives(const QString &prefix) override
    {
        QStringList list;
        if (prefixes_)
            prefixes_->alternatives(prefix, list);
        return list;
    }
    void phonetic_complete(QStringList &out, const QByteArray &prefix, int wanted,
                           const QString &w1, const QString &w2) override
    {
        // An empty prefix or missing phonetic data returns without touching out.
        if (!phonetic_ || !encoder_ || prefix.isEmpty())
            return;
        // The encoder and its two output strings are members reused across calls, so they are
        // reset before each encode. The prefix is capped at 63 bytes, and only the primary code is
        // passed on.
        encoder_->reset();
        encoder_->word = prefix.left(63).toStdString();
        primary_.clear();
        secondary_.clear();
        encoder_->encode(primary_, secondary_);
        phonetic_->complete(out, prefix, wanted, QString::fromStdString(primary_), w1, w2);
    }

    bool phonetic_creative_spelling() override
    {
        // Without settings, creative spelling counts as on and eight candidates are used.
        return !preferences_ || preferences_->get_phonetic_creative_spelling();
    }
    int configured_candidates_number() override
    {
        return preferences_ ? preferences_->get_candidates_number() : 8;
    }

private:
    QStringList kept_tags() const
    {
        QStringList tags;
        // Tags are turned into QStrings as Latin-1, in the order the handler kept them.
        for (int i = 0; i < handler_->tag_count(); ++i)
            tags.append(QString::fromLatin1(handler_->tag(i)));
        return tags;
    }

    const WpTableSources sources_;
    WordCompletionMap *map_ = nullptr;
    OPreferences *preferences_ = nullptr;
    SpellingVariantMap *variants_ = nullptr;
    BritishWordMap *british_ = nullptr;
    CapitalizationMap *capitals_ = nullptr;
    Postag_Map *tag_counts_ = nullptr;
    Postag_Overrides *overrides_ = nullptr;
    std::shared_ptr<Postag_Handler> handler_;
    Postag_Processor processor_;
    PhoneticPrefixMap *prefixes_ = nullptr;
    PhoneticCompletion *phonetic_ = nullptr;
    std::unique_ptr<DoubleMetaphone> encoder_;
    std::string primary_;
    std::string secondary_;
};

int ProgramWpTables::init(const char *stop)
{
    CapitalizationMap *capitals = sources_.capitals;
    // A stop seen before the first step fails without a message.
    if (stop_requested(stop))
        return -1;
    // The capitalisation table is required; a missing or failing one fails init.
    if (!capitals || capitals->init() != 0) {
        qCritical() << "WpAlgo::init - CapitalizationMap::instance()->init() failed.";
        return -1;
    }
    capitals_ = capitals;
    if (stop_requested(stop))
        return -1;

    Postag_Map *tag_counts = sources_.tag_counts;
    if (!tag_counts || tag_counts->init(stop) != 0) {
        // A failure caused by a stop request is not logged.
        if (!stop_requested(stop))
            qCritical() << "WpAlgo::init - Postag_Map::instance()->init() failed.";
        return -1;
    }
    if (stop_requested(stop))
        return -1;

    Postag_Tagger *tagger = sources_.tagger;
    if (!tagger || tagger->init() != 0) {
        qCritical() << "WpAlgo::init - Postag_Tagger::instance()->init () failed.";
        return -1;
    }
    if (stop_requested(stop))
        return -1;
    // Without a tagger handler prediction runs without tag scores.
    if (tagger->model() && tagger->hmm_tagger()) {
        // The allocation uses nothrow, so a failed allocation leaves handler_ and tag_counts_ null
        // while init still succeeds.
        std::shared_ptr<Postag_Handler> handler(
            new (std::nothrow) Postag_Handler(tagger->model(), tagger->hmm_tagger()));
        if (handler) {
            processor_.registerSentenceHandler(handler);
            handler_ = handler;
            tag_counts_ = tag_counts;
        }
    }

    overrides_ = sources_.overrides;
    if (stop_requested(stop))
        return -1;
    if (overrides_)
        overrides_->init(preferences_ ? preferences_->get_english_dictionary() : QString());

    // The phonetic prefix table is stored without any loading step.
    prefixes_ = sources_.prefixes;
    if (stop_requested(stop))
        return -1;

    PhoneticCompletion *phonetic = sources_.phonetic;
    // Phonetic data is optional: null passes, but data that fails to load fails init.
    if (phonetic && phonetic->init(stop) != 0) {
        qCritical() << "WpAlgo::init - phonetic_completion_->init() failed.";
        return -1;
    }
    phonetic_ = phonetic;

    // The encoder is required for phonetic completion; an allocation failure fails init.
    encoder_.reset(new (std::nothrow) DoubleMetaphone());
    if (!encoder_) {
        qCritical() << "WpAlgo::init - failed to allocate methaphone objects.";
        return -1;
    }
    return 0;
}

} // namespace

std::unique_ptr<WpTables> make_default_wp_tables(const WpTableSources &sources)
{
    return std::make_unique<ProgramWpTables>(sources);
}

WpTableSources program_wp_table_sources(WordCompletionMap *map, OPreferences *preferences)
{
    // Only the map and settings come from the caller; every other table is its process-wide
    // instance.
    WpTableSources sources;
    sources.map = map;
    sources.preferences = preferences;
    sources.capitals = CapitalizationMap::instance();
    sources.variants = SpellingVariantMap::instance();
    sources.british = BritishWordMap::instance();
    sources.tag_counts = Postag_Map::instance();
    sources.tagger = Postag_Tagger::instance();
    sources.overrides = Postag_Overrides::instance();
    sources.prefixes = PhoneticPrefixMap::instance();
    sources.phonetic = PhoneticCompletion::instance();
    return sources;
}
