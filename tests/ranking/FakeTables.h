#ifndef QUILLORY_TESTS_RANKING_FAKETABLES_H
#define QUILLORY_TESTS_RANKING_FAKETABLES_H

#include "WpTables.h"

#include <QHash>
#include <QSet>

// Small tables of the tests' own: maps filled by the test, a "tagger" that
// gives each word the tag the test set (NN when none) and a record of every
// lookup made.
class FakeTables : public WpTables {
public:
    // gen answers lookups with single false, se those with single true; a key in neither gives an
    // empty list, so lookup returns false.
    QHash<QString, WpCandidateList> gen, se;
    QStringList lookups; // "gen:key" or "se:key", in order
    QHash<QString, QString> tags;
    // Returned by tag_sequence_count; a sequence not set counts 0.
    QHash<QByteArray, int> tag_counts;
    QHash<QString, QString> overrides;
    QHash<QString, QStringList> alternatives;
    QHash<QString, QString> american, british;
    QSet<QString> kept_british;
    QHash<QString, Capitalization> capitals;
    QHash<QByteArray, QStringList> phonetic_words;
    bool phonetic = false;
    // False makes can_tag false and tag_sentence return an empty list, though the call is still
    // counted.
    bool tagger = true;
    int candidates = 8;
    int init_result = 0;
    // Counts every tag_sentence call, including those made through tag_continuation and those with
    // tagger off.
    int tag_calls = 0;
    QByteArray tag_context;
    int variant_fills = 0;
    QString tag_dialect;

    // Builds a list in the given order, e.g. list({{"the", 90}, {"then", 40}}) gives two entries
    // holding those values.
    static WpCandidateList list(std::initializer_list<std::pair<const char *, quint32>> items)
    {
        WpCandidateList l;
        for (const auto &i : items)
            l.append({QString::fromLatin1(i.first), i.second});
        return l;
    }

    // The argument is ignored; init_result lets a test choose the outcome.
    int init(const char *) override { return init_result; }
    bool lookup(const QString &key, bool single, WpCandidateList &out) override
    {
        // Logged before the map is read, so misses show in lookups too.
        lookups.append((single ? QStringLiteral("se:") : QStringLiteral("gen:")) + key);
        const auto &map = single ? se : gen;
        // out is replaced, not appended to.
        out = map.value(key);
        return !out.isEmpty();
    }
    void fill_spelling_variants(bool) override { ++variant_fills; }
    void set_tag_dialect(const QString &code) override { tag_dialect = code; }
    // A word not set maps to an empty string.
    QString to_american(const QString &w) override { return american.value(w); }
    QString to_british(const QString &w) override { return british.value(w); }
    bool is_kept_british(const QString &w) override { return kept_british.contains(w); }
    Capitalization capitalization(const QString &w) override
    {
        return capitals.value(w, Capitalization::AsIs);
    }
    bool can_tag() const override { return tagger; }
    QStringList tag_sentence(const QByteArray &text) override
    {
        ++tag_calls;
        QStringList out;
        if (!tagger)
            return out;
        const QStringList words = QString::fromLocal8Bit(text).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        for (const QString &w : words) {
            // At most seven tags: an eight-word sentence yields seven.
            if (out.size() == 7)
                break;
            out.append(tags.value(w, QStringLiteral("NN")));
        }
        return out;
    }
    void set_tag_context(const QByteArray &context) override { tag_context = context; }
    QStringList tag_continuation(const QByteArray &rest) override
    {
        // With an empty context the leading space is dropped by the split, so the words are tagged
        // as if given alone.
        return tag_sentence(tag_context + ' ' + rest);
    }
    int tag_sequence_count(const QByteArray &t) override { return tag_counts.value(t); }
    QString tag_override(const QString &w) override { return overrides.value(w); }
    QStringList prefix_alternatives(const QString &p) override { return alternatives.value(p); }
    void phonetic_complete(QStringList &out, const QByteArray &prefix, int wanted,
                           const QString &, const QString &) override
    {
        // Counts entries already in out: with two there and wanted 3, only one word is added.
        for (const QString &w : phonetic_words.value(prefix)) {
            if (out.size() >= wanted)
                break;
            out.append(w);
        }
    }
    bool phonetic_creative_spelling() override { return phonetic; }
    int configured_candidates_number() override { return candidates; }
};

#endif
