#ifndef QUILLORY_TESTS_RANKING_TOKENFIXTURE_H
#define QUILLORY_TESTS_RANKING_TOKENFIXTURE_H

#include "GrammarRules.h"

#include <QStringList>

// Grammar tokens from a tagged sentence: "I/PPSS saw/VBD it/PPO ,
// yesterday/NR". A "," item marks the word before it; a word written with a
// leading "?" is not a known word. Case class comes from the word as written.
inline GrammarTokens tagged_tokens(const QString &sentence)
{
    GrammarTokens tokens;
    const QStringList items = sentence.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &item : items) {
        if (item == QLatin1String(",")) {
            if (!tokens.isEmpty())
                tokens.last().comma_after = true;
            continue;
        }
        QString word = item.section(QLatin1Char('/'), 0, 0);
        GrammarToken t;
        t.known = !word.startsWith(QLatin1Char('?'));
        if (!t.known)
            word.remove(0, 1);
        t.case_class = (word.size() > 0 && word.at(0).isUpper() ? 1 : 0)
                       + (word.size() > 1 && word.at(1).isUpper() ? 1 : 0);
        t.word = word.toLower();
        t.tag = item.section(QLatin1Char('/'), 1, 1);
        t.index = tokens.size();
        tokens.append(t);
    }
    return tokens;
}

inline GrammarTokens marked_tokens(const QString &sentence)
{
    GrammarTokens tokens = tagged_tokens(sentence);
    mark_time_expressions(tokens, tokens.size());
    return tokens;
}

#endif
