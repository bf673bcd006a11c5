#pragma once

#include "EditorServices.h"
#include "FakePrompter.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class ConnectionManager;
class LocalSpellingService;
class OPreferences;
class OSpeech;

// A settings store in data_dir for a screen of this size (inches), started;
// null when it cannot start. It never touches the desktop keyring: the
// credentials stay enciphered in its own file.
std::unique_ptr<OPreferences> test_preferences(const QString &data_dir, double screen_diagonal = 15.0,
                                               bool portrait = false);

// The services of the window code on fakes: a settings store as above in a
// fresh temporary data directory, the speech service on FakeSpeechEngine with
// a fast silent sink, a FakePrompter, a spelling client of the configured
// (by default unreachable) service and the program's abbreviation table.
// `services` points at them.
class TestServices
{
public:
    struct Options
    {
        Options() = default;
        explicit Options(double diagonal) : screen_diagonal(diagonal) {}

        double screen_diagonal = 24.0;  // inches; below 6.2 is a small screen
        bool portrait = false;
        // Settings written before the store starts ("Group/key" -> value).
        QList<QPair<QString, QString>> settings;
        // A data directory that cannot be made (a file stands in its way,
        // which stops root too): the store works in memory only.
        bool unwritable = false;
    };

    TestServices();
    explicit TestServices(const Options &options);
    ~TestServices();

    bool ok() const { return ok_; }
    QString data_dir() const { return data_dir_; }
    // A path for a test file in a temporary folder of its own.
    QString file(const QString &name) const;
    // Points the settings and a new spelling client at a running local
    // spelling service (before the window is built).
    void use_spelling_service(const LocalSpellingService &service);

    std::unique_ptr<OPreferences> prefs;
    std::unique_ptr<OSpeech> speech;
    FakePrompter prompter;
    std::unique_ptr<ConnectionManager> spelling;
    EditorServices services;

private:
    QTemporaryDir dir_;
    QString data_dir_;
    bool ok_ = false;
};
