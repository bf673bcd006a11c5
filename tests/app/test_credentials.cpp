/*
 * Tests how the preferences store keeps the username and password. When a keyring is available,
 * the settings file holds only a marker and the secret goes to the keyring. Otherwise the file
 * holds a record enciphered with a per-installation key kept in a private key file. A restart is
 * simulated by destroying the OPreferences and starting a new one on the same directory and the
 * same fake keyring map. Later tests drive KeyringModule directly against a real, absent or broken
 * module.
 */
#include "CredentialCipher.h"
#include "CredentialStore.h"
#include "KeyringModule.h"
#include "OPreferences.h"
#include "TestSupport.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QtTest>

#include <dlfcn.h>
#include <memory>

namespace {

// The warnings logged while it lives.
class WarningLog
{
public:
    // Installs the capturing handler and keeps the one it replaced. The shared list is cleared, so
    // only warnings logged during this object's life are seen.
    WarningLog() : previous_(qInstallMessageHandler(&WarningLog::handle)) { lines().clear(); }
    ~WarningLog() { qInstallMessageHandler(previous_); }
    const QStringList &warnings() const { return lines(); }

private:
    // A function-local static, because the handler is a plain function pointer and cannot reach an
    // instance; all WarningLog objects share this one list.
    static QStringList &lines()
    {
        static QStringList list;
        return list;
    }
    static void handle(QtMsgType type, const QMessageLogContext &, const QString &text)
    {
        // Only warnings are kept; every other message type is dropped.
        if (type == QtWarningMsg)
            lines().append(text);
    }
    QtMessageHandler previous_;
};

// Where the build puts the keyring module.
const QStringList kBuiltModule{QStringLiteral(QUILLORY_KEYRING_DIR)};

} // namespace

// The stored form of the service credentials: the keyring when there is one,
// else a record made with the installation key; older records still read.
class TestCredentials : public QObject
{
    Q_OBJECT

private:
    // Recreated by init() before each test, so every test gets an empty directory.
    std::unique_ptr<QTemporaryDir> temp_;
    QString dir_;
    // The keyring's contents. FakeKeyring gets a pointer to this map, so its entries outlive each
    // OPreferences, and a restarted store sees what was written before.
    QMap<QString, QString> keyring_;

    QString ini() const { return dir_ + "/Orvane.Quillory.ini"; }
    QString stored(const QString &key) const
    {
        return QSettings(ini(), QSettings::IniFormat).value(key).toString();
    }
    // Builds a new store over dir_, as a program start would, so calling it again after reset()
    // acts as a restart. It returns null when init() fails, so the caller's QVERIFY stops the
    // test.
    std::unique_ptr<OPreferences> start(bool keyring_available, bool keyring_refuses_writes = false)
    {
        auto prefs = std::make_unique<OPreferences>(dir_);
        prefs->set_keyring(
            std::make_unique<FakeKeyring>(keyring_available, &keyring_, keyring_refuses_writes));
        prefs->set_screen_facts(24.0, false);
        if (prefs->init() != 0)
            return nullptr;
        return prefs;
    }

private slots:
    void init();
    void without_keyring_a_private_key_file_is_used();
    void installation_key_is_kept();
    void unusable_key_file_is_replaced();
    void with_keyring_only_a_marker_is_stored();
    void password_survives_a_restart_data();
    void password_survives_a_restart();
    void marker_without_keyring_reads_empty();
    void legacy_records_read_and_are_rewritten();
    void file_records_move_to_a_new_keyring();
    void broken_records_read_empty();
    void secret_service_round_trip();
    void no_session_bus_means_no_keyring();
    void unusable_module_means_no_keyring_data();
    void unusable_module_means_no_keyring();
};

void TestCredentials::init()
{
    temp_ = std::make_unique<QTemporaryDir>();
    QVERIFY(temp_->isValid());
    dir_ = temp_->path() + "/data";
    keyring_.clear();
}

void TestCredentials::without_keyring_a_private_key_file_is_used()
{
    auto prefs = start(false);
    QVERIFY(prefs);
    prefs->set_username("ann");
    prefs->set_password("p\u00e4ss word");
    QCOMPARE(prefs->sync(), 0);

    // Once a password is kept without a keyring, the key file must exist and be readable by its
    // owner only.
    const QString key_file = dir_ + "/" + CredentialStore::kKeyFileName;
    QVERIFY(owner_only(key_file));
    QVERIFY(keyring_.isEmpty());

    // The file keeps a record that neither shows the text nor opens with the
    // old built-in key.
    const QString record = stored("Credentials/password");
    QVERIFY(!record.isEmpty());
    // The password contains "word", so finding that text in the record would mean it was stored
    // readable.
    QVERIFY(!record.contains("word"));
    CredentialCipher legacy(CredentialStore::kLegacyKey);
    QVERIFY(legacy.decrypt_text(record).isEmpty());

    // On restart, the new store must read the username and the non-ASCII password back through the
    // key file.
    prefs.reset();
    prefs = start(false);
    QCOMPARE(prefs->get_username(), QString("ann"));
    QCOMPARE(prefs->get_password(), QString("p\u00e4ss word"));
}

void TestCredentials::installation_key_is_kept()
{
    QVERIFY(QDir().mkpath(dir_));
    quint64 first = 0;
    quint64 second = 0;
    // Two calls on the same directory must return the same non-zero key, so the key is kept in the
    // directory rather than made afresh.
    QCOMPARE(CredentialStore::installation_key(dir_, &first), 0);
    QCOMPARE(CredentialStore::installation_key(dir_, &second), 0);
    QVERIFY(first != 0);
    QCOMPARE(second, first);
}

void TestCredentials::unusable_key_file_is_replaced()
{
    QVERIFY(QDir().mkpath(dir_));
    QFile file(dir_ + "/" + CredentialStore::kKeyFileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // A key file whose content is not a key gets replaced. The call still succeeds, gives a
    // non-zero key and leaves a 16-byte file.
    file.write("not a key");
    file.close();
    quint64 key = 0;
    QCOMPARE(CredentialStore::installation_key(dir_, &key), 0);
    QVERIFY(key != 0);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll().size(), 16);
}

void TestCredentials::with_keyring_only_a_marker_is_stored()
{
    auto prefs = start(true);
    QVERIFY(prefs);
    prefs->set_username("ann");
    prefs->set_password("secret");
    QCOMPARE(prefs->sync(), 0);
    // Both entries hold only the marker; the password itself is found only in the keyring map.
    QCOMPARE(stored("Credentials/username"), CredentialStore::kKeyringMarker);
    QCOMPARE(stored("Credentials/password"), CredentialStore::kKeyringMarker);
    QCOMPARE(keyring_.value("password"), QString("secret"));
    QCOMPARE(prefs->get_username(), QString("ann"));
    QCOMPARE(prefs->get_password(), QString("secret"));

    QCOMPARE(prefs->clear_credentials(), 0);
    QVERIFY(keyring_.isEmpty());
    QCOMPARE(prefs->get_password(), QString());
}

void TestCredentials::password_survives_a_restart_data()
{
    // The columns are: whether a keyring exists, whether it rejects writes, and whether the
    // password should end up in the keyring rather than in the file.
    QTest::addColumn<bool>("available");
    QTest::addColumn<bool>("refuses_writes");
    QTest::addColumn<bool>("in_keyring");
    QTest::newRow("no keyring") << false << false << false;
    QTest::newRow("keyring") << true << false << true;
    // The enciphered record, never a marker pointing at nothing.
    QTest::newRow("keyring refusing writes") << true << true << false;
}

void TestCredentials::password_survives_a_restart()
{
    QFETCH(bool, available);
    QFETCH(bool, refuses_writes);
    QFETCH(bool, in_keyring);
    auto prefs = start(available, refuses_writes);
    QVERIFY(prefs);
    prefs->set_password("p\u00e4ss word");
    QCOMPARE(prefs->sync(), 0);
    const QString record = stored("Credentials/password");
    QVERIFY(!record.isEmpty());
    QVERIFY(!record.contains("word"));
    QCOMPARE(record == CredentialStore::kKeyringMarker, in_keyring);
    QCOMPARE(keyring_.contains("password"), in_keyring);

    prefs.reset();
    prefs = start(available, refuses_writes);
    QVERIFY(prefs);
    QCOMPARE(prefs->get_password(), QString("p\u00e4ss word"));
}

void TestCredentials::marker_without_keyring_reads_empty()
{
    auto prefs = start(true);
    prefs->set_password("secret");
    QCOMPARE(prefs->sync(), 0);
    prefs.reset();

    // The file still holds the marker, but there is no keyring now, so the password reads as empty
    // rather than as the marker text.
    prefs = start(false);
    QCOMPARE(prefs->get_password(), QString());
}

void TestCredentials::legacy_records_read_and_are_rewritten()
{
    QVERIFY(QDir().mkpath(dir_));
    CredentialCipher legacy(CredentialStore::kLegacyKey);
    // A record written with the legacy key, as an older install would have left it.
    const QString old_record = legacy.encrypt_text("ann");
    QSettings(ini(), QSettings::IniFormat).setValue("Credentials/username", old_record);

    auto prefs = start(false);
    QVERIFY(prefs);
    QCOMPARE(prefs->get_username(), QString("ann"));
    // Sync rewrites the record with the installation key. The legacy cipher can then no longer
    // open it, while the store still reads the same username.
    QCOMPARE(prefs->sync(), 0);

    const QString new_record = stored("Credentials/username");
    QVERIFY(new_record != old_record);
    QVERIFY(legacy.decrypt_text(new_record).isEmpty());
    QCOMPARE(prefs->get_username(), QString("ann"));
}

void TestCredentials::file_records_move_to_a_new_keyring()
{
    auto prefs = start(false);
    prefs->set_password("secret");
    QCOMPARE(prefs->sync(), 0);
    prefs.reset();

    // On a restart with a keyring, the file record is read. Sync then moves the password into the
    // keyring and leaves the marker in the file.
    prefs = start(true);
    QCOMPARE(prefs->get_password(), QString("secret"));
    QCOMPARE(prefs->sync(), 0);
    QCOMPARE(stored("Credentials/password"), CredentialStore::kKeyringMarker);
    QCOMPARE(keyring_.value("password"), QString("secret"));
}

void TestCredentials::broken_records_read_empty()
{
    QVERIFY(QDir().mkpath(dir_));
    // A value that is no record this store can decipher. init must still succeed, and the password
    // must read as empty.
    QSettings(ini(), QSettings::IniFormat).setValue("Credentials/password", "AwK1lF+3vpU=");
    auto prefs = start(false);
    QVERIFY(prefs);
    QCOMPARE(prefs->get_password(), QString());
}

void TestCredentials::secret_service_round_trip()
{
    // Uses the session's real keyring, so it runs only when asked for (under
    // dbus-run-session with an unlocked keyring daemon).
    if (qEnvironmentVariableIsEmpty("QUILLORY_KEYRING_TEST"))
        QSKIP("set QUILLORY_KEYRING_TEST=1 to use the session's keyring");
    KeyringModule keyring(kBuiltModule);
    QVERIFY(keyring.is_available());
    QCOMPARE(keyring.write_secret("test-secret", "s\u00e9cret"), 0);
    QString secret;
    QCOMPARE(keyring.read_secret("test-secret", &secret), 0);
    QCOMPARE(secret, QString("s\u00e9cret"));
    QCOMPARE(keyring.delete_secret("test-secret"), 0);
    QVERIFY(keyring.read_secret("test-secret", &secret) != 0);
}

void TestCredentials::no_session_bus_means_no_keyring()
{
    // Without a session bus the module's keyring reports itself missing at
    // once.
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    qunsetenv("DISPLAY");
    qunsetenv("XDG_RUNTIME_DIR");
    // The module itself loads, so the missing keyring is due to the absent bus, not to the
    // library.
    KeyringModule keyring(kBuiltModule);
    QVERIFY(keyring.load());
    QVERIFY(!keyring.is_available());
}

void TestCredentials::unusable_module_means_no_keyring_data()
{
    // What stands where the module should be.
    QTest::addColumn<QString>("module");
    // reason is text that the single warning must contain in each case.
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QString() << "is not in";
    QTest::newRow("not a library") << "text" << "modules/libquillory-keyring.so";
    QTest::newRow("no entry point") << "library" << "quillory_keyring_create";
}

void TestCredentials::unusable_module_means_no_keyring()
{
    QFETCH(QString, module);
    QFETCH(QString, reason);
    const QString module_dir = temp_->path() + "/modules";
    QVERIFY(QDir().mkpath(module_dir));
    const QString path = module_dir + "/libquillory-keyring.so";
    // The text row writes a plain file under the module's name; the missing row writes nothing at
    // all.
    if (module == "text") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a library\n");
    } else if (module == "library") {
        // A real library without the entry point: the toolkit's own.
        Dl_info info;
        // dladdr gives the file that defines qVersion, the Qt core library, which is then linked
        // under the module's name.
        QVERIFY(dladdr(reinterpret_cast<void *>(&qVersion), &info) != 0);
        QVERIFY(QFile::link(QFile::decodeName(info.dli_fname), path));
    }

    // Captures warnings from here on, so the count below covers the load and the three calls.
    WarningLog log;
    KeyringModule keyring({module_dir});
    QVERIFY(!keyring.load());
    QVERIFY(!keyring.is_available());
    QString secret;
    // Each secret call on an unavailable keyring returns -1.
    QCOMPARE(keyring.write_secret("password", "secret"), -1);
    QCOMPARE(keyring.read_secret("password", &secret), -1);
    QCOMPARE(keyring.delete_secret("password"), -1);
    // There is exactly one warning: the reason is reported once, not again on each call.
    QCOMPARE(log.warnings().size(), 1);
    QVERIFY2(log.warnings().first().contains("keyring is not available"),
             qPrintable(log.warnings().first()));
    QVERIFY2(log.warnings().first().contains(reason), qPrintable(log.warnings().first()));

    // The credentials then stay in the settings file, enciphered.
    auto prefs = std::make_unique<OPreferences>(dir_);
    // A real KeyringModule pointed at the broken directory, so the store meets the failure itself.
    prefs->set_keyring(std::make_unique<KeyringModule>(QStringList{module_dir}));
    prefs->set_screen_facts(24.0, false);
    QCOMPARE(prefs->init(), 0);
    prefs->set_password("secret");
    QCOMPARE(prefs->sync(), 0);
    QVERIFY(!stored("Credentials/password").isEmpty());
    QVERIFY(stored("Credentials/password") != CredentialStore::kKeyringMarker);
    prefs.reset();
    prefs = start(false);
    QCOMPARE(prefs->get_password(), QString("secret"));
}

QTEST_GUILESS_MAIN(TestCredentials)
#include "test_credentials.moc"
