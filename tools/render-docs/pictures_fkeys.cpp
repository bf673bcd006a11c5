// Reading mode entered from another application: a mail program holds a
// selected paragraph; the reading key brought it into the main window, which
// reads it aloud with the word and its phrase highlighted.
#include "RenderDocs.h"

#include "AudioSink.h"
#include "EspeakEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "ReadingController.h"
#include "TextEdit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

const QString kMail = QStringLiteral(
    "Hi Sam,\n\n"
    "Thanks for the photos of the trip. The lake looked lovely in the morning light. "
    "Shall we meet on Friday to plan the next one?\n\n"
    "Best wishes,\nAlex");

QImage reading_from_another_application(Scene &scene)
{
    scene.services.prefs->set_dual_highlighting(true);
    OSpeech speech(std::make_unique<EspeakEngine>(), silent_audio_sinks(0.001));
    speech.init_with_configuration(QString(), QString());
    EditorServices services = scene.services;
    services.speech = &speech;

    // The other application, its paragraph selected.
    QWidget mail;
    auto *layout = new QVBoxLayout(&mail);
    auto *title = new QLabel(QStringLiteral("<b>Mail</b> (another application): select, then press F2"));
    auto *body = new QPlainTextEdit;
    body->setPlainText(kMail);
    layout->addWidget(title);
    layout->addWidget(body);
    const int from = kMail.indexOf(QStringLiteral("Thanks"));
    const int to = kMail.indexOf(QStringLiteral("one?")) + 4;
    QTextCursor selection(body->document());
    selection.setPosition(from);
    selection.setPosition(to, QTextCursor::KeepAnchor);
    body->setTextCursor(selection);
    Scene::show(&mail, QSize(430, 230));
    body->setFocus();
    const QImage other = Scene::grab(&mail);

    TextEdit window(services);
    QFont font = window.editor()->font();
    font.setPointSize(14);
    window.editor()->document()->setDefaultFont(font);
    Scene::show(&window, QSize(760, 360));
    // What the reading key delivers: the selection, read aloud in reading mode.
    TextEdit::fkey_text_callback(kMail.mid(from, to - from), &window, QString(), false, false);
    QElapsedTimer wait;
    wait.start();
    while (wait.elapsed() < 100)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const QString text = window.editor()->toPlainText();
    window.reading_controller()->on_word(text.indexOf(QStringLiteral("lovely")), 6);
    Scene::show(&window, QSize(760, 360));
    const QImage image = Scene::grab(&window);
    window.on_reading_stop();
    return Scene::overlay(image, QPoint(0, 0), other, QPoint(400, 250));
}
RENDER_PICTURE("reading-from-another-application.png", reading_from_another_application);

} // namespace
