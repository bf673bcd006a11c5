#ifndef QUILLORY_VOCABULARY_KNOWNWORDS_H
#define QUILLORY_VOCABULARY_KNOWNWORDS_H

#include "GrammarRules.h"

class EnglishDictionary;
class OPreferences;
class PersonalDictionary;

// Lets the grammar rules of the prediction engine recognise known words: a
// word is known when the English variant dictionary of the chosen variant
// (from the settings) or the personal dictionary holds it. Any of the three
// may be null. main gives the program's to the engine.
KnownWordCheck known_word_check(const EnglishDictionary *english, OPreferences *preferences,
                                const PersonalDictionary *personal);

#endif
