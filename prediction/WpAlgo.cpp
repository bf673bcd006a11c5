/*
 * Chooses the words of the prediction window: predict looks up keys of falling context (the last
 * two words plus the typed prefix, then the last word plus the prefix, then the prefix alone) in
 * the WpTables and appends to `out` until the candidate number is reached, padding with single
 * blanks. complete_key handles one key: the lookup, an optional reordering by part-of-speech tags
 * and grammar when two earlier words are known, and widening with phonetic alternatives of the
 * prefix's first one or two letters. append_word then maps spelling variant and letter case and
 * drops duplicates. The scores_ array carries priorities, weights and tag and grammar scores
 * between these steps and is reset for each key; evidence_ caches the grammar analysis of the
 * context text within one predict call.
 */
#include "WpAlgo.h"

#include "Singleton.h"

#include "GrammarRules.h"
#include "OPreferences.h"
#include "SubjectNumber.h"
#include "WordCompletionMap.h"

#include <QDebug>
#include <QMutex>
#include <QMutexLocker>

#include <algorithm>
#include <new>

namespace {

constexpr int kMaxCandidates = 8;     // rows of the prediction window
constexpr int kMaxListCandidates = 24; // candidates of one map lookup
// The weight handed to score_candidates in both re-scoring paths.
constexpr float kWeight = 0.7f;
// Longest texts handed to the tagger (bytes).
constexpr int kMaxGrammarText = 511;
// Longest head text for the tag n-gram scoring (bytes).
constexpr int kMaxSequenceText = 255;

// ASCII is decided by range alone and only characters beyond ASCII go through the Unicode
// category, so digits, blanks and punctuation count as not upper case.
bool is_upper_case(QChar c)
{
    const ushort u = c.unicode();
    if (u >= 'A' && u <= 'Z')
        return true;
    return u > 127 && c.category() == QChar::Letter_Uppercase;
}

// Upper-cases only the first UTF-16 unit and keeps the rest as given, so "mcDonald" gives
// "McDonald"; an empty word comes back unchanged.
QString first_letter_upper(const QString &word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

// Lookup keys are always built lower case: join_key(join_key("The", "big"), "Ca") gives "the big
// ca", and an empty second part leaves a trailing blank, "the big ".
QString join_key(const QString &a, const QString &b)
{
    return (a + QLatin1Char(' ') + b).toLower();
}

// Cuts after max_bytes bytes of the local 8-bit encoding, not after max_bytes characters.
QByteArray to_8bit(const QString &text, int max_bytes)
{
    return text.toLocal8Bit().left(max_bytes);
}

} // namespace

// Built once per process from the word completion map and the preferences; the nothrow new yields
// null instead of throwing when memory runs out.
WpAlgo *WpAlgo::instance()
{
    return ProcessSingleton<WpAlgo>::get([] {
        return new (std::nothrow) WpAlgo(make_default_wp_tables(
            program_wp_table_sources(WordCompletionMap::instance(), OPreferences::instance())));
    });
}

// A configured candidate count outside 1..kMaxCandidates is ignored and the member keeps its
// initial value.
WpAlgo::WpAlgo(std::unique_ptr<WpTables> tables) : tables_(std::move(tables))
{
    reset_scores(scores_);
    if (tables_) {
        const int n = tables_->configured_candidates_number();
        if (n >= 1 && n <= kMaxCandidates)
            candidates_number_ = n;
    }
}

WpAlgo::~WpAlgo() = default;

// Returns 0 without work once initialised or when *stop_loading is non-zero; returns -1 without
// tables or when their init fails, and since initialised_ then stays false a later call tries
// again.
int WpAlgo::init(const char *stop_loading)
{
    if (initialised_ || (stop_loading && *stop_loading))
        return 0;
    if (!tables_) {
        qCritical() << "WpAlgo::init - no prediction tables.";
        return -1;
    }
    if (tables_->init(stop_loading) != 0)
        return -1;
    initialised_ = true;
    return 0;
}

// A count outside 1..8 gets -1 and the old count stays.
int WpAlgo::set_candidates_number(int n)
{
    if (n < 1 || n > kMaxCandidates)
        return -1;
    candidates_number_ = n;
    return 0;
}

// Turning the variant on fills the tables' spelling variants with false, where set_ca_english
// passes true; turning it off fills nothing but clears the tag dialect.
void WpAlgo::set_us_english(bool on)
{
    us_english_ = on;
    if (!tables_)
        return;
    if (on)
        tables_->fill_spelling_variants(false);
    // The tag overrides change with the variant at once, not at the next start.
    tables_->set_tag_dialect(on ? QStringLiteral("US") : QString());
}

// Unlike set_us_english this leaves the tag dialect alone.
void WpAlgo::set_ca_english(bool on)
{
    ca_english_ = on;
    if (on && tables_)
        tables_->fill_spelling_variants(true);
}

// "HE" gives AllUpper; "He", a lone "H", or any prefix with capitalise set gives FirstUpper; "he"
// gives Keep.
CaseMode WpAlgo::case_mode(const QString &prefix, bool capitalise)
{
    if (prefix.size() >= 2 && is_upper_case(prefix.at(0)) && is_upper_case(prefix.at(1)))
        return CaseMode::AllUpper;
    if (capitalise || (!prefix.isEmpty() && is_upper_case(prefix.at(0))))
        return CaseMode::FirstUpper;
    return CaseMode::Keep;
}

// Returns true on every path and only appends to out. count holds this call's words, and each
// stage returns as soon as count reaches n, so the padding at the end only runs when the keys ran
// short.
bool WpAlgo::predict(QStringList &out, bool capitalise, const QString &prefix,
                     const QString &w1, const QString &w2, const QString &w3,
                     const QString &context)
{
    const int n = candidates_number_;
    int count = 0;
    const CaseMode mode = case_mode(prefix, capitalise);
    // Forces the grammar evidence to be rebuilt, so the cache is shared only by the keys of one
    // call.
    evidence_.valid = false;
    if (!tables_) {
        for (int i = 0; i < kMaxCandidates; ++i)
            out.append(QStringLiteral(" "));
        return true;
    }

    // Context words of the keys are in British spelling, as in the maps.
    QString c1 = w1;
    QString c2 = w2;
    // Only the US and Canadian variants convert; an empty to_british result means no variant and
    // the word stays as typed.
    if (us_english_ || ca_english_) {
        for (QString *c : {&c1, &c2}) {
            if (c->isEmpty())
                continue;
            const QString british = tables_->to_british(c->toLower());
            if (!british.isEmpty())
                *c = british;
        }
    }

    // Only the bare prefix key, when no context key came before it, passes true as lookup's second
    // argument.
    bool earlier_key = false;
    // E.g. w2 "the", w1 "big", prefix "ca" give the key "the big ca"; an empty prefix gives "the
    // big ".
    if (!c1.isEmpty() && !c2.isEmpty()) {
        complete_key(out, count, w3, w2, w1, context,
                     join_key(join_key(c2, c1), prefix), KeyType::TwoWordContext, mode, earlier_key);
        earlier_key = true;
    }
    if (!c1.isEmpty()) {
        if (count >= n)
            return true;
        if (count < kMaxCandidates)
            complete_key(out, count, w3, w2, w1, context, join_key(c1, prefix), KeyType::OneWordContext,
                         mode, earlier_key);
        earlier_key = true;
    }
    if (count >= n)
        return true;
    // The bare prefix key is tried only when something was typed.
    if (count < kMaxCandidates && !prefix.isEmpty())
        complete_key(out, count, w3, w2, w1, context, prefix.toLower(), KeyType::Prefix, mode,
                     earlier_key);
    if (count >= n)
        return true;

    // Phonetic fallback: first the prefix's alternatives inside the context key, then the tables'
    // phonetic completion of the prefix alone, asked only for the n - count missing words.
    if (count < kMaxCandidates && tables_->phonetic_creative_spelling()) {
        QString key;
        if (!c1.isEmpty() && !c2.isEmpty())
            key = join_key(join_key(c2, c1), prefix);
        else if (!w1.isEmpty())
            key = join_key(c1, prefix);
        if (!key.isEmpty())
            incorporate_phonetics_with_context(out, count, key, mode, true);
        if (count >= n)
            return true;
        if (count < kMaxCandidates && !prefix.isEmpty()) {
            QStringList words;
            // The context words here are w1 and w2 as typed, lower-cased, not the British forms in
            // c1 and c2; the prefix is cut to 63 bytes.
            tables_->phonetic_complete(words, to_8bit(prefix, 63), n - count,
                                       w1.toLower(), w2.toLower());
            if (!words.isEmpty())
                append_words(out, count, words, mode, true);
        }
    }

    // Pads to eight entries, not to n: count 3 with n 5 appends five blanks.
    if (count < n && count < kMaxCandidates) {
        for (int i = count; i < kMaxCandidates; ++i)
            out.append(QStringLiteral(" "));
    }
    return true;
}

// scores_ is reset first. When the lookup fails and phonetics are on, the alternatives alone make
// the list, two words per alternative for the two-word key and three otherwise, and are not
// widened again. Tag and grammar sorting needs w3 and w2, and its outcome decides how the later
// widening re-scores.
void WpAlgo::complete_key(QStringList &out, int &count, const QString &w3,
                          const QString &w2, const QString &w1,
                          const QString &context, const QString &key, KeyType type,
                          CaseMode mode, bool earlier_key)
{
    reset_scores(scores_);
    const bool phonetic = tables_->phonetic_creative_spelling();
    WpCandidateList list;
    bool phonetics_done = false;
    if (!tables_->lookup(key, type == KeyType::Prefix && !earlier_key, list)) {
        list.clear();
        if (phonetic) {
            list = incorporate_phonetics(scores_, key, WpCandidateList(),
                                         type == KeyType::TwoWordContext ? 2 : 3, false, false);
            phonetics_done = true;
        }
    }
    if (list.isEmpty())
        return;

    bool sorted = false;
    bool grammar = false;
    if (!w3.isEmpty() && !w2.isEmpty()) {
        list = sort_by_tagging_and_grammar(scores_, grammar, key, list, w3, w2, w1,
                                           type, context);
        // An empty result (more candidates than score records) leaves only the alternatives to
        // widen with.
        sorted = !list.isEmpty();
    }
    if (!phonetics_done && phonetic)
        list = incorporate_phonetics(scores_, key, list, 2, sorted, grammar);
    // A word is never offered twice, also within the first list.
    append_candidates(out, count, list, mode, true);
}

// Spelling first, then case: the American form replaces the word unless the Canadian variant keeps
// it British, then the prefix's case mode applies, and last the tables' capitalization, which
// wins, so under AllUpper a word marked as proper noun comes out as "London", not "LONDON".
// Returns false, uncounted, only for a duplicate; empty words are never checked.
bool WpAlgo::append_word(QStringList &out, int &count, QString word, CaseMode mode,
                         bool check_duplicates)
{
    if (us_english_ || ca_english_) {
        const QString american = tables_->to_american(word);
        if (!american.isEmpty() && !(ca_english_ && tables_->is_kept_british(word)))
            word = american;
    }
    if (mode == CaseMode::AllUpper)
        word = word.toUpper();
    else if (mode == CaseMode::FirstUpper)
        word = first_letter_upper(word);
    switch (tables_->capitalization(word)) {
    case Capitalization::Abbreviation:
        word = word.toUpper();
        break;
    case Capitalization::ProperNoun:
        word = first_letter_upper(word.toLower());
        break;
    case Capitalization::AsIs:
        break;
    }
    if (check_duplicates && !word.isEmpty() && out.contains(word))
        return false;
    out.append(word);
    ++count;
    return true;
}

// Stops at the lower of the candidate number and eight; a duplicate rejected by append_word takes
// no row, so later candidates fill in.
void WpAlgo::append_candidates(QStringList &out, int &count,
                               const WpCandidateList &list, CaseMode mode,
                               bool check_duplicates)
{
    for (const WpCandidate &c : list) {
        if (count >= candidates_number_ || count >= kMaxCandidates)
            return;
        append_word(out, count, c.word, mode, check_duplicates);
    }
}

// Same limits and duplicate handling as append_candidates, for plain words.
void WpAlgo::append_words(QStringList &out, int &count, const QStringList &words,
                          CaseMode mode, bool check_duplicates)
{
    for (const QString &w : words) {
        if (count >= candidates_number_ || count >= kMaxCandidates)
            return;
        append_word(out, count, w, mode, check_duplicates);
    }
}

// Widens an empty list, so only words found under the alternatives come back, up to
// candidates_number_ per alternative.
void WpAlgo::incorporate_phonetics_with_context(QStringList &out, int &count,
                                                const QString &key, CaseMode mode,
                                                bool check_duplicates)
{
    if (count >= candidates_number_ || count >= kMaxCandidates)
        return;
    reset_scores(scores_);
    const WpCandidateList list = incorporate_phonetics(
        scores_, key, WpCandidateList(), candidates_number_, false, false);
    if (!list.isEmpty())
        append_candidates(out, count, list, mode, check_duplicates);
}

// Splits key at its last blank: "the big ca" gives context "the big" and prefix "ca", and a key
// with no blank is all prefix. Each alternative for the first one or two letters replaces them,
// and the lookup of the rebuilt key adds at most per_alternative new words. The early returns give
// list back untouched; otherwise the result is cut to the lower of the candidate number and eight.
WpCandidateList WpAlgo::incorporate_phonetics(ScoreArray &scores,
                                              const QString &key,
                                              const WpCandidateList &list,
                                              int per_alternative, bool sorted,
                                              bool grammar)
{
    if (key.isEmpty()) {
        qDebug() << "WpAlgo::incorporate_phonetics - ngram.isEmpty(), non-valid input.";
        return list;
    }
    // A key ending in a blank has no prefix to respell.
    if (key.endsWith(QLatin1Char(' ')))
        return list;
    const int blank = key.lastIndexOf(QLatin1Char(' '));
    const QString prefix = key.mid(blank + 1);
    const QString context = blank >= 0 ? key.left(blank) : QString();

    const QStringList alts1 = tables_->prefix_alternatives(prefix.left(1));
    const QStringList alts2 =
        prefix.size() >= 2 ? tables_->prefix_alternatives(prefix.left(2)) : QStringList();
    if (alts1.isEmpty() && alts2.isEmpty())
        return list;

    // The given words take the first records with weight 1.0 in their present order; after
    // sort_by_tagging_and_grammar their tag and grammar scores already sit in that order in
    // scores, and this loop leaves those fields alone, so the scores stay with their words.
    WpCandidateList widened;
    int used = 0;
    for (const WpCandidate &c : list) {
        if (used >= kScoreRecords)
            break;
        CandidateScore &r = scores[used];
        r.priority = c.priority;
        r.phonetic_weight = 1.0f;
        r.index = used;
        widened.append(c);
        ++used;
    }

    const auto widen = [&](const QStringList &alts, int letters) {
        for (const QString &alt : alts) {
            QString alt_key = context;
            if (!alt_key.isEmpty())
                alt_key += QLatin1Char(' ');
            // E.g. an alternative "k" for "c" turns "the big ca" into "the big ka".
            alt_key += alt + prefix.mid(letters);
            WpCandidateList found;
            if (!tables_->lookup(alt_key, false, found))
                continue;
            // taken also counts the duplicates skipped below, so a run of words already listed can
            // use up an alternative's share.
            int taken = 0;
            for (const WpCandidate &c : qAsConst(found)) {
                if (taken >= per_alternative || used >= kScoreRecords)
                    break;
                ++taken;
                // A word already in the list keeps its first, stronger entry.
                if (std::any_of(widened.cbegin(), widened.cend(),
                                [&](const WpCandidate &w) { return w.word == c.word; }))
                    continue;
                CandidateScore &r = scores[used];
                r.priority = c.priority;
                r.phonetic_weight =
                    phonetic_weight_for(letters == 1, prefix.size(), c.word.size());
                r.index = widened.size();
                widened.append(c);
                ++used;
            }
        }
    };
    widen(alts1, 1);
    widen(alts2, 2);

    // Sorted or grammar-scored lists are re-scored with the new words; otherwise
    // compare_by_weighted_priority orders the records. stable_sort keeps ties in list order.
    if (sorted || grammar) {
        score_candidates(scores.data(), used, kWeight, grammar);
        std::stable_sort(scores.begin(), scores.begin() + used, compare_by_score);
    } else {
        std::stable_sort(scores.begin(), scores.begin() + used,
                         compare_by_weighted_priority);
    }

    WpCandidateList result;
    // E.g. 11 records with candidates_number_ 5 give five words.
    const int take = std::min({used, candidates_number_, kMaxCandidates});
    for (int i = 0; i < take; ++i) {
        const int index = scores[i].index;
        if (index >= 0 && index < widened.size())
            result.append(widened[index]);
    }
    return result;
}

// Records are indexed by list position: the grammar score written here and the tag score, priority
// and index set by score_by_tag_ngrams meet in scores[i] before sorting. Only the first 24
// candidates are scored and returned; over kScoreRecords candidates the result is empty.
WpCandidateList WpAlgo::sort_by_tagging_and_grammar(
    ScoreArray &scores, bool &grammar, const QString &key,
    const WpCandidateList &list, const QString &w3, const QString &w2,
    const QString &w1, KeyType type, const QString &context)
{
    const int n = list.size();
    if (n > kScoreRecords) {
        qCritical() << "WpAlgo::sort_by_tagging_and_grammar - candicatesNum > "
                       "(int)(sizeof (scoreArr) / sizeof(*scoreArr)).";
        return WpCandidateList();
    }

    // Without a given context the text is "w3 w2 w1 " with a trailing blank and empty words
    // skipped.
    QString text = context;
    if (text.isEmpty()) {
        for (const QString *w : {&w3, &w2, &w1}) {
            if (!w->isEmpty())
                text += *w + QLatin1Char(' ');
        }
    }

    const GrammarEvidence &e = grammar_evidence(text);
    if (e.usable) {
        // t context tokens precede the candidate, so tags[t] is its own tag: three tokens put it
        // at index 3.
        const int t = e.tokens;
        // tag_candidate may tag only the candidate word, which relies on this context being set
        // first.
        tables_->set_tag_context(e.shared);
        for (int i = 0; i < n; ++i) {
            const QString &word = list[i].word;
            const QStringList tags = tag_candidate(e.shared, word, kMaxGrammarText);
            if (t >= tags.size() || tags[t].isEmpty())
                continue;
            QString tag = tags[t];
            const QString fixed = tables_->tag_override(word);
            if (!fixed.isEmpty())
                tag = fixed;
            const float g = grammar_score_for(e.subject_number, e.verb_form, tag);
            // Only a positive score marks the list as grammar-scored.
            if (g > 0.0f) {
                scores[i].grammar_score = g;
                grammar = true;
            }
        }
    }

    score_by_tag_ngrams(key, list, w3, w2, w1, type, scores);
    const int scored = std::min(n, kMaxListCandidates);
    score_candidates(scores.data(), scored, kWeight, grammar);
    std::stable_sort(scores.begin(), scores.begin() + scored, compare_by_score);

    WpCandidateList result;
    for (int i = 0; i < scored; ++i) {
        const int index = scores[i].index;
        if (index >= 0 && index < n)
            result.append(list[index]);
    }
    return result;
}

// Returns the cached evidence when the text matches. Evidence is usable only when tagging is
// possible, the text gives 1 to 6 tokens, and a singular or plural subject or an expected verb
// form is found; otherwise it is valid but unusable and gives no grammar scores.
const WpAlgo::GrammarEvidence &WpAlgo::grammar_evidence(const QString &text)
{
    if (evidence_.valid && evidence_.text == text)
        return evidence_;
    evidence_ = GrammarEvidence();
    evidence_.valid = true;
    evidence_.text = text;
    if (text.isEmpty() || !tables_->can_tag())
        return evidence_;
    GrammarTokens tokens = build_grammar_tokens(text, known_word_check_);
    const int t = tokens.size();
    QStringList words;
    for (const GrammarToken &token : qAsConst(tokens))
        words.append(token.word);
    const QString joined = words.join(QLatin1Char(' '));
    // The tagger keeps at most seven tags, so a candidate's tag can only
    // be read after a context of at most six words; longer contexts give
    // no grammar score and need no grammar evidence.
    if (t <= 0 || t >= 7 || joined.isEmpty())
        return evidence_;
    tag_context_tokens(tokens, joined);
    mark_time_expressions(tokens, t);
    const int u = detect_subject_number(tokens, t);
    const int v = detect_expected_verb_form(tokens, t, t - 1, u);
    if (u == kSingular || u == kPlural || v != kNoForm) {
        evidence_.usable = true;
        evidence_.tokens = t;
        evidence_.subject_number = u;
        evidence_.verb_form = v;
        // The re-joined token words, cut to 511 bytes, are the context that candidate tagging
        // extends.
        evidence_.shared = to_8bit(joined, kMaxGrammarText);
    }
    return evidence_;
}

// Tags the word alone when context, one blank and word fit in max_bytes, relying on the context
// the caller set; otherwise the whole sentence is tagged afresh. A 500-byte context and a 12-byte
// word need 513 bytes, over 511, so the cut full text is tagged.
QStringList WpAlgo::tag_candidate(const QByteArray &shared, const QString &word,
                                  int max_bytes)
{
    const QByteArray rest = word.toLocal8Bit();
    if (shared.size() + 1 + rest.size() <= max_bytes)
        return tables_->tag_continuation(rest);
    return tables_->tag_sentence((shared + ' ' + rest).left(max_bytes));
}

// Each token takes its tag or the tables' override for its word, stopping at the first empty tag;
// tokens past eight or past the returned tags keep the tag they were built with.
void WpAlgo::tag_context_tokens(GrammarTokens &tokens, const QString &joined)
{
    const QStringList tags = tables_->tag_sentence(to_8bit(joined, kMaxGrammarText));
    for (int b = 0; b < tokens.size() && b < kMaxCandidates && b < tags.size(); ++b) {
        if (tags[b].isEmpty())
            break;
        const QString fixed = tables_->tag_override(tokens[b].word);
        tokens[b].tag = fixed.isEmpty() ? tags[b] : fixed;
    }
}

// The head is three words: w3 and the key's two context words for the two-word key, w3, w2 and the
// key's word for the one-word key, w3, w2 and w1 for the bare prefix. The first four tags, the
// head's and then the candidate's, joined by blanks, form the sequence whose count becomes
// tag_score.
void WpAlgo::score_by_tag_ngrams(const QString &key, const WpCandidateList &list,
                                 const QString &w3, const QString &w2,
                                 const QString &w1, KeyType type, ScoreArray &scores)
{
    QString key_context;
    // key_context keeps the key up to and including its last blank: "the big ca" gives "the big ".
    if (key.endsWith(QLatin1Char(' ')))
        key_context = key;
    else {
        const int blank = key.lastIndexOf(QLatin1Char(' '));
        // Only the bare prefix key lacks a blank, and its head does not use key_context.
        key_context = blank >= 0 ? key.left(blank + 1) : key + QLatin1Char(' ');
    }
    const QString blank = QStringLiteral(" ");
    QString head;
    if (type == KeyType::TwoWordContext)
        head = w3 + blank + key_context;
    else if (type == KeyType::OneWordContext)
        head = w3 + blank + w2 + blank + key_context;
    else
        head = w3 + blank + w2 + blank + w1 + blank;
    // Removes the trailing blank every head form ends with.
    head.chop(1);

    const QByteArray shared = to_8bit(head, kMaxSequenceText);
    tables_->set_tag_context(shared);
    const int n = std::min(list.size(), kMaxListCandidates);
    for (int i = 0; i < n; ++i) {
        const QStringList tags = tag_candidate(shared, list[i].word, kMaxSequenceText);
        QByteArray sequence;
        for (int k = 0; k < tags.size() && k < 4; ++k) {
            if (tags[k].isEmpty())
                break;
            if (k > 0)
                sequence += ' ';
            sequence += tags[k].toLatin1();
        }
        sequence.truncate(63);
        const int m = sequence.isEmpty() ? 0 : tables_->tag_sequence_count(sequence);
        CandidateScore &r = scores[i];
        // An empty or unseen sequence gets 0.1, below any seen sequence's count of at least 1.
        r.tag_score = m >= 1 ? float(m) : 0.1f;
        r.priority = list[i].priority;
        r.index = i;
    }
}
