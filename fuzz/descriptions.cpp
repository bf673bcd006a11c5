// The word descriptions files ("word description" a line; the input holds
// both files, split at a form feed): the repository reads them and is asked
// for the words of their first lines, as the description window asks.
#include "FuzzSupport.h"

#include "ExamplesRepo.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString dir = fuzz_scratch_dir();
    const QByteArray input = fuzz_bytes(data, size);
    const QList<QByteArray> parts = fuzz_parts(input, 2);
    fuzz_write_file(dir + QStringLiteral("/words-descriptions1.txt"), parts[0]);
    fuzz_write_file(dir + QStringLiteral("/words-descriptions2.txt"), parts[1]);

    ExamplesRepo repo;
    repo.set_source_dir(dir);
    FUZZ_CHECK(repo.init(nullptr) == 0);
    FUZZ_CHECK(repo.is_loaded());

    const QList<QByteArray> lines = input.split('\n');
    for (int i = 0; i < lines.size() && i < 16; ++i) {
        const QByteArray &line = lines[i];
        repo.load_string(line);
        const QString word = QString::fromUtf8(line.left(line.indexOf(' ')));
        bool possessive = false;
        QString stem;
        const Examples *found = find_descriptions(repo, word, &possessive, &stem);
        if (!found)
            continue;
        FUZZ_CHECK(found->count >= 1 && found->count <= Examples::kMax);
        for (int k = 0; k < found->count; ++k) {
            FUZZ_CHECK(found->lengths[k] >= 1);
            FUZZ_CHECK(found->texts[k].size() <= found->lengths[k]);
        }
        FUZZ_CHECK(!possessive || !stem.isEmpty());
    }
    return 0;
}
