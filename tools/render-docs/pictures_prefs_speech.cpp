// The Speech and Advanced preference pages.
#include "RenderDocs.h"

#include "AdvancedWidget.h"
#include "OSpeech.h"
#include "SpeechWidget.h"

namespace {

QImage speech_page(Scene &scene)
{
    // The voices are listed once the engine runs (it is never heard).
    scene.services.speech->init_with_configuration(QString(), QString());
    SpeechWidget page(scene.services, false);
    Scene::show(&page, page.sizeHint());
    return Scene::grab(&page);
}

QImage advanced_page(Scene &scene)
{
    AdvancedWidget page(scene.services);
    Scene::show(&page, page.sizeHint());
    return Scene::grab(&page);
}

} // namespace

RENDER_PICTURE("prefs-speech.png", speech_page);
RENDER_PICTURE("prefs-advanced.png", advanced_page);
