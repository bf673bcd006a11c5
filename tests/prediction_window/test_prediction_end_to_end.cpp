// Word prediction in the main window, from the prediction button to an
// inserted candidate, over the real embedded data loaded by the loader threads.
#include "CmTextEdit.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "OPreferences.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"
#include "WpLearning.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

Q_DECLARE_METATYPE(PredictionSwitch::Outcome)

class TestPredictionEndToEnd : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir data_;

private slots:
    void initTestCase();
    void switch_type_and_insert();
};

void TestPredictionEndToEnd::initTestCase()
{
    qRegisterMetaType<PredictionSwitch::Outcome>();
    if (!QFile::exists(QStringLiteral(":/db/se-prediction-map.txt.sorted")))
        QSKIP("the prediction maps are not embedded in this build");
    QVERIFY(data_.isValid());
    OPreferences::set_bundle_path(data_.path());
    QVERIFY(OPreferences::instance()); // the settings the ranking engine reads
}

void TestPredictionEndToEnd::switch_type_and_insert()
{
    TestServices env;
    QVERIFY(env.ok());
    env.prefs->set_predict_ahead(false);
    env.prefs->set_space_insert(false);
    env.services.wp_algo = WpAlgo::instance();
    env.services.prediction_map = WordCompletionMap::instance();

    // A topic put in use in an earlier run, while prediction was off.
    LearningServices learning_services;
    learning_services.prefs = env.prefs.get();
    learning_services.data_dir = env.data_dir();
    {
        WpLearning earlier_run(learning_services);
        const bool stop = false;
        QCOMPARE(earlier_run.init(&stop, true), 0);
        QString message;
        QVERIFY(earlier_run.add_new_topic(QStringLiteral("school"), message));
        QCOMPARE(earlier_run.learn_from_editor_text_to_topic(
                     QStringLiteral("school"), message,
                     QStringLiteral("We walk to the kinderschule. The kinderschule is near.")),
                 0);
        QCOMPARE(earlier_run.load_all_topics(message), 0);
        QCOMPARE(earlier_run.push_topic_to_use(QStringLiteral("school"), message), 0);
    }
    learning_services.prediction = WordCompletionMap::instance();
    WpLearning learning(learning_services);
    env.services.learning = &learning;

    TextEdit window(env.services);
    window.show();
    CmTextEdit *editor = window.editor();
    editor->setFocus();
    auto *button = window.findChild<QToolButton *>(QStringLiteral("word_prediction_button"));
    auto *prediction = window.findChild<PredictionSwitch *>();
    QVERIFY(button && prediction);

    QSignalSpy finished(prediction, &PredictionSwitch::finished);
    button->click();
    QVERIFY(finished.wait(600000));
    QCOMPARE(finished.last().at(0).value<PredictionSwitch::Outcome>(),
             PredictionSwitch::Outcome::On);
    QCOMPARE(button->toolTip(), QStringLiteral("Disable Word Prediction"));
    QVERIFY(button->isEnabled());

    QTest::keyClicks(editor, QStringLiteral("The cat sat on the m"));
    auto *typing = dynamic_cast<PredictionTyping *>(editor->typing());
    QVERIFY(typing);
    QVERIFY(typing->prediction_window_shown());
    WpWidget *rows = typing->widget();
    const QString first = rows->row_text(0);
    QVERIFY2(first.startsWith(QLatin1Char('m')), qPrintable(first));
    const QString third = rows->row_text(2);
    QVERIFY2(third.startsWith(QLatin1Char('m')), qPrintable(third));

    QTest::keyClick(editor, Qt::Key_F3);
    QCOMPARE(editor->toPlainText(), QStringLiteral("The cat sat on the ") + third);
    QCOMPARE(editor->textCursor().position(), editor->toPlainText().size());

    // The topic in use reached the freshly loaded maps.
    QTest::keyClicks(editor, QStringLiteral(". The kinders"));
    QVERIFY2(rows->row_text(0) == QStringLiteral("kinderschule"), qPrintable(rows->row_text(0)));

    // Switching off releases the maps; typing then asks nothing.
    button->click();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).value<PredictionSwitch::Outcome>(),
             PredictionSwitch::Outcome::Off);
    QCOMPARE(button->toolTip(), QStringLiteral("Enable Word Prediction"));
    QVERIFY(!typing->prediction_on());
    QVERIFY(!WordCompletionMap::instance()->is_ready());
    QTest::keyClicks(editor, QStringLiteral(" a"));
    QVERIFY(!typing->prediction_window_shown());
}

QTEST_MAIN(TestPredictionEndToEnd)
#include "test_prediction_end_to_end.moc"
