/*
 * Builds the spoken form by copying the original and respelling each case-insensitive match of the
 * product name, recording where each inserted blank lands in spoken_. Positions the synthesiser
 * reports in the spoken text map back by subtracting the blanks before them. Also converts the
 * synthesiser's 1-based code-point ranges to UTF-16 units.
 */
#include "SpeechText.h"

#include <algorithm>

namespace {
const QString kProductName = QStringLiteral("orvane");
const QString kProductSpoken = QStringLiteral("or vane");
const int kBlankOffset = 2;  // index of the blank in the spoken form
}

SpokenText::SpokenText(const QString &original) : original_(original)
{
    int from = 0;
    for (;;) {
        const int found = original_.indexOf(kProductName, from, Qt::CaseInsensitive);
        if (found < 0)
            break;
        spoken_ += original_.midRef(from, found - from);
        // spoken_.size() is where the respelling will start, so the blank sits kBlankOffset past
        // it; e.g. a match at original index 3 gives a blank at spoken index 5.
        inserted_blanks_.append(spoken_.size() + kBlankOffset);
        spoken_ += kProductSpoken;
        from = found + kProductName.size();
    }
    spoken_ += original_.midRef(from);
}

int SpokenText::original_index(int spoken_index) const
{
    // lower_bound counts only blanks strictly before spoken_index; with a blank at 5, spoken 5 and
    // 6 both map to 5 and spoken 7 maps to 6.
    const int before = int(std::lower_bound(inserted_blanks_.begin(), inserted_blanks_.end(),
                                            spoken_index) - inserted_blanks_.begin());
    return std::clamp(spoken_index - before, 0, int(original_.size()));
}

void SpokenText::to_original(int spoken_position, int spoken_length,
                             int *position, int *length) const
{
    const int start = original_index(spoken_position);
    // The end is mapped separately, so a range spanning a blank loses one unit: spoken (3, 7)
    // becomes (3, 6).
    const int end = original_index(spoken_position + std::max(0, spoken_length));
    *position = start;
    *length = std::max(0, end - start);
}

QVector<int> code_point_offsets(const QString &text)
{
    QVector<int> offsets;
    offsets.reserve(text.size() + 1);
    for (int i = 0; i < text.size(); ++i) {
        offsets.append(i);
        // A lone surrogate counts as a code point of its own.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    }
    offsets.append(text.size());
    return offsets;
}

void code_points_to_utf16(const QVector<int> &offsets, int first_code_point,
                          int code_point_count, int *position, int *length)
{
    const int last = int(offsets.size()) - 1;
    // Minus 1 converts to 0-based; clamping keeps both indices in the table. E.g. "a", a surrogate
    // pair, "b" has offsets {0,1,3,4}; code point 3, count 1, gives position 3, length 1.
    const int begin = std::clamp(first_code_point - 1, 0, last);
    const int end = std::clamp(begin + std::max(0, code_point_count), begin, last);
    *position = offsets.at(begin);
    *length = offsets.at(end) - offsets.at(begin);
}
