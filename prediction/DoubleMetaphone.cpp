/*
 * Computes Double Metaphone codes by walking the upper-cased word from left to right with a
 * cursor. A switch on the current letter picks a rule by looking at nearby letters through char_at
 * and matches_at, appends codes with add_code, and moves the cursor past every letter the rule
 * used. primary and secondary grow side by side, and alternate records whether any rule gave a
 * second pronunciation; that flag decides whether the secondary code is handed out. The caller
 * resets, stores word and then calls encode, which upper-cases and pads word in place.
 */
#include "DoubleMetaphone.h"

#include <cstring>

DoubleMetaphone::DoubleMetaphone() = default;

void DoubleMetaphone::reset()
{
    // last stays -1 until encode sets it, so before then no position counts as the final letter.
    length = 0;
    last = -1;
    alternate = false;
    word.clear();
    primary.clear();
    secondary.clear();
}

char DoubleMetaphone::char_at(int pos) const
{
    // Out-of-range positions give '\0', so looking before the start or past the padding compares
    // unequal to every letter.
    if (pos < 0 || pos >= int(word.size()))
        return '\0';
    return word[size_t(pos)];
}

void DoubleMetaphone::to_upper()
{
    for (char &c : word)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
}

bool DoubleMetaphone::is_vowel(int pos) const
{
    // Bounded by length, the unpadded size, so the trailing blanks are never vowels.
    if (pos < 0 || pos >= length)
        return false;
    // strchr also finds the string's terminator when given '\0', hence the second test.
    return std::strchr("AEIOUY", char_at(pos)) != nullptr && char_at(pos) != '\0';
}

bool DoubleMetaphone::is_slavic_or_germanic() const
{
    // Scans the whole word, so a single W or K anywhere switches on every rule that depends on
    // this test.
    return word.find('W') != std::string::npos || word.find('K') != std::string::npos
        || word.find("CZ") != std::string::npos || word.find("WITZ") != std::string::npos;
}

bool DoubleMetaphone::matches_at(int start, int n,
                                 std::initializer_list<const char *> candidates) const
{
    // A negative start fails at once, so rules that look behind the first letter never match
    // there.
    if (start < 0 || start >= int(word.size()))
        return false;
    // Near the end of the string substr returns fewer than n letters, so an n-letter candidate
    // cannot match there.
    const std::string part = word.substr(size_t(start), size_t(n));
    for (const char *c : candidates)
        if (*c != '\0' && part == c)
            return true;
    return false;
}

void DoubleMetaphone::add_code(const char *code)
{
    primary += code;
    secondary += code;
}

void DoubleMetaphone::add_code(const char *main, const char *alternative)
{
    // An empty main leaves primary alone, so a letter can be sounded only in the secondary code,
    // as add_code("", "R") does for a final R.
    if (*main != '\0')
        primary += main;
    // Any non-empty alternative marks the word as having two codes. One starting with a blank adds
    // nothing to secondary, so add_code("J", " ") puts J in primary only.
    if (*alternative != '\0') {
        alternate = true;
        if (alternative[0] != ' ')
            secondary += alternative;
    } else if (*main != '\0' && main[0] != ' ') {
        // Without an alternative, secondary follows primary.
        secondary += main;
    }
}

void DoubleMetaphone::encode(std::string &primaryOut, std::string &secondaryOut)
{
    // length and last are taken before padding, so the loop stops at the real end. An empty word
    // returns with both outputs untouched.
    length = int(word.size());
    if (length < 1)
        return;
    last = length - 1;
    alternate = false;
    primary.clear();
    secondary.clear();
    to_upper();
    // The five blanks let lookahead see spaces after the last letter. The word "VAN" becomes "VAN
    // " and so matches "VAN ".
    word += "     ";

    int cur = 0;
    // The first letter is silent, so for "KNIGHT" coding starts at N.
    if (matches_at(0, 2, {"GN", "KN", "PN", "WR", "PS"}))
        cur += 1;
    // A leading X sounds as S, so "XAVIER" starts with S.
    if (char_at(0) == 'X') {
        add_code("S");
        cur += 1;
    }

    // Computed once. The CH, G and T rules read it to choose hard sounds.
    const bool germanicStart = matches_at(0, 4, {"VAN ", "VON "}) || matches_at(0, 3, {"SCH"});

    // Each case consumes at least one letter, so the loop ends, and padding positions are never
    // coded.
    while (cur < length) {
        const char c = char_at(cur);
        switch (c) {
        case 'A':
        case 'E':
        case 'I':
        case 'O':
        case 'U':
        case 'Y':
            // A vowel is coded only when it is the first letter, and then always as A. "ABE" gives
            // A, then P for B, and nothing for E.
            if (cur == 0)
                add_code("A");
            cur += 1;
            break;

        case 'B':
            add_code("P");
            // A doubled letter is consumed as one sound. The same pattern recurs for F, K, N, Q,
            // R, V and Z.
            cur += char_at(cur + 1) == 'B' ? 2 : 1;
            break;

        // The C rules are tried in order and the first match wins, so moving a general test
        // earlier would hide the more specific ones after it.
        case 'C':
            // Germanic "ach" as in "bacher", "macher".
            if (cur > 1 && !is_vowel(cur - 2) && matches_at(cur - 1, 3, {"ACH"})
                && char_at(cur + 2) != 'I'
                && (char_at(cur + 2) != 'E' || matches_at(cur - 2, 6, {"BACHER", "MACHER"}))) {
                add_code("K");
                cur += 2;
                break;
            }
            if (cur == 0 && matches_at(cur, 6, {"CAESAR"})) {
                add_code("S");
                cur += 2;
                break;
            }
            if (matches_at(cur, 4, {"CHIA"})) {
                add_code("K");
                cur += 2;
                break;
            }
            if (matches_at(cur, 2, {"CH"})) {
                if (cur > 0 && matches_at(cur, 4, {"CHAE"})) {
                    add_code("K", "X");
                    cur += 2;
                    break;
                }
                // Greek roots: "chemistry", "chorus".
                if (cur == 0
                    && (matches_at(cur + 1, 5, {"HARAC", "HARIS"})
                        || matches_at(cur + 1, 3, {"HOR", "HYM", "HIA", "HEM"}))
                    && !matches_at(0, 5, {"CHORE"})) {
                    add_code("K");
                    cur += 2;
                    break;
                }
                if (germanicStart || matches_at(cur - 2, 6, {"ORCHES", "ARCHIT", "ORCHID"})
                    || matches_at(cur + 2, 1, {"T", "S"})
                    || ((matches_at(cur - 1, 1, {"A", "O", "U", "E"}) || cur == 0)
                        && matches_at(cur + 2, 1, {"L", "R", "N", "M", "B", "H", "F", "V", "W", " "}))) {
                    add_code("K");
                } else if (cur > 0) {
                    // Words starting with MC keep a hard K, as in "MCHUGH".
                    if (matches_at(0, 2, {"MC"}))
                        add_code("K");
                    else
                        add_code("X", "K");
                } else {
                    // "CHARLES" misses the Greek-root and hard-K tests and ends up here, which
                    // gives XRLS overall.
                    add_code("X");
                }
                cur += 2;
                break;
            }
            if (matches_at(cur, 2, {"CZ"}) && !matches_at(cur - 2, 4, {"WICZ"})) {
                add_code("S", "X");
                cur += 2;
                break;
            }
            // Looks one letter ahead, so this catches "CCIA". Three letters are consumed and the
            // final A is left to the vowel rule.
            if (matches_at(cur + 1, 3, {"CIA"})) {
                add_code("X");
                cur += 3;
                break;
            }
            // Skipped when the word starts "MCC"; that C then falls through to the later rules.
            if (matches_at(cur, 2, {"CC"}) && !(cur == 1 && char_at(0) == 'M')) {
                if (matches_at(cur + 2, 1, {"I", "E", "H"}) && !matches_at(cur + 2, 2, {"HU"})) {
                    // "ACCIDENT" (A before CC at the start) and "SUCCESS" give KS. Any other CC
                    // before I, E or H gives X, and three letters are consumed.
                    if ((cur == 1 && char_at(cur - 1) == 'A')
                        || matches_at(cur - 1, 5, {"UCCEE", "UCCES"}))
                        add_code("KS");
                    else
                        add_code("X");
                    cur += 3;
                } else {
                    add_code("K");
                    cur += 2;
                }
                break;
            }
            if (matches_at(cur, 2, {"CK", "CG", "CQ"})) {
                add_code("K");
                cur += 2;
                break;
            }
            if (matches_at(cur, 2, {"CI", "CE", "CY"})) {
                if (matches_at(cur, 3, {"CIO", "CIE", "CIA"}))
                    add_code("S", "X");
                else
                    add_code("S");
                cur += 2;
                break;
            }
            add_code("K");
            // These patterns span a blank, so they match only across a space inside the word. In
            // "MAC GREGOR" the cursor skips the blank and the G.
            if (matches_at(cur + 1, 2, {" C", " Q", " G"}))
                cur += 3;
            else if (matches_at(cur + 1, 1, {"C", "K", "Q"}) && !matches_at(cur + 1, 2, {"CE", "CI"}))
                cur += 2;
            else
                cur += 1;
            break;

        case 'D':
            if (matches_at(cur, 2, {"DG"})) {
                // "EDGE" gives J for DGE, and "EDGAR" gives TK.
                if (matches_at(cur + 2, 1, {"I", "E", "Y"})) {
                    add_code("J");
                    cur += 3;
                } else {
                    add_code("TK");
                    cur += 2;
                }
                break;
            }
            add_code("T");
            cur += matches_at(cur, 2, {"DT", "DD"}) ? 2 : 1;
            break;

        case 'F':
            cur += char_at(cur + 1) == 'F' ? 2 : 1;
            add_code("F");
            break;

        case 'G':
            if (char_at(cur + 1) == 'H') {
                // GH after a consonant is a hard K.
                if (cur > 0 && !is_vowel(cur - 1)) {
                    add_code("K");
                    cur += 2;
                    break;
                }
                if (cur == 0) {
                    add_code(char_at(cur + 2) == 'I' ? "J" : "K");
                    cur += 2;
                    break;
                }
                // Parker's rule: "hugh", "bough", "broughton".
                if ((cur > 1 && matches_at(cur - 2, 1, {"B", "H", "D"}))
                    || (cur > 2 && matches_at(cur - 3, 1, {"B", "H", "D"}))
                    || (cur > 3 && matches_at(cur - 4, 1, {"B", "H"}))) {
                    // GH is silent when B, H or D stands two or three letters back, or B or H four
                    // letters back. In "BOUGH" the B is three back.
                    cur += 2;
                    break;
                }
                if (cur > 2 && char_at(cur - 1) == 'U'
                    && matches_at(cur - 3, 1, {"C", "G", "L", "R", "T"}))
                    add_code("F");
                else if (cur > 0 && char_at(cur - 1) != 'I')
                    add_code("K");
                cur += 2;
                break;
            }
            if (char_at(cur + 1) == 'N') {
                // GN as the second letter after a vowel, as in "AGNES", gives KN with N as
                // alternative, unless the Slavic/Germanic test holds.
                if (cur == 1 && is_vowel(0) && !is_slavic_or_germanic())
                    add_code("KN", "N");
                else if (!matches_at(cur + 2, 2, {"EY"}) && char_at(cur + 1) != 'Y'
                         && !is_slavic_or_germanic())
                    add_code("N", "KN");
                else
                    add_code("KN");
                cur += 2;
                break;
            }
            // GLI gives KL with L as alternative.
            if (matches_at(cur + 1, 2, {"LI"}) && !is_slavic_or_germanic()) {
                add_code("KL", "L");
                cur += 2;
                break;
            }
            if (cur == 0
                && (char_at(cur + 1) == 'Y'
                    || matches_at(cur + 1, 2,
                                  {"ES", "EP", "EB", "EL", "EY", "IB", "IL", "IN", "IE", "EI", "ER"}))) {
                // An initial G before Y or one of the listed pairs gives K with J as alternative,
                // as in "GERALD".
                add_code("K", "J");
                cur += 2;
                break;
            }
            // Elsewhere GER or GY gives K/J, except in DANGER, RANGER and MANGER and after E or I.
            if ((matches_at(cur + 1, 2, {"ER"}) || char_at(cur + 1) == 'Y')
                && !matches_at(0, 6, {"DANGER", "RANGER", "MANGER"})
                && !matches_at(cur - 1, 1, {"E", "I"}) && !matches_at(cur - 1, 3, {"RGY", "OGY"})) {
                add_code("K", "J");
                cur += 2;
                break;
            }
            if (matches_at(cur + 1, 1, {"E", "I", "Y"}) || matches_at(cur - 1, 4, {"AGGI", "OGGI"})) {
                if (germanicStart || matches_at(cur + 1, 2, {"ET"}))
                    add_code("K");
                else if (matches_at(cur + 1, 4, {"IER "}))
                    add_code("J");
                else
                    add_code("J", "K");
                cur += 2;
                break;
            }
            cur += char_at(cur + 1) == 'G' ? 2 : 1;
            add_code("K");
            break;

        case 'H':
            // H is coded only at the start or after a vowel, and only before a vowel; the vowel is
            // consumed with it. Any other H is silent.
            if ((cur == 0 || is_vowel(cur - 1)) && is_vowel(cur + 1)) {
                add_code("H");
                cur += 2;
            } else {
                cur += 1;
            }
            break;

        case 'J':
            // For JOSE or a SAN prefix, the code is H when JOSE stands alone or the word starts
            // SAN, and otherwise J with H as alternative. Only the J is consumed.
            if (matches_at(cur, 4, {"JOSE"}) || matches_at(0, 4, {"SAN "})) {
                if ((cur == 0 && char_at(cur + 4) == ' ') || matches_at(0, 4, {"SAN "}))
                    add_code("H");
                else
                    add_code("J", "H");
                cur += 1;
                break;
            }
            // An initial J gives J with A as alternative. A final J keeps J in primary only. A J
            // before the listed consonants, or after S, K or L, adds nothing.
            if (cur == 0 && !matches_at(cur, 4, {"JOSE"}))
                add_code("J", "A");
            else if (is_vowel(cur - 1) && !is_slavic_or_germanic()
                     && (char_at(cur + 1) == 'A' || char_at(cur + 1) == 'O'))
                add_code("J", "H");
            else if (cur == last)
                add_code("J", " ");
            else if (!matches_at(cur + 1, 1, {"L", "T", "K", "S", "N", "M", "B", "Z"})
                     && !matches_at(cur - 1, 1, {"S", "K", "L"}))
                add_code("J");
            cur += char_at(cur + 1) == 'J' ? 2 : 1;
            break;

        case 'K':
            cur += char_at(cur + 1) == 'K' ? 2 : 1;
            add_code("K");
            break;

        case 'L':
            if (char_at(cur + 1) == 'L') {
                // Spanish: "cabrillo", "gallegos".
                if ((cur == length - 3 && matches_at(cur - 1, 4, {"ILLO", "ILLA", "ALLE"}))
                    || ((matches_at(last - 1, 2, {"AS", "OS"}) || matches_at(last, 1, {"A", "O"}))
                        && matches_at(cur - 1, 4, {"ALLE"}))) {
                    // In "CABRILLO", LL is L in primary and dropped from secondary.
                    add_code("L", " ");
                    cur += 2;
                    break;
                }
                cur += 2;
            } else {
                cur += 1;
            }
            add_code("L");
            break;

        case 'M':
            // MB at the end or before ER drops the B, so "DUMB" gives TM.
            if ((matches_at(cur - 1, 3, {"UMB"})
                 && (cur + 1 == last || matches_at(cur + 2, 2, {"ER"})))
                || char_at(cur + 1) == 'M')
                cur += 2;
            else
                cur += 1;
            add_code("M");
            break;

        case 'N':
            cur += char_at(cur + 1) == 'N' ? 2 : 1;
            add_code("N");
            break;

        case 'P':
            if (char_at(cur + 1) == 'H') {
                add_code("F");
                cur += 2;
                break;
            }
            cur += matches_at(cur + 1, 1, {"P", "B"}) ? 2 : 1;
            add_code("P");
            break;

        case 'Q':
            cur += char_at(cur + 1) == 'Q' ? 2 : 1;
            add_code("K");
            break;

        // A final R after IE, not after ME or MA and not in a Slavic/Germanic word, is sounded
        // only in secondary. "ROGIER" gives primary RJ and secondary RJR.
        case 'R':
            // French "rogier", but not "hochmeier".
            if (cur == last && !is_slavic_or_germanic() && matches_at(cur - 2, 2, {"IE"})
                && !matches_at(cur - 4, 2, {"ME", "MA"}))
                add_code("", "R");
            else
                add_code("R");
            cur += char_at(cur + 1) == 'R' ? 2 : 1;
            break;

        case 'S':
            // The S in ISL or YSL is silent, as in "ISLAND".
            if (matches_at(cur - 1, 3, {"ISL", "YSL"})) {
                cur += 1;
                break;
            }
            if (cur == 0 && matches_at(cur, 5, {"SUGAR"})) {
                add_code("X", "S");
                cur += 1;
                break;
            }
            if (matches_at(cur, 2, {"SH"})) {
                // SH gives X, but S before HEIM, HOEK, HOLM or HOLZ.
                if (matches_at(cur + 1, 4, {"HEIM", "HOEK", "HOLM", "HOLZ"}))
                    add_code("S");
                else
                    add_code("X");
                cur += 2;
                break;
            }
            // SIO and SIA give S with X as alternative, unless the word is Slavic/Germanic. Three
            // letters are consumed.
            if (matches_at(cur, 3, {"SIO", "SIA"}) || matches_at(cur, 4, {"SIAN"})) {
                if (!is_slavic_or_germanic())
                    add_code("S", "X");
                else
                    add_code("S");
                cur += 3;
                break;
            }
            // An initial S before M, N, L or W, or any SZ, gives S/X. SZ is consumed whole.
            if ((cur == 0 && matches_at(cur + 1, 1, {"M", "N", "L", "W"}))
                || matches_at(cur + 1, 1, {"Z"})) {
                add_code("S", "X");
                cur += matches_at(cur + 1, 1, {"Z"}) ? 2 : 1;
                break;
            }
            if (matches_at(cur, 2, {"SC"})) {
                // SCH gives SK before OO, UY, ED or EM, and X/SK before ER or EN. At the start
                // before a consonant other than W it gives X/S; otherwise it gives X.
                if (char_at(cur + 2) == 'H') {
                    if (matches_at(cur + 3, 2, {"OO", "ER", "EN", "UY", "ED", "EM"})) {
                        if (matches_at(cur + 3, 2, {"ER", "EN"}))
                            add_code("X", "SK");
                        else
                            add_code("SK");
                    } else if (cur == 0 && !is_vowel(3) && char_at(3) != 'W') {
                        add_code("X", "S");
                    } else {
                        add_code("X");
                    }
                    cur += 3;
                    break;
                }
                if (matches_at(cur + 2, 1, {"I", "E", "Y"}))
                    add_code("S");
                else
                    add_code("SK");
                cur += 3;
                break;
            }
            // French "resnais", "artois".
            if (cur == last && matches_at(cur - 2, 2, {"AI", "OI"}))
                add_code("", "S");
            else
                add_code("S");
            // A final S after AI or OI (as in "ARTOIS") was added to secondary only. SS and SZ
            // count once.
            cur += matches_at(cur + 1, 1, {"S", "Z"}) ? 2 : 1;
            break;

        case 'T':
            // TION, TIA and TCH give X and consume three letters.
            if (matches_at(cur, 4, {"TION"}) || matches_at(cur, 3, {"TIA", "TCH"})) {
                add_code("X");
                cur += 3;
                break;
            }
            if (matches_at(cur, 2, {"TH"}) || matches_at(cur, 3, {"TTH"})) {
                // TH gives 0 with T as alternative. It gives plain T before OM or AM, as in
                // "THOMAS", and in words with a Germanic start.
                if (matches_at(cur + 2, 2, {"OM", "AM"}) || germanicStart)
                    add_code("T");
                else
                    add_code("0", "T");
                cur += 2;
                break;
            }
            cur += matches_at(cur + 1, 1, {"T", "D"}) ? 2 : 1;
            add_code("T");
            break;

        case 'V':
            cur += char_at(cur + 1) == 'V' ? 2 : 1;
            add_code("F");
            break;

        case 'W':
            if (matches_at(cur, 2, {"WR"})) {
                add_code("R");
                cur += 2;
                break;
            }
            // An initial W before a vowel gives A with F as alternative, and WH gives just A.
            // There is no break, so the rules below still apply to this W.
            if (cur == 0 && (is_vowel(cur + 1) || matches_at(cur, 2, {"WH"}))) {
                if (is_vowel(cur + 1))
                    add_code("A", "F");
                else
                    add_code("A");
            }
            // A final W after a vowel, the -EWSKI and -OWSKI endings, and words starting SCH sound
            // W only in secondary, as F.
            if ((cur == last && is_vowel(cur - 1))
                || matches_at(cur - 1, 5, {"EWSKI", "EWSKY", "OWSKI", "OWSKY"})
                || matches_at(0, 3, {"SCH"})) {
                add_code("", "F");
                cur += 1;
                break;
            }
            if (matches_at(cur, 4, {"WICZ", "WITZ"})) {
                // WICZ and WITZ give TS with FX as alternative and consume all four letters. Any
                // other W is silent.
                add_code("TS", "FX");
                cur += 4;
                break;
            }
            cur += 1;
            break;

        case 'X':
            // French "breaux".
            if (!(cur == last
                  && (matches_at(cur - 3, 3, {"IAU", "EAU"}) || matches_at(cur - 2, 2, {"AU", "OU"}))))
                add_code("KS");
            // XC and XX are consumed as one sound. "BREAUX" drops its final X.
            cur += matches_at(cur + 1, 1, {"C", "X"}) ? 2 : 1;
            break;

        case 'Z':
            // ZH gives J.
            if (char_at(cur + 1) == 'H') {
                add_code("J");
                cur += 2;
                break;
            }
            // Looks one letter ahead, so this catches ZZO, ZZI and ZZA. A Z in a Slavic/Germanic
            // word that does not follow T also gets TS as alternative.
            if (matches_at(cur + 1, 2, {"ZO", "ZI", "ZA"})
                || (is_slavic_or_germanic() && cur > 0 && char_at(cur - 1) != 'T'))
                add_code("S", "TS");
            else
                add_code("S");
            cur += char_at(cur + 1) == 'Z' ? 2 : 1;
            break;

        default:
            // Digits, blanks and other characters are skipped without a code.
            cur += 1;
            break;
        }
    }

    primaryOut = primary;
    // secondaryOut is written only when a rule gave an alternative. Neither output is truncated.
    if (alternate)
        secondaryOut = secondary;
}
