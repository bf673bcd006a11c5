#pragma once

#include "Keyring.h"

// The desktop keyring through the Secret Service. It counts as available
// only when the service is registered (or can be started) on the session
// bus, so a machine without a desktop session never waits for it; every
// call is bounded by a short time-out. It lives in the keyring module, which
// the program opens at first use (KeyringModule).
class SecretServiceKeyring : public Keyring
{
public:
    static constexpr int kTimeoutMs = 3000;

    bool is_available() override;
    int write_secret(const QString &name, const QString &secret) override;
    int read_secret(const QString &name, QString *secret) override;
    int delete_secret(const QString &name) override;
};
