#pragma once

#include <QString>

#include <functional>

// The meanings (short descriptions) of one word as the prediction window
// shows them: at most three, in order, with the length each had in the
// description files (line end included).
struct WordMeanings
{
    int count = 0;
    QString texts[3];
    int lengths[3] = {0, 0, 0};
};

// Looks a word up exactly (case-sensitive): true and *out filled when it has
// meanings. The program answers it from the description repository; tests
// give a table of their own.
using MeaningLookup = std::function<bool(const QString &word, WordMeanings *out)>;
