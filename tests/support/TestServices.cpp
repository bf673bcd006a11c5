#include "TestServices.h"

#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"

#include <QDir>
#include <QSettings>

TestServices::TestServices() : TestServices(Options()) {}

TestServices::TestServices(const Options &options)
{
    if (!dir_.isValid())
        return;
    data_dir_ = dir_.filePath(QStringLiteral("data"));
    QDir().mkpath(data_dir_);
    QDir().mkpath(dir_.filePath(QStringLiteral("files")));
    if (!options.settings.isEmpty()) {
        QSettings settings(data_dir_ + QLatin1Char('/') + QLatin1String(OPreferences::kSettingsFileName),
                           QSettings::IniFormat);
        for (const auto &entry : options.settings)
            settings.setValue(entry.first, entry.second);
    }
    prefs = std::make_unique<OPreferences>(data_dir_);
    prefs->set_screen_facts(options.screen_diagonal, options.portrait);
    if (prefs->init() != 0)
        return;
    speech = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(), silent_audio_sinks(50.0));
    if (speech->init_with_configuration(QString(), QString()) != 0)
        return;
    services.prefs = prefs.get();
    services.speech = speech.get();
    services.prompter = &prompter;
    ok_ = true;
}

TestServices::~TestServices() = default;

QString TestServices::file(const QString &name) const
{
    return dir_.filePath(QStringLiteral("files/") + name);
}
