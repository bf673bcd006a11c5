// Topic files as a user imports them ("word L" learned-word lines and
// "words count" lines): the input is read as a topic file, line by line,
// imported into a learning object whose topics are loaded and, as text,
// learned into the topic read and, as a text file, into a new topic. A topic
// written and read back is written the same way again.
#include "FuzzSupport.h"

#include "WpLearning.h"

#include <QBuffer>
#include <QDir>

namespace {

// A topic as its file holds it: the learned words, then every count.
QByteArray written(WpLearning &learning, const TopicData &topic)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    FUZZ_CHECK(learning.store_learned_words_to_start_of_file(topic, buffer) == 0);
    CountMap merged;
    merge_counts(merged, topic.known_counts_);
    merge_counts(merged, topic.new_counts_);
    FUZZ_CHECK(learning.store_lmap_to_file(merged, buffer) == 0);
    return buffer.data();
}

bool same_topic(const TopicData &a, const TopicData &b)
{
    return a.learned_ == b.learned_ && a.known_counts_ == b.known_counts_ && a.new_counts_ == b.new_counts_;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    static const QString inbox = fuzz_scratch_dir() + QStringLiteral("/inbox");
    static WpLearning *learning = [] {
        LearningServices services;
        services.data_dir = fuzz_scratch_dir() + QStringLiteral("/data");
        auto *object = new WpLearning(services);
        QString message;
        FUZZ_CHECK(QDir().mkpath(inbox));
        FUZZ_CHECK(object->init(nullptr, true) == 0);
        // Topics count as loaded once a topic file was found.
        fuzz_write_file(object->topic_file_path(QStringLiteral("base")), "base L\r\n");
        FUZZ_CHECK(object->load_all_topics(message) == 0);
        FUZZ_CHECK(object->loaded_topic(QStringLiteral("base")));
        return object;
    }();
    const QByteArray input = fuzz_bytes(data, size);
    const QString path = inbox + QStringLiteral("/fuzz.ovtopic");
    fuzz_write_file(path, input);

    TopicData first;
    FUZZ_CHECK(learning->load_topic_data_from_file(&first, path) == 0);
    TopicData direct;
    const QList<QByteArray> lines = input.split('\n');
    for (int i = 0; i < lines.size() && i < 64; ++i)
        WpLearning::parse_topic_line(&direct, QString::fromUtf8(lines[i]));

    // What is written reads back to a topic that is written the same way.
    const QByteArray once = written(*learning, first);
    const QString again_path = fuzz_scratch_dir() + QStringLiteral("/again.ovtopic");
    fuzz_write_file(again_path, once);
    TopicData second;
    FUZZ_CHECK(learning->load_topic_data_from_file(&second, again_path) == 0);
    FUZZ_CHECK(written(*learning, second) == once);

    // Learning the same bytes as text into the topic read: its counts grow
    // from what the file held.
    TopicData grown = first;
    QStringList scratch;
    FUZZ_CHECK(learning->learn_from_text(grown.known_counts_, grown.new_counts_, QString::fromUtf8(input),
                                         grown.learned_, scratch, true) == 0);
    written(*learning, grown);

    QString message;
    FUZZ_CHECK(learning->import_topic(path, message) == 0);
    const TopicData *imported = learning->loaded_topic(QStringLiteral("fuzz"));
    FUZZ_CHECK(imported && same_topic(*imported, first));
    FUZZ_CHECK(learning->delete_topic(QStringLiteral("fuzz")) == 0);

    // The same bytes as a text file a topic learns from.
    FUZZ_CHECK(learning->learn_from_file_to_topic(QStringLiteral("text"), message, path, false) == 0);
    const TopicData *learned = learning->loaded_topic(QStringLiteral("text"));
    FUZZ_CHECK(learned);
    for (const QString &word : learned->learned_)
        FUZZ_CHECK(!word.isEmpty() && !has_non_alphanumeric(word));
    FUZZ_CHECK(learning->delete_topic(QStringLiteral("text")) == 0);
    return 0;
}
