/*
 * Keeps the program's preferences in an INI file through one QSettings object owned by this
 * singleton. init checks the data directory and file, measures the screen unless set_screen_facts
 * came first, and writes missing defaults. It then installs the settings object, migrates the
 * version entry and fills the boolean caches. Before init the accessors return empty values and
 * drop writes. mutex_ guards settings_, which sync may replace with a fresh object. Credentials
 * pass through a CredentialStore backed by the keyring module, so the file holds either a keyring
 * marker or a cipher record.
 */
#include "OPreferences.h"

#include "CredentialStore.h"
#include "KeyringModule.h"
#include "PrivateFiles.h"
#include "Singleton.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>
#include <QThread>
#include <QUrl>

#include <cerrno>
#include <cmath>
#include <new>

namespace {


// Function-local statics are built on first use, and C++11 runs that construction once even across
// threads, so set_bundle_path can be called before any other setup.
QMutex &bundle_path_lock()
{
    static QMutex lock;
    return lock;
}

// Empty means no override; get_bundle_path then falls back to the platform data location.
QString &bundle_path_override()
{
    static QString path;
    return path;
}

// Holds up to five keys per entry. Initializers that list fewer leave the rest value-initialized
// with null key pointers, and those nulls end the inner loop in write_defaults.
struct DefaultEntry
{
    const char *group;
    struct
    {
        const char *key;
        const char *value;
    } keys[5];
};

// Written in this order; an entry is written whole when its first key is
// missing, and not at all otherwise. A null value depends on the screen.
const DefaultEntry kDefaults[] = {
    {"Version", {{"ver", OPreferences::kVersion}}},
    {"Credentials", {{"username", ""}}},
    {"Credentials", {{"password", ""}}},
    {"Speech",
     {{"voice", ""},
      {"voiceRate", ""},
      {"voiceLibDir", ""},
      {"speechFeedback", ""},
      {"readAloudAlerts", "yes"}}},
    {"Speech", {{"dualHighlighting", "yes"}}},
    {"Speech", {{"wordHighlightingColor", "#FFFF00"}, {"phraseHighlightingColor", "#87CEEB"}}},
    {"Integration", {{"F-Key-Spelling", "F6"}}},
    {"Integration", {{"F-Key-Reading", "F2"}}},
    {"Dictionaries", {{"English", ""}}},
    {"Dictionaries", {{"DescriptionsStandalone", "no"}}},
    {"Dictionaries", {{"DescriptionsMute", "no"}}},
    {"InitialConfig", {{"englishDictConfigured", "no"}}},
    {"InitialConfig", {{"voiceConfigured", "no"}}},
    {"InitialConfig", {{"credentailsConfigured", "no"}}},
    {"InitialConfig", {{"applyUnderstood", "no"}}},
    {"InitialConfig", {{"predictUnderstood", "no"}}},
    {"Fonts", {{"editFont", ""}}},
    {"Fonts", {{"editFontIOS", ""}}},
    {"Fonts", {{"editFontSize", ""}}},
    // Encrypted by default: plain HTTP would carry the user's text and the
    // session cookie in the clear.
    {"Networking", {{"encryptedConnection", "yes"}}},
    // Where the spelling service is: the local service that scripts/run
    // starts, unless the user points the editor elsewhere.
    {"Networking", {{"spellingHost", "127.0.0.1"}}},
    {"Networking", {{"spellingHttpsPort", "8443"}}},
    {"Networking", {{"spellingHttpPort", "8080"}}},
    // A PEM certificate trusted besides the system's certificate authorities.
    {"Networking", {{"trustedCertificate", ""}}},
    {"WordPrediction", {{"Configured", "no"}}},
    {"WordPrediction", {{"StandaloneWindow", "no"}}},
    {"WordPrediction", {{"SpeakWords", "yes"}}},
    {"WordPrediction", {{"PhoneticCreativeSpelling", "yes"}}},
    {"WordPrediction", {{"LearnFromWriting", "no"}}},
    {"WordPrediction", {{"LearnFromTextFiles", "yes"}}},
    {"WordPrediction", {{"CandidatesNumber", nullptr}}}, // 5 on a small screen, else 8
    {"WordPrediction", {{"TopicsInUse", ""}}},
    {"Colors", {{"misspelledWords", "#FF0000"}}},
    {"Colors", {{"confusedWords", "#0000FF"}}},
    {"Colors", {{"grammarWords", "#008000"}}},
    {"Colors", {{"mergedWords", "#FF0000"}}},
    {"Colors", {{"spellAreaBackground", "#FFFFE0"}}},
    {"Colors", {{"textAreaBackground", "#FFFFFF"}}},
    {"Reading", {{"ColorBackground", "#FFFFFF"}}},
    {"Reading", {{"ColorFont", "#000000"}}},
    {"Documents", {{"lastDocument", ""}}},
    {"Layout", {{"LeftOnlyToolbar", "no"}}},
};

// ("Speech", "voice") gives "Speech/voice", the QSettings group path.
QString path_of(const char *group, const char *key)
{
    return QLatin1String(group) + QLatin1Char('/') + QLatin1String(key);
}

// Reduces any setting to text; a missing key gives an invalid QVariant and so empty text.
QString text_of(const QVariant &value)
{
    // A hand-edited value with unquoted commas reads back as a list.
    if (value.type() == QVariant::StringList)
        return value.toStringList().join(QStringLiteral(", "));
    return value.toString();
}

// A version before 2.3: at least three characters, and a first digit below
// 2, or 2 with a third character below 3 (a non-digit counts as below).
bool is_old_version(const QString &version)
{
    if (version.size() < 3)
        return false;
    const int major = version.at(0).digitValue();
    // Examples: "2.2", "1.9" and "x.0" (digitValue -1) count as old, while "2.3", "3.0" and "2" do
    // not.
    return major < 2 || (major == 2 && version.at(2).digitValue() < 3);
}

} // namespace

OPreferences *OPreferences::instance()
{
    // The factory uses nothrow new, so a failed allocation yields null instead of throwing.
    return ProcessSingleton<OPreferences>::get([] { return new (std::nothrow) OPreferences; });
}

void OPreferences::set_bundle_path(const QString &path)
{
    QMutexLocker locker(&bundle_path_lock());
    bundle_path_override() = path;
}

QString OPreferences::get_bundle_path()
{
    {
        // The lock is held only while the override is read; the standard-path lookup runs
        // unlocked.
        QMutexLocker locker(&bundle_path_lock());
        if (!bundle_path_override().isEmpty())
            return bundle_path_override();
    }
    return QStandardPaths::writableLocation(QStandardPaths::DataLocation);
}

// An empty data directory makes data_dir() consult get_bundle_path on every call, so a later
// set_bundle_path still takes effect.
OPreferences::OPreferences() : OPreferences(QString()) {}

// The store owns a KeyringModule, which opens no module until a secret is first asked for.
OPreferences::OPreferences(const QString &data_dir)
    : data_dir_(data_dir),
      credentials_(std::make_unique<CredentialStore>(std::make_unique<KeyringModule>()))
{
}

QString OPreferences::data_dir() const
{
    return data_dir_.isEmpty() ? get_bundle_path() : data_dir_;
}

OPreferences::~OPreferences()
{
    delete settings_;
}

void OPreferences::set_keyring(std::unique_ptr<Keyring> keyring)
{
    credentials_->set_keyring(std::move(keyring));
}

// Matters only before init, which measures the primary screen only when no facts were given. The
// screen size picks the CandidatesNumber default.
void OPreferences::set_screen_facts(double diagonal_inches, bool portrait)
{
    diagonal_ = diagonal_inches;
    small_screen_ = is_small_screen_diagonal(diagonal_inches);
    portrait_ = portrait;
    screen_facts_given_ = true;
}

bool OPreferences::is_small_screen_diagonal(double diagonal_inches)
{
    // An open interval: 5.5 is small, while 6.2, 1.0 and 0 are not.
    return diagonal_inches > 1.0 && diagonal_inches < 6.2;
}

int OPreferences::get_max_candidates_number() const
{
    // This is the upper bound for CandidatesNumber, checked by load_caches and
    // set_candidates_number.
    return small_screen_ ? 5 : 8;
}

int OPreferences::test_bundle_config_writable_readable()
{
    const QString dir = data_dir();
    if (dir.isEmpty()) {
        qCritical() << "OPreferences::test_bundle_config_writable_readable - bundlePath.isEmpty()";
        return -1;
    }
    // Failure returns -1, but init ignores this function's result and carries on.
    if (make_private_dir(dir) != 0) {
        qCritical().noquote()
            << "OPreferences::test_bundle_config_writable_readable - failed to create directory: "
                   + dir;
        return -1;
    }

    const QString name = dir + QLatin1Char('/') + QLatin1String(kSettingsFileName);
    QFile file(name);
    errno = 0;
    // Append opens without truncating, so the settings file is created when missing and otherwise
    // left intact. errno is reset first so the logged value belongs to this open.
    if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
        ini_writable_ = true;
        file.close();
        make_private_file(name); // the file keeps the stored credentials
    } else {
        ini_writable_ = false;
        qDebug() << "OPreferences::test_bundle_config_writable_readable -  "
                    "testFile.open(QIODevice::WriteOnly|QIODevice::Append|QIODevice::Text) for"
                 << name << "failed with errno=" << errno;
    }
    errno = 0;
    if (file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        ini_readable_ = true;
        file.close();
    } else {
        ini_readable_ = false;
        qDebug() << "OPreferences::test_bundle_config_writable_readable -  "
                    "testFile.open(QIODevice::ReadOnly|QIODevice::Text) for"
                 << name << "failed with errno=" << errno;
    }
    // Returns 0 even when neither open succeeded; the outcome is kept only in ini_writable_ and
    // ini_readable_.
    return 0;
}

int OPreferences::init()
{
    // Its result is not checked; the empty-directory case is caught again below.
    test_bundle_config_writable_readable();

    const QString dir = data_dir();
    if (dir.isEmpty()) {
        qCritical() << "OPreferences::init - bundlePath.isEmpty()";
        return -1;
    }
    const QString name = dir + QLatin1Char('/') + QLatin1String(kSettingsFileName);
    qDebug() << "OPreferences::init - bundlePath:" << name;

    // With nothrow, a failed allocation gives null rather than an exception.
    QSettings *settings = new (std::nothrow) QSettings(name, QSettings::IniFormat);
    if (!settings) {
        qCritical() << "OPreferences::init - new QSettings() failed for bundlePath";
        return -1;
    }

    if (!screen_facts_given_) {
        const auto *gui = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
        const QScreen *screen = gui ? QGuiApplication::primaryScreen() : nullptr;
        if (screen) {
            const QSizeF size = screen->physicalSize();
            // physicalSize is in millimetres, so dividing by 25 gives roughly inches. For example,
            // 110 by 62 mm gives sqrt(15944) ≈ 126.3, and 126.3 / 25 ≈ 5.05, a small screen.
            diagonal_ = std::sqrt(size.width() * size.width() + size.height() * size.height())
                        / 25.0;
            qDebug() << "OPreferences::init - Screen (first) Inches Size is:" << diagonal_.load();
            small_screen_ = is_small_screen_diagonal(diagonal_);
            // The screen counts as portrait when its pixel geometry is taller than wide.
            portrait_ = screen->geometry().height() > screen->geometry().width();
        }
    }

    // Defaults go into the new object before it is installed, after the screen facts above, which
    // set the candidates default. The result of write_defaults is ignored.
    write_defaults(settings);
    {
        QMutexLocker locker(&mutex_);
        // replace_settings expects mutex_ to be held.
        replace_settings(settings);
    }
    // migrate and load_caches read through settings_, so they must follow its installation; the
    // caches then see migrated values.
    migrate();
    load_caches();
    return 0;
}

int OPreferences::write_defaults(QSettings *settings)
{
    // Computed before mutex_ is taken; it reads only small_screen_.
    const QString candidates = QString::number(get_max_candidates_number());
    QMutexLocker locker(&mutex_);
    for (const DefaultEntry &entry : kDefaults) {
        // Example: a file with Speech/voice but no Speech/readAloudAlerts gets nothing from the
        // five-key Speech entry.
        if (settings->contains(path_of(entry.group, entry.keys[0].key)))
            continue;
        for (const auto &key : entry.keys) {
            if (!key.key)
                break;
            // A null value takes the screen-dependent number, such as "5" on a small screen.
            const QString value = key.value ? QString::fromLatin1(key.value) : candidates;
            settings->setValue(path_of(entry.group, key.key), value);
        }
    }
    settings->sync();
    if (settings->status() != QSettings::NoError) {
        qCritical() << "OPreferences::write_defaults - failed to write" << settings->fileName();
        return -1;
    }
    return 0;
}

void OPreferences::migrate()
{
    // A start with settings of this version writes nothing: the file is only
    // rewritten (and flushed to the disk) when something changed.
    const QString version = read_text("Version/ver");
    // With the current version stored, nothing is written.
    if (version == QLatin1String(kVersion))
        return;
    // An old version has MainWindow/State written as an empty value. The version is then stamped
    // and the file synced.
    if (is_old_version(version))
        write("MainWindow/State", QByteArray());
    write("Version/ver", QString::fromLatin1(kVersion));
    sync();
}

void OPreferences::load_caches()
{
    // A cache changes only when the stored text is its word, in any case.
    const auto load = [this](std::atomic<bool> &cache, const char *path, const char *word) {
        // Comparison is case-insensitive through toLower. "YES" sets a yes-word cache to true and
        // "No" sets a no-word cache to false, while "maybe" leaves either cache unchanged.
        if (read_text(path).toLower() == QLatin1String(word))
            cache = (qstrcmp(word, "yes") == 0);
    };
    // Off unless "yes".
    load(speech_feedback_, "Speech/speechFeedback", "yes");
    load(read_aloud_alerts_, "Speech/readAloudAlerts", "yes");
    load(dual_highlighting_, "Speech/dualHighlighting", "yes");
    load(standalone_window_, "WordPrediction/StandaloneWindow", "yes");
    load(descriptions_standalone_, "Dictionaries/DescriptionsStandalone", "yes");
    load(descriptions_mute_, "Dictionaries/DescriptionsMute", "yes");
    load(left_only_toolbar_, "Layout/LeftOnlyToolbar", "yes");
    // On unless "no".
    load(speak_words_, "WordPrediction/SpeakWords", "no");
    load(phonetic_creative_spelling_, "WordPrediction/PhoneticCreativeSpelling", "no");
    // SpaceInsert and PredictAhead have no kDefaults entry, so without a stored value these caches
    // keep the value they had.
    load(space_insert_, "WordPrediction/SpaceInsert", "no");
    load(predict_ahead_, "WordPrediction/PredictAhead", "no");

    // A number outside the screen's range (or none) gives the screen's
    // highest number.
    const int max = get_max_candidates_number();
    bool ok = false;
    const int number = read_text("WordPrediction/CandidatesNumber").toInt(&ok);
    // Example on a small screen, where max is 5: "3" gives 3, while "7" or "abc" gives 5.
    candidates_number_ = (ok && number >= 1 && number <= max) ? number : max;
}

int OPreferences::sync()
{
    QMutexLocker locker(&mutex_);
    if (!settings_) {
        qCritical() << "OPreferences::sync - the settings store is not initialised";
        return -1;
    }
    settings_->sync();
    if (settings_->status() == QSettings::NoError)
        return 0;

    // A settings object keeps its error once a write failed, even when later
    // writes succeed: try again with a fresh object holding every value.
    // (Objects on one file share their unwritten values, so take them first.)
    QList<QPair<QString, QVariant>> values;
    // The values are copied before the fresh object clears the file's shared state.
    const QStringList keys = settings_->allKeys();
    for (const QString &key : keys)
        values.append({key, settings_->value(key)});
    QSettings *fresh = new (std::nothrow) QSettings(settings_->fileName(), QSettings::IniFormat);
    if (fresh) {
        // clear drops whatever the fresh object loaded, and then every copied value is written
        // back, so the file is rewritten whole.
        fresh->clear();
        for (const auto &value : qAsConst(values))
            fresh->setValue(value.first, value.second);
        fresh->sync();
        if (fresh->status() == QSettings::NoError) {
            // Runs with mutex_ still held, as replace_settings expects.
            replace_settings(fresh);
            return 0;
        }
        // On a second failure the old object stays installed and -1 is returned.
        delete fresh;
    }
    qCritical() << "OPreferences::sync - failed to write" << settings_->fileName();
    return -1;
}

void OPreferences::replace_settings(QSettings *settings)
{
    if (settings_ && settings_->thread() != QThread::currentThread())
        settings_->deleteLater(); // it may have a deferred write pending in its thread
    else
        delete settings_;
    settings_ = settings;
}

// ---- access helpers --------------------------------------------------------

QVariant OPreferences::read(const QString &path)
{
    // Before init, settings_ is null and reads give an invalid QVariant, which read_text turns
    // into empty text.
    QMutexLocker locker(&mutex_);
    return settings_ ? settings_->value(path) : QVariant();
}

void OPreferences::write(const QString &path, const QVariant &value)
{
    QMutexLocker locker(&mutex_);
    if (settings_)
        settings_->setValue(path, value);
    else
        qCritical() << "OPreferences::write - the settings store is not initialised, dropping"
                    << path;
}

QString OPreferences::read_text(const char *path)
{
    return text_of(read(QLatin1String(path)));
}

void OPreferences::write_text(const char *path, const QString &value)
{
    // Empty values are ignored, so setters built on this cannot clear a key: set_voice("") leaves
    // the stored voice as it was.
    if (!value.isEmpty())
        write(QLatin1String(path), value);
}

QString OPreferences::read_validated(const char *path, bool (*valid)(const QString &))
{
    const QString value = read_text(path);
    // Empty text passes through, and a nonempty invalid value becomes empty; callers such as
    // get_spelling_host then substitute their default.
    return (value.isEmpty() || valid(value)) ? value : QString();
}

bool OPreferences::read_yes_no(const char *path)
{
    // Case-insensitive; anything other than yes, including a missing key, is false.
    return read_text(path).toLower() == QLatin1String("yes");
}

void OPreferences::write_yes_no(const char *path, bool on)
{
    write(QLatin1String(path), on ? QStringLiteral("yes") : QStringLiteral("no"));
}

void OPreferences::set_cached(std::atomic<bool> &cache, const char *path, bool on)
{
    cache = on;
    write_yes_no(path, on);
}

// ---- validation ------------------------------------------------------------

bool OPreferences::is_valid_english_code(const QString &code)
{
    static const QStringList codes = {"US", "UK", "AU", "CA", "NZ", "ZA"};
    // Case-insensitive, so "us" passes.
    return !code.isEmpty() && codes.contains(code.toUpper());
}

bool OPreferences::is_valid_f_key(const QString &key)
{
    static const QStringList keys = {"Disabled", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
    // Case-sensitive, so "f6" fails.
    return !key.isEmpty() && keys.contains(key);
}

bool OPreferences::is_valid_host(const QString &host)
{
    // A name or an address as a URL carries it, nothing more (no port, path
    // or user part).
    if (host.isEmpty() || host.size() > 253)
        return false;
    const QUrl url(QStringLiteral("https://") + host, QUrl::StrictMode);
    return url.isValid() && url.host().compare(host, Qt::CaseInsensitive) == 0
           && url.port() == -1 && url.path().isEmpty() && url.userInfo().isEmpty();
}

bool OPreferences::is_valid_port(const QString &port)
{
    bool ok = false;
    const int number = port.toInt(&ok);
    // The round trip rejects other spellings of a number, so "08080" and "+80" fail, as do 0 and
    // 65536.
    return ok && number >= 1 && number <= 65535 && port == QString::number(number);
}

// ---- credentials -----------------------------------------------------------

QString OPreferences::get_credential(const char *name)
{
    const QString key = QLatin1String(name);
    // The name is both the key under Credentials/ and the keyring entry name.
    const QString stored = text_of(read(QStringLiteral("Credentials/") + key));
    if (stored.isEmpty())
        return QString();
    bool outdated = false;
    const QString plain = credentials_->open(key, stored, data_dir(), &outdated);
    // An outdated text is sealed again at once into the settings object. A legacy-key record read
    // once thus comes back as a keyring marker or an installation-key record.
    if (outdated && !plain.isEmpty())
        set_credential(name, plain); // reaches the file with the next sync
    return plain;
}

void OPreferences::set_credential(const char *name, const QString &value)
{
    // An empty value is ignored and the stored text stays; clear_credentials writes empty text
    // directly instead.
    if (value.isEmpty())
        return;
    const QString key = QLatin1String(name);
    const QString sealed = credentials_->seal(key, value, data_dir());
    // A failed seal keeps the previous stored text.
    if (sealed.isEmpty()) {
        qCritical() << "OPreferences::set_credential - could not store" << key;
        return;
    }
    write(QStringLiteral("Credentials/") + key, sealed);
}

QString OPreferences::get_username() { return get_credential("username"); }
void OPreferences::set_username(const QString &username) { set_credential("username", username); }
QString OPreferences::get_password() { return get_credential("password"); }
void OPreferences::set_password(const QString &password) { set_credential("password", password); }
QString OPreferences::get_device_token() { return get_credential("device"); }
void OPreferences::set_device_token(const QString &token) { set_credential("device", token); }

int OPreferences::clear_credentials()
{
    // The keyring entries go first; the file entries are then overwritten with empty text.
    credentials_->forget(QStringLiteral("username"));
    credentials_->forget(QStringLiteral("password"));
    credentials_->forget(QStringLiteral("device"));
    write(QStringLiteral("Credentials/username"), QString());
    write(QStringLiteral("Credentials/password"), QString());
    // The device entry is blanked only when the key exists, so files without it do not gain one.
    if (read(QStringLiteral("Credentials/device")).isValid())
        write(QStringLiteral("Credentials/device"), QString());
    write_yes_no("InitialConfig/credentailsConfigured", false);
    // The result comes from sync, so a failed write of the cleared values is reported.
    return sync();
}

// ---- Speech ----------------------------------------------------------------

QString OPreferences::get_voice() { return read_text("Speech/voice"); }
void OPreferences::set_voice(const QString &voice) { write_text("Speech/voice", voice); }
QString OPreferences::get_voice_rate() { return read_text("Speech/voiceRate"); }
void OPreferences::set_voice_rate(const QString &rate) { write_text("Speech/voiceRate", rate); }
void OPreferences::set_speech_feedback(bool on) { set_cached(speech_feedback_, "Speech/speechFeedback", on); }
void OPreferences::set_dual_highlighting(bool on) { set_cached(dual_highlighting_, "Speech/dualHighlighting", on); }
QString OPreferences::get_word_highlighting_color() { return read_text("Speech/wordHighlightingColor"); }
void OPreferences::set_word_highlighting_color(const QString &color) { write_text("Speech/wordHighlightingColor", color); }
QString OPreferences::get_phrase_highlighting_color() { return read_text("Speech/phraseHighlightingColor"); }
void OPreferences::set_phrase_highlighting_color(const QString &color) { write_text("Speech/phraseHighlightingColor", color); }

// ---- Integration -----------------------------------------------------------

QString OPreferences::get_f_key_spelling() { return read_validated("Integration/F-Key-Spelling", is_valid_f_key); }
void OPreferences::set_f_key_spelling(const QString &key) { write_text("Integration/F-Key-Spelling", key); }
QString OPreferences::get_f_key_reading() { return read_validated("Integration/F-Key-Reading", is_valid_f_key); }
void OPreferences::set_f_key_reading(const QString &key) { write_text("Integration/F-Key-Reading", key); }

// ---- Dictionaries ----------------------------------------------------------

QString OPreferences::get_english_dictionary() { return read_validated("Dictionaries/English", is_valid_english_code); }
void OPreferences::set_english_dictionary(const QString &code) { write_text("Dictionaries/English", code); }
void OPreferences::set_descriptions_standalone(bool on) { set_cached(descriptions_standalone_, "Dictionaries/DescriptionsStandalone", on); }
void OPreferences::set_descriptions_mute(bool on) { set_cached(descriptions_mute_, "Dictionaries/DescriptionsMute", on); }

// ---- InitialConfig ---------------------------------------------------------

bool OPreferences::get_english_dict_configured() { return read_yes_no("InitialConfig/englishDictConfigured"); }
void OPreferences::set_english_dict_configured(bool on) { write_yes_no("InitialConfig/englishDictConfigured", on); }
bool OPreferences::get_voice_configured() { return read_yes_no("InitialConfig/voiceConfigured"); }
void OPreferences::set_voice_configured(bool on) { write_yes_no("InitialConfig/voiceConfigured", on); }
// The key's spelling is what stored files hold.
bool OPreferences::get_credentials_configured() { return read_yes_no("InitialConfig/credentailsConfigured"); }
void OPreferences::set_credentials_configured(bool on) { write_yes_no("InitialConfig/credentailsConfigured", on); }
bool OPreferences::get_apply_understood() { return read_yes_no("InitialConfig/applyUnderstood"); }
void OPreferences::set_apply_understood(bool on) { write_yes_no("InitialConfig/applyUnderstood", on); }

// ---- Fonts -----------------------------------------------------------------

QString OPreferences::get_edit_font() { return read_text("Fonts/editFont"); }
void OPreferences::set_edit_font(const QString &family) { write_text("Fonts/editFont", family); }
QString OPreferences::get_edit_font_size() { return read_text("Fonts/editFontSize"); }
void OPreferences::set_edit_font_size(const QString &size) { write_text("Fonts/editFontSize", size); }

// ---- Networking ------------------------------------------------------------

bool OPreferences::get_encrypted_connection() { return read_yes_no("Networking/encryptedConnection"); }
void OPreferences::set_encrypted_connection(bool on) { write_yes_no("Networking/encryptedConnection", on); }

QString OPreferences::get_spelling_host()
{
    const QString host = read_validated("Networking/spellingHost", is_valid_host);
    // This fallback matches the kDefaults value.
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

void OPreferences::set_spelling_host(const QString &host)
{
    // Invalid hosts are dropped without a message.
    if (is_valid_host(host))
        write_text("Networking/spellingHost", host);
}

int OPreferences::get_spelling_https_port()
{
    const QString port = read_validated("Networking/spellingHttpsPort", is_valid_port);
    // A missing or invalid port gives 8443, the kDefaults value.
    return port.isEmpty() ? 8443 : port.toInt();
}

void OPreferences::set_spelling_https_port(int port)
{
    if (is_valid_port(QString::number(port)))
        write_text("Networking/spellingHttpsPort", QString::number(port));
}

int OPreferences::get_spelling_http_port()
{
    const QString port = read_validated("Networking/spellingHttpPort", is_valid_port);
    return port.isEmpty() ? 8080 : port.toInt();
}

void OPreferences::set_spelling_http_port(int port)
{
    if (is_valid_port(QString::number(port)))
        write_text("Networking/spellingHttpPort", QString::number(port));
}

QString OPreferences::get_trusted_certificate() { return read_text("Networking/trustedCertificate"); }
// Uses write directly, so an empty path is stored and clears the certificate, unlike the
// write_text setters.
void OPreferences::set_trusted_certificate(const QString &path) { write(QStringLiteral("Networking/trustedCertificate"), path); }

// ---- WordPrediction --------------------------------------------------------

bool OPreferences::get_word_prediction_configured() { return read_yes_no("WordPrediction/Configured"); }
void OPreferences::set_word_prediction_configured(bool on) { write_yes_no("WordPrediction/Configured", on); }
void OPreferences::set_standalone_window(bool on) { set_cached(standalone_window_, "WordPrediction/StandaloneWindow", on); }
void OPreferences::set_speak_words(bool on) { set_cached(speak_words_, "WordPrediction/SpeakWords", on); }
void OPreferences::set_phonetic_creative_spelling(bool on) { set_cached(phonetic_creative_spelling_, "WordPrediction/PhoneticCreativeSpelling", on); }
void OPreferences::set_space_insert(bool on) { set_cached(space_insert_, "WordPrediction/SpaceInsert", on); }
void OPreferences::set_predict_ahead(bool on) { set_cached(predict_ahead_, "WordPrediction/PredictAhead", on); }
bool OPreferences::get_learn_from_writing() { return read_yes_no("WordPrediction/LearnFromWriting"); }

void OPreferences::set_candidates_number(int number)
{
    // Out-of-range numbers are ignored. The maximum depends on the screen, so 6 is refused on a
    // small screen.
    if (number < 1 || number > get_max_candidates_number())
        return;
    candidates_number_ = number;
    write(QStringLiteral("WordPrediction/CandidatesNumber"), QString::number(number));
}

QString OPreferences::get_topics_in_use() { return read_text("WordPrediction/TopicsInUse"); }
// Uses write directly, so an empty text clears the topics.
void OPreferences::set_topics_in_use(const QString &topics) { write(QStringLiteral("WordPrediction/TopicsInUse"), topics); }

// ---- Colors ----------------------------------------------------------------

QString OPreferences::get_misspelled_words_color() { return read_text("Colors/misspelledWords"); }
QString OPreferences::get_confused_words_color() { return read_text("Colors/confusedWords"); }
QString OPreferences::get_grammar_words_color() { return read_text("Colors/grammarWords"); }
QString OPreferences::get_merged_words_color() { return read_text("Colors/mergedWords"); }

QString OPreferences::get_error_color(int error_kind)
{
    // Kinds 3 and 6 share the grammar colour and kinds 4 and 5 the merged colour; any other kind
    // gives empty text.
    switch (error_kind) {
    case 1:
        return get_misspelled_words_color();
    case 2:
        return get_confused_words_color();
    case 3:
    case 6:
        return get_grammar_words_color();
    case 4:
    case 5:
        return get_merged_words_color();
    default:
        return QString();
    }
}

QString OPreferences::get_spell_area_background() { return read_text("Colors/spellAreaBackground"); }
void OPreferences::set_spell_area_background(const QString &color) { write_text("Colors/spellAreaBackground", color); }
QString OPreferences::get_text_area_background() { return read_text("Colors/textAreaBackground"); }
void OPreferences::set_text_area_background(const QString &color) { write_text("Colors/textAreaBackground", color); }

// ---- Reading ---------------------------------------------------------------

void OPreferences::set_reading_color_background(const QString &color) { write_text("Reading/ColorBackground", color); }

// ---- MainWindow ------------------------------------------------------------

QByteArray OPreferences::get_main_window_geometry() { return read(QStringLiteral("MainWindow/Geometry")).toByteArray(); }
QByteArray OPreferences::get_main_window_state() { return read(QStringLiteral("MainWindow/State")).toByteArray(); }

void OPreferences::set_main_window_geometry(const QByteArray &geometry)
{
    // Empty geometry is ignored so it cannot wipe a saved one; clear_main_window_layout removes it
    // instead.
    if (!geometry.isEmpty())
        write(QStringLiteral("MainWindow/Geometry"), geometry);
}

void OPreferences::set_main_window_state(const QByteArray &state)
{
    if (!state.isEmpty())
        write(QStringLiteral("MainWindow/State"), state);
}

void OPreferences::clear_main_window_layout()
{
    // Removes the whole MainWindow group, geometry and state together, under the same lock as
    // other access.
    QMutexLocker locker(&mutex_);
    if (settings_)
        settings_->remove(QStringLiteral("MainWindow"));
}
