#include "PersonalDictionaryFile.h"

#include <QIODevice>
#include <QTextCodec>

namespace personal_dictionary_file {

namespace {

// Lines are read in pieces of this size: a longer line cannot hold a word.
constexpr qint64 kReadPiece = 1024;

// The word of a line; byte-order marks (an editor may put one before the
// first line) are no part of it.
QString decode(const QByteArray &bytes)
{
    QTextCodec::ConverterState state(QTextCodec::IgnoreHeader);
    QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    if (state.invalidChars != 0 || state.remainingChars != 0)
        text = QString::fromLatin1(bytes);
    return text.remove(QChar(0xFEFF)).trimmed();
}

} // namespace

QStringList read_words(QIODevice &file, QList<int> *skipped_lines)
{
    QStringList words;
    int line_number = 0;
    while (!file.atEnd()) {
        QByteArray line = file.readLine(kReadPiece);
        ++line_number;
        bool too_long = false;
        while (!line.endsWith('\n') && !file.atEnd()) {
            too_long = true;
            line = file.readLine(kReadPiece);
        }
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.endsWith('\r'))
            line.chop(1);
        // Measured as it would be written again (a Latin-1 line grows).
        const QString word = too_long ? QString() : decode(line);
        if (too_long || word.toUtf8().size() > kMaxWordBytes) {
            if (skipped_lines)
                skipped_lines->append(line_number);
            continue;
        }
        if (!word.isEmpty())
            words.append(word);
    }
    return words;
}

QByteArray line_of(const QString &word)
{
    return word.toUtf8() + "\r\n";
}

} // namespace personal_dictionary_file
