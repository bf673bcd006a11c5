// The word lists and word descriptions load in the background while the
// window is already shown: nothing reads half-loaded data, a second loader
// waits for the first, and a learning run started meanwhile learns no known
// word as new.
#include "EnglishDictionary.h"
#include "ExamplesRepo.h"
#include "OPreferences.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "VocabularyLoader.h"
#include "WpLearning.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <memory>

namespace {

// Unloaded word lists (the tests' small ones) and a descriptions
// repository over two files of a few words in a folder of their own.
struct Vocabulary
{
    QTemporaryDir dir;
    EnglishDictionary dictionary;
    ExamplesRepo examples;

    bool ok()
    {
        examples.set_source_dir(dir.path());
        const QList<QPair<QString, QByteArray>> files = {
            {QStringLiteral("words-descriptions1.txt"), "dog A domesticated carnivorous mammal.\n"},
            {QStringLiteral("words-descriptions2.txt"), "school An educational institution.\n"},
        };
        for (const auto &entry : files) {
            QFile file(dir.path() + QLatin1Char('/') + entry.first);
            if (!file.open(QIODevice::WriteOnly) || file.write(entry.second) != entry.second.size())
                return false;
        }
        return true;
    }
};

} // namespace

class TestVocabularyLoading : public QObject
{
    Q_OBJECT
private slots:
    void dictionary_answers_only_when_loaded()
    {
        EnglishDictionary dictionary;
        QVERIFY(!dictionary.is_loaded());
        QVERIFY(!dictionary.contains(QStringLiteral("school"), QStringLiteral("US")));
        // Two loaders at once: both succeed, the lists are read once.
        int results[2] = {-2, -2};
        std::unique_ptr<QThread> first(QThread::create([&] { results[0] = dictionary.init(); }));
        std::unique_ptr<QThread> second(QThread::create([&] { results[1] = dictionary.init(); }));
        first->start();
        second->start();
        QVERIFY(first->wait(60000));
        QVERIFY(second->wait(60000));
        QCOMPARE(results[0], 0);
        QCOMPARE(results[1], 0);
        QVERIFY(dictionary.is_loaded());
        QVERIFY(dictionary.contains(QStringLiteral("School"), QStringLiteral("US")));
        QVERIFY(dictionary.contains(QStringLiteral("don't"), QStringLiteral("US")));
        QVERIFY(dictionary.contains(QStringLiteral("color"), QStringLiteral("US")));
        QVERIFY(!dictionary.contains(QStringLiteral("color"), QStringLiteral("UK")));
    }

    void loader_hands_over_the_descriptions()
    {
        Vocabulary v;
        QVERIFY(v.ok());
        VocabularyLoader loader(&v.dictionary, &v.examples, nullptr);
        QSignalSpy loaded(&loader, &VocabularyLoader::loaded);
        loader.start();
        QVERIFY(loaded.wait(60000));
        QVERIFY(!loader.is_running());
        QVERIFY(v.dictionary.is_loaded());
        QVERIFY(v.examples.is_loaded());
        QVERIFY(v.examples.find_examples(QStringLiteral("dog")));
        QVERIFY(v.examples.find_examples(QStringLiteral("school")));
    }

    void loader_gone_while_loading()
    {
        Vocabulary v;
        QVERIFY(v.ok());
        {
            VocabularyLoader loader(&v.dictionary, &v.examples, nullptr);
            loader.start();
        }
        // The thread was stopped and waited for; its descriptions never
        // reached the program's repository, and the word lists are whole or
        // not there: a later load completes them.
        QVERIFY(!v.examples.is_loaded());
        QCOMPARE(v.dictionary.init(), 0);
        QVERIFY(v.dictionary.contains(QStringLiteral("school"), QStringLiteral("US")));
    }

    void stopped_dictionary_load_publishes_nothing()
    {
        EnglishDictionary dictionary;
        const bool stop = true;
        QCOMPARE(dictionary.init(&stop), 0);
        QVERIFY(!dictionary.is_loaded());
        QVERIFY(!dictionary.contains(QStringLiteral("school"), QStringLiteral("US")));
        QCOMPARE(dictionary.init(), 0);
        QVERIFY(dictionary.contains(QStringLiteral("school"), QStringLiteral("US")));
    }

    void window_shows_before_the_vocabulary_and_learns_nothing_known()
    {
        TestServices env;
        QVERIFY(env.ok());
        Vocabulary v;
        QVERIFY(v.ok());
        LearningServices learning_services;
        learning_services.prefs = env.prefs.get();
        learning_services.dictionary = &v.dictionary;
        learning_services.data_dir = env.data_dir();
        WpLearning learning(learning_services);
        env.services.learning = &learning;
        env.services.examples = &v.examples;

        TextEdit window(env.services);
        QSignalSpy loaded(&window, &TextEdit::vocabularyLoaded);
        QSignalSpy first_frame(&window, &TextEdit::firstFrameShown);
        // Nothing loads before the window's first frame.
        QVERIFY(!window.vocabulary_loading());
        // A learning run at once: it waits for the word lists if needed.
        QString message;
        QVERIFY(learning.add_new_topic(QStringLiteral("pets"), message));
        QCOMPARE(learning.learn_from_editor_text_to_topic(QStringLiteral("pets"), message,
                                                          QStringLiteral("My dog and the cat go home.")),
                 0);
        QVERIFY2(message.contains(QStringLiteral("There are 0 new words learned")), qPrintable(message));

        window.show();
        QVERIFY(first_frame.count() == 1 || first_frame.wait(10000));
        QVERIFY(loaded.count() == 1 || loaded.wait(60000));
        QVERIFY(!window.vocabulary_loading());
        QVERIFY(v.examples.find_examples(QStringLiteral("dog")));
    }
};

QTEST_MAIN(TestVocabularyLoading)
#include "test_vocabulary_loading.moc"
