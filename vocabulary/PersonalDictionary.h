#ifndef QUILLORY_VOCABULARY_PERSONALDICTIONARY_H
#define QUILLORY_VOCABULARY_PERSONALDICTIONARY_H

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

class WordCompletionMap;

// The words of the user's personal dictionary. Each word is held as entered
// and with its first character upper-cased; look-ups are exact. Removing a
// word takes away only what adding it put in: a capitalised form the user
// entered as a word of its own stays.
class PersonalDictionary {
public:
    static PersonalDictionary *instance();
    // Usually reached through instance(); tests make their own.
    PersonalDictionary() = default;

    bool contains(const QString &word) const;
    void add_word(const QString &word);
    void remove_word(const QString &word);
    // Gives every word to the prediction store with the priority 5000.
    void push_to_prediction(WordCompletionMap *map) const;

private:
    // The word, and its capitalised form when that differs.
    static QStringList forms(const QString &word);

    QSet<QString> entered_;      // the words as the user entered them
    QHash<QString, int> words_;  // every form, with how many entered words give it
};

// Waits ms milliseconds while the event loop runs in slices of at most 10 ms.
void delay_processing_events(int ms);

#endif
