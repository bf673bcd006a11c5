/*
 * Decides where a service secret is kept and turns it into the text the settings file stores. seal
 * prefers the keyring and returns a marker. Otherwise, or when the keyring refuses, it enciphers
 * the secret with a per-installation key that installation_key reads or creates. open reverses
 * this: a marker goes to the keyring, anything else to the installation key and then the legacy
 * key, and *outdated reports which texts should be sealed again. The keyring pointer may be null;
 * seal, open and forget check it and its availability before use.
 */
#include "CredentialStore.h"

#include "CredentialCipher.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryFile>

const quint64 CredentialStore::kLegacyKey = Q_UINT64_C(0x4f7251c6e35a0b9d);
const QString CredentialStore::kKeyringMarker = QStringLiteral("@keyring");
const QString CredentialStore::kKeyFileName = QStringLiteral("credential-key");

CredentialStore::CredentialStore(std::unique_ptr<Keyring> keyring) : keyring_(std::move(keyring))
{
}

CredentialStore::~CredentialStore() = default;

void CredentialStore::set_keyring(std::unique_ptr<Keyring> keyring)
{
    keyring_ = std::move(keyring);
}

int CredentialStore::installation_key(const QString &dir, quint64 *key)
{
    const QString path = dir + QLatin1Char('/') + kKeyFileName;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        // Accepts exactly 16 hex digits after trimming, which is the form written below. Anything
        // else, such as a truncated file, is removed and replaced.
        const QByteArray text = file.read(64).trimmed();
        bool ok = false;
        const quint64 value = text.toULongLong(&ok, 16);
        if (ok && text.size() == 16) {
            *key = value;
            return 0;
        }
        file.close();
        qCritical() << "CredentialStore::installation_key - unusable key file, making a new one:"
                    << path;
        if (!QFile::remove(path)) {
            qCritical() << "CredentialStore::installation_key - failed to remove" << path;
            return -1;
        }
    }

    // A temporary file is created readable by the user alone; it becomes the
    // key file only once it holds the whole key.
    QTemporaryFile temp(path + QStringLiteral(".XXXXXX"));
    if (!temp.open()) {
        qCritical() << "CredentialStore::installation_key - failed to create a key file in" << dir;
        return -1;
    }
    quint64 value = 0;
    // Zero is skipped, so a created key is never zero.
    while (value == 0)
        value = QRandomGenerator::system()->generate64();
    // Pads to 16 digits so that the reader's size check holds; 0xabc is written as
    // 0000000000000abc.
    const QByteArray text = QByteArray::number(value, 16).rightJustified(16, '0');
    if (temp.write(text) != text.size() || !temp.flush()) {
        qCritical() << "CredentialStore::installation_key - failed to write" << temp.fileName();
        return -1;
    }
    if (!temp.rename(path)) {
        qCritical() << "CredentialStore::installation_key - failed to create" << path;
        return -1;
    }
    // Without this, temp's destructor would delete the key file under its new name. On the earlier
    // failure paths it still removes the temporary file.
    temp.setAutoRemove(false);
    *key = value;
    return 0;
}

QString CredentialStore::seal(const QString &name, const QString &plain, const QString &data_dir)
{
    if (keyring_ && keyring_->is_available()) {
        // A keyring failure falls through to the settings-file form rather than losing the secret.
        if (keyring_->write_secret(name, plain) == 0)
            return kKeyringMarker;
        qWarning() << "CredentialStore::seal - keyring refused" << name
                   << ", keeping it in the settings file";
    }
    quint64 key = 0;
    if (data_dir.isEmpty() || installation_key(data_dir, &key) != 0) {
        qCritical() << "CredentialStore::seal - no installation key, cannot store" << name;
        return QString();
    }
    // A new cipher uses its constructor's modes: Auto compression and checksum protection.
    CredentialCipher cipher(key);
    return cipher.encrypt_text(plain);
}

QString CredentialStore::open(const QString &name, const QString &stored, const QString &data_dir,
                              bool *outdated)
{
    *outdated = false;
    if (stored.isEmpty())
        return QString();

    if (stored == kKeyringMarker) {
        QString secret;
        if (!keyring_ || !keyring_->is_available() || keyring_->read_secret(name, &secret) != 0) {
            qWarning() << "CredentialStore::open - keyring not reachable for" << name;
            return QString();
        }
        return secret;
    }

    quint64 key = 0;
    // The existence test comes first so that open only reads a key file and does not create one,
    // as installation_key would for a missing file.
    if (!data_dir.isEmpty() && QFile::exists(data_dir + QLatin1Char('/') + kKeyFileName)
        && installation_key(data_dir, &key) == 0) {
        CredentialCipher cipher(key);
        const QString plain = cipher.decrypt_text(stored);
        // Both tests are needed, because a text that decodes to nothing gives empty text while
        // last_error() stays ErrorNone.
        if (cipher.last_error() == CredentialCipher::ErrorNone && !plain.isEmpty()) {
            // A record in the file although a keyring is there now moves to it.
            *outdated = keyring_ && keyring_->is_available();
            return plain;
        }
    }

    // Reached when no key file exists or the installation key fails its check. A text readable
    // this way is always marked outdated.
    CredentialCipher legacy(kLegacyKey);
    const QString plain = legacy.decrypt_text(stored);
    if (legacy.last_error() == CredentialCipher::ErrorNone && !plain.isEmpty()) {
        *outdated = true;
        return plain;
    }
    qWarning() << "CredentialStore::open - cannot read the stored" << name;
    return QString();
}

void CredentialStore::forget(const QString &name)
{
    // Only the keyring holds anything to remove; the caller clears the settings-file text.
    if (keyring_ && keyring_->is_available())
        keyring_->delete_secret(name);
}
