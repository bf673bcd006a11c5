// The approval path's word lists, "Learning/learned.txt" and
// "Learning/approved.txt" (one word a line; the input holds both, split at a
// form feed): a learning object reads them at start, moves the learned words
// now approved, and writes a list back that reads as the same words.
#include "FuzzSupport.h"

#include "WpLearning.h"

#include <QDir>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString dir = fuzz_scratch_dir();
    FUZZ_CHECK(QDir(dir).mkpath(QStringLiteral("Learning")));
    const QList<QByteArray> parts = fuzz_parts(fuzz_bytes(data, size), 2);
    fuzz_write_file(dir + QStringLiteral("/Learning/learned.txt"), parts[0]);
    fuzz_write_file(dir + QStringLiteral("/Learning/approved.txt"), parts[1]);

    LearningServices services;
    services.data_dir = dir;
    WpLearning learning(services);
    const bool stop = false;
    FUZZ_CHECK(learning.init_learned_files(&stop, true) == 0);
    for (const QString &word : learning.learned_list()) {
        FUZZ_CHECK(!word.isEmpty() && !has_non_alphanumeric(word));
        FUZZ_CHECK(word == word.toLower());
    }
    for (const QString &word : learning.approved_list())
        FUZZ_CHECK(!word.isEmpty() && !has_non_alphanumeric(word));
    for (const QString &word : learning.learned_words())
        FUZZ_CHECK(learning.learned_list().contains(word));

    // Written and read back: the same words.
    const QString copy = dir + QStringLiteral("/copy.txt");
    FUZZ_CHECK(learning.store_WP_HASH_MAP_to_file(learning.learned_words(), copy) == 0);
    WordSet again;
    QStringList again_list;
    FUZZ_CHECK(learning.load_file_to_WP_HASH_MAP(copy, again, again_list) == 0);
    // (A word longer than a written line is left out.)
    WordSet expected;
    for (const QString &word : learning.learned_words()) {
        if (word.toUtf8().size() <= 253)
            expected.insert(word);
    }
    FUZZ_CHECK(again == expected);
    FUZZ_CHECK(again_list.size() == again.size());
    return 0;
}
