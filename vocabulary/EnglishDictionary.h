#ifndef QUILLORY_VOCABULARY_ENGLISHDICTIONARY_H
#define QUILLORY_VOCABULARY_ENGLISHDICTIONARY_H

#include <QByteArray>
#include <QSet>
#include <QString>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>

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
    // Any thread may call it: a second caller waits until the first one's
    // load is done. When the stop flag (read atomically, null never stops)
    // is set, the load ends early with 0 and nothing published, so a later
    // call loads the lists again.
    int init(const bool *stop = nullptr);
    // The word is in the common list or in the list of the variant code
    // ("US", "UK", "CA", "AU", "NZ", "ZA", compared exactly); case is ignored.
    // Never waits: false for every word until the lists are loaded.
    bool contains(const QString &word, const QString &variant) const;

    bool open_files();
    // 0, or -1 when the stop flag ended the read early.
    int load_file(QFile *file, QSet<QByteArray> &set, const bool *stop = nullptr);

    bool is_loaded() const { return lists_.load(std::memory_order_acquire) != nullptr; }

private:
    // Order: common, AU, CA, NZ, UK, US, ZA.
    static constexpr int kLists = 7;
    using Lists = std::array<QSet<QByteArray>, kLists>;

    std::mutex init_mutex_;
    std::array<QFile *, kLists> files_{};
    // Filled once by init(), then published and never changed.
    std::unique_ptr<Lists> owned_;
    std::atomic<const Lists *> lists_{nullptr};
};

#endif
