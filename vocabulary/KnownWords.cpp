/*
 * Builds a check that asks the English variant lists first, then the personal dictionary.
 */
#include "KnownWords.h"

#include "EnglishDictionary.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"

KnownWordCheck known_word_check(const EnglishDictionary *english, OPreferences *preferences,
                                const PersonalDictionary *personal)
{
    // Captures the pointers, which must outlive every use of the check.
    return [english, preferences, personal](const QString &word) {
        if (english && preferences && english->contains(word, preferences->get_english_dictionary()))
            return true;
        return personal && personal->contains(word);
    };
}
