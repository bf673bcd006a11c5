/*
 * Loads the keyring module on first use and forwards the Keyring calls to the keyring it creates.
 * The first call to load, direct or through a forwarder, searches dirs_ in order for the module
 * file, resolves the exported factory and keeps the keyring it returns. std::call_once runs that
 * search once per object, so a failed search is not retried. While no keyring is held, the
 * forwarders return -1 and is_available returns false.
 */
#include "KeyringModule.h"

#include "RuntimeLibrary.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kModuleFile = QStringLiteral(QUILLORY_KEYRING_MODULE);

// The program's own folder, from the kernel rather than from argv[0].
QString program_dir()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Without an application object, the path comes from the /proc/self/exe link that Linux
    // provides.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

KeyringModule::KeyringModule() : KeyringModule(program_dirs()) {}

KeyringModule::KeyringModule(const QStringList &dirs) : dirs_(dirs) {}

KeyringModule::~KeyringModule() = default;

QStringList KeyringModule::program_dirs()
{
    const QString dir = program_dir();
    // cleanPath folds the "..", so /opt/q/bin gives /opt/q/lib/quillory.
    return {dir, QDir::cleanPath(dir + QStringLiteral("/../lib/quillory"))};
}

bool KeyringModule::load()
{
    std::call_once(opened_, [this] { open_module(); });
    return keyring_ != nullptr;
}

void KeyringModule::open_module()
{
    QString path;
    for (const QString &dir : qAsConst(dirs_)) {
        const QString candidate = QDir(dir).filePath(kModuleFile);
        // The first directory in dirs_ that holds the file wins.
        if (QFileInfo::exists(candidate)) {
            path = candidate;
            break;
        }
    }
    if (path.isEmpty()) {
        qWarning().noquote() << "KeyringModule::load - the desktop keyring is not available:"
                             << kModuleFile << "is not in" << dirs_.join(QStringLiteral(", "));
        return;
    }
    RuntimeLibrary module(QFile::encodeName(path).constData());
    decltype(&quillory_keyring_create) create = nullptr;
    if (!module.resolve(create, "quillory_keyring_create")) {
        qWarning().noquote() << "KeyringModule::load - the desktop keyring is not available:"
                             << module.error();
        return;
    }
    // A factory that returns null leaves keyring_ empty, so load reports false.
    keyring_.reset(create());
}

bool KeyringModule::is_available()
{
    return load() && keyring_->is_available();
}

int KeyringModule::write_secret(const QString &name, const QString &secret)
{
    return load() ? keyring_->write_secret(name, secret) : -1;
}

int KeyringModule::read_secret(const QString &name, QString *secret)
{
    return load() ? keyring_->read_secret(name, secret) : -1;
}

int KeyringModule::delete_secret(const QString &name)
{
    return load() ? keyring_->delete_secret(name) : -1;
}
