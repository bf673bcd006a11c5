/*
 * Loads seven embedded word lists, a common one and six variant ones, into sets of lower-cased
 * UTF-8 byte strings and answers look-ups against them. init opens every file, reads each into a
 * private array, and publishes the array through an atomic pointer only when all were read without
 * a stop. contains and is_loaded read that pointer, so they see either nothing or the finished
 * lists, and they never take the mutex that serialises loads.
 */
#include "EnglishDictionary.h"

#include "Singleton.h"
#include "StopFlag.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <new>

namespace {

const char *const kListNames[] = {"/en.common", "/en.AU.diff", "/en.CA.diff",
                                  "/en.NZ.diff", "/en.UK.diff", "/en.US.diff",
                                  "/en.ZA.diff"};
// Code i here picks list i + 1 of kListNames, because list 0 is the common one.
const char *const kVariantCodes[] = {"AU", "CA", "NZ", "UK", "US", "ZA"};

} // namespace

EnglishDictionary *EnglishDictionary::instance()
{
    return ProcessSingleton<EnglishDictionary>::get([] { return new (std::nothrow) EnglishDictionary(); });
}

EnglishDictionary::~EnglishDictionary()
{
    for (QFile *file : files_)
        delete file;
}

int EnglishDictionary::init(const bool *stop)
{
    // The check runs under the lock, so a caller that waited on another's load finds the lists
    // published and returns at once.
    const std::lock_guard<std::mutex> lock(init_mutex_);
    if (is_loaded())
        return 0;
    if (!open_files())
        return -1;
    auto lists = std::unique_ptr<Lists>(new (std::nothrow) Lists());
    if (!lists) {
        qCritical() << "EnglishDictionary::init - failed to allocate the word lists";
        return -1;
    }
    bool complete = true;
    for (int i = 0; i < kLists; ++i) {
        // Once one read stops, && skips the later reads, but every file is still deleted, so a
        // later init has to reopen them through open_files.
        complete = complete && load_file(files_[i], (*lists)[i], stop) == 0;
        delete files_[i];
        files_[i] = nullptr;
    }
    if (!complete) {
        qDebug() << "EnglishDictionary::init - stopped before the lists were read";
        return 0;
    }
    for (QSet<QByteArray> &set : *lists)
        set.squeeze();
    owned_ = std::move(lists);
    // The release store pairs with the acquire loads in contains and is_loaded, so a reader that
    // sees the pointer also sees the filled sets.
    lists_.store(owned_.get(), std::memory_order_release);
    return 0;
}

bool EnglishDictionary::open_files()
{
    for (int i = 0; i < kLists; ++i) {
        // A file left by an earlier call is deleted before a fresh one is opened; after a failure,
        // the files opened so far stay until the next call or the destructor.
        delete files_[i];
        const QString path = QStringLiteral(":/wp-learning/en-dict") + QLatin1String(kListNames[i]);
        files_[i] = new (std::nothrow) QFile(path);
        if (!files_[i] || !files_[i]->open(QIODevice::ReadOnly | QIODevice::Text)) {
            delete files_[i];
            files_[i] = nullptr;
            qCritical().noquote() << "EnglishDictionary::open_files - failed for file: " + path;
            return false;
        }
    }
    return true;
}

int EnglishDictionary::load_file(QFile *file, QSet<QByteArray> &set, const bool *stop)
{
    if (!file)
        return 0;
    while (!file->atEnd()) {
        if (stop_requested(stop)) {
            file->close();
            return -1;
        }
        const QByteArray raw = file->readLine();
        if (raw.isEmpty())
            continue;
        // Most lines are plain ASCII: lower-cased and trimmed as bytes.
        if (std::all_of(raw.cbegin(), raw.cend(), [](char c) { return uchar(c) < 0x80; })) {
            // left(255) cuts at 255 bytes, and then trimmed() removes the line end and surrounding
            // blanks.
            const QByteArray word = raw.toLower().left(255).trimmed();
            if (!word.isEmpty())
                set.insert(word);
            continue;
        }
        const QString line = QString::fromUtf8(raw);
        // UTF-8 throughout, like every other word list of the program.
        QByteArray bytes = line.toLower().toUtf8().left(255);
        if (bytes.endsWith('\n'))
            bytes.chop(1);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.isEmpty())
            continue;
        const QString word = QString::fromUtf8(bytes).trimmed();
        if (!word.isEmpty())
            set.insert(word.toLower().toUtf8());
    }
    file->close();
    return 0;
}

bool EnglishDictionary::contains(const QString &word, const QString &variant) const
{
    const Lists *lists = lists_.load(std::memory_order_acquire);
    if (!lists || word.isEmpty())
        return false;
    const QByteArray key = word.toLower().toUtf8();
    if ((*lists)[0].contains(key))
        return true;
    // For "UK", i is 3 and list 4, en.UK.diff, is searched; a code not in the table gives false.
    for (int i = 0; i < kLists - 1; ++i) {
        if (variant == QLatin1String(kVariantCodes[i]))
            return (*lists)[i + 1].contains(key);
    }
    return false;
}
