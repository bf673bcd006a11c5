#ifndef QUILLORY_VOCABULARY_KNOWNWORDS_H
#define QUILLORY_VOCABULARY_KNOWNWORDS_H

// Lets the grammar rules of the prediction engine recognise known words: a
// word is known when the English variant dictionary of the chosen variant or
// the personal dictionary holds it. Called once at start-up.
void install_known_word_check();

#endif
