#pragma once

#include "Keyring.h"

#include <QString>
#include <QtGlobal>

#include <memory>

// The stored form of the service credentials. With a desktop keyring the
// secret lives there and the settings file keeps only a marker; without one
// the settings file keeps a cipher record made with a random key of this
// installation, kept in a file readable by the user alone.
class CredentialStore
{
public:
    // The key of records written by earlier versions; read only.
    static const quint64 kLegacyKey;
    // What the settings file holds when the secret is in the keyring.
    static const QString kKeyringMarker;
    // File of the installation key, in the data directory.
    static const QString kKeyFileName;

    explicit CredentialStore(std::unique_ptr<Keyring> keyring);
    ~CredentialStore();

    void set_keyring(std::unique_ptr<Keyring> keyring);

    // The text the settings file should keep for the secret `name`, or an
    // empty text when the secret could not be stored.
    QString seal(const QString &name, const QString &plain, const QString &data_dir);
    // The secret behind a stored text; empty when it cannot be recovered.
    // *outdated is set when the text is in an older form and should be
    // sealed again.
    QString open(const QString &name, const QString &stored, const QString &data_dir,
                 bool *outdated);
    // Removes the secret from the keyring, if it is there.
    void forget(const QString &name);

    // Reads the installation key from `dir`, creating it when it is missing
    // or unusable. Returns 0 or -1.
    static int installation_key(const QString &dir, quint64 *key);

private:
    std::unique_ptr<Keyring> keyring_;
};
