#ifndef QUILLORY_VOCABULARY_ENGLISHDICTIONARY_H
#define QUILLORY_VOCABULARY_ENGLISHDICTIONARY_H

#include <QByteArray>
#include <QSet>
#include <QString>

#include <array>

class QFile;

// Whether a word is a known English word in the user's English variant: the
// common word list and, per variant (US, UK, CA, AU, NZ, ZA), the words
// particular to that variant, read once from the embedded lists.
class EnglishDictionary {
public:
    static EnglishDictionary *instance();
    // Usually reached through instance(); tests make their own.
    EnglishDictionary() = default;
    ~EnglishDictionary();
    EnglishDictionary(const EnglishDictionary &) = delete;
    EnglishDictionary &operator=(const EnglishDictionary &) = delete;

    // Loads the seven lists once; 0, or -1 when a list cannot be opened.
    int init();
    // The word is in the common list or in the list of the variant code
    // ("US", "UK", "CA", "AU", "NZ", "ZA", compared exactly); case is ignored.
    bool contains(const QString &word, const QString &variant) const;

    bool open_files();
    int load_file(QFile *file, QSet<QByteArray> &set);

    bool is_loaded() const { return loaded_; }

private:

    // Order: common, AU, CA, NZ, UK, US, ZA.
    static constexpr int kLists = 7;
    bool loaded_ = false;
    std::array<QFile *, kLists> files_{};
    std::array<QSet<QByteArray>, kLists> sets_;
};

#endif
