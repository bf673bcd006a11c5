// Replays the typing of a text in the editor widget with word prediction on
// (offscreen, the full embedded data) and reports the time from each key
// press to the prediction window updated and painted, and the time from the
// prediction button to prediction ready: the first start of a run (copies
// of the maps built, ranking engine initialised) and a later start.
//   typing-bench FILE [--max-keys N]
#include "PredictionBench.h"
#include "Timings.h"

#include "AbbreviationMap.h"
#include "CmTextEdit.h"
#include "CommonWordSet.h"
#include "EnglishDictionary.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <cstdio>
#include <vector>

namespace {

// The key a character is typed with.
QKeyEvent key_for(QChar c)
{
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    int key = Qt::Key_unknown;
    QString text(c);
    if (c == QLatin1Char('\n')) {
        key = Qt::Key_Return;
        text = QStringLiteral("\r");
    } else if (c.unicode() < 128 && c.isLetter()) {
        key = Qt::Key_A + (c.toUpper().unicode() - 'A');
        if (c.isUpper())
            modifiers = Qt::ShiftModifier;
    } else if (c.unicode() >= 0x20 && c.unicode() < 127) {
        key = c.unicode(); // space, digits and punctuation share their codes
    } else if (c.isLetter()) {
        key = c.toUpper().unicode();
    }
    return QKeyEvent(QEvent::KeyPress, key, modifiers, text);
}

// Switches prediction and waits for the outcome; seconds taken.
double switch_and_wait(PredictionSwitch &prediction, PredictionSwitch::Outcome *outcome)
{
    QEventLoop loop;
    QObject::connect(&prediction, &PredictionSwitch::finished, &loop,
                     [&](PredictionSwitch::Outcome o) {
                         *outcome = o;
                         loop.quit();
                     });
    QElapsedTimer timer;
    timer.start();
    prediction.toggle();
    if (prediction.is_busy())
        loop.exec();
    return timer.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    quiet_logging();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: typing-bench FILE [--max-keys N]\n");
        return 2;
    }
    int max_keys = 20000;
    const int mk = args.indexOf(QStringLiteral("--max-keys"));
    if (mk > 0 && mk + 1 < args.size())
        max_keys = args.at(mk + 1).toInt();
    const QString text = read_text_file(args.at(1)).left(max_keys);
    if (text.isEmpty()) {
        std::fprintf(stderr, "nothing to type\n");
        return 1;
    }

    QTemporaryDir data_dir;
    if (!data_dir.isValid()) {
        std::fprintf(stderr, "cannot create a temporary data folder\n");
        return 1;
    }
    OPreferences::set_bundle_path(data_dir.path());
    OPreferences *prefs = OPreferences::instance();
    if (!prefs || prefs->init() != 0) {
        std::fprintf(stderr, "cannot create the settings\n");
        return 1;
    }

    QWidget main_window;
    main_window.resize(1000, 700);
    EditorServices services;
    services.prefs = prefs;
    services.wp_algo = WpAlgo::instance();
    services.prediction_map = WordCompletionMap::instance();
    services.english = EnglishDictionary::instance();
    services.common_words = CommonWordSet::instance();
    services.personal = PersonalDictionary::instance();
    services.abbreviations = AbbreviationMap::instance();
    auto *editor = new CmTextEdit(services, &main_window);
    editor->resize(1000, 700);
    auto owned = std::make_unique<PredictionTyping>(
        editor, std::make_unique<WpAlgoCandidates>(services.wp_algo),
        &main_window);
    PredictionTyping *typing = owned.get();
    editor->set_typing(std::move(owned));
    char stop_loading = 0;
    PredictionSwitch prediction(services, &stop_loading, &main_window);
    QObject::connect(&prediction, &PredictionSwitch::stopping, typing,
                     [typing] { typing->set_prediction_on(false); });
    main_window.show();

    PredictionSwitch::Outcome outcome = PredictionSwitch::Outcome::Off;
    const double switch_first = switch_and_wait(prediction, &outcome);
    if (outcome != PredictionSwitch::Outcome::On) {
        std::fprintf(stderr, "prediction did not start\n");
        return 1;
    }
    switch_and_wait(prediction, &outcome); // off
    const double switch_later = switch_and_wait(prediction, &outcome);
    if (outcome != PredictionSwitch::Outcome::On) {
        std::fprintf(stderr, "prediction did not start again\n");
        return 1;
    }
    typing->set_prediction_on(true);
    editor->setFocus();

    std::vector<double> ms;
    ms.reserve(text.size());
    QElapsedTimer timer;
    for (const QChar c : text) {
        QKeyEvent press = key_for(c);
        timer.start();
        QApplication::sendEvent(editor, &press);
        // The window's rows and position repaint before the next key.
        QApplication::processEvents();
        ms.push_back(timer.nsecsElapsed() / 1e6);
    }
    const Timings keys(ms);
    std::printf("typed %zu keys, %d characters in the editor\n", keys.size(),
                int(editor->toPlainText().size()));
    std::printf("p50_ms=%.3f p99_ms=%.3f max_ms=%.3f keys=%zu switch_first_s=%.2f switch_s=%.2f\n",
                keys.quantile(0.50), keys.quantile(0.99), keys.worst(), keys.size(), switch_first,
                switch_later);
    return 0;
}
