#include "Accounts.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QSaveFile>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMaxPasswordBytes = 1024;

using Record = Accounts::Record;

QByteArray pbkdf2(const QByteArray &password, const QByteArray &salt, int iterations)
{
    QByteArray out(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(password.constData(), password.size(),
                          reinterpret_cast<const unsigned char *>(salt.constData()),
                          salt.size(), iterations, EVP_sha256(), out.size(),
                          reinterpret_cast<unsigned char *>(out.data())) != 1)
        return QByteArray();
    return out;
}

// Reads all records; false when the file cannot be read. Malformed lines are
// reported by number and skipped.
bool read_records(const QString &path, QList<Record> &records, bool missing_ok)
{
    QFile file(path);
    if (!file.exists() && missing_ok)
        return true;
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "Accounts::read - cannot read accounts file" << path << "-"
                              << file.errorString();
        return false;
    }
    records.append(Accounts::parse(file.readAll(), path));
    return true;
}

int write_records(const QString &path, const QList<Record> &records, QString &message)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        message = QStringLiteral("cannot write accounts file %1: %2").arg(path, file.errorString());
        return -1;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write("# quillory-spelling-server accounts: name:state:iterations:salt:hash\n");
    for (const Record &r : records)
        file.write(r.line());
    if (!file.commit()) {
        message = QStringLiteral("cannot write accounts file %1: %2").arg(path, file.errorString());
        return -1;
    }
    return 0;
}

} // namespace

QByteArray Accounts::Record::line() const
{
    return name.toUtf8() + ':' + state.toLatin1() + ':' + QByteArray::number(iterations)
        + ':' + salt.toHex() + ':' + hash.toHex() + '\n';
}

QList<Accounts::Record> Accounts::parse(const QByteArray &bytes, const QString &path)
{
    QList<Record> records;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    int number = 0;
    while (!buffer.atEnd()) {
        const QByteArray line = buffer.readLine(4096).trimmed();
        ++number;
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> fields = line.split(':');
        Record r;
        bool ok = fields.size() == 5;
        if (ok) {
            r.name = QString::fromUtf8(fields[0]);
            r.state = QString::fromLatin1(fields[1]);
            r.iterations = fields[2].toInt(&ok);
            r.salt = QByteArray::fromHex(fields[3]);
            r.hash = QByteArray::fromHex(fields[4]);
            ok = ok && r.iterations > 0 && r.iterations <= 10000000 && !r.salt.isEmpty()
                && r.hash.size() == kHashBytes && Accounts::valid_user_name(r.name)
                && (r.state == "active" || r.state == "locked" || r.state == "deleted");
        }
        if (!ok) {
            qCritical().noquote() << "Accounts::read - malformed line" << number << "in" << path;
            continue;
        }
        records.append(r);
    }
    return records;
}

Accounts::Accounts(const QString &path, int new_iterations)
    : path_(path), new_iterations_(new_iterations)
{
}

bool Accounts::valid_user_name(const QString &user)
{
    if (user.isEmpty() || user.size() > 128)
        return false;
    for (const QChar c : user) {
        if (c == QLatin1Char(':') || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

Accounts::Check Accounts::check(const QString &user, const QByteArray &password) const
{
    QList<Record> records;
    if (!read_records(path_, records, false))
        return Check::Unreadable;
    for (const Record &r : qAsConst(records)) {
        if (r.name != user)
            continue;
        if (r.state == "deleted")
            return Check::Deleted;
        if (r.state == "locked")
            return Check::Locked;
        const QByteArray hash = pbkdf2(password, r.salt, r.iterations);
        if (hash.size() == r.hash.size()
            && CRYPTO_memcmp(hash.constData(), r.hash.constData(), hash.size()) == 0)
            return Check::Accepted;
        return Check::Rejected;
    }
    return Check::Rejected;
}

int Accounts::set_password(const QString &user, const QByteArray &password, QString &message)
{
    if (!valid_user_name(user)) {
        message = QStringLiteral("invalid user name (1-128 characters, no ':' or white space)");
        return -1;
    }
    if (password.isEmpty() || password.size() > kMaxPasswordBytes || password.contains('\n')) {
        message = QStringLiteral("invalid password (1-%1 bytes on one line)").arg(kMaxPasswordBytes);
        return -1;
    }
    QList<Record> records;
    if (!read_records(path_, records, true)) {
        message = QStringLiteral("cannot read accounts file %1").arg(path_);
        return -1;
    }
    Record r;
    r.name = user;
    r.state = QStringLiteral("active");
    r.iterations = new_iterations_;
    r.salt.resize(kSaltBytes);
    if (RAND_bytes(reinterpret_cast<unsigned char *>(r.salt.data()), kSaltBytes) != 1) {
        message = QStringLiteral("no random bytes for the salt");
        return -1;
    }
    r.hash = pbkdf2(password, r.salt, r.iterations);
    if (r.hash.isEmpty()) {
        message = QStringLiteral("password hashing failed");
        return -1;
    }
    bool replaced = false;
    for (Record &old : records) {
        if (old.name == user) {
            old = r;
            replaced = true;
        }
    }
    if (!replaced)
        records.append(r);
    return write_records(path_, records, message);
}

int Accounts::set_state(const QString &user, State state, QString &message)
{
    QList<Record> records;
    if (!read_records(path_, records, false)) {
        message = QStringLiteral("cannot read accounts file %1").arg(path_);
        return -1;
    }
    const char *name = state == State::Active ? "active"
                     : state == State::Locked ? "locked" : "deleted";
    bool found = false;
    for (Record &r : records) {
        if (r.name == user) {
            r.state = QLatin1String(name);
            found = true;
        }
    }
    if (!found) {
        message = QStringLiteral("no account named %1").arg(user);
        return -1;
    }
    return write_records(path_, records, message);
}
