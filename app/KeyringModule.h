#pragma once

#include "Keyring.h"

#include <QStringList>

#include <memory>
#include <mutex>

// The desktop keyring, kept in a module of its own (libquillory-keyring.so:
// the session bus and the keyring client bring some ten libraries) that is
// opened the first time a secret is asked for, not when the program starts.
// It forwards every call to the module's keyring. When the module cannot be
// opened the keyring is not available, and the credentials stay enciphered
// in the settings file.
class KeyringModule : public Keyring
{
public:
    // Looks for the module beside the program and in the installed layout
    // (<program dir>/../lib/quillory), never anywhere the environment names.
    KeyringModule();
    // Looks for the module in `dirs` only, in this order.
    explicit KeyringModule(const QStringList &dirs);
    ~KeyringModule() override;

    // Opens the module once; true when its keyring is there to forward to.
    bool load();

    bool is_available() override;
    int write_secret(const QString &name, const QString &secret) override;
    int read_secret(const QString &name, QString *secret) override;
    int delete_secret(const QString &name) override;

    // Where the program looks for the module.
    static QStringList program_dirs();

private:
    void open_module();

    QStringList dirs_;
    std::once_flag opened_;
    std::unique_ptr<Keyring> keyring_;
};
