// The English and Prediction preference pages.
#include "RenderDocs.h"

#include "EnglishWidget.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "WPConfWidget.h"

#include <QDir>
#include <QFile>

namespace {

// The file is truncated first so reruns do not add lines. It is written before the
// PersonalDictionary and the page are built; if it cannot be opened, nothing is written.
QImage english_page(Scene &scene)
{
    // A personal dictionary with a few words of its own.
    const QString dir = scene.services.prefs->data_dir() + QStringLiteral("/Personal");
    QDir().mkpath(dir);
    QFile file(dir + QStringLiteral("/personal-dict.txt"));
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write("Quillory\r\ndyslexia\r\nOrvane\r\nespeak\r\nhomophone\r\nthesaurus\r\n");
    file.close();
    PersonalDictionary personal;
    EditorServices services = scene.services;
    services.personal = &personal;
    // UK is set on the scene's preferences before the page is built, and it stays set for later
    // pictures.
    scene.services.prefs->set_english_dictionary(QStringLiteral("UK"));
    EnglishWidget page(services, false);
    Scene::show(&page, page.sizeHint());
    return Scene::grab(&page);
}

// The prediction page uses the scene's services as they are.
QImage prediction_page(Scene &scene)
{
    WPConfWidget page(scene.services);
    Scene::show(&page, page.sizeHint());
    return Scene::grab(&page);
}

} // namespace

RENDER_PICTURE("preferences-english.png", english_page);
RENDER_PICTURE("preferences-prediction.png", prediction_page);
