// Word prediction while typing: the main window with the prediction switched
// on over the embedded language data, and the prediction window beside the
// caret with the candidates for the word being typed.
#include "RenderDocs.h"

#include "CmTextEdit.h"
#include "CommonWordSet.h"
#include "EnglishDictionary.h"
#include "ExamplesRepo.h"
#include "OPreferences.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "TextEdit.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"
#include "WpWindow.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QToolButton>

#include <cstdio>
#include <functional>

namespace {

const QString kTyped = QStringLiteral("The cat sat on the m");

// Types text into the widget as key presses, one character at a time.
void type_text(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        int key = Qt::Key_Space;
        Qt::KeyboardModifiers modifiers = Qt::NoModifier;
        if (c.isLetter()) {
            key = Qt::Key_A + (c.toLower().unicode() - 'a');
            if (c.isUpper())
                modifiers = Qt::ShiftModifier;
        }
        QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(c));
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(c));
        QApplication::sendEvent(widget, &release);
        QCoreApplication::processEvents();
    }
}

// Lets the event loop run until done() holds or the time is up.
bool wait_for(const std::function<bool()> &done, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return done();
}

QImage prediction_while_typing(Scene &scene)
{
    ExamplesRepo descriptions;
    const bool stop = false;
    descriptions.init(&stop);
    EditorServices services = scene.services;
    services.examples = &descriptions;
    services.wp_algo = WpAlgo::instance();
    services.prediction_map = WordCompletionMap::instance();
    services.english = EnglishDictionary::instance();
    services.common_words = CommonWordSet::instance();
    scene.services.prefs->set_predict_ahead(false);

    TextEdit window(services);
    QFont font = window.editor()->font();
    font.setPointSize(14);
    window.editor()->document()->setDefaultFont(font);
    window.editor()->document()->setDocumentMargin(20);
    Scene::show(&window, QSize(860, 420));

    auto *button = window.findChild<QToolButton *>(QStringLiteral("word_prediction_button"));
    auto *prediction = window.findChild<PredictionSwitch *>();
    if (!button || !prediction)
        return QImage();
    bool on = false;
    QObject::connect(prediction, &PredictionSwitch::finished,
                     [&on](PredictionSwitch::Outcome outcome) {
                         on = outcome == PredictionSwitch::Outcome::On;
                     });
    button->click();
    if (!wait_for([&] { return on; }, 600000)) {
        std::fprintf(stderr, "render-docs: the prediction data did not load\n");
        return QImage();
    }

    window.editor()->setFocus();
    type_text(window.editor(), kTyped);
    auto *typing = dynamic_cast<PredictionTyping *>(window.editor()->typing());
    if (!typing || !wait_for([typing] { return typing->prediction_window_shown(); }, 5000))
        return QImage();
    wait_for([] { return false; }, 150);

    // The prediction window is a window of its own, drawn where it stands
    // over the main window.
    WpWindow *candidates = typing->window();
    const QImage composed = Scene::overlay(Scene::grab(&window), window.mapToGlobal(QPoint(0, 0)),
                                           Scene::grab(candidates),
                                           candidates->mapToGlobal(QPoint(0, 0)));

    button->click();
    wait_for([&] { return !prediction->is_busy() && !prediction->is_on(); }, 60000);
    return composed;
}

} // namespace

RENDER_PICTURE("prediction-window.png", prediction_while_typing);
