#ifndef QUILLORY_PREDICTION_SUBJECTNUMBER_H
#define QUILLORY_PREDICTION_SUBJECTNUMBER_H

#include "GrammarRules.h"

// Subject number of the word being typed: 0 unknown, 1 singular, 2 plural,
// 3 the noun found is an object, not a subject.
enum SubjectNumber { kNumberUnknown = 0, kSingular = 1, kPlural = 2, kObject = 3 };

// Expected verb form of the next word: 0 none, 1 base form, 2 third person
// singular, 3 third person singular at half weight, 4 past.
enum ExpectedVerbForm {
    kNoForm = 0,
    kBaseForm = 1,
    kThirdPerson = 2,
    kThirdPersonHalf = 3,
    kPastForm = 4
};

int detect_subject_number(const GrammarTokens &tokens, int n);
int detect_expected_verb_form(const GrammarTokens &tokens, int n, int last,
                              int subject_number);

// Rules the two use, public for tests.
int cardinal_number_before(const GrammarTokens &tokens, int n);
int token_number(const GrammarTokens &tokens, int t);
int token_number_agreed(const GrammarTokens &tokens, int t);
int subject_number_by_search(const GrammarTokens &tokens, int n, int skip);
bool is_modal(const GrammarToken &token);

#endif
