#ifndef QUILLORY_PREDICTION_WPALGO_H
#define QUILLORY_PREDICTION_WPALGO_H

#include "CandidateScore.h"
#include "GrammarRules.h"
#include "WpTables.h"

#include <QString>
#include <QStringList>

#include <memory>


// How the candidates follow the typed prefix: kept as listed, first letter
// upper case (a capital typed first, or the start of a sentence), or whole
// word upper case (two capitals typed).
enum class CaseMode { Keep = 0, FirstUpper = 1, AllUpper = 2 };

// The key of a map lookup: the prefix alone, or after one or two context
// words.
enum class KeyType { Prefix = 1, OneWordContext = 2, TwoWordContext = 3 };

// The ranking engine of word prediction: given the word being typed, the
// three words before it and the sentence context, it returns up to eight
// candidate words, re-cased and respelled for the chosen English variant.
class WpAlgo {
public:
    // The process-wide engine over the program's tables; null only when its
    // allocation failed.
    static WpAlgo *instance();

    // An engine over the given tables (tests and tools).
    explicit WpAlgo(std::unique_ptr<WpTables> tables);
    ~WpAlgo();
    WpAlgo(const WpAlgo &) = delete;
    WpAlgo &operator=(const WpAlgo &) = delete;

    // Gathers every table the ranking needs, once. 0 on success (also when
    // already initialised or when asked to stop before any work), -1 on
    // failure.
    int init(const char *stop_loading);
    // Whether init has succeeded.
    bool is_ready() const { return initialised_; }

    // 1 to 8; -1 (and the old number kept) otherwise.
    int set_candidates_number(int n);
    int candidates_number() const { return candidates_number_; }
    void set_us_english(bool on);
    void set_ca_english(bool on);
    // The grammar rules ask it whether a context word is known; without one
    // no word is (main gives the program's English and personal word sets).
    void set_known_word_check(KnownWordCheck check) { known_word_check_ = std::move(check); }
    const KnownWordCheck &known_word_check() const { return known_word_check_; }

    // Appends the ranked candidates to out; when fewer than the configured
    // number were found, pads the list with " " entries to eight. Always
    // true.
    bool predict(QStringList &out, bool capitalise, const QString &prefix,
                 const QString &w1, const QString &w2, const QString &w3,
                 const QString &context);

    // Scoring steps, public for tests.
    static int score_candidates(CandidateScore *records, int n, float x,
                                bool grammar);
    static bool compare_by_score(const CandidateScore &a,
                                 const CandidateScore &b);
    static bool compare_by_weighted_priority(const CandidateScore &a,
                                             const CandidateScore &b);
    static CaseMode case_mode(const QString &prefix, bool capitalise);

    WpCandidateList sort_by_tagging_and_grammar(
        ScoreArray &scores, bool &grammar, const QString &key,
        const WpCandidateList &list, const QString &w3, const QString &w2,
        const QString &w1, KeyType type, const QString &context);
    WpCandidateList incorporate_phonetics(ScoreArray &scores,
                                          const QString &key,
                                          const WpCandidateList &list,
                                          int per_alternative, bool sorted,
                                          bool grammar);

private:
    void complete_key(QStringList &out, int &count, const QString &w3,
                      const QString &w2, const QString &w1,
                      const QString &context, const QString &key, KeyType type,
                      CaseMode mode, bool earlier_key);
    void append_candidates(QStringList &out, int &count,
                           const WpCandidateList &list, CaseMode mode,
                           bool check_duplicates);
    void append_words(QStringList &out, int &count, const QStringList &words,
                      CaseMode mode, bool check_duplicates);
    bool append_word(QStringList &out, int &count, QString word, CaseMode mode,
                     bool check_duplicates);
    void incorporate_phonetics_with_context(QStringList &out, int &count,
                                            const QString &key, CaseMode mode,
                                            bool check_duplicates);
    // Tags shared + " " + word, reusing the search of the shared start.
    QStringList tag_candidate(const QByteArray &shared, const QString &word,
                              int max_bytes);
    void tag_context_tokens(QVector<GrammarToken> &tokens,
                            const QString &joined);
    void score_by_tag_ngrams(const QString &key, const WpCandidateList &list,
                             const QString &w3, const QString &w2,
                             const QString &w1, KeyType type,
                             ScoreArray &scores);

    // What the grammar rules make of the context of one predict call: the
    // same for every key looked up, so it is worked out once per call.
    struct GrammarEvidence {
        bool valid = false;
        QString text;     // the context it was worked out from
        bool usable = false; // a subject number or verb form was found
        int tokens = 0;
        int subject_number = 0;
        int verb_form = 0;
        QByteArray shared; // the context as handed to the tagger
    };
    const GrammarEvidence &grammar_evidence(const QString &text);

    std::unique_ptr<WpTables> tables_;
    KnownWordCheck known_word_check_;
    GrammarEvidence evidence_;
    bool us_english_ = false;
    bool ca_english_ = false;
    int candidates_number_ = 8;
    bool initialised_ = false;
    ScoreArray scores_;
};

#endif
