#pragma once

// A learning object over services of the test's own: a settings store and
// the small dictionary of fixtures/en-dict in a temporary data directory.
#include "EnglishDictionary.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "TestFiles.h"
#include "WordCompletionMap.h"
#include "WpLearning.h"

#include <QFile>
#include <QTemporaryDir>

#include <memory>

struct LearningFixture
{
    QTemporaryDir dir;
    std::unique_ptr<OPreferences> prefs;
    EnglishDictionary dictionary;
    PersonalDictionary personal;
    WordCompletionMap map;
    std::unique_ptr<WpLearning> learning;

    bool start(const QString &variant = QStringLiteral("UK"))
    {
        if (!dir.isValid())
            return false;
        prefs = std::make_unique<OPreferences>(dir.path());
        prefs->set_screen_facts(15.0, false);
        if (prefs->init() != 0 || dictionary.init() != 0)
            return false;
        prefs->set_english_dictionary(variant);
        restart();
        const bool stop = false;
        return learning->init(&stop, false) == 0;
    }

    // A new learning object over the same files, as after a restart.
    void restart()
    {
        LearningServices services;
        services.prefs = prefs.get();
        services.dictionary = &dictionary;
        services.personal = &personal;
        services.prediction = &map;
        services.data_dir = dir.path();
        learning = std::make_unique<WpLearning>(services);
        learning->set_desktop_dir(dir.path() + QStringLiteral("/Desktop"));
        const bool stop = false;
        learning->init(&stop, true);
    }

    QString path(const QString &relative) const { return dir.path() + QLatin1Char('/') + relative; }
    QString topic_path(const QString &name) const { return path(QStringLiteral("Learning/topics/") + name + ".ovtopic"); }
};

// "key:count" pairs in key order, joined by commas.
inline QString describe(const CountMap &counts)
{
    QStringList keys = counts.keys();
    std::sort(keys.begin(), keys.end());
    QStringList out;
    for (const QString &key : keys)
        out << QStringLiteral("%1:%2").arg(key).arg(counts.value(key));
    return out.join(QLatin1Char(','));
}
