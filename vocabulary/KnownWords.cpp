#include "KnownWords.h"

#include "EnglishDictionary.h"
#include "GrammarRules.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"

void install_known_word_check()
{
    set_known_word_check([](const QString &word) {
        const EnglishDictionary *english = EnglishDictionary::instance();
        OPreferences *preferences = OPreferences::instance();
        if (english && preferences
            && english->contains(word, preferences->get_english_dictionary()))
            return true;
        const PersonalDictionary *personal = PersonalDictionary::instance();
        return personal && personal->contains(word);
    });
}
