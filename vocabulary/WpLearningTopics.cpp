// Topics: their files, and creating, loading, using, deleting, importing and
// exporting them.
#include "WpLearning.h"

#include "EnglishDictionary.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "SpellingTokens.h"
#include "WordCompletionMap.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <new>

namespace {

// A topic lives in topics_dir as name plus this extension; its backup is that path plus
// kBackupExtension.
const QString kTopicExtension = QStringLiteral(".ovtopic");
const QString kBackupExtension = QStringLiteral(".kept");
// The longest line texts written (before the CR LF): a learned word with its
// marker, and a count line. A longer line is not written rather than cut.
constexpr int kLearnedLineBytes = 69;
// Also the limit for each word of a list written by store_WP_HASH_MAP_to_file.
constexpr int kCountLineBytes = 253;
// The longest line read from a topic or word-list file; longer ones are
// skipped (nothing this program writes comes near).
constexpr qint64 kReadLineBytes = 1024;

// std::sort on QString compares UTF-16 code units and is case-sensitive, so "Zebra" sorts before
// "apple"; the fixed order makes the written file the same for the same content.
QStringList sorted_keys(const CountMap &counts)
{
    QStringList keys = counts.keys();
    std::sort(keys.begin(), keys.end());
    return keys;
}

// The same ordering for a word set, used for learned-word lines, word lists and the Topics page.
QStringList sorted_words(const WordSet &words)
{
    QStringList list = words.values();
    std::sort(list.begin(), list.end());
    return list;
}

// Reads the next line of at most kReadLineBytes bytes, cut at its first NUL
// and without its line end. A longer line is skipped whole (with a log line
// naming the caller) and *skipped is set.
QByteArray read_line(QFile &file, bool *skipped, const char *caller)
{
    // A chunk that reaches kReadLineBytes without a newline is taken as an overlong line. The loop
    // discards following chunks until one ends in a newline, so the next call starts on a fresh
    // line. A final line of that length with no newline at the end of the file is also skipped.
    QByteArray line = file.readLine(kReadLineBytes + 1);
    *skipped = false;
    if (line.size() >= kReadLineBytes && !line.endsWith('\n')) {
        while (!file.atEnd() && !file.readLine(kReadLineBytes + 1).endsWith('\n')) {
        }
        qDebug().noquote() << QStringLiteral("%1 - skipped a line longer than %2 bytes in: %3")
                                  .arg(QLatin1String(caller)).arg(kReadLineBytes).arg(file.fileName());
        *skipped = true;
        return QByteArray();
    }
    // Text after a NUL is dropped, so the caller's UTF-8 decoding never sees it.
    const int nul = line.indexOf('\0');
    if (nul >= 0)
        line.truncate(nul);
    return line;
}

// Writes one line with CR LF; false on a short write.
bool write_line(QIODevice &file, const QByteArray &text)
{
    // Comparing the byte count written with the line's size catches both a short write and the -1
    // of an error.
    const QByteArray line = text + "\r\n";
    return file.write(line) == line.size();
}

} // namespace

// "Birds" and "my topic" pass. ".hidden", "a..b", "a/b", "a\b" and a name holding a control
// character are refused, so the name cannot leave the topics folder or hide a file.
bool is_safe_topic_name(const QString &name)
{
    if (name.isEmpty() || name.startsWith(QLatin1Char('.')) || name.contains(QLatin1String("..")))
        return false;
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            return false;
    }
    return true;
}

QString WpLearning::topics_dir() const
{
    // Without a data directory nothing is kept: never a folder relative to
    // the working directory or at the root.
    if (services_.data_dir.isEmpty())
        return QString();
    // No separator is added after data_dir; it is used exactly as the services give it.
    return services_.data_dir + QStringLiteral("/Learning/topics");
}

// "Birds" becomes data_dir/Learning/topics/Birds.ovtopic. Callers treat an empty result as a
// refused name or a missing data directory.
QString WpLearning::topic_file_path(const QString &name) const
{
    if (!is_safe_topic_name(name) || topics_dir().isEmpty())
        return QString();
    return topics_dir() + QLatin1Char('/') + name + kTopicExtension;
}

// The pointer is not owned and stays valid only while the entry is in loaded_topics_; delete_topic
// erasing the entry frees it.
const TopicData *WpLearning::loaded_topic(const QString &name) const
{
    const auto found = loaded_topics_.find(name);
    return found == loaded_topics_.end() ? nullptr : found->second.get();
}

// ---------------------------------------------------------------------------
// Topic files

int WpLearning::load_topic_data_from_file(TopicData *topic, const QString &path)
{
    QFile file(path);
    // A missing or empty file is an empty topic.
    if (file.size() == 0)
        return 0;
    // Read-only: a file this program may not write is still read in full.
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "WpLearning::load_topic_data_from_file - open() failed for file: " + path;
        return -1;
    }
    // Skipped, blank and unparsable lines are all dropped; parse_topic_line's result is not
    // checked, so the load still returns 0.
    while (!file.atEnd()) {
        bool skipped = false;
        const QByteArray line = read_line(file, &skipped, "WpLearning::load_topic_data_from_file");
        const QString text = QString::fromUtf8(line).trimmed();
        if (!text.isEmpty())
            parse_topic_line(topic, text);
    }
    return 0;
}

// Splits at the last blank: "heron L" adds the learned word heron, and "red heron 4" gives "red
// heron" the count 4. With no blank, or a blank only in first place, the line is refused. Any tail
// starting with L marks a learned word. A count line lands in new_counts_ when the learned words
// read so far include one of its words; files list learned words first, so all of them are known
// by then. A repeated key moves to the last line's map and count.
int WpLearning::parse_topic_line(TopicData *topic, const QString &line)
{
    const int blank = line.lastIndexOf(QLatin1Char(' '));
    if (blank <= 0)
        return -1;
    const QString key = line.left(blank);
    const QStringRef tail = line.midRef(blank + 1);
    if (tail.startsWith(QLatin1Char('L'))) {
        topic->learned_.insert(key);
        return 0;
    }
    bool ok = false;
    const qint32 count = tail.toInt(&ok, 10);
    if (!ok)
        return -1;
    if (any_word_in_set(topic, key)) {
        topic->known_counts_.remove(key);
        topic->new_counts_.insert(key, count);
    } else {
        topic->new_counts_.remove(key);
        topic->known_counts_.insert(key, count);
    }
    return 0;
}

// The key is split by split_text_to_tokens and each token is looked up in learned_; the first
// match ends the search. Both an empty set and an empty key give false at once.
bool WpLearning::any_word_in_set(const TopicData *topic, const QString &key)
{
    if (topic->learned_.isEmpty() || key.isEmpty())
        return false;
    QStringList tokens;
    split_text_to_tokens(key, tokens);
    for (const QString &token : qAsConst(tokens)) {
        if (topic->learned_.contains(token))
            return true;
    }
    return false;
}

int WpLearning::store_learned_words_to_start_of_file(const TopicData &topic, QIODevice &file)
{
    // "word L" is the word plus two bytes, so a word of 67 bytes gives 69 and is written, while
    // one of 68 gives 70 and is skipped.
    for (const QString &word : sorted_words(topic.learned_)) {
        const QByteArray text = word.toUtf8() + " L";
        if (text.size() > kLearnedLineBytes) {
            qDebug() << "WpLearning::store_learned_words_to_start_of_file - skipped a learned word of"
                     << word.toUtf8().size() << "bytes";
            continue;
        }
        if (!write_line(file, text)) {
            qCritical() << "WpLearning::store_learned_words_to_start_of_file - write failed:" << file.errorString();
            return -1;
        }
    }
    return 0;
}

int WpLearning::store_lmap_to_file(const CountMap &counts, QIODevice &file)
{
    // A line is the key, a blank and the count, as in "red fox 12"; the longest allowed is
    // kCountLineBytes bytes before CR LF.
    for (const QString &key : sorted_keys(counts)) {
        const QByteArray text = key.toUtf8() + ' ' + QByteArray::number(counts.value(key));
        if (text.size() > kCountLineBytes) {
            qDebug() << "WpLearning::store_lmap_to_file - skipped a count line of" << text.size() << "bytes";
            continue;
        }
        if (!write_line(file, text)) {
            qCritical() << "WpLearning::store_lmap_to_file - write failed:" << file.errorString();
            return -1;
        }
    }
    return 0;
}

// QSaveFile writes to a temporary file and replaces the target only on commit(), so each early
// return leaves the old topic file in place. Known and new counts are written as one sorted block,
// and parse_topic_line splits them again on reading by the learned words.
int WpLearning::write_topic_file(const TopicData &topic, const QString &path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << "WpLearning::write_topic_file - open() failed for file: " + path + " "
                                     + file.errorString();
        return -1;
    }
    if (store_learned_words_to_start_of_file(topic, file) == -1)
        return -1;
    CountMap merged;
    merge_counts(merged, topic.known_counts_);
    merge_counts(merged, topic.new_counts_);
    // commit() misses a failure of the last buffered write (a full disk)
    // and would put the part written in the topic's place: flushed and
    // checked here, before the backup is touched.
    if (store_lmap_to_file(merged, file) == -1 || !file.flush())
        return -2;
    // The previous version becomes the backup; the topic file is replaced
    // in one rename and never absent.
    if (QFile::exists(path)) {
        // An old backup is removed before the copy, because QFile::copy does not overwrite. A
        // failed copy is only logged, and the commit still goes ahead.
        const QString backup = path + kBackupExtension;
        if (QFile::exists(backup)) {
            QFile::remove(backup);
            delay_processing_events(10);
        }
        if (!QFile::copy(path, backup))
            qCritical().noquote() << "WpLearning::write_topic_file - failed to keep the backup: " + backup;
        delay_processing_events(10);
    }
    if (!file.commit()) {
        qCritical().noquote() << "WpLearning::write_topic_file - failed to replace file: " + path + " "
                                     + file.errorString();
        return -2;
    }
    return 0;
}

// Refuses unsafe names, a run in progress and topics not in memory. The two write failures give
// the same -1 and differ only in their log line.
int WpLearning::save_topic(const QString &name)
{
    QString message;
    if (!check_topic_name(name, message, "WpLearning::save_topic") || !check_not_busy(message, "WpLearning::save_topic"))
        return -1;
    const TopicData *topic = loaded_topic(name);
    if (!topic)
        return -1;
    BusyScope busy(busy_);
    const QString path = topic_file_path(name);
    const int written = write_topic_file(*topic, path);
    if (written == -1) {
        qCritical().noquote() << "WpLearning::save_topic - store_learned_words_to_start_of_file() failed for file: " + path;
        return -1;
    }
    if (written != 0) {
        qCritical().noquote() << "WpLearning::save_topic - store_lmap_to_file() failed for file: " + path;
        return -1;
    }
    return 0;
}

// One word per line in sorted order. Empty words, and words over kCountLineBytes bytes, are left
// out. Through QSaveFile, the previous list survives any failure before commit.
int WpLearning::store_WP_HASH_MAP_to_file(const WordSet &words, const QString &path)
{
    QSaveFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly)) {
        qCritical().noquote() << "WpLearning::store_WP_HASH_MAP_to_file - open() failed for file: " + path;
        return -1;
    }
    for (const QString &word : sorted_words(words)) {
        const QByteArray bytes = word.toUtf8();
        if (bytes.isEmpty())
            continue;
        if (bytes.size() > kCountLineBytes) {
            qDebug() << "WpLearning::store_WP_HASH_MAP_to_file - skipped a word of" << bytes.size() << "bytes";
            continue;
        }
        if (!write_line(file, bytes)) {
            qCritical().noquote() << "WpLearning::store_WP_HASH_MAP_to_file - storageFile.write failed for file: " + path;
            return -1;
        }
    }
    // flush() first: commit() misses a failure of the last buffered write.
    if (!file.flush() || !file.commit()) {
        qCritical().noquote() << "WpLearning::store_WP_HASH_MAP_to_file - failed to replace file: " + path;
        return -1;
    }
    return 0;
}

// A missing file gives 0 with nothing added. Entries are added to what words and list already
// hold, since neither is cleared, and words with non-alphanumeric characters are dropped.
int WpLearning::load_file_to_WP_HASH_MAP(const QString &path, WordSet &words, QStringList &list)
{
    QFile file(path);
    if (!file.exists())
        return 0;
    if (!file.open(QIODevice::ReadOnly)) {
        qCritical().noquote() << "WpLearning::load_file_to_WP_HASH_MAP - open() failed for file: " + path;
        return -1;
    }
    while (!file.atEnd()) {
        bool skipped = false;
        const QString word = QString::fromUtf8(read_line(file, &skipped, "WpLearning::load_file_to_WP_HASH_MAP")).trimmed();
        if (!word.isEmpty() && !has_non_alphanumeric(word))
            add_new_word(words, list, word);
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Topics

int WpLearning::init(const bool *stop, bool skip_dictionary)
{
    // Same shape as init_learned_files: done or stopped gives 0, and stop is checked again after
    // the dictionary load. initialised_ is set last, so a failed or stopped call can be repeated.
    if (initialised_ || (stop && *stop))
        return 0;
    if (topics_dir().isEmpty() || !QDir().mkpath(topics_dir())) {
        qCritical().noquote() << "WpLearning::init - failed to create learning topics subdirectory: "
                                     + (topics_dir().isEmpty() ? QStringLiteral("(no data directory)")
                                                               : topics_dir());
        return -1;
    }
    if (!skip_dictionary && load_dictionary() == -1)
        return -1;
    if (stop && *stop)
        return 0;
    if (!QFileInfo(topics_dir()).isDir()) {
        qCritical() << "WpLearning::init - failed to cd to topicsDir";
        return -1;
    }
    dialect_ = dialect();
    prune_learned_words();
    initialised_ = true;
    return 0;
}

std::unique_ptr<TopicData> WpLearning::read_topic(const QString &name, const char *caller)
{
    // A failed allocation returns null and is logged with the caller's name, like the read
    // failures below.
    std::unique_ptr<TopicData> data(new (std::nothrow) TopicData());
    if (!data) {
        qCritical().noquote() << QStringLiteral("%1 - failed to alloc TopicData for topic: %2").arg(QLatin1String(caller), name);
        return nullptr;
    }
    const QString path = topic_file_path(name);
    // load_topic_data_from_file fails only when the file exists and cannot be opened; a missing or
    // empty topic file reads as an empty topic, and the backup is not consulted.
    if (load_topic_data_from_file(data.get(), path) == 0)
        return data;
    qCritical().noquote() << QStringLiteral("%1 - load_topic_data_from_file() failed for file: %2").arg(QLatin1String(caller), path);
    // The backup stands in only when there is one: a topic file that cannot
    // be read is not an empty topic.
    *data = TopicData();
    if (QFile::exists(path + kBackupExtension)
        && load_topic_data_from_file(data.get(), path + kBackupExtension) == 0)
        return data;
    qCritical().noquote() << QStringLiteral("%1 - open() failed for file: %2").arg(QLatin1String(caller), path + kBackupExtension);
    return nullptr;
}

// Names come in file-name order, ignoring case, with the extension cut off; a name that
// is_safe_topic_name refuses is left out of the list.
QStringList WpLearning::get_list_of_topics()
{
    QStringList names;
    if (topics_dir().isEmpty())
        return names;
    const QStringList files = QDir(topics_dir()).entryList(QStringList{QLatin1Char('*') + kTopicExtension},
                                                           QDir::Files, QDir::Name | QDir::IgnoreCase);
    for (const QString &file : files) {
        const QString name = file.left(file.size() - kTopicExtension.size());
        if (is_safe_topic_name(name))
            names.append(name);
    }
    return names;
}

// The trimmed name is checked and used. NewOnly makes the open fail if the file appeared since the
// exists() check, so an existing topic is never emptied. If TopicData cannot be allocated, the
// empty file remains and is read later like any other topic.
bool WpLearning::add_new_topic(const QString &name, QString &message)
{
    const QString trimmed = name.trimmed();
    if (trimmed.isEmpty()) {
        message = QStringLiteral("The Topic name is empty:\n") + name;
        return false;
    }
    if (!check_topic_name(trimmed, message, "WpLearning::add_new_topic"))
        return false;
    const QString path = topic_file_path(trimmed);
    if (QFile::exists(path) || loaded_topics_.count(trimmed)) {
        message = QStringLiteral("This topic name is already used.\n\nTo create a new topic, provide a new topic name.");
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        qCritical().noquote() << "WpLearning::add_new_topic - open() failed for file: " + path;
        message = QStringLiteral("Failed to open the topic filename\non storage due to system error.");
        return false;
    }
    file.close();
    std::unique_ptr<TopicData> data(new (std::nothrow) TopicData());
    if (data)
        loaded_topics_.emplace(trimmed, std::move(data));
    if (topics_page_)
        topics_page_->refresh_topics_list();
    message = QStringLiteral("This new empty Topic was successfully created.\n\nNext, learn to the Topic "
                             "from file or from Orvane's\ntext, and further load it for usage.");
    return true;
}

// Always returns 0, and message is never set. With no topic files, topics_loaded_ stays false, so
// a later call looks again. The topics in use come from a newline-separated preference; names that
// did not load are dropped, and store_topics_in_use writes the pruned list back.
int WpLearning::load_all_topics(QString &message)
{
    Q_UNUSED(message)
    if (topics_loaded_)
        return 0;
    const QStringList names = get_list_of_topics();
    if (names.isEmpty())
        return 0;
    for (const QString &name : names) {
        if (loaded_topics_.count(name))
            continue;
        // An unreadable topic is logged and left out; the others load.
        std::unique_ptr<TopicData> data = read_topic(name, "WpLearning::load_all_topics");
        if (data)
            loaded_topics_.emplace(name, std::move(data));
    }
    const QStringList in_use = services_.prefs
        ? services_.prefs->get_topics_in_use().split(QLatin1Char('\n')) : QStringList();
    for (const QString &part : in_use) {
        const QString name = part.trimmed();
        auto found = loaded_topics_.find(name);
        if (!name.isEmpty() && found != loaded_topics_.end())
            topics_in_use_[name] = found->second.get();
    }
    store_topics_in_use();
    topics_loaded_ = true;
    return 0;
}

// The value is each in-use name followed by a newline, such as "Birds\nTrees\n", in std::map key
// order.
void WpLearning::store_topics_in_use()
{
    if (!services_.prefs)
        return;
    QString value;
    for (const QString &name : list_loaded_topics(false))
        value += name + QLatin1Char('\n');
    services_.prefs->set_topics_in_use(value);
    services_.prefs->sync();
}

// Does nothing until the prediction store exists and reports ready; known counts are pushed before
// new ones.
void WpLearning::push_topic(const TopicData &topic)
{
    if (!services_.prediction || !services_.prediction->is_ready())
        return;
    if (!topic.known_counts_.isEmpty())
        push_words_to_prediction(topic.known_counts_, services_.prediction);
    if (!topic.new_counts_.isEmpty())
        push_words_to_prediction(topic.new_counts_, services_.prediction);
}

// The topic must already be in loaded_topics_; topics_in_use_ keeps a pointer to the TopicData
// that map owns. The topic is pushed at once, and the preference is rewritten.
int WpLearning::push_topic_to_use(const QString &name, QString &message)
{
    const auto loaded = loaded_topics_.find(name);
    if (loaded == loaded_topics_.end()) {
        message = QStringLiteral("System error. Failed to find Topic \"%1\".").arg(name);
        return -1;
    }
    if (topics_in_use_.count(name)) {
        message = QStringLiteral("This topic is already in use.");
        return -1;
    }
    topics_in_use_[name] = loaded->second.get();
    push_topic(*loaded->second);
    store_topics_in_use();
    return 0;
}

// erase returns the number of entries removed, so zero means the name was not in use. The loaded
// check comes after the entry is already gone.
int WpLearning::remove_topic_from_use(const QString &name, QString &message)
{
    if (!topics_in_use_.erase(name)) {
        message = QStringLiteral("System error. Failed to find topic inUse \"%1\".").arg(name);
        return -1;
    }
    if (!loaded_topics_.count(name)) {
        message = QStringLiteral("System error. Failed to find Topic \"%1\".").arg(name);
        return -1;
    }
    store_topics_in_use();
    return 0;
}

// Loads every topic on first use, which also fills topics_in_use_ from the preference, then pushes
// each topic in use in name order.
int WpLearning::push_topics_in_use_to_prediction()
{
    if (!topics_loaded_) {
        QString message;
        if (load_all_topics(message) == -1) {
            qCritical().noquote() << "WpLearning::push_topics_in_use_to_prediction - load_all_topics() failed with error message: "
                                         + message;
            return -1;
        }
    }
    for (const auto &entry : topics_in_use_)
        push_topic(*entry.second);
    return 0;
}

// Checks the topics in use, not the loaded ones.
bool WpLearning::has_topic(const QString &name) const
{
    return topics_in_use_.count(name) != 0;
}

// With loaded_only false, every in-use name is returned; with true, only those also present in
// loaded_topics_.
QStringList WpLearning::list_loaded_topics(bool loaded_only) const
{
    QStringList names;
    for (const auto &entry : topics_in_use_) {
        if (!loaded_only || loaded_topics_.count(entry.first))
            names.append(entry.first);
    }
    return names;
}

int WpLearning::delete_topic(const QString &name)
{
    QString message;
    if (!check_topic_name(name, message, "WpLearning::delete_topic") || !check_not_busy(message, "WpLearning::delete_topic"))
        return -1;
    // Leaving use comes first, so topics_in_use_ never holds a pointer to the TopicData that the
    // erase below frees.
    if (has_topic(name))
        remove_topic_from_use(name, message);
    loaded_topics_.erase(name);
    const QString path = topic_file_path(name);
    // The name was already checked, so an empty path here means there is no data directory; the
    // in-memory entry is gone by then.
    if (path.isEmpty())
        return -1;
    // The topic file, its backup and a same-named file under Documents/Inbox are removed when
    // present; the return is 0 whether or not each removal succeeds.
    const QString inbox = services_.data_dir + QStringLiteral("/Documents/Inbox/") + name + kTopicExtension;
    for (const QString &file : {path, path + kBackupExtension, inbox}) {
        if (QFile::exists(file))
            QFile::remove(file);
    }
    return 0;
}

int WpLearning::import_topic(const QString &path, QString &message)
{
    // baseName stops at the first dot, so "birds.v2.ovtopic" imports as the topic "birds".
    const QString name = QFileInfo(path).baseName();
    if (!check_topic_name(name, message, "WpLearning::import_topic"))
        return -1;
    const QString destination = topic_file_path(name);
    if (QFile::exists(destination) || loaded_topics_.count(name)) {
        message = QStringLiteral("Topic \"%1\" is already existing.\nTo re-import, first delete it.").arg(name);
        return -1;
    }
    // QFile::copy does not overwrite, and the checks above already refused an existing topic.
    if (!QFile::copy(path, destination)) {
        message = QStringLiteral("Failed to copy Topic \"%1\".").arg(name);
        return -1;
    }
    // The copy is the program's own, whatever the source's permissions.
    QFile::setPermissions(destination, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser);
    // Before topics are loaded, the copied file is read later by load_all_topics. After that, it
    // is read now, and on failure the copy is removed. Either way the topic is not put into use.
    if (!topics_loaded_)
        return 0;
    std::unique_ptr<TopicData> data(new (std::nothrow) TopicData());
    if (!data) {
        QFile::remove(destination);
        message = QStringLiteral("System is low on memory.\n Close unused applications i.e. browsers.");
        return -1;
    }
    if (load_topic_data_from_file(data.get(), destination) == -1) {
        QFile::remove(destination);
        message = QStringLiteral("Failed to load imported Topic \"%1\".").arg(name);
        return -1;
    }
    loaded_topics_.emplace(name, std::move(data));
    return 0;
}

int WpLearning::export_topic(const QString &name, QString &message)
{
    if (!check_topic_name(name, message, "WpLearning::export_topic"))
        return -1;
    // desktop_dir_, when set, replaces the user's desktop. Refusals follow in order: no folder, no
    // topic file, a file of that name already at the destination, then a failed copy.
    QString desktop = desktop_dir_.isEmpty()
        ? QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) : desktop_dir_;
    // A missing desktop folder is created; when it cannot be, the home
    // folder takes the export.
    if (!desktop.isEmpty() && !QDir().mkpath(desktop)) {
        qCritical().noquote() << "WpLearning::export_topic - failed to create the desktop folder: " + desktop;
        desktop = QDir::homePath();
    }
    if (desktop.isEmpty()) {
        message = QStringLiteral("Failed to detect Desktop location.");
        return -1;
    }
    const QString source = topic_file_path(name);
    if (!QFile::exists(source)) {
        message = QStringLiteral("Topic \"%1\" is not existing.").arg(name);
        return -1;
    }
    const QString destination = desktop + QLatin1Char('/') + name + kTopicExtension;
    if (QFile::exists(destination)) {
        message = QStringLiteral("Topic \"%1\" is already at your Desktop.\nMove it to another locatation\n"
                                 "to allow re-export.").arg(name);
        return -1;
    }
    if (!QFile::copy(source, destination)) {
        message = QStringLiteral("Failed to copy Topic \"%1\".").arg(name);
        return -1;
    }
    return 0;
}

QStringList WpLearning::get_list_of_learned_words_for_topic(const QString &name)
{
    if (!topics_loaded_) {
        QString message;
        if (load_all_topics(message) == -1) {
            qCritical().noquote() << "WpLearning::get_list_of_learned_words_for_topic - load_all_topics() failed for topic: "
                                         + name + " with error message: " + message;
            return QStringList();
        }
    }
    const TopicData *topic = loaded_topic(name);
    if (!topic)
        return QStringList();
    // Sorted like the topic file; an empty word, if the set holds one, is removed from the list.
    QStringList words = sorted_words(topic->learned_);
    words.removeAll(QString());
    return words;
}

// While busy, it returns without a word. Deleting "heron" removes it from the learned set and
// drops every new count whose tokens include it, such as "heron", "grey heron" and "heron nest";
// known counts are untouched. Nothing is written here, so the topic file changes only at its next
// save.
void WpLearning::delete_learned_word(const QString &word, const QString &topic)
{
    QString message;
    if (!check_not_busy(message, "WpLearning::delete_learned_word"))
        return;
    const auto found = loaded_topics_.find(topic);
    if (found == loaded_topics_.end() || !found->second->learned_.remove(word))
        return;
    CountMap &counts = found->second->new_counts_;
    for (auto it = counts.begin(); it != counts.end();) {
        QStringList tokens;
        split_text_to_tokens(it.key(), tokens);
        if (tokens.contains(word))
            it = counts.erase(it);
        else
            ++it;
    }
}
