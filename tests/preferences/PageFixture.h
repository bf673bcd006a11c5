#pragma once

// A learning object on the test services' data directory (no English word
// list: every word of a text is new to it), with exports going to a
// "Desktop" folder of the test's own.
#include "TestFiles.h"
#include "TestServices.h"
#include "WpLearning.h"

#include <QFile>

#include <memory>

struct PageFixture
{
    TestServices env;
    std::unique_ptr<WpLearning> learning;

    PageFixture()
    {
        LearningServices services;
        services.prefs = env.prefs.get();
        services.data_dir = env.data_dir();
        learning = std::make_unique<WpLearning>(services);
        learning->set_desktop_dir(desktop());
        env.services.learning = learning.get();
        const bool no_stop = false;
        learning->init(&no_stop, false);
    }

    bool ok() const { return env.ok(); }
    QString desktop() const { return env.file(QStringLiteral("Desktop")); }
    QString topic_path(const QString &name) const
    {
        return env.data_dir() + QStringLiteral("/Learning/topics/") + name + QStringLiteral(".ovtopic");
    }
    bool create(const QString &name)
    {
        QString message;
        return learning->add_new_topic(name, message);
    }
};
