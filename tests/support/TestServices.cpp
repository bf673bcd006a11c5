/*
 * Builds the window code's service set on fakes inside a fresh temporary directory, for tests. The
 * constructor works step by step: it makes the data directory, writes any requested settings,
 * starts the settings store through test_preferences, starts speech on a fake engine, fills
 * `services` with pointers to the members, and only then sets ok_. Any failing step returns early,
 * which leaves ok() false and `services` partly filled. use_spelling_service later swaps the
 * spelling client and repoints `services.spelling` at the new one.
 */
#include "TestServices.h"

#include "AbbreviationMap.h"
#include "ConnectionManager.h"
#include "CredentialStore.h"
#include "FakeSpeechEngine.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "OSpeech.h"

#include <QDir>
#include <QFile>
#include <QSettings>

#include <algorithm>

namespace {

// No desktop keyring: the settings store keeps the credentials enciphered in
// its own file.
class NoKeyring : public Keyring
{
public:
    // Reports no keyring, so writes and reads fail with -1 and a delete reports success.
    bool is_available() override { return false; }
    int write_secret(const QString &, const QString &) override { return -1; }
    int read_secret(const QString &, QString *) override { return -1; }
    int delete_secret(const QString &) override { return 0; }
};

} // namespace

std::unique_ptr<OPreferences> test_preferences(const QString &data_dir, double screen_diagonal,
                                               bool portrait)
{
    auto prefs = std::make_unique<OPreferences>(data_dir);
    // Keyring and screen facts are set before init so that init already works with them.
    prefs->set_keyring(std::make_unique<NoKeyring>());
    prefs->set_screen_facts(screen_diagonal, portrait);
    // Any nonzero result from init counts as failure, and the caller gets null.
    if (prefs->init() != 0)
        return nullptr;
    return prefs;
}

TestServices::TestServices() : TestServices(Options()) {}

TestServices::TestServices(const Options &options)
{
    // Without a temporary directory there is nowhere to work, so ok_ stays false.
    if (!dir_.isValid())
        return;
    data_dir_ = dir_.filePath(QStringLiteral("data"));
    // A plain file named "blocker" is created, and the data path is put beneath it (for example
    // <tmp>/blocker/data), so no directory can ever be made there.
    if (options.unwritable) {
        QFile blocker(dir_.filePath(QStringLiteral("blocker")));
        if (!blocker.open(QIODevice::WriteOnly))
            return;
        data_dir_ = blocker.fileName() + QStringLiteral("/data");
    }
    // The result is not checked; in the unwritable case this mkpath fails on purpose.
    QDir().mkpath(data_dir_);
    QDir().mkpath(dir_.filePath(QStringLiteral("files")));
    // The QSettings object lives only inside this block, and its destructor writes the values, so
    // they are on disk before the store starts reading that file.
    if (!options.settings.isEmpty()) {
        QSettings settings(data_dir_ + QLatin1Char('/') + QLatin1String(OPreferences::kSettingsFileName),
                           QSettings::IniFormat);
        for (const auto &entry : options.settings)
            settings.setValue(entry.first, entry.second);
    }
    prefs = test_preferences(data_dir_, options.screen_diagonal, options.portrait);
    if (!prefs)
        return;
    speech = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(), silent_audio_sinks(50.0));
    if (speech->init_with_configuration(QString(), QString()) != 0)
        return;
    // The pointers are filled only after speech has started.
    services.prefs = prefs.get();
    services.speech = speech.get();
    services.prompter = &prompter;
    services.abbreviations = AbbreviationMap::instance();
    spelling = std::make_unique<ConnectionManager>(nullptr, prefs.get(), &prompter,
                                                   ConnectionConfig::from_preferences(prefs.get(), {}));
    services.spelling = spelling.get();
    // Set only when every step above succeeded.
    ok_ = true;
}

void TestServices::use_spelling_service(const LocalSpellingService &service)
{
    // The service writes its settings into the store first, so the configuration read next already
    // points at it.
    service.configure_editor(*prefs);
    // A loaded test machine may keep a reply of the local service longer
    // than a user would wait for it.
    ConnectionConfig config = ConnectionConfig::from_preferences(prefs.get(), {});
    // Raises the timeout to at least 180000 ms (three minutes) and keeps any longer configured
    // value; a configured 5000 becomes 180000.
    config.timeout_ms = std::max(config.timeout_ms, 180000);
    // Replacing the unique_ptr destroys the previous client, so `services.spelling` must be
    // repointed on the next line.
    spelling = std::make_unique<ConnectionManager>(nullptr, prefs.get(), &prompter, config);
    services.spelling = spelling.get();
}

TestServices::~TestServices() = default;

QString TestServices::file(const QString &name) const
{
    // Under the "files" folder that the constructor created, so test files never land in the data
    // directory.
    return dir_.filePath(QStringLiteral("files/") + name);
}
