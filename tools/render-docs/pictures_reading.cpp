// The main window in reading mode, a word and its phrase highlighted as they
// are heard.
#include "RenderDocs.h"

#include "AudioSink.h"
#include "EspeakEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "ReadingController.h"
#include "TextEdit.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>

namespace {

// The word "yellow" is looked up in this text to place the highlight.
const QString kText = QStringLiteral(
    "Orvane Quillory reads your text aloud. Each word is painted yellow as you hear it, "
    "and with dual highlighting its phrase turns sky blue.\n\n"
    "Pause, stop and the jumps to the previous or next phrase sit in the reading tool bar.");

QImage reading_in_progress(Scene &scene)
{
    // With dual highlighting on, the phrase around the word is highlighted as well as the word
    // itself.
    scene.services.prefs->set_dual_highlighting(true);
    // A voice so slow that the reading stays where the picture puts it.
    OSpeech speech(std::make_unique<EspeakEngine>(), silent_audio_sinks(0.001));
    speech.init_with_configuration(QString(), QString());
    EditorServices services = scene.services;
    services.speech = &speech;

    TextEdit window(services);
    QFont font = window.editor()->font();
    font.setPointSize(14);
    window.editor()->document()->setDefaultFont(font);
    window.editor()->setPlainText(kText);
    Scene::show(&window, QSize(860, 420));
    window.to_reading_mode();
    window.on_reading_play();
    // About 100 ms of event processing lets the reading start before the highlight is set.
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const int word = kText.indexOf(QStringLiteral("yellow"));
    // Six is the length of "yellow", so the word highlight covers exactly that word.
    window.reading_controller()->on_word(word, 6);
    // The window is shown again at the same size before the grab.
    Scene::show(&window, QSize(860, 420));
    QImage image = Scene::grab(&window);
    // Reading is stopped before window and speech are destroyed; window goes first, since it was
    // declared later.
    window.on_reading_stop();
    return image;
}
RENDER_PICTURE("reading-aloud.png", reading_in_progress);

} // namespace
