#pragma once

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>

#include <atomic>
#include <memory>

class QSettings;
class CredentialStore;
class Keyring;

// The settings store: one process-wide object that owns the settings file
// "Orvane.Quillory.ini" in the data directory. It writes the default of every
// missing key at start, migrates older settings, keeps the often-read flags
// in memory and offers one typed getter and setter per key.
//
// Threads: the GUI thread writes while the loader threads read. Every access
// to the settings object goes through one mutex with full "Group/key" paths,
// and the cached values are atomics. Setters never write the file; callers
// call sync() after a change or a batch of changes.
class OPreferences
{
public:
    static constexpr const char *kSettingsFileName = "Orvane.Quillory.ini";
    static constexpr const char *kVersion = "4.2.2.0";

    // The store, created on first use; null when it cannot be allocated.
    static OPreferences *instance();
    static void set_bundle_path(const QString &path);
    // The override when set, else the user's writable application-data
    // location; computed anew at each call.
    static QString get_bundle_path();

    // Usually reached through instance(); tests make their own.
    OPreferences();
    // A store on a data directory of its own instead of the bundle path.
    explicit OPreferences(const QString &data_dir);
    ~OPreferences();
    OPreferences(const OPreferences &) = delete;
    OPreferences &operator=(const OPreferences &) = delete;

    int init();
    // Where the settings file and the other data files of this store are:
    // its own data directory when it was given one, else get_bundle_path().
    QString data_dir() const;
    int test_bundle_config_writable_readable();
    int write_defaults(QSettings *settings);
    // Writes pending changes to the file; -1 when the file could not be written.
    int sync();

    // Screen facts: found by init() from the primary screen unless given
    // beforehand here (for a program without a screen, and for tests).
    void set_screen_facts(double diagonal_inches, bool portrait);
    static bool is_small_screen_diagonal(double diagonal_inches);
    bool is_small_screen() const { return small_screen_; }
    double get_screen_diagonal() const { return diagonal_; }
    bool is_portrait() const { return portrait_; }
    bool is_ini_writable() const { return ini_writable_; }
    bool is_ini_readable() const { return ini_readable_; }
    bool get_left_only_toolbar() const { return left_only_toolbar_; }
    bool get_read_aloud_alerts() const { return read_aloud_alerts_; }
    // The highest candidates number this screen allows (5 small, else 8).
    int get_max_candidates_number() const;

    // Replaces the desktop keyring used for the credentials (tests).
    void set_keyring(std::unique_ptr<Keyring> keyring);

    static bool is_valid_english_code(const QString &code);
    static bool is_valid_f_key(const QString &key);
    // A host name or address of the spelling service.
    static bool is_valid_host(const QString &host);
    // A TCP port number, 1 to 65535, written plainly.
    static bool is_valid_port(const QString &port);

    // Credentials
    QString get_username();
    void set_username(const QString &username);
    QString get_password();
    void set_password(const QString &password);
    // The spelling service's device token for the stored account, kept
    // like the password ("Credentials/device"; only once there is one).
    QString get_device_token();
    void set_device_token(const QString &token);
    // Empties the stored credentials, marks them not configured and writes
    // the file; -1 when the file could not be written.
    int clear_credentials();

    // Speech
    QString get_voice();
    void set_voice(const QString &voice);
    QString get_voice_rate();
    void set_voice_rate(const QString &rate);
    bool get_speech_feedback() const { return speech_feedback_; }
    void set_speech_feedback(bool on);
    bool get_dual_highlighting() const { return dual_highlighting_; }
    void set_dual_highlighting(bool on);
    QString get_word_highlighting_color();
    void set_word_highlighting_color(const QString &color);
    QString get_phrase_highlighting_color();
    void set_phrase_highlighting_color(const QString &color);

    // Integration
    QString get_f_key_spelling();
    void set_f_key_spelling(const QString &key);
    QString get_f_key_reading();
    void set_f_key_reading(const QString &key);

    // Dictionaries
    QString get_english_dictionary();
    void set_english_dictionary(const QString &code);
    bool get_descriptions_standalone() const { return descriptions_standalone_; }
    void set_descriptions_standalone(bool on);
    bool get_descriptions_mute() const { return descriptions_mute_; }
    void set_descriptions_mute(bool on);

    // InitialConfig
    bool get_english_dict_configured();
    void set_english_dict_configured(bool on);
    bool get_voice_configured();
    void set_voice_configured(bool on);
    bool get_credentials_configured();
    void set_credentials_configured(bool on);
    bool get_apply_understood();
    void set_apply_understood(bool on);

    // Fonts
    QString get_edit_font();
    void set_edit_font(const QString &family);
    QString get_edit_font_size();
    void set_edit_font_size(const QString &size);

    // Networking
    bool get_encrypted_connection();
    void set_encrypted_connection(bool on);
    // The spelling service: its host, the HTTPS port (sign-in, and spelling
    // when encrypted), the plain-HTTP port (spelling when not encrypted) and
    // a certificate file trusted besides the system's authorities (empty:
    // none). An invalid stored host or port reads as its default.
    QString get_spelling_host();
    void set_spelling_host(const QString &host);
    int get_spelling_https_port();
    void set_spelling_https_port(int port);
    int get_spelling_http_port();
    void set_spelling_http_port(int port);
    QString get_trusted_certificate();
    void set_trusted_certificate(const QString &path);

    // WordPrediction
    bool get_word_prediction_configured();
    void set_word_prediction_configured(bool on);
    bool get_standalone_window() const { return standalone_window_; }
    void set_standalone_window(bool on);
    bool get_speak_words() const { return speak_words_; }
    void set_speak_words(bool on);
    bool get_phonetic_creative_spelling() const { return phonetic_creative_spelling_; }
    void set_phonetic_creative_spelling(bool on);
    bool get_space_insert() const { return space_insert_; }
    void set_space_insert(bool on);
    bool get_predict_ahead() const { return predict_ahead_; }
    void set_predict_ahead(bool on);
    bool get_learn_from_writing();
    int get_candidates_number() const { return candidates_number_; }
    void set_candidates_number(int number);
    QString get_topics_in_use();
    void set_topics_in_use(const QString &topics);

    // Colors
    QString get_misspelled_words_color();
    QString get_confused_words_color();
    QString get_grammar_words_color();
    QString get_merged_words_color();
    // The colour of a spelling error kind (1 to 6); empty for other kinds.
    QString get_error_color(int error_kind);
    QString get_spell_area_background();
    void set_spell_area_background(const QString &color);
    QString get_text_area_background();
    void set_text_area_background(const QString &color);

    // Reading
    void set_reading_color_background(const QString &color);

    // MainWindow
    QByteArray get_main_window_geometry();
    void set_main_window_geometry(const QByteArray &geometry);
    QByteArray get_main_window_state();
    void set_main_window_state(const QByteArray &state);
    // Removes every key of the "MainWindow" group (no write to the file).
    void clear_main_window_layout();

private:
    const QString data_dir_;  // empty: the bundle path
    // Puts `settings` in place of the current object; the mutex is held.
    void replace_settings(QSettings *settings);
    QVariant read(const QString &path);
    void write(const QString &path, const QVariant &value);
    QString read_text(const char *path);
    // Text family: an empty text is ignored.
    void write_text(const char *path, const QString &value);
    QString read_validated(const char *path, bool (*valid)(const QString &));
    bool read_yes_no(const char *path);
    void write_yes_no(const char *path, bool on);
    void set_cached(std::atomic<bool> &cache, const char *path, bool on);
    void load_caches();
    void migrate();
    QString get_credential(const char *name);
    void set_credential(const char *name, const QString &value);

    QMutex mutex_;                  // guards settings_ and every use of it
    QSettings *settings_ = nullptr; // owned, lives as long as the store
    std::unique_ptr<CredentialStore> credentials_;
    bool screen_facts_given_ = false;

    std::atomic<bool> ini_writable_{false};
    std::atomic<bool> ini_readable_{false};
    std::atomic<bool> speech_feedback_{false};
    std::atomic<bool> read_aloud_alerts_{false};
    std::atomic<bool> dual_highlighting_{false};
    std::atomic<bool> standalone_window_{false};
    std::atomic<bool> speak_words_{true};
    std::atomic<bool> phonetic_creative_spelling_{true};
    std::atomic<bool> space_insert_{true};
    std::atomic<bool> predict_ahead_{true};
    std::atomic<int> candidates_number_{8};
    std::atomic<bool> descriptions_standalone_{false};
    std::atomic<bool> descriptions_mute_{false};
    std::atomic<bool> small_screen_{false};
    std::atomic<double> diagonal_{0.0};
    std::atomic<bool> portrait_{false};
    std::atomic<bool> left_only_toolbar_{false};
};
