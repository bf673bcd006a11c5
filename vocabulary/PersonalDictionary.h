#ifndef QUILLORY_VOCABULARY_PERSONALDICTIONARY_H
#define QUILLORY_VOCABULARY_PERSONALDICTIONARY_H

#include <QSet>
#include <QString>

class WordCompletionMap;

// The words of the user's personal dictionary. Each word is held as entered
// and with its first character upper-cased; look-ups are exact.
class PersonalDictionary {
public:
    static PersonalDictionary *instance();

    bool contains(const QString &word) const;
    void add_word(const QString &word);
    void remove_word(const QString &word);
    // Gives every word to the prediction store with the priority 5000.
    void push_to_prediction(WordCompletionMap *map) const;

private:
    PersonalDictionary() = default;
    QSet<QString> words_;
};

// Waits ms milliseconds while the event loop runs in slices of at most 10 ms.
void delay_processing_events(int ms);

#endif
