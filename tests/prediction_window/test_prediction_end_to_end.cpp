// Word prediction from the switch to an inserted candidate, over the real
// embedded data, loaded by the loader threads as the program loads it.
#include "CmTextEdit.h"
#include "OPreferences.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"
#include "WpWidget.h"
#include "WpWindow.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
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
    QVERIFY(OPreferences::instance());
}

void TestPredictionEndToEnd::switch_type_and_insert()
{
    OPreferences *prefs = OPreferences::instance();
    prefs->set_predict_ahead(false);
    prefs->set_space_insert(false);
    QWidget main_window;
    main_window.resize(800, 500);
    char stop_loading = 0;
    EditorServices services;
    services.prefs = prefs;
    CmTextEdit editor(services, &main_window);
    auto typing = std::make_unique<PredictionTyping>(
        &editor, std::make_unique<WpAlgoCandidates>(WpAlgo::instance()), 
        &main_window);
    PredictionTyping *triggers = typing.get();
    editor.set_typing(std::move(typing));
    PredictionSwitch prediction(prefs, WordCompletionMap::instance(), WpAlgo::instance(),
                                &stop_loading, &main_window);
    // As the main window does: typing stops asking before the maps go.
    connect(&prediction, &PredictionSwitch::stopping, triggers,
            [triggers] { triggers->set_prediction_on(false); });
    connect(&prediction, &PredictionSwitch::finished, triggers,
            [triggers](PredictionSwitch::Outcome outcome) {
                if (outcome == PredictionSwitch::Outcome::On)
                    triggers->set_prediction_on(true);
            });
    main_window.show();
    editor.setFocus();

    QSignalSpy finished(&prediction, &PredictionSwitch::finished);
    prediction.toggle();
    QVERIFY(finished.wait(600000));
    QCOMPARE(finished.last().at(0).value<PredictionSwitch::Outcome>(),
             PredictionSwitch::Outcome::On);
    QVERIFY(triggers->prediction_on());

    QTest::keyClicks(&editor, QStringLiteral("The cat sat on the m"));
    QVERIFY(triggers->prediction_window_shown());
    WpWidget *rows = triggers->widget();
    const QString first = rows->row_text(0);
    QVERIFY2(first.startsWith(QLatin1Char('m')), qPrintable(first));
    const QString third = rows->row_text(2);
    QVERIFY2(third.startsWith(QLatin1Char('m')), qPrintable(third));

    QTest::keyClick(&editor, Qt::Key_F3);
    QCOMPARE(editor.toPlainText(), QStringLiteral("The cat sat on the ") + third);
    QCOMPARE(editor.textCursor().position(), editor.toPlainText().size());

    // Switching off releases the maps; typing then asks nothing.
    prediction.toggle();
    QVERIFY(finished.wait(60000));
    QCOMPARE(finished.last().at(0).value<PredictionSwitch::Outcome>(),
             PredictionSwitch::Outcome::Off);
    QVERIFY(!triggers->prediction_on());
    QVERIFY(!WordCompletionMap::instance()->is_ready());
    QTest::keyClicks(&editor, QStringLiteral(" a"));
    QVERIFY(!triggers->prediction_window_shown());
}

QTEST_MAIN(TestPredictionEndToEnd)
#include "test_prediction_end_to_end.moc"
