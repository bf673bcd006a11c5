// The Speech and Advanced preference pages.
#include "RenderDocs.h"

#include "AdvancedWidget.h"
#include "AudioSink.h"
#include "OSpeech.h"
#include "SpeechEngine.h"
#include "SpeechWidget.h"

#include <memory>

namespace {

// Lists two voices and says nothing, so that the picture does not depend
// on the voices installed here.
class ListedVoices : public SpeechEngine
{
public:
    // Initialisation always succeeds and synthesis writes nothing, so OSpeech runs without any
    // installed engine.
    int init(QString *) override { return 0; }
    int sample_rate() const override { return 16000; }
    QVector<SpeechVoice> voices() const override
    {
        return {{QStringLiteral("en-gb"), QStringLiteral("English (Great Britain)")},
                {QStringLiteral("en-us"), QStringLiteral("English (America)")}};
    }
    // The first listed voice, en-gb, is the default.
    SpeechVoice default_voice() const override { return voices().first(); }
    int default_rate() const override { return 0; }
    int synthesize(const QString &, const QString &, int, UtteranceStream &, QString *) override
    {
        return 0;
    }
};

QImage speech_page(Scene &scene)
{
    // OSpeech takes ownership of the engine, and its audio goes to silent sinks.
    OSpeech speech(std::make_unique<ListedVoices>(), silent_audio_sinks(1.0));
    speech.init_with_configuration(QString(), QString());
    // The services are copied, so only this page sees the local speech object and the scene keeps
    // its own.
    EditorServices services = scene.services;
    services.speech = &speech;
    SpeechWidget page(services, false);
    Scene::show(&page, page.sizeHint());
    return Scene::grab(&page);
}

QImage advanced_page(Scene &scene)
{
    // The advanced page needs nothing beyond the scene's services.
    AdvancedWidget page(scene.services);
    Scene::show(&page, page.sizeHint());
    return Scene::grab(&page);
}

} // namespace

RENDER_PICTURE("preferences-speech.png", speech_page);
RENDER_PICTURE("preferences-advanced.png", advanced_page);
