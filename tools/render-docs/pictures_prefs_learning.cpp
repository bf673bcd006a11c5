// The Learning and Topics pages over a few topics of their own.
#include "RenderDocs.h"

#include "LearningWidget.h"
#include "TopicsWidget.h"
#include "WpLearning.h"

#include <QComboBox>
#include <QListView>
#include <QTemporaryDir>

namespace {

// Topics with a few learned words, in a data directory of the picture's own.
struct Topics
{
    // Declared before learning, so learning is destroyed first and the directory is removed after
    // it.
    QTemporaryDir dir;
    std::unique_ptr<WpLearning> learning;

    // The store is initialised, three topics are added, words are learned into Biology, all topics
    // are loaded and Football is pushed into use. Only then is the store published to the scene.
    explicit Topics(Scene &scene)
    {
        LearningServices services;
        services.prefs = scene.services.prefs;
        services.data_dir = dir.path();
        learning = std::make_unique<WpLearning>(services);
        const bool no_stop = false;
        learning->init(&no_stop, true);
        // Collects the messages of each call; none of them is checked.
        QString message;
        for (const QString &name : {QStringLiteral("Biology"), QStringLiteral("Football"), QStringLiteral("Roman history")})
            learning->add_new_topic(name, message);
        learning->learn_from_editor_text_to_topic(
            QStringLiteral("Biology"), message,
            QStringLiteral("chloroplast mitochondria photosynthesis ribosome cytoplasm"));
        learning->load_all_topics(message);
        learning->push_topic_to_use(QStringLiteral("Football"), message);
        // The scene now points into this object, so each page sets the pointer back to nullptr
        // before the Topics goes out of scope.
        scene.services.learning = learning.get();
    }
};

QImage learning_page(Scene &scene)
{
    Topics topics(scene);
    LearningWidget page(scene.services);
    page.topic_box()->setCurrentIndex(page.topic_box()->findText(QStringLiteral("Biology")));
    auto *view = page.findChild<QListView *>(QStringLiteral("wordsView"));
    // Row 2 selects the third word listed for Biology.
    view->setCurrentIndex(view->model()->index(2, 0));
    Scene::show(&page, page.sizeHint());
    const QImage image = Scene::grab(&page);
    scene.services.learning = nullptr;
    return image;
}

QImage topics_page(Scene &scene)
{
    Topics topics(scene);
    TopicsWidget page(scene.services);
    // Tab 4 is chosen, and the change handler is also called directly with the same index.
    page.set_tab_index(4);
    page.currentTabChanged(4);
    auto *view = page.findChild<QListView *>(QStringLiteral("allTopicsView"));
    view->setCurrentIndex(view->model()->index(0, 0));
    Scene::show(&page, page.sizeHint());
    const QImage image = Scene::grab(&page);
    scene.services.learning = nullptr;
    return image;
}

} // namespace

RENDER_PICTURE("preferences-learning.png", learning_page);
RENDER_PICTURE("preferences-topics.png", topics_page);
