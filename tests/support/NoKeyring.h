#pragma once

#include "CredentialStore.h"

// No desktop keyring: the settings store keeps the credentials enciphered in
// its own file (tests and benchmarks never touch the user's keyring).
class NoKeyring : public Keyring
{
public:
    bool is_available() override { return false; }
    int write_secret(const QString &, const QString &) override { return -1; }
    int read_secret(const QString &, QString *) override { return -1; }
    int delete_secret(const QString &) override { return 0; }
};
