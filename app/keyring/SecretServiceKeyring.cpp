/*
 * Stores, reads and deletes named text secrets in the desktop keyring through QKeychain jobs, all
 * filed under one service name. Each job runs synchronously in run(), which spins a local event
 * loop until the job finishes or kTimeoutMs passes. is_available() asks the session bus whether
 * the Secret Service is registered now or can be started on demand. The secret calls return 0 on
 * success and -1 on any error or time-out, and quillory_keyring_create() hands out a new instance
 * as a Keyring.
 */
#include "SecretServiceKeyring.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDebug>
#include <QEventLoop>
#include <QTimer>

#include <qt5keychain/keychain.h>

namespace {

const QString kService = QStringLiteral("Orvane Quillory");
const QString kSecretsBusName = QStringLiteral("org.freedesktop.secrets");

// Runs a keychain job to its end or the time-out; true when it succeeded.
bool run(QKeychain::Job *job)
{
    // The jobs live on the caller's stack, so they must not delete themselves once finished.
    job->setAutoDelete(false);
    // No insecure fallback store is used, so a keyring that cannot be reached is reported as a
    // failure.
    job->setInsecureFallback(false);
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    QObject::connect(job, &QKeychain::Job::finished, &loop, &QEventLoop::quit);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    bool finished = false;
    // A job can finish inside start(), before the loop runs; without this flag its finished signal
    // would be lost and the loop would wait out the whole time-out.
    QObject::connect(job, &QKeychain::Job::finished, [&finished] { finished = true; });
    timer.start(SecretServiceKeyring::kTimeoutMs);
    job->start();
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        qWarning() << "SecretServiceKeyring::run - the keyring did not answer in time";
        return false;
    }
    if (job->error() != QKeychain::NoError) {
        qWarning() << "SecretServiceKeyring::run - keyring error" << job->error() << job->errorString();
        return false;
    }
    return true;
}

} // namespace

bool SecretServiceKeyring::is_available()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretsBusName))
        return true;
    // The service is not running yet, but the bus can still start it if it is listed as
    // activatable.
    const QDBusReply<QStringList> activatable =
        bus.interface()->call(QStringLiteral("ListActivatableNames"));
    return activatable.isValid() && activatable.value().contains(kSecretsBusName);
}

int SecretServiceKeyring::write_secret(const QString &name, const QString &secret)
{
    QKeychain::WritePasswordJob job(kService);
    job.setKey(name);
    job.setTextData(secret);
    return run(&job) ? 0 : -1;
}

int SecretServiceKeyring::read_secret(const QString &name, QString *secret)
{
    QKeychain::ReadPasswordJob job(kService);
    job.setKey(name);
    if (!run(&job))
        return -1;
    *secret = job.textData();
    return 0;
}

int SecretServiceKeyring::delete_secret(const QString &name)
{
    QKeychain::DeletePasswordJob job(kService);
    job.setKey(name);
    return run(&job) ? 0 : -1;
}

Keyring *quillory_keyring_create()
{
    return new SecretServiceKeyring;
}
