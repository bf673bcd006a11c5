#pragma once

// Small data files for the prediction tests, written into a temporary
// directory in the formats the readers expect.

#include "TestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

namespace fixtures {

// One map line: key, NUL, the tokens joined by TAB, LF.
inline QByteArray map_line(const QByteArray &key, const QList<QByteArray> &tokens)
{
    QByteArray line = key;
    line.append('\0');
    for (int i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            line.append('\t');
        line.append(tokens.at(i));
    }
    line.append('\n');
    return line;
}

// The combined map in two halves and the single-word map.
inline QByteArray gen_first_half()
{
    return map_line("ca", {"cat 100", "car 50"}) + map_line("do", {"dog 80", "door 40"});
}

inline QByteArray gen_second_half()
{
    return map_line("the ", {"cat 70", "dog 60"}) + map_line("the ca", {"cat 30", "car 20"});
}

inline QByteArray se_map()
{
    return map_line("ca", {"car 90", "cat 85"}) + map_line("d", {"do 500", "dog 400"});
}

// Writes the three map sources into `dir`.
inline bool write_map_sources(const QString &dir)
{
    return write_file(dir + "/gen31-prediction-map.txt.sorted", gen_first_half())
        && write_file(dir + "/gen32-prediction-map.txt.sorted", gen_second_half())
        && write_file(dir + "/se-prediction-map.txt.sorted", se_map());
}

} // namespace fixtures
