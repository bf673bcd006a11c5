#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// The personal dictionary file: one word per line, each line ending in
// CR LF, in UTF-8 (the system's 8-bit encoding). A line of the file holds at
// most kMaxWordBytes bytes of word.
namespace personal_dictionary_file {

constexpr int kMaxWordBytes = 253;

// The words of the lines from the device's position to its end, in file
// order: each line without its LF and CR and without white space at both
// ends, read as UTF-8 or, when it is not valid UTF-8, as Latin-1. Empty
// lines are left out, and so are lines whose word would not fit a line of
// the file again (their numbers, from 1, go to skipped_lines).
QStringList read_words(QIODevice &file, QList<int> *skipped_lines = nullptr);

// The line that stores a word.
QByteArray line_of(const QString &word);

} // namespace personal_dictionary_file
