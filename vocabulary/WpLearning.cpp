// Learning from texts: the learning object, the approval path and the
// learning runs into a topic.
#include "WpLearning.h"

#include "EnglishDictionary.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "Singleton.h"
#include "SpellingTokens.h"
#include "WordCompletionMap.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QVector>

#include <cerrno>
#include <new>

// The lambda handed to ProcessSingleton<WpLearning>::get gathers the preferences, English
// dictionary, personal dictionary, completion map and bundle path into one LearningServices; new
// (std::nothrow) yields null instead of throwing when allocation fails.
WpLearning *WpLearning::instance()
{
    return ProcessSingleton<WpLearning>::get([] {
        LearningServices services;
        services.prefs = OPreferences::instance();
        services.dictionary = EnglishDictionary::instance();
        services.personal = PersonalDictionary::instance();
        services.prediction = WordCompletionMap::instance();
        services.data_dir = OPreferences::get_bundle_path();
        return new (std::nothrow) WpLearning(services);
    });
}

// The services are held by value, so their pointers are shared with the rest of the program; the
// defaulted destructor deletes none of them.
WpLearning::WpLearning(const LearningServices &services) : services_(services) {}

WpLearning::~WpLearning() = default;

// Empty when there are no preferences; callers store the result in dialect_ before a run, and
// is_known checks the dictionary against that stored value.
QString WpLearning::dialect() const
{
    return services_.prefs ? services_.prefs->get_english_dictionary() : QString();
}

// Gives -1 only when a dictionary exists and its init() reports -1; with no dictionary it gives 0,
// so a caller without word lists goes on.
int WpLearning::load_dictionary()
{
    if (services_.dictionary && services_.dictionary->init() == -1) {
        qCritical() << "WpLearning::init - failed EnglishDictionary load_dictionaries()";
        return -1;
    }
    return 0;
}

// Dictionary words of the current dialect_, all-digit words and numbers with a suffix count as
// known in every mode. In topic mode the check stops there, so a word from the personal dictionary
// or the approved list is still learned into a topic as new; on the approval path either one makes
// it known.
bool WpLearning::is_known(const QString &word, bool topic_mode) const
{
    if ((services_.dictionary && services_.dictionary->contains(word, dialect_))
        || is_all_numbers(word) || is_number_with_suffix(word))
        return true;
    if (topic_mode)
        return false;
    return (services_.personal && services_.personal->contains(word))
        || set_contains_lower(approved_words_, word);
}

// busy_ is set by BusyScope for the length of a learning run or topic rewrite; while it is set,
// callers get the message and stop.
bool WpLearning::check_not_busy(QString &message, const char *caller) const
{
    if (!busy_)
        return true;
    qDebug().noquote() << QStringLiteral("%1 - a learning run is in progress.").arg(QLatin1String(caller));
    message = QStringLiteral("Learning is in progress.\nTry again when it has finished.");
    return false;
}

// Shared refusal for names that is_safe_topic_name rejects; the message lists the characters the
// user may use.
bool WpLearning::check_topic_name(const QString &name, QString &message, const char *caller) const
{
    if (is_safe_topic_name(name))
        return true;
    qCritical().noquote() << QStringLiteral("%1 - refused a topic name that is not a plain file name.")
                                 .arg(QLatin1String(caller));
    message = QStringLiteral("The topic name is not valid.\nUse letters, digits, blanks, "
                             "underscores and hyphens.");
    return false;
}

// ---------------------------------------------------------------------------
// Learning from a text

int WpLearning::learn_from_text(CountMap &known_counts, CountMap &new_counts, const QString &text,
                                WordSet &learned, QStringList &learned_list, bool topic_mode)
{
    QStringList tokens;
    // Tokens are read in pairs: a word, then the token after it, whose punctuation decides
    // ends_phrase. With tokens w0 s0 w1 s1, w0 takes its phrase end from s0 and w1 from s1.
    split_text_to_tokens(normalise_learning_text(text), tokens);
    // Text that yields no tokens returns 0 before the dictionary is waited for and before anything
    // is written.
    if (tokens.isEmpty())
        return 0;
    // The word lists may still be loading in the background: they are
    // waited for, so that no known word is learned as new.
    if (services_.dictionary && !services_.dictionary->is_loaded())
        load_dictionary();

    // Set only when add_new_word reports a change, so the learned list is rewritten only when it
    // grew.
    bool learned_changed = false;
    QVector<LearnToken> words;
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &w = tokens.at(i);
        // A token that does not start with a letter or digit is skipped alone, without consuming
        // the token after it.
        if (w.isEmpty() || !is_letter_or_digit(w.at(0)))
            continue;
        LearnToken token;
        token.word = w;
        if (!is_known(w, topic_mode)) {
            // An unknown word with other characters is neither counted nor learned, and the token
            // after it is not consumed here; it is examined as a possible word on the next pass.
            if (has_non_alphanumeric(w)) {
                // Dropped: no phrase bridges it.
                if (!words.isEmpty())
                    words.last().ends_phrase = true;
                continue;
            }
            // The word is marked new even when add_new_word returns false, for example when it was
            // already in the learned set.
            token.is_new = true;
            if (add_new_word(learned, learned_list, w))
                learned_changed = true;
        }
        // The last token of the text has no follower, so its ends_phrase stays false; the q + 1 >=
        // m check below still ends its phrases.
        if (i + 1 < tokens.size()) {
            ++i;
            token.ends_phrase = has_phrase_punctuation(tokens.at(i));
        }
        words.append(token);
    }

    // Every word, and the two- and three-word phrases that no phrase end
    // interrupts, counted as new when a word of it is new.
    const int m = words.size();
    // Example with words A B C, only B new and no phrase ends: known_counts gets A and C;
    // new_counts gets B, "A B", "A B C" and "B C". A pair starts only where r has no phrase end,
    // and a triple only where the middle word has none either.
    for (int q = 0; q < m; ++q) {
        const LearnToken &r = words.at(q);
        increment_count(r.is_new ? new_counts : known_counts, r.word);
        if (r.ends_phrase || q + 1 >= m)
            continue;
        const LearnToken &next = words.at(q + 1);
        const QString pair = r.word + QLatin1Char(' ') + next.word;
        increment_count(r.is_new || next.is_new ? new_counts : known_counts, pair);
        if (next.ends_phrase || q + 2 >= m)
            continue;
        const LearnToken &third = words.at(q + 2);
        increment_count(r.is_new || next.is_new || third.is_new ? new_counts : known_counts,
                        pair + QLatin1Char(' ') + third.word);
    }

    // Topic runs never touch the approval list. learned_list_path_ is set only by
    // init_learned_files; before that, store_WP_HASH_MAP_to_file refuses the empty path with -1,
    // which this call does not check.
    if (!topic_mode && learned_changed)
        store_WP_HASH_MAP_to_file(learned, learned_list_path_);
    return 0;
}

// is_text = true makes the editor's string the text itself instead of a file name to open.
int WpLearning::learn_from_editor_text_to_topic(const QString &topic, QString &message, const QString &text)
{
    return learn_from_file_to_topic(topic, message, text, true);
}

int WpLearning::learn_from_file_to_topic(const QString &topic, QString &message,
                                         const QString &file_name_or_text, bool is_text)
{
    // Every refusal returns -1 with a message before busy_ is set: empty name, unsafe name, a run
    // in progress, then an empty file name or text.
    if (topic.isEmpty()) {
        qDebug() << "WpLearning::learn_from_file_to_topic - topic name is empty.";
        message = QStringLiteral("Topic name is empty. Select a valid topic.");
        return -1;
    }
    if (!check_topic_name(topic, message, "WpLearning::learn_from_file_to_topic")
        || !check_not_busy(message, "WpLearning::learn_from_file_to_topic"))
        return -1;
    if (file_name_or_text.isEmpty()) {
        qDebug() << "WpLearning::learn_from_file_to_topic - filenameOrText is empty.";
        message = is_text ? QStringLiteral("There's no text to learn from.\nProvide text in Orvane editor.")
                          : QStringLiteral("Filename is empty. Select a valid file.");
        return -1;
    }
    // BusyScope clears busy_ on every return below. dialect_ is refreshed so this run checks words
    // against the English variant chosen now.
    BusyScope busy(busy_);
    dialect_ = dialect();

    // The source is opened before the topic is touched: a file that cannot
    // be read leaves the topic as it was.
    QFile source;
    if (!is_text) {
        source.setFileName(file_name_or_text);
        if (!source.open(QIODevice::ReadOnly)) {
            qCritical().noquote() << QStringLiteral("WpLearning::learn_from_file_to_topic - open() failed for file: %1 %2")
                                         .arg(file_name_or_text, source.errorString());
            message = QStringLiteral("Failed to open the file");
            return -1;
        }
    }

    // A topic not yet in memory is read from its file or its backup, and ownership moves into
    // loaded_topics_. The reference taken below stays valid because std::map nodes do not move on
    // insertion.
    auto loaded = loaded_topics_.find(topic);
    if (loaded == loaded_topics_.end()) {
        std::unique_ptr<TopicData> data = read_topic(topic, "WpLearning::learn_from_file_to_topic");
        if (!data) {
            message = QStringLiteral("Failed to load the topic from file");
            return -1;
        }
        loaded = loaded_topics_.emplace(topic, std::move(data)).first;
    }
    TopicData &data = *loaded->second;
    // Used for the reported count: for example, 12 learned words before and 15 after reports 3.
    const int learned_before = data.learned_.size();

    // Receives the list output of add_new_word; topic runs keep only the set in data.learned_, so
    // this list is dropped.
    QStringList scratch;
    if (is_text) {
        learn_from_text(data.known_counts_, data.new_counts_, file_name_or_text, data.learned_, scratch, true);
    } else {
        // Line by line: no phrase spans two lines.
        while (!source.atEnd()) {
            // Bytes after a NUL are cut before UTF-8 decoding, so an embedded NUL ends the line's
            // text.
            QByteArray line = source.readLine();
            const int nul = line.indexOf('\0');
            if (nul >= 0)
                line.truncate(nul);
            if (!line.isEmpty())
                learn_from_text(data.known_counts_, data.new_counts_, QString::fromUtf8(line),
                                data.learned_, scratch, true);
        }
        source.close();
    }

    // -1 comes from opening or from the learned-word lines, and -2 from the count lines or the
    // final rename; each gets its own log line. The counts already added in memory stay in
    // loaded_topics_ either way.
    const int written = write_topic_file(data, topic_file_path(topic));
    if (written == -1) {
        qCritical().noquote() << QStringLiteral("WpLearning::learn_from_file_to_topic - store_learned_words_to_start_of_file failed for topic: %1")
                                     .arg(topic);
        message = QStringLiteral("Failed to store learned words to file");
        return -1;
    }
    if (written != 0) {
        qCritical().noquote() << QStringLiteral("WpLearning::learn_from_file_to_topic - store_lmap_to_file failed for topic: %1")
                                     .arg(topic);
        message = QStringLiteral("Failed to store to file");
        return -1;
    }
    // qMax keeps the reported number from going below zero.
    const int grown = qMax(0, data.learned_.size() - learned_before);
    message = QStringLiteral("Learning completed successfully.\nThere are %1 new words learned.\n\n").arg(grown);
    return 0;
}

// ---------------------------------------------------------------------------
// The approval path

int WpLearning::init_learned_files(const bool *stop, bool skip_dictionary)
{
    // Returns 0 when the lists are already read or stop is set; stop is checked again after the
    // dictionary load. lists_initialised_ is set only at the end, so a stopped or failed call can
    // simply be repeated.
    if (lists_initialised_ || (stop && *stop))
        return 0;
    if (services_.data_dir.isEmpty()) {
        qCritical() << "WpLearning::init - no data directory: learned words are not kept";
        return -1;
    }
    const QDir data(services_.data_dir);
    // Learning/u and Learning/f, along with Learning itself, must exist; the two word-list files
    // below go directly into Learning.
    if (!data.mkpath(QStringLiteral("Learning/u"))) {
        qCritical().noquote() << "WpLearning::init - failed to create learning user directory: "
                                     + data.filePath(QStringLiteral("Learning/u"));
        return -1;
    }
    if (!data.mkpath(QStringLiteral("Learning/f"))) {
        qCritical().noquote() << "WpLearning::init - failed to create learning files directory: "
                                     + data.filePath(QStringLiteral("Learning/f"));
        return -1;
    }
    if (!skip_dictionary && load_dictionary() == -1)
        return -1;
    if (stop && *stop)
        return 0;
    // Both paths are set before loading. A list file that does not exist loads as empty, so the
    // first run starts with empty lists.
    const QString learning = data.filePath(QStringLiteral("Learning"));
    learned_list_path_ = learning + QStringLiteral("/learned.txt");
    approved_list_path_ = learning + QStringLiteral("/approved.txt");
    if (load_file_to_WP_HASH_MAP(learned_list_path_, learned_words_, learned_list_) == -1) {
        qCritical().noquote() << "WpLearning::init - failed to load learned file: " + learned_list_path_;
        return -1;
    }
    if (load_file_to_WP_HASH_MAP(approved_list_path_, approved_words_, approved_list_) == -1) {
        qCritical().noquote() << "WpLearning::init - failed to load learned file: " + approved_list_path_;
        return -1;
    }
    // lists_initialised_ is set before pruning because prune_learned_words writes its files only
    // when it is true.
    dialect_ = dialect();
    lists_initialised_ = true;
    prune_learned_words();
    return 0;
}

int WpLearning::approve_text(WordCompletionMap *map, const QString &text)
{
    // The stop flag is a local false, so this init cannot be cancelled. A failed init leaves
    // lists_initialised_ false, and the next approval tries again.
    dialect_ = dialect();
    if (!lists_initialised_) {
        const bool stop = false;
        init_learned_files(&stop, false);
    }
    CountMap known;
    CountMap scratch;
    // New words go into learned_words_ and learned_list_, and learn_from_text saves that list.
    // Only phrases made entirely of known words reach the prediction; counts holding a new word
    // land in scratch and are dropped.
    learn_from_text(known, scratch, text, learned_words_, learned_list_, false);
    push_words_to_prediction(known, map);
    return 0;
}

// Moves every learned word that is now known, for example after a dialect change, into
// approved_words_. Erasing through the returned iterator keeps the loop valid.
void WpLearning::prune_learned_words()
{
    if (learned_words_.isEmpty())
        return;
    bool moved = false;
    for (auto it = learned_words_.begin(); it != learned_words_.end();) {
        const QString word = *it;
        if (is_known(word, false)) {
            it = learned_words_.erase(it);
            approved_words_.insert(word);
            moved = true;
        } else {
            ++it;
        }
    }
    // Both files are rewritten only when a word moved and the paths have been set by
    // init_learned_files.
    if (moved && lists_initialised_) {
        store_WP_HASH_MAP_to_file(learned_words_, learned_list_path_);
        store_WP_HASH_MAP_to_file(approved_words_, approved_list_path_);
    }
}

// Only the keys matter; their counts are not read. A key the map already completes is skipped.
// Otherwise a line of key and weight is loaded: "red fox" becomes "red fox 1000", and "fox"
// becomes "fox 3000". The result is returned through keep_result and release_results before the
// choice, on both paths.
int WpLearning::push_words_to_prediction(const CountMap &counts, WordCompletionMap *map)
{
    if (!map)
        return 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const QString &key = it.key();
        StringItemList *found = map->completion_words_from_gen(key);
        const bool offered = found && !found->isEmpty();
        map->keep_result(found);
        map->release_results();
        if (offered)
            continue;
        const bool phrase = key.contains(QLatin1Char(' '));
        map->load_new_line_to_prediction(key + (phrase ? QStringLiteral(" 1000") : QStringLiteral(" 3000")));
    }
    return 0;
}
