#ifndef QUILLORY_BENCH_PREDICTIONBENCH_H
#define QUILLORY_BENCH_PREDICTIONBENCH_H

#include <QString>
#include <QStringList>
#include <QVector>

class WpAlgo;

// What the editor sends the ranking engine for one prefix.
struct PredictionContext {
    bool capitalise = false;
    QString w1, w2, w3;
    QString context; // only when w3 was found
};

// One word of a text to be typed, with the context it is typed in.
struct TypedWord {
    QString word;
    PredictionContext context;
};

// Only critical log lines reach the standard error stream.
void quiet_logging();

// Loads the whole engine from the embedded data (maps copied to a temporary
// folder, tables, tagger, phonetic data, English dictionary). Null, with a
// message on the standard error stream, when loading fails.
WpAlgo *load_prediction_engine();

// The context the editor gathers from the text before the word being typed:
// up to three words of the same sentence (sentence ends: . ? ! : ; and line
// breaks), whether a sentence end lies between the caret and the word
// before it, and, when three words were found, the sentence text before the
// word (at most 300 characters).
PredictionContext context_before(const QString &before);

// The words of a text (letters and apostrophes; words with digits are left
// out) with their contexts.
QVector<TypedWord> typed_words(const QString &text);

// A plain-text file, or a JSON array of strings (one line each). Empty, with
// a message, when it cannot be read.
QString read_text_file(const QString &path);

// Candidates for a prefix, without the blank fillers.
QStringList candidates(WpAlgo *algo, const QString &prefix, const PredictionContext &c);

#endif
