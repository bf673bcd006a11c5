#pragma once

#include <QString>
#include <QVector>

// The text handed to the synthesiser and the way back from its positions to
// the caller's text.
//
// The product name is respelled so that voices pronounce it: every "orvane",
// in any case, is spoken as "or vane". Each respelling inserts one blank, so
// positions in the spoken text are mapped back to the caller's text by
// subtracting the blanks inserted before them; word highlighting then stays
// on the caller's words.
class SpokenText
{
public:
    explicit SpokenText(const QString &original);

    const QString &original() const { return original_; }
    const QString &spoken() const { return spoken_; }

    // Maps a range of the spoken text (UTF-16 units) to the caller's text,
    // clamped to its bounds.
    void to_original(int spoken_position, int spoken_length,
                     int *position, int *length) const;

private:
    int original_index(int spoken_index) const;

    QString original_;
    QString spoken_;
    QVector<int> inserted_blanks_;  // indices of inserted blanks in spoken_, ascending
};

// UTF-16 offsets of a text's code points: entry k is where code point k
// (counted from 0) begins; the last entry is the text's length.
QVector<int> code_point_offsets(const QString &text);

// Converts a synthesiser range given in code points, the first one numbered 1,
// to UTF-16 units from 0, clamped to the text.
void code_points_to_utf16(const QVector<int> &offsets, int first_code_point,
                          int code_point_count, int *position, int *length);
