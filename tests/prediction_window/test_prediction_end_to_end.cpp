// Word prediction in the main window, from the prediction button to an
// inserted candidate, over the real embedded data loaded by the loader threads.
#include "CmTextEdit.h"
#include "CommonWordSet.h"
#include "OPreferences.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"
#include "WpLearning.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QFile>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <memory>

// Declaring the enum as a metatype lets a QVariant hold an Outcome, so the spy's recorded argument
// can be read back with value<Outcome>().
Q_DECLARE_METATYPE(PredictionSwitch::Outcome)

class TestPredictionEndToEnd : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void switch_type_and_insert();
};

void TestPredictionEndToEnd::initTestCase()
{
    // Registering the type at run time as well lets signals that carry an Outcome be recorded by
    // QSignalSpy.
    qRegisterMetaType<PredictionSwitch::Outcome>();
    // A build without the embedded sorted map resource skips the whole test instead of failing it.
    if (!QFile::exists(QStringLiteral(":/db/se-prediction-map.txt.sorted")))
        QSKIP("the prediction maps are not embedded in this build");
}

void TestPredictionEndToEnd::switch_type_and_insert()
{
    TestServices env;
    QVERIFY(env.ok());
    // With predict-ahead and space insertion off, typing "m" predicts for the prefix alone, and F3
    // inserts the bare word with no trailing space, which the later text comparison relies on.
    env.prefs->set_predict_ahead(false);
    env.prefs->set_space_insert(false);
    // The maps and the ranking engine of this test, over its own settings.
    WordCompletionMap map(CommonWordSet::instance());
    map.set_copy_dir(env.data_dir());
    // The services take only pointers to map and algo, so both are declared before the window and
    // are destroyed after it.
    WpAlgo algo(make_default_wp_tables(program_wp_table_sources(&map, env.prefs.get())));
    env.services.wp_algo = &algo;
    env.services.prediction_map = &map;

    // A topic put in use in an earlier run, while prediction was off.
    LearningServices learning_services;
    learning_services.prefs = env.prefs.get();
    learning_services.data_dir = env.data_dir();
    {
        // The first WpLearning lives only inside this block and has no prediction map, since that
        // is set only afterwards; it just records and puts in use the "school" topic under
        // data_dir before the window's own learning is built.
        WpLearning earlier_run(learning_services);
        // A stop flag that stays false never cancels the initialisation.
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
    // Only the WpLearning handed to the window is given the map.
    learning_services.prediction = &map;
    WpLearning learning(learning_services);
    env.services.learning = &learning;

    TextEdit window(env.services);
    window.show();
    CmTextEdit *editor = window.editor();
    editor->setFocus();
    // Both widgets are found by type or object name; the test fails at once if either is missing.
    auto *button = window.findChild<QToolButton *>(QStringLiteral("word_prediction_button"));
    auto *prediction = window.findChild<PredictionSwitch *>();
    QVERIFY(button && prediction);

    QSignalSpy finished(prediction, &PredictionSwitch::finished);
    button->click();
    // The wait is up to ten minutes because the switch loads the full embedded data on loader
    // threads.
    QVERIFY(finished.wait(600000));
    QCOMPARE(finished.last().at(0).value<PredictionSwitch::Outcome>(),
             PredictionSwitch::Outcome::On);
    QCOMPARE(button->toolTip(), QStringLiteral("Disable Word Prediction"));
    QVERIFY(button->isEnabled());

    QTest::keyClicks(editor, QStringLiteral("The cat sat on the m"));
    auto *typing = dynamic_cast<PredictionTyping *>(editor->typing());
    QVERIFY(typing);
    // Typing the prefix "m" must open the prediction window beside the editor.
    QVERIFY(typing->prediction_window_shown());
    WpWidget *rows = typing->widget();
    const QString first = rows->row_text(0);
    QVERIFY2(first.startsWith(QLatin1Char('m')), qPrintable(first));
    const QString third = rows->row_text(2);
    QVERIFY2(third.startsWith(QLatin1Char('m')), qPrintable(third));

    // F3 inserts the third row, as F1 and F2 insert the first and second, replacing the typed "m".
    QTest::keyClick(editor, Qt::Key_F3);
    QCOMPARE(editor->toPlainText(), QStringLiteral("The cat sat on the ") + third);
    QCOMPARE(editor->textCursor().position(), editor->toPlainText().size());

    // The topic in use reached the freshly loaded maps.
    QTest::keyClicks(editor, QStringLiteral(". The kinders"));
    QVERIFY2(rows->row_text(0) == QStringLiteral("kinderschule"), qPrintable(rows->row_text(0)));

    // Switching off releases the maps; typing then asks nothing.
    button->click();
    // Releasing the maps needs no long load, so a shorter wait of one minute is used.
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).value<PredictionSwitch::Outcome>(),
             PredictionSwitch::Outcome::Off);
    QCOMPARE(button->toolTip(), QStringLiteral("Enable Word Prediction"));
    QVERIFY(!typing->prediction_on());
    QVERIFY(!map.is_ready());
    QTest::keyClicks(editor, QStringLiteral(" a"));
    QVERIFY(!typing->prediction_window_shown());
}

QTEST_MAIN(TestPredictionEndToEnd)
#include "test_prediction_end_to_end.moc"
