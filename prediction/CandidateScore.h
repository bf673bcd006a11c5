#ifndef QUILLORY_PREDICTION_CANDIDATESCORE_H
#define QUILLORY_PREDICTION_CANDIDATESCORE_H

#include <QString>

#include <array>

// The scoring record of one candidate of a lookup step.
struct CandidateScore {
    float tag_score = 0.0f;       // corpus count of the tag sequence, or 0.1
    quint32 priority = 0;         // priority from the prediction map
    float norm_tag_score = 0.0f;  // tag score / largest tag score
    float grammar_score = 0.0f;   // 1.0 or 0.5 when a grammar rule favours it
    float norm_priority = 0.0f;   // priority / largest priority
    float final_score = 0.0f;
    float phonetic_weight = 0.0f; // 1.0 for the key's own words, 0.3-1.0 else
    int index = -1;               // position in the list being ranked
};

// The records of one lookup step.
constexpr int kScoreRecords = 48;
using ScoreArray = std::array<CandidateScore, kScoreRecords>;

// Sets every record to zeros with index -1.
void reset_scores(ScoreArray &scores);

// Grammar score of a candidate tagged `tag`, given the subject number u
// (1 singular, 2 plural) and the expected verb form v (1 base, 2 third person
// singular, 3 third person singular at half weight, 4 past); 0 when no rule
// favours it.
float grammar_score_for(int u, int v, const QString &tag);

// Weight of a word found through a phonetic alternative of the prefix's first
// letter (one_letter) or first two letters; prefix_length is the length of the
// typed prefix, word_length that of the word found.
float phonetic_weight_for(bool one_letter, int prefix_length, int word_length);

#endif
