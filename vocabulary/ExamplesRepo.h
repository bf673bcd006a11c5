#ifndef QUILLORY_VOCABULARY_EXAMPLESREPO_H
#define QUILLORY_VOCABULARY_EXAMPLESREPO_H

#include <QByteArray>
#include <QHash>
#include <QString>

#include <array>

// The descriptions (meanings) of one word, at most three, in file order.
struct Examples
{
    static constexpr int kMax = 3;

    int count = 0;
    // Each text without its line end (UTF-8).
    std::array<QByteArray, kMax> texts;
    // The byte length of each description as read, line end included.
    std::array<int, kMax> lengths{};

    // Keeps the description when fewer than three are kept; 0.
    int add_example(const char *text, int length);
};

// The short descriptions of about 114,000 English words, read once from the
// two embedded files ":/db/words-descriptions1.txt" and
// ":/db/words-descriptions2.txt"; look-ups are exact and case-sensitive.
class ExamplesRepo
{
public:
    static ExamplesRepo *instance();

    ExamplesRepo() = default;
    ExamplesRepo(const ExamplesRepo &) = delete;
    ExamplesRepo &operator=(const ExamplesRepo &) = delete;

    // Reads both files; the load ends early, with what was read and not
    // marked loaded, when the stop flag is set (read atomically: another
    // thread may set it). 0, or -1 when a file cannot be opened.
    int init(const bool *stop);
    // Where the files are (":/db" by default; tests give a folder of their own).
    void set_source_dir(const QString &dir) { source_dir_ = dir; }
    QString source_dir() const { return source_dir_; }
    // Takes over what another repository loaded (on another thread, say:
    // the caller makes sure that load has ended).
    void take_loaded(ExamplesRepo &&loaded)
    {
        examples_.swap(loaded.examples_);
        loaded_ = loaded.loaded_;
    }

    // The word's descriptions (owned by the repository), or null.
    const Examples *find_examples(const QString &word) const;

    int load_file_to_map(const QString &file_name, const bool *stop);
    int load_string(const QByteArray &line);
    int add_examples(const QByteArray &word, const Examples &examples);

    bool is_loaded() const { return loaded_; }
    int size() const { return examples_.size(); }

private:
    QString source_dir_ = QStringLiteral(":/db");
    QHash<QByteArray, Examples> examples_;
    bool loaded_ = false;
};

// The descriptions shown for a word: the word as given, then with its first
// letter's case turned (only the first letter), then, for a possessive
// ("dog's", "dogs'"), the stem the same two ways. *possessive tells whether
// the stem was used, and *stem (when given) receives the stem.
const Examples *find_descriptions(const ExamplesRepo &repo, const QString &word,
                                  bool *possessive, QString *stem = nullptr);

#endif
