#ifndef QUILLORY_VOCABULARY_WPLEARNING_H
#define QUILLORY_VOCABULARY_WPLEARNING_H

#include "LearningText.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <map>
#include <memory>

class EnglishDictionary;
class OPreferences;
class PersonalDictionary;
class WordCompletionMap;

// One topic in memory: the new words met while learning into it, and the
// counts of the words and phrases made only of known words and of those that
// hold a new word.
struct TopicData
{
    WordSet learned_;
    CountMap known_counts_;
    CountMap new_counts_;
};

// One word of a text being learned.
struct LearnToken
{
    QString word;
    bool ends_phrase = false; // no phrase continues past this word
    bool is_new = false;
};

// What the Topics page offers the learning object: a new topic was created.
class TopicsPage
{
public:
    virtual ~TopicsPage() = default;
    virtual void refresh_topics_list() = 0;
};

// What learning works with. Every pointer may be null in a test that does
// not need it; the data directory holds "Learning/".
struct LearningServices
{
    OPreferences *prefs = nullptr;            // English variant, topics in use
    EnglishDictionary *dictionary = nullptr;  // known words
    PersonalDictionary *personal = nullptr;   // known words of the approval path
    WordCompletionMap *prediction = nullptr;  // where topics in use are fed
    QString data_dir;
};

// A topic name that stays inside the topics folder when it becomes a file
// name: not empty, no "/", "\", "..", leading dot or control character.
bool is_safe_topic_name(const QString &name);

// Learns the words a user writes or reads that the English dictionary does
// not know, with the two- and three-word phrases around them, into named
// topics kept in topic files ("Learning/topics/<name>.ovtopic", with a
// ".kept" backup of the previous version); feeds the topics in use to the
// prediction store. Also the approval path: learns from approved text into
// the learned-word list and feeds its known phrases to the prediction.
//
// GUI thread only. Operations that face the user return 0 or -1 (or a bool)
// and hand a message back for the calling page to show.
class WpLearning
{
public:
    // The process-wide object over the process-wide services.
    static WpLearning *instance();

    explicit WpLearning(const LearningServices &services);
    ~WpLearning();
    WpLearning(const WpLearning &) = delete;
    WpLearning &operator=(const WpLearning &) = delete;

    // The page told when a topic was created (none before the pages exist).
    void set_topics_page(TopicsPage *page) { topics_page_ = page; }
    TopicsPage *topics_page() const { return topics_page_; }
    // Where exported topics go; the user's desktop unless set (tests).
    void set_desktop_dir(const QString &dir) { desktop_dir_ = dir; }

    // ---- Learning ----------------------------------------------------------
    int init_learned_files(const bool *stop, bool skip_dictionary);
    int learn_from_text(CountMap &known_counts, CountMap &new_counts, const QString &text,
                        WordSet &learned, QStringList &learned_list, bool topic_mode);
    int learn_from_file_to_topic(const QString &topic, QString &message,
                                 const QString &file_name_or_text, bool is_text);
    int learn_from_editor_text_to_topic(const QString &topic, QString &message, const QString &text);
    int approve_text(WordCompletionMap *map, const QString &text);
    int push_words_to_prediction(const CountMap &counts, WordCompletionMap *map);
    void prune_learned_words();

    // ---- Files -------------------------------------------------------------
    int load_topic_data_from_file(TopicData *topic, const QString &path);
    static int parse_topic_line(TopicData *topic, const QString &line);
    int store_learned_words_to_start_of_file(const TopicData &topic, QIODevice &file);
    int store_lmap_to_file(const CountMap &counts, QIODevice &file);
    int save_topic(const QString &name);
    int store_WP_HASH_MAP_to_file(const WordSet &words, const QString &path);
    int load_file_to_WP_HASH_MAP(const QString &path, WordSet &words, QStringList &list);
    static bool any_word_in_set(const TopicData *topic, const QString &key);

    // ---- Topics ------------------------------------------------------------
    int init(const bool *stop, bool skip_dictionary);
    // The English word lists learning checks words against (may be null).
    EnglishDictionary *dictionary() const { return services_.dictionary; }
    QStringList get_list_of_topics();
    bool add_new_topic(const QString &name, QString &message);
    int load_all_topics(QString &message);
    int push_topic_to_use(const QString &name, QString &message);
    int remove_topic_from_use(const QString &name, QString &message);
    int push_topics_in_use_to_prediction();
    bool has_topic(const QString &name) const;
    QStringList list_loaded_topics(bool loaded_only) const;
    int delete_topic(const QString &name);
    int import_topic(const QString &path, QString &message);
    int export_topic(const QString &name, QString &message);
    QStringList get_list_of_learned_words_for_topic(const QString &name);
    void delete_learned_word(const QString &word, const QString &topic);

    // ---- State -------------------------------------------------------------
    // The approved words as read from their list (the Learning page shows them).
    const QStringList &approved_list() const { return approved_list_; }
    const QStringList &learned_list() const { return learned_list_; }
    const WordSet &learned_words() const { return learned_words_; }
    const TopicData *loaded_topic(const QString &name) const;
    // A learning run or a topic rewrite is under way (it lets events run).
    bool is_busy() const { return busy_; }
    QString topics_dir() const;
    // The topic's file; empty for a name that is not safe.
    QString topic_file_path(const QString &name) const;

private:
    // Marks a learning run or a topic rewrite for its whole length: both let
    // the event loop run, and no topic may be deleted or learned into meanwhile.
    struct BusyScope
    {
        explicit BusyScope(bool &flag) : flag_(flag) { flag_ = true; }
        ~BusyScope() { flag_ = false; }
        BusyScope(const BusyScope &) = delete;
        BusyScope &operator=(const BusyScope &) = delete;
        bool &flag_;
    };

    // Reads a topic into a new TopicData: its file, or its backup when the
    // file cannot be read. Null on failure (logged with the caller's name).
    std::unique_ptr<TopicData> read_topic(const QString &name, const char *caller);
    // Writes the topic file through a temporary file, keeping the previous
    // version as the backup. 0, -1 (learned-word lines) or -2 (count lines
    // or the final rename).
    int write_topic_file(const TopicData &topic, const QString &path);
    // The refusals every topic operation shares; true when the call may go on.
    bool check_topic_name(const QString &name, QString &message, const char *caller) const;
    bool check_not_busy(QString &message, const char *caller) const;
    void store_topics_in_use();
    void push_topic(const TopicData &topic);
    QString dialect() const;
    // Loads the English word sets (once); 0 or -1.
    int load_dictionary();
    bool is_known(const QString &word, bool topic_mode) const;

    LearningServices services_;
    bool initialised_ = false;       // topics layout ready
    bool lists_initialised_ = false; // approval lists read
    bool topics_loaded_ = false;
    bool busy_ = false;
    QString dialect_;
    QString learned_list_path_;
    QString approved_list_path_;
    WordSet learned_words_;
    WordSet approved_words_;
    QStringList learned_list_;
    QStringList approved_list_;
    TopicsPage *topics_page_ = nullptr;
    QString desktop_dir_;
    // Every topic read into memory, and the ones in use (pointers into it).
    std::map<QString, std::unique_ptr<TopicData>> loaded_topics_;
    std::map<QString, TopicData *> topics_in_use_;
};

#endif
