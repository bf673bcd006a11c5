/*
 * Splits text into alternating runs of word characters and of other characters, keeping every
 * character; an apostrophe continues a word already begun.
 */
#include "SpellingTokens.h"

bool is_letter_or_digit(const QChar *c)
{
    return c && c->isLetterOrNumber();
}

int split_text_to_tokens(const QString &text, QStringList &tokens)
{
    QString current;
    bool word = !text.isEmpty() && text.at(0).isLetterOrNumber();
    for (const QChar c : text) {
        const bool joins = word ? (c.isLetterOrNumber() || (c == QLatin1Char('\'') && !current.isEmpty()))
                                : !c.isLetterOrNumber();
        // "it's ok" gives "it's", " ", "ok"; empty text gives no token.
        if (!joins) {
            tokens.append(current);
            current.clear();
            word = !word;
        }
        current += c;
    }
    if (!current.isEmpty())
        tokens.append(current);
    return 0;
}
