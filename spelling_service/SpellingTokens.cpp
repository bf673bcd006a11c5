/*
 * Splits text into alternating word and separator tokens by classifying each UTF-16 code unit.
 * starts_word ends a separator run and continues_word extends a word, and split_text_to_tokens
 * switches between the two states, emitting each finished token.
 */
#include "SpellingTokens.h"

namespace {

// Latin-1 symbols that belong to a word ("£5", "20°", "½").
bool is_latin1_word_symbol(ushort u)
{
    switch (u) {
    case 0x0080: case 0x0099: case 0x00A2: case 0x00A3: case 0x00A4:
    case 0x00A5: case 0x00A7: case 0x00A9: case 0x00AE: case 0x00B0:
    case 0x00B5: case 0x00BA: case 0x00BC: case 0x00BD: case 0x00BE:
        return true;
    default:
        return false;
    }
}

// Any code unit above U+0100 outside the punctuation blocks counts as a word character, so most
// non-Latin scripts, and both halves of a surrogate pair, stay inside a word.
bool is_wide_word_char(ushort u)
{
    return u > 0x0100 && !is_punctuation_block_char(u);
}

// A code unit that opens a word when a separator is being collected.
bool starts_word(QChar c)
{
    const ushort u = c.unicode();
    return is_letter_or_digit(&c) || u == '$' || is_latin1_word_symbol(u)
        || is_wide_word_char(u);
}

// A code unit that continues the word being collected.
bool continues_word(QChar c, bool token_empty)
{
    const ushort u = c.unicode();
    if (is_letter_or_digit(&c))
        return true;
    // These three join a word only after its first character, so "don't" and "AT&T" each stay one
    // token.
    if (!token_empty && (u == '\'' || u == '&' || u == '@'))
        return true;
    switch (u) {
    case '#': case '$': case '%': case '*': case '+': case '^': case '~':
    case 0x2019:
        return true;
    default:
        break;
    }
    return is_latin1_word_symbol(u) || is_wide_word_char(u);
}

} // namespace

bool is_punctuation_block_char(ushort u)
{
    return (u >= 0x2000 && u <= 0x206F) || (u >= 0x2190 && u <= 0x21FF)
        || (u >= 0x27F0 && u <= 0x27FF) || (u >= 0x2900 && u <= 0x297F)
        || (u >= 0x2B00 && u <= 0x2BFF);
}

bool is_ascii_alnum(const char *byte)
{
    const unsigned char b = static_cast<unsigned char>(*byte);
    return (b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z');
}

bool is_letter_or_digit(const QChar *c)
{
    return c->isLetterOrNumber();
}

int split_text_to_tokens(const QString &text, QStringList &tokens)
{
    if (text.isEmpty())
        return 0;

    // The first character sets the starting state, and only a letter or digit opens in a word. Any
    // other character starts a separator, which is closed at once, empty, if that character opens
    // a word.
    bool in_word = is_letter_or_digit(text.at(0));
    QString token;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (in_word) {
            if (continues_word(c, token.isEmpty())) {
                token.append(c);
                ++i;
            } else {
                // Leaving a state does not advance i, so the same character is looked at again in
                // the new state. For example, "hi, you" gives "hi", ", " and "you".
                tokens.append(token);
                token.clear();
                in_word = false;
            }
        } else if (starts_word(c)) {
            tokens.append(token);
            token.clear();
            in_word = true;
        } else {
            token.append(c);
            ++i;
        }
    }
    if (!token.isEmpty())
        tokens.append(token);
    return 0;
}

QString possessive_stem(const QString &word)
{
    // Size is counted in UTF-8 bytes, so "é'" (3 bytes) gives "é" while "a'" (2 bytes) gives
    // nothing, and "it's" gives "it".
    if (word.toUtf8().size() < 3)
        return QString();
    if (word.endsWith(QLatin1String("'s")))
        return word.left(word.size() - 2);
    if (word.endsWith(QLatin1Char('\'')))
        return word.left(word.size() - 1);
    return QString();
}
