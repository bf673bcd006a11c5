// Phonetic completion: the input stands for the unigram, bigram and trigram
// files and the phonetic map, separated by form feeds; then the words of the
// map are completed from the start of their keys.
#include "FuzzSupport.h"

#include "DoubleMetaphone.h"
#include "PhoneticCompletion.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QList<QByteArray> parts = fuzz_parts(fuzz_bytes(data, size), 4);

    PhoneticCompletion completion;
    for (int order = 1; order <= 3; ++order) {
        NgramTable &table = completion.ngrams(order);
        FUZZ_CHECK(table.allocate());
        const QByteArray &file = parts[order - 1];
        completion.load_ngram_bytes(file.constData(), file.size(), table, nullptr);
    }
    completion.load_phonetic_map(parts[3]);

    // Every line's words are counted as the table has them.
    for (const QByteArray &line : parts[0].split('\n')) {
        const int blank = line.lastIndexOf(' ');
        if (blank > 0 && line.size() < 256)
            completion.ngrams(1).count(line.left(blank));
    }
    DoubleMetaphone encoder;
    const QList<QByteArray> map_lines = parts[3].split('\n');
    for (int i = 0; i < map_lines.size() && i < 16; ++i) {
        const QList<QByteArray> fields = map_lines[i].trimmed().split(' ');
        const QByteArray word = fields.value(1);
        for (int length = 1; length <= word.size() && length <= 6; ++length) {
            encoder.reset();
            encoder.word = word.left(length).toStdString();
            std::string primary;
            std::string secondary;
            encoder.encode(primary, secondary);
            QStringList out;
            completion.complete(out, word.left(length), 8, QString::fromStdString(primary),
                                QString::fromUtf8(fields.value(0)), QString::fromUtf8(word));
            FUZZ_CHECK(out.size() <= 8);
            completion.complete(out, word.left(length), 16, QString::fromUtf8(fields.value(0).left(length + 1)),
                                QString(), QString());
            FUZZ_CHECK(out.size() <= 16);
        }
    }
    return 0;
}
