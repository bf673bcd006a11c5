// learning-bench: learning a plain text of about 1 MB into a new topic, and
// loading 20 topics of 5,000 words each.
//
//   learning-bench [--text FILE]
//
// Without --text the text is made of the held-out documents of the
// nlp-corpus source (doc-90.json to doc-99.json, one sentence per line) in
// ~/.cache/quillory/sources (or $QUILLORY_CACHE/sources). Uses the embedded
// dictionaries and a temporary data directory. Ends with one line of
// key=value figures.

#include "EnglishDictionary.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "Sources.h"
#include "WpLearning.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <ctime>
#include <memory>

namespace {

QTextStream out(stdout);

constexpr qint64 kTextBytes = 1024 * 1024;
constexpr int kTopics = 20;
constexpr int kTopicWords = 5000;

double peak_resident_mb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    // A /proc file has no size: read until no line comes.
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

// CPU time of the process in seconds: steadier than the wall clock on a
// machine shared with other work.
double cpu_seconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// About 1 MB of sentences from the held-out documents, one per line.
QByteArray corpus_text()
{
    return held_out_sentences(kTextBytes).join(QLatin1Char('\n')).toUtf8() + '\n';
}

QString random_word(QRandomGenerator &random)
{
    QString word = QStringLiteral("zq");
    const int length = 4 + int(random.bounded(6));
    for (int i = 0; i < length; ++i)
        word += QChar('a' + int(random.bounded(26)));
    return word;
}

// A topic file of kTopicWords learned words, each with a count line and a
// two-word phrase.
QByteArray topic_file(QRandomGenerator &random)
{
    QStringList words;
    for (int i = 0; i < kTopicWords; ++i)
        words << random_word(random);
    QByteArray file;
    for (const QString &w : words)
        file += w.toUtf8() + " L\r\n";
    for (int i = 0; i < words.size(); ++i) {
        file += words[i].toUtf8() + ' ' + QByteArray::number(1 + i % 7) + "\r\n";
        file += "the " + words[i].toUtf8() + " 2\r\n";
    }
    return file;
}

std::unique_ptr<WpLearning> make_learning(OPreferences *prefs, EnglishDictionary *dictionary,
                                          PersonalDictionary *personal, const QString &dir)
{
    LearningServices services;
    services.prefs = prefs;
    services.dictionary = dictionary;
    services.personal = personal;
    services.data_dir = dir;
    auto learning = std::make_unique<WpLearning>(services);
    const bool stop = false;
    learning->init(&stop, true);
    return learning;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QString text_file;
    const QStringList args = app.arguments();
    const int at = args.indexOf(QStringLiteral("--text"));
    if (at > 0 && at + 1 < args.size())
        text_file = args.at(at + 1);

    QTemporaryDir data;
    if (!data.isValid()) {
        out << "learning-bench: no temporary directory\n";
        return 1;
    }
    OPreferences::set_bundle_path(data.path());
    OPreferences prefs;
    prefs.set_screen_facts(15.0, false);
    if (prefs.init() != 0) {
        out << "learning-bench: the settings store did not start\n";
        return 1;
    }
    prefs.set_english_dictionary(QStringLiteral("US"));
    EnglishDictionary dictionary;
    if (dictionary.init() != 0) {
        out << "learning-bench: the dictionaries are not embedded in this build\n";
        return 1;
    }
    PersonalDictionary personal;

    if (text_file.isEmpty()) {
        const QByteArray text = corpus_text();
        if (text.isEmpty()) {
            out << "learning-bench: no text (give --text FILE)\n";
            return 1;
        }
        text_file = data.filePath(QStringLiteral("text.txt"));
        QFile file(text_file);
        if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
            out << "learning-bench: cannot write the text\n";
            return 1;
        }
    }
    const qint64 text_bytes = QFileInfo(text_file).size();

    // Learning into a new topic.
    auto learning = make_learning(&prefs, &dictionary, &personal, data.path());
    QString message;
    learning->add_new_topic(QStringLiteral("bench"), message);
    QElapsedTimer timer;
    timer.start();
    const double cpu_before = cpu_seconds();
    if (learning->learn_from_file_to_topic(QStringLiteral("bench"), message, text_file, false) != 0) {
        out << "learning-bench: " << message << "\n";
        return 1;
    }
    const double learn_s = timer.nsecsElapsed() / 1e9;
    const double learn_cpu_s = cpu_seconds() - cpu_before;
    const TopicData *topic = learning->loaded_topic(QStringLiteral("bench"));
    int phrases = 0;
    for (const CountMap *counts : {&topic->known_counts_, &topic->new_counts_}) {
        for (auto it = counts->cbegin(); it != counts->cend(); ++it)
            phrases += it.key().contains(QLatin1Char(' ')) ? 1 : 0;
    }
    const int words = topic->learned_.size();
    const qint64 topic_bytes = QFileInfo(learning->topic_file_path(QStringLiteral("bench"))).size();
    learning->delete_topic(QStringLiteral("bench"));
    out << "learned " << text_bytes << " bytes in " << learn_s << " s (cpu " << learn_cpu_s << " s): " << words << " new words, "
        << phrases << " phrases, topic file " << topic_bytes << " bytes\n";

    // Loading 20 topics: the fastest of three runs, each on a new object.
    QRandomGenerator random(4242);
    for (int t = 0; t < kTopics; ++t) {
        QFile file(learning->topic_file_path(QStringLiteral("topic%1").arg(t)));
        if (!file.open(QIODevice::WriteOnly) || file.write(topic_file(random)) <= 0) {
            out << "learning-bench: cannot write the topics\n";
            return 1;
        }
    }
    double load_ms = 1e12;
    int loaded = 0;
    for (int run = 0; run < 3; ++run) {
        auto fresh = make_learning(&prefs, &dictionary, &personal, data.path());
        timer.restart();
        fresh->load_all_topics(message);
        load_ms = std::min(load_ms, timer.nsecsElapsed() / 1e6);
        loaded = fresh->get_list_of_topics().size();
    }
    out << "loaded " << loaded << " topics of " << kTopicWords << " words in " << load_ms << " ms\n";

    out << "learn_s=" << QString::number(learn_s, 'f', 3) << " learn_cpu_s=" << QString::number(learn_cpu_s, 'f', 3)
        << " words=" << words << " phrases=" << phrases
        << " peak_mb=" << QString::number(peak_resident_mb(), 'f', 1)
        << " load20_ms=" << QString::number(load_ms, 'f', 1) << "\n";
    return 0;
}
