// The English word lists (one word a line): a list is read into a word set,
// and its words are found again however they are cased.
#include "FuzzSupport.h"

#include "EnglishDictionary.h"

#include <QSet>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString path = fuzz_scratch_dir() + QStringLiteral("/en.common");
    fuzz_write_file(path, fuzz_bytes(data, size));

    EnglishDictionary dictionary;
    QFile file(path);
    FUZZ_CHECK(file.open(QIODevice::ReadOnly | QIODevice::Text));
    QSet<QByteArray> words;
    FUZZ_CHECK(dictionary.load_file(&file, words) == 0);
    for (const QByteArray &word : qAsConst(words)) {
        FUZZ_CHECK(!word.isEmpty());
        FUZZ_CHECK(!word.contains('\n'));
    }
    return 0;
}
