// The personal dictionary file, which may come from anywhere: every word
// read fits a line of the file, and writing the words and reading them again
// gives the same words.
#include "FuzzSupport.h"

#include "PersonalDictionaryFile.h"

#include <QBuffer>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    QByteArray input = fuzz_bytes(data, size);
    QBuffer file(&input);
    file.open(QIODevice::ReadOnly);
    const QStringList words = personal_dictionary_file::read_words(file);

    QByteArray rewritten;
    for (const QString &word : words) {
        FUZZ_CHECK(!word.isEmpty() && word == word.trimmed());
        const QByteArray line = personal_dictionary_file::line_of(word);
        FUZZ_CHECK(line.size() <= 255);
        rewritten += line;
    }
    QBuffer again(&rewritten);
    again.open(QIODevice::ReadOnly);
    QList<int> skipped;
    FUZZ_CHECK(personal_dictionary_file::read_words(again, &skipped) == words);
    FUZZ_CHECK(skipped.isEmpty());
    return 0;
}
