#pragma once

#include <QString>
#include <QtGlobal>

// Where the secrets can live outside the settings file: the desktop keyring.
class Keyring
{
public:
    virtual ~Keyring() = default;
    // True when a keyring service can be reached now; must not block.
    virtual bool is_available() = 0;
    virtual int write_secret(const QString &name, const QString &secret) = 0;
    virtual int read_secret(const QString &name, QString *secret) = 0;
    virtual int delete_secret(const QString &name) = 0;
};

// The one entry point of the keyring module (app/keyring): a new keyring,
// owned by the caller. The module defines it; the program never links it but
// looks it up by this name when it opens the module (KeyringModule).
extern "C" Q_DECL_EXPORT Keyring *quillory_keyring_create();
