// Learning over the embedded language data: a word learned into a topic in
// use becomes a candidate of the ranking engine; the real dictionaries and
// descriptions answer as expected.
#include "EmbeddedPredictionData.h"
#include "EnglishDictionary.h"
#include "ExamplesRepo.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "TestServices.h"
#include "WpLearning.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// Checks the embedded prediction maps, the real English dictionary and the description data, and
// how a word learned into a topic reaches the ranking engine. initTestCase builds the preferences
// and loads the data into one temporary folder that every test function shares, so the dictionary
// and prediction map persist from one test to the next. The last test wires a WpLearning to those
// same objects. It shows that a learned word appears in predict only after its topic is loaded and
// put in use.
class TestLearningData : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir data_;
    std::unique_ptr<OPreferences> prefs_;
    EnglishDictionary dictionary_;
    PersonalDictionary personal_;

private slots:
    void initTestCase()
    {
        // A QSKIP in initTestCase skips every test function of the class, not just this one.
        if (!prediction_data_embedded())
            QSKIP("the prediction maps are not embedded in this build");
        QVERIFY(data_.isValid());
        prefs_ = test_preferences(data_.path());
        QVERIFY(prefs_);
        prefs_->set_english_dictionary(QStringLiteral("US"));
        QCOMPARE(dictionary_.init(), 0);
        QVERIFY(load_prediction_data(data_.path()));
    }

    // Variant codes are matched case-sensitively, so "uk" finds nothing; a trailing blank is not
    // trimmed; and an empty variant still finds the upper-case contraction.
    void dictionary_variants_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("variant");
        QTest::addColumn<bool>("known");
        QTest::newRow("colour UK") << "colour" << "UK" << true;
        QTest::newRow("colour CA") << "colour" << "CA" << true;
        QTest::newRow("colour US") << "colour" << "US" << false;
        QTest::newRow("color US") << "color" << "US" << true;
        QTest::newRow("color UK") << "color" << "UK" << false;
        QTest::newRow("colour in lower-case code") << "colour" << "uk" << false;
        QTest::newRow("DON'T") << "DON'T" << "" << true;
        QTest::newRow("trailing blank") << "house " << "US" << false;
    }
    void dictionary_variants()
    {
        QFETCH(QString, word);
        QFETCH(QString, variant);
        QFETCH(bool, known);
        QCOMPARE(dictionary_.contains(word, variant), known);
    }

    void descriptions()
    {
        ExamplesRepo repo;
        const bool stop = false;
        QCOMPARE(repo.init(&stop), 0);
        const Examples *found = repo.find_examples(QStringLiteral("wardenship"));
        QVERIFY(found);
        QCOMPARE(found->texts[0], QByteArray("The position of warden."));
        // The stored length is 24, one more than the 23 characters of the text.
        QCOMPARE(found->lengths[0], 24);
        // find_examples is case-sensitive, so the capitalised form is not found.
        QVERIFY(!repo.find_examples(QStringLiteral("Wardenship")));
        QVERIFY(repo.size() > 50000);
        // The description window's look-up of an inflected form that opens
        // a sentence: the base form's meanings.
        bool possessive = true;
        // possessive starts true so that the check shows find_descriptions clearing it for
        // "Worlds".
        const Examples *worlds = find_descriptions(repo, QStringLiteral("Worlds"), &possessive);
        QVERIFY(worlds && !possessive);
        QCOMPARE(worlds->texts[0], QByteArray("Everything that exists anywhere."));
    }

    void learned_words_reach_the_candidates()
    {
        LearningServices services;
        services.prefs = prefs_.get();
        services.dictionary = &dictionary_;
        services.personal = &personal_;
        services.prediction = WordCompletionMap::instance();
        services.data_dir = data_.path();
        WpLearning learning(services);
        const bool stop = false;
        QCOMPARE(learning.init(&stop, false), 0);
        // Before any learning, the coined word is not among the candidates for its prefix.
        QVERIFY(!predict(QStringLiteral("kinders")).contains(QStringLiteral("kinderschule")));

        QString message;
        QVERIFY(learning.add_new_topic(QStringLiteral("school"), message));
        QCOMPARE(learning.learn_from_editor_text_to_topic(
                     QStringLiteral("school"), message,
                     QStringLiteral("My kinderschule is near. We walk to the kinderschule every day.")), 0);
        // kinderschule occurs twice in the text yet is reported as one new word.
        QCOMPARE(message, QStringLiteral("Learning completed successfully.\nThere are 1 new words learned.\n\n"));
        // Learning alone does not touch the prediction; putting the topic in
        // use does.
        QVERIFY(!predict(QStringLiteral("kinders")).contains(QStringLiteral("kinderschule")));
        QCOMPARE(learning.load_all_topics(message), 0);
        QCOMPARE(learning.push_topic_to_use(QStringLiteral("school"), message), 0);
        QVERIFY(predict(QStringLiteral("kinders")).contains(QStringLiteral("kinderschule")));
        // The candidate also appears when "the", the word before it in the learned text, is passed
        // as the second argument.
        QVERIFY(predict(QStringLiteral("kinder"), QStringLiteral("the")).contains(QStringLiteral("kinderschule")));
    }
};

// QTEST_GUILESS_MAIN gives main a QCoreApplication, so the test runs without a GUI.
QTEST_GUILESS_MAIN(TestLearningData)
#include "test_learning_data.moc"
