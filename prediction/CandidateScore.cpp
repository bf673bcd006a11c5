#include "CandidateScore.h"

#include "WpAlgo.h"

void reset_scores(ScoreArray &scores)
{
    scores.fill(CandidateScore());
}

float grammar_score_for(int u, int v, const QString &tag)
{
    // First matching row wins.
    if (u == 1 && tag == QLatin1String("NN"))
        return 1.0f;
    if (u == 2 && tag == QLatin1String("NNS"))
        return 1.0f;
    if (v == 1 && tag == QLatin1String("VB"))
        return 1.0f;
    if (v == 2 && tag == QLatin1String("VBZ"))
        return 1.0f;
    if (v == 4 && (tag == QLatin1String("VBD") || tag == QLatin1String("VBN")))
        return 1.0f;
    if (v == 3 && tag == QLatin1String("VBZ"))
        return 0.5f;
    if (u == 1
        && (tag == QLatin1String("BEZ") || tag == QLatin1String("BEZ*")
            || tag == QLatin1String("BEDZ") || tag == QLatin1String("BEDZ*")))
        return 1.0f;
    if (u == 2
        && (tag == QLatin1String("BER") || tag == QLatin1String("BER*")
            || tag == QLatin1String("BED") || tag == QLatin1String("BED*")))
        return 1.0f;
    return 0.0f;
}

float phonetic_weight_for(bool one_letter, int prefix_length, int word_length)
{
    if (one_letter) {
        const int rest = prefix_length - 1;
        if (rest == 2)
            return 0.7f;
        if (rest > 2)
            return 0.8f;
        return word_length > 2 ? 0.6f : 0.3f;
    }
    const int rest = prefix_length - 2;
    if (rest == 2)
        return 0.8f;
    if (rest > 2)
        return 1.0f;
    return word_length > 3 ? 0.75f : 0.6f;
}

int WpAlgo::score_candidates(CandidateScore *records, int n, float x,
                             bool grammar)
{
    float max_tag = 0.0f;
    quint32 max_priority = 0;
    float max_grammar = 0.0f;
    float max_weight = 0.0f;
    for (int i = 0; i < n; ++i) {
        const CandidateScore &r = records[i];
        if (i == 0 || r.tag_score > max_tag)
            max_tag = r.tag_score;
        if (r.priority > max_priority)
            max_priority = r.priority;
        if (i == 0 || r.grammar_score > max_grammar)
            max_grammar = r.grammar_score;
        if (i == 0 || r.phonetic_weight > max_weight)
            max_weight = r.phonetic_weight;
    }
    if (!(max_tag > 0.0f))
        max_tag = 1.0f;
    const double max_p = max_priority > 0 ? double(max_priority) : 1.0;
    if (!(max_grammar > 0.0f))
        max_grammar = 1.0f;
    if (!(max_weight > 0.0f))
        max_weight = 1.0f;

    for (int i = 0; i < n; ++i) {
        CandidateScore &r = records[i];
        r.norm_tag_score = r.tag_score / max_tag;
        r.grammar_score = r.grammar_score / max_grammar;
        r.phonetic_weight = r.phonetic_weight / max_weight;
        r.norm_priority = float(double(r.priority) / max_p);
        const float p = r.norm_priority;
        const float t = r.norm_tag_score;
        const float w = r.phonetic_weight;
        if (grammar)
            r.final_score = (1.0f - x) * p + x * 0.2f * t
                            + x * 0.8f * r.grammar_score + 0.35f * w;
        else
            r.final_score = (1.0f - x) * p + x * t + 0.35f * w;
    }
    return 0;
}

bool WpAlgo::compare_by_score(const CandidateScore &a, const CandidateScore &b)
{
    return a.final_score > b.final_score;
}

bool WpAlgo::compare_by_weighted_priority(const CandidateScore &a,
                                          const CandidateScore &b)
{
    return double(a.phonetic_weight) * a.priority
           > double(b.phonetic_weight) * b.priority;
}
