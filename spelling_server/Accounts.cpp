#include "Accounts.h"

#include <QDebug>
#include <QFile>
#include <QList>
#include <QSaveFile>

#include "Clock.h"
#include "Protocol.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <climits>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr int kSaltBytes = 16;
constexpr int kHashBytes = 32;
constexpr int kMaxPasswordBytes = 1024;
constexpr qint64 kMaxFileBytes = 64 * 1024 * 1024;
// A file read in a few milliseconds at most (some 5,000 accounts): any
// request waits for its reading.
constexpr qint64 kWaitForReadingBytes = 1024 * 1024;
const char kHeader[] = "# quillory-spelling-server accounts: name:state:iterations:salt:hash[:ended]";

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

QByteArray random_bytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char *>(bytes.data()), count) != 1)
        return QByteArray();
    return bytes;
}

// One line of the file as read: a record, or a comment or blank line kept as
// it stands.
struct Line
{
    QByteArray raw;
    bool is_record = false;
    Record record;
};

bool parse_record(const QByteArray &line, Record &r)
{
    const QList<QByteArray> fields = line.split(':');
    if (fields.size() != 5 && fields.size() != 6)
        return false;
    bool ok = false;
    bool ended_ok = true;
    r.name = QString::fromUtf8(fields[0]);
    r.state = QString::fromLatin1(fields[1]);
    r.iterations = fields[2].toInt(&ok);
    r.salt = QByteArray::fromHex(fields[3]);
    r.hash = QByteArray::fromHex(fields[4]);
    r.ended = fields.size() == 6 ? fields[5].toInt(&ended_ok) : 0;
    return ok && ended_ok && r.ended >= 0 && r.iterations > 0 && r.iterations <= 10000000 && !r.salt.isEmpty()
        && r.hash.size() == kHashBytes && Accounts::valid_user_name(r.name)
        && (r.state == "active" || r.state == "locked" || r.state == "deleted");
}

enum class ReadResult { Ok, Unreadable, Malformed };

// Splits the file's bytes into lines. On Malformed, bad_line is the number of
// the first malformed line (from 1); with skip_malformed such lines are
// logged and left out instead.
ReadResult parse_lines(const QByteArray &bytes, const QString &path, QList<Line> &lines,
                       bool skip_malformed, int *bad_line = nullptr)
{
    QList<QByteArray> raw = bytes.split('\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();
    for (int i = 0; i < raw.size(); ++i) {
        Line line;
        line.raw = raw[i];
        const QByteArray text = raw[i].trimmed();
        bool ok = raw[i].size() <= Accounts::kMaxLineBytes;
        if (ok && !text.isEmpty() && !text.startsWith('#')) {
            line.is_record = true;
            ok = parse_record(text, line.record);
        }
        if (ok) {
            lines.append(line);
        } else if (skip_malformed) {
            qCritical().noquote() << "Accounts::read - malformed line" << i + 1 << "in" << path;
        } else {
            if (bad_line)
                *bad_line = i + 1;
            return ReadResult::Malformed;
        }
    }
    return ReadResult::Ok;
}

// Reads the lines of the file (see parse_lines); a missing file has none.
ReadResult read_lines(const QString &path, QList<Line> &lines, bool skip_malformed,
                      int &bad_line, QString &error)
{
    QFile file(path);
    if (!file.exists())
        return ReadResult::Ok;
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes) {
        error = file.isOpen() ? QStringLiteral("the file is too large") : file.errorString();
        return ReadResult::Unreadable;
    }
    return parse_lines(file.readAll(), path, lines, skip_malformed, &bad_line);
}

// Inode, size and times of the file: what changes when it is rewritten.
// *moved_whole tells whether its status changed after its content was last
// written: it was moved into place (or its mode set) after it was written,
// which a file being written in place never shows between two writes.
QByteArray file_identity(const QString &path, bool *moved_whole = nullptr, qint64 *size = nullptr)
{
    struct stat st{};
    if (stat(QFile::encodeName(path).constData(), &st) != 0)
        return QByteArray();
    if (size)
        *size = qint64(st.st_size);
    if (moved_whole)
        *moved_whole = st.st_ctim.tv_sec > st.st_mtim.tv_sec
            || (st.st_ctim.tv_sec == st.st_mtim.tv_sec && st.st_ctim.tv_nsec > st.st_mtim.tv_nsec);
    return QByteArray::number(qulonglong(st.st_ino)) + ' ' + QByteArray::number(qlonglong(st.st_size))
        + ' ' + QByteArray::number(qlonglong(st.st_mtim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(st.st_mtim.tv_nsec)) + ' '
        + QByteArray::number(qlonglong(st.st_ctim.tv_sec)) + '.'
        + QByteArray::number(qlonglong(st.st_ctim.tv_nsec));
}

// What the service takes from one reading of the accounts file.
struct Reading
{
    QHash<QString, Record> records;
    int dummy_iterations = 0; // what an unknown user is hashed with
    QString problem;          // why the file is not whole; empty when it is
    bool again = false;       // to be read again even if it looks the same
                              // (it could not be opened, or changed while read)
};

// Reads the file whose identity (file_identity()) was taken just before.
// A file being written (copied over in place, or cut short) shows as empty
// or with its last line unended, or changes while read: it is not whole.
// Malformed lines of a whole file are logged and skipped. read (if any) is
// called once the bytes are taken.
Reading read_whole(const QString &path, const QByteArray &identity, int new_iterations,
                   const std::function<void()> &read)
{
    Reading reading;
    QFile file(path);
    QByteArray bytes;
    const bool opened = !identity.isEmpty() && file.open(QIODevice::ReadOnly);
    if (opened) {
        bytes = file.read(kMaxFileBytes + 1);
        if (read)
            read();
    }
    if (identity.isEmpty()) {
        reading.problem = QStringLiteral("missing");
    } else if (!opened) {
        reading.problem = file.errorString();
        reading.again = true;
    } else if (bytes.size() > kMaxFileBytes) {
        reading.problem = QStringLiteral("too large");
    } else if (bytes.isEmpty()) {
        reading.problem = QStringLiteral("empty");
    } else if (!bytes.endsWith('\n')) {
        reading.problem = QStringLiteral("its last line has no line feed");
    } else if (file_identity(path) != identity) {
        reading.problem = QStringLiteral("it changed while read");
        reading.again = true;
    }
    if (!reading.problem.isEmpty())
        return reading;
    QList<Line> lines;
    parse_lines(bytes, path, lines, true);
    // An unknown user is hashed like most accounts are.
    QHash<int, int> counts;
    for (const Line &line : qAsConst(lines)) {
        if (!line.is_record)
            continue;
        reading.records.insert(line.record.name, line.record);
        ++counts[line.record.iterations];
    }
    reading.dummy_iterations = new_iterations;
    for (auto it = counts.constBegin(); it != counts.constEnd(); ++it) {
        if (it.value() > counts.value(reading.dummy_iterations))
            reading.dummy_iterations = it.key();
    }
    return reading;
}

// Sets the content time of the open file fd a nanosecond before the time of
// its last write.
bool time_content_before_status(int fd)
{
    struct stat st{};
    if (fstat(fd, &st) != 0)
        return false;
    timespec times[2] = {{0, UTIME_OMIT}, st.st_mtim};
    if (times[1].tv_nsec > 0) {
        --times[1].tv_nsec;
    } else {
        --times[1].tv_sec;
        times[1].tv_nsec = 999999999;
    }
    return futimens(fd, times) == 0;
}

// Holds an exclusive lock on "<path>.lock" while it lives.
class FileLock
{
public:
    explicit FileLock(const QString &path)
    {
        fd_ = ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(),
                     O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd_ >= 0 && flock(fd_, LOCK_EX) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
    }
    ~FileLock()
    {
        if (fd_ >= 0)
            ::close(fd_); // releases the lock
    }
    FileLock(const FileLock &) = delete;
    FileLock &operator=(const FileLock &) = delete;
    bool locked() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

// Reads the file under its lock, lets change edit the lines (0, or -1 with
// message) and replaces the file with the result. A malformed line stops it
// all: the file stays as it was.
template <typename Change>
int rewrite(const QString &path, QString &message, Change change)
{
    FileLock lock(path);
    if (!lock.locked()) {
        message = QStringLiteral("cannot lock accounts file %1 (%1.lock)").arg(path);
        return -1;
    }
    QList<Line> lines;
    int bad_line = 0;
    QString error;
    switch (read_lines(path, lines, false, bad_line, error)) {
    case ReadResult::Unreadable:
        message = QStringLiteral("cannot read accounts file %1: %2").arg(path, error);
        return -1;
    case ReadResult::Malformed:
        message = QStringLiteral("accounts file %1: line %2 is malformed; the file is left "
                                 "unchanged (correct or remove that line first)")
                      .arg(path)
                      .arg(bad_line);
        return -1;
    case ReadResult::Ok:
        break;
    }
    const bool created = !QFile::exists(path);
    if (change(lines, message) != 0)
        return -1;

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        message = QStringLiteral("cannot write accounts file %1: %2").arg(path, file.errorString());
        return -1;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (created)
        file.write(QByteArray(kHeader) + '\n');
    for (const Line &line : qAsConst(lines))
        file.write(line.is_record ? line.record.line() : line.raw + '\n');
    // A failed write shows in flush() (commit() misses a failure of the
    // last buffered write and would put the part written in place). Its
    // content's time goes a nanosecond back, so that its status changes
    // after it however soon it is moved into place: the service then knows
    // it came whole (see file_identity()).
    if (!file.flush() || !time_content_before_status(file.handle()) || !file.commit()) {
        message = QStringLiteral("cannot write accounts file %1: %2").arg(path, file.errorString());
        return -1;
    }
    return 0;
}

} // namespace

QByteArray Accounts::Record::line() const
{
    return name.toUtf8() + ':' + state.toLatin1() + ':' + QByteArray::number(iterations) + ':'
        + salt.toHex() + ':' + hash.toHex() + (ended > 0 ? ':' + QByteArray::number(ended) : QByteArray())
        + '\n';
}

QByteArray Accounts::Record::stamp() const
{
    return QByteArray::number(ended) + ':' + salt;
}

QList<Accounts::Record> Accounts::parse(const QByteArray &bytes, const QString &path)
{
    QList<Line> lines;
    parse_lines(bytes, path, lines, true);
    QList<Record> records;
    for (const Line &line : qAsConst(lines)) {
        if (line.is_record)
            records.append(line.record);
    }
    return records;
}

Accounts::Accounts(const QString &path, int new_iterations, Clock *clock, qint64 settle_ms)
    : path_(path), new_iterations_(new_iterations), clock_(clock ? *clock : Clock::steady()),
      settle_ms_(settle_ms), dummy_iterations_(new_iterations), dummy_salt_(random_bytes(kSaltBytes))
{
}

bool Accounts::valid_user_name(const QString &user)
{
    if (user.isEmpty() || user.size() > 128 || user.startsWith(QLatin1Char('#')))
        return false;
    for (const QChar c : user) {
        if (c == QLatin1Char(':') || c.isSpace() || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

namespace {

// Whether now may replace old (none: a new account) at once: it ends
// nothing given under old, and takes nothing away from it.
bool takes_nothing_away(const Record *old, const Record &now)
{
    return !old
        || (now.salt == old->salt && now.hash == old->hash && now.iterations == old->iterations
            && now.ended == old->ended && (now.state == old->state || now.state == QLatin1String("active")));
}

} // namespace

QByteArray Accounts::stamp_locked(const Record &r) const
{
    return r.stamp() + ':' + QByteArray::number(generations_.value(r.name));
}

void Accounts::take_locked(QHash<QString, Record> &records, Endings &ended)
{
    // What was given under an active account ends when the account goes,
    // is no longer active or its stamp changes: for good, as the account's
    // generation moves on.
    for (auto old = records_.cbegin(); old != records_.cend(); ++old) {
        if (old->state != QLatin1String("active"))
            continue;
        const auto now = records.constFind(old.key());
        if (now != records.cend() && now->state == QLatin1String("active") && now->stamp() == old->stamp())
            continue;
        ended.append({old.key(), stamp_locked(*old)});
        ++generations_[old.key()];
    }
    records_.swap(records);
    pending_.reset();
    waiting_told_ = false;
}

void Accounts::settle_locked(Endings &ended)
{
    if (pending_ && clock_.now_ms() - pending_since_ms_ >= settle_ms_)
        take_locked(*pending_, ended);
}

bool Accounts::refresh(bool wait)
{
    Endings ended;
    const bool whole = refresh(wait, ended);
    for (const auto &e : qAsConst(ended)) {
        qDebug().noquote() << "Accounts::read - what was given to user" << log_name(e.first)
                           << "ends: the account has gone, changed its password or was locked or deleted";
        if (ended_callback_)
            ended_callback_(e.first, e.second);
    }
    return whole;
}

bool Accounts::refresh(bool wait, Endings &ended)
{
    const auto seen = [this, &ended](const QByteArray &identity, bool &whole) {
        std::lock_guard<std::mutex> lock(mutex_);
        whole = whole_;
        if (identity.isEmpty() || identity != identity_)
            return false;
        settle_locked(ended);
        return true;
    };
    bool whole = false;
    qint64 size = 0;
    if (seen(file_identity(path_, nullptr, &size), whole))
        return whole;
    std::unique_lock<std::mutex> reading_lock(reading_mutex_, std::try_to_lock);
    if (!reading_lock.owns_lock()) {
        // Another caller reads it: a large file takes a while, what was
        // taken answers meanwhile, if anything was.
        if (!wait && size > kWaitForReadingBytes) {
            std::lock_guard<std::mutex> lock(mutex_);
            if (read_)
                return whole_;
        }
        reading_lock.lock();
    }
    // Another caller may have read it meanwhile.
    bool moved_whole = false;
    const QByteArray identity = file_identity(path_, &moved_whole);
    if (seen(identity, whole))
        return whole;
    Reading reading = read_whole(path_, identity, new_iterations_, read_callback_);
    whole = reading.problem.isEmpty();
    bool tell = false;
    bool tell_waiting = false;
    int accounts = 0;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        identity_ = reading.again ? QByteArray() : identity;
        whole_ = whole;
        // What waited was the file as it was: it has changed.
        pending_.reset();
        if (whole) {
            dummy_iterations_ = reading.dummy_iterations;
            bool waits = false;
            if (read_ && !moved_whole) {
                // Written in place, it may be cut at a line end: what it
                // adds is taken now, what it takes away once it has settled.
                for (const Record &now : qAsConst(reading.records)) {
                    const auto old = records_.constFind(now.name);
                    if (takes_nothing_away(old == records_.cend() ? nullptr : &*old, now))
                        records_.insert(now.name, now);
                    else
                        waits = true;
                }
                for (auto old = records_.cbegin(); old != records_.cend() && !waits; ++old)
                    waits = !reading.records.contains(old.key());
            }
            if (waits) {
                pending_ = std::move(reading.records);
                pending_since_ms_ = clock_.now_ms();
                tell_waiting = !waiting_told_;
                waiting_told_ = true;
                settle_locked(ended);
            } else {
                take_locked(reading.records, ended);
            }
            read_ = true;
            accounts = records_.size();
        }
        tell = !whole && !told_;
        told_ = !whole;
    }
    if (whole)
        qDebug() << "Accounts::read - accounts:" << accounts;
    else if (tell)
        qCritical().noquote() << "Accounts::read - accounts file" << path_ << "is not whole ("
                                  + reading.problem + QStringLiteral("): the accounts read last stay, and sign-ins are "
                                                                      "answered with an error until it is whole again");
    if (tell_waiting)
        qWarning().noquote() << "Accounts::read - accounts file" << path_
                             << QStringLiteral("was changed in place: what it takes away (accounts removed, "
                                               "passwords changed, accounts locked or deleted) is taken once it "
                                               "has stayed unchanged for %1 ms; the accounts taken answer meanwhile")
                                    .arg(settle_ms_);
    return whole;
}

Accounts::Check Accounts::check(const QString &user, const QByteArray &password, QByteArray *stamp)
{
    Record r;
    QByteArray given; // as the account is now: what ends before the check ends its session too
    int dummy_iterations = 0;
    QByteArray dummy_salt;
    if (!refresh(true))
        return Check::Unreadable;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        r = records_.value(user);
        given = stamp_locked(r);
        dummy_iterations = dummy_iterations_;
        dummy_salt = dummy_salt_;
    }
    if (r.name.isEmpty()) {
        pbkdf2(password, dummy_salt, dummy_iterations);
        iterations_spent_ += quint64(dummy_iterations);
        return Check::Rejected;
    }
    // The password first: an account's state is told only to someone who
    // knows it, and a locked account costs the same hashing as any other.
    const QByteArray hash = pbkdf2(password, r.salt, r.iterations);
    iterations_spent_ += quint64(r.iterations);
    if (hash.size() != r.hash.size()
        || CRYPTO_memcmp(hash.constData(), r.hash.constData(), hash.size()) != 0)
        return Check::Rejected;
    if (r.state == "deleted")
        return Check::Deleted;
    if (r.state == "locked")
        return Check::Locked;
    if (stamp)
        *stamp = given;
    return Check::Accepted;
}

bool Accounts::still_valid(const QString &user, const QByteArray &stamp)
{
    // A file not whole changes no account.
    refresh(false);
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = records_.constFind(user);
    return it != records_.constEnd() && it->state == "active" && stamp_locked(*it) == stamp;
}

bool Accounts::has_account(const QString &user)
{
    refresh(true);
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.contains(user);
}

int Accounts::set_password(const QString &user, const QByteArray &password, QString &message)
{
    if (!valid_user_name(user)) {
        message = QStringLiteral(
            "invalid user name (1-128 characters, no ':' or white space, not starting with '#')");
        return -1;
    }
    if (password.isEmpty() || password.size() > kMaxPasswordBytes || password.contains('\n')) {
        message = QStringLiteral("invalid password (1-%1 bytes on one line)").arg(kMaxPasswordBytes);
        return -1;
    }
    // The slow hashing comes before the file is locked.
    Record r;
    r.name = user;
    r.state = QStringLiteral("active");
    r.iterations = new_iterations_;
    r.salt = random_bytes(kSaltBytes);
    if (r.salt.isEmpty()) {
        message = QStringLiteral("no random bytes for the salt");
        return -1;
    }
    r.hash = pbkdf2(password, r.salt, r.iterations);
    if (r.hash.isEmpty()) {
        message = QStringLiteral("password hashing failed");
        return -1;
    }
    bool replaced = false;
    const int result = rewrite(path_, message, [&r, &replaced](QList<Line> &lines, QString &) {
        for (Line &line : lines) {
            if (line.is_record && line.record.name == r.name) {
                line.record = r;
                replaced = true;
            }
        }
        if (!replaced) {
            Line line;
            line.is_record = true;
            line.record = r;
            lines.append(line);
        }
        return 0;
    });
    if (result == 0)
        message = QStringLiteral("account %1 %2").arg(user, replaced ? QStringLiteral("replaced")
                                                                      : QStringLiteral("added"));
    return result;
}

int Accounts::set_state(const QString &user, State state, QString &message)
{
    if (!QFile::exists(path_)) {
        message = QStringLiteral("cannot read accounts file %1: it does not exist").arg(path_);
        return -1;
    }
    const char *name = state == State::Active ? "active"
                     : state == State::Locked ? "locked" : "deleted";
    return rewrite(path_, message, [&](QList<Line> &lines, QString &error) {
        bool found = false;
        for (Line &line : lines) {
            if (line.is_record && line.record.name == user) {
                line.record.state = QLatin1String(name);
                // What was given under the account ends for good.
                if (state != State::Active && line.record.ended < INT_MAX)
                    ++line.record.ended;
                found = true;
            }
        }
        if (!found) {
            error = QStringLiteral("no account named %1").arg(user);
            return -1;
        }
        return 0;
    });
}
