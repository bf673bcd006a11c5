#pragma once

#include "CredentialStore.h"

#include <QFileInfo>
#include <QMap>

// True when `path` exists and neither its group nor others may use it.
inline bool owner_only(const QString &path)
{
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;
    return QFileInfo::exists(path) && !(QFileInfo(path).permissions() & others);
}

// An in-memory keyring; `available` decides whether it can be reached, and
// one that refuses writes answers every write with an error, as a locked or
// full keyring does.
class FakeKeyring : public Keyring
{
public:
    explicit FakeKeyring(bool available, QMap<QString, QString> *secrets = nullptr,
                         bool refuses_writes = false)
        : available_(available), refuses_writes_(refuses_writes), secrets_(secrets ? secrets : &own_)
    {
    }
    bool is_available() override { return available_; }
    int write_secret(const QString &name, const QString &secret) override
    {
        if (refuses_writes_)
            return -1;
        secrets_->insert(name, secret);
        return 0;
    }
    int read_secret(const QString &name, QString *secret) override
    {
        if (!secrets_->contains(name))
            return -1;
        *secret = secrets_->value(name);
        return 0;
    }
    int delete_secret(const QString &name) override
    {
        secrets_->remove(name);
        return 0;
    }

private:
    bool available_;
    bool refuses_writes_;
    QMap<QString, QString> own_;
    QMap<QString, QString> *secrets_;
};
