// The description window with the meanings of a word.
#include "RenderDocs.h"

#include "DescriptionsWindow.h"
#include "ExamplesRepo.h"

namespace {

QImage descriptions_window(Scene &scene)
{
    ExamplesRepo repo;
    const bool stop = false;
    // The stop flag stays false, so the repository loads in full before the lookup.
    repo.init(&stop);
    // No host editor is given, and the window checks for that before it notifies one.
    DescriptionsWindow window(nullptr, &repo, scene.services.prefs, scene.services.speech);
    window.update_for_word(QStringLiteral("holiday"));
    Scene::show(&window, window.sizeHint());
    return Scene::grab(&window);
}

} // namespace

RENDER_PICTURE("descriptions-window.png", descriptions_window);
