#pragma once

#include <QByteArray>
#include <QVector>
#include <QtGlobal>

// One prediction candidate: its priority and its word (UTF-8 bytes, NUL
// terminated) in one allocation, shared by reference counting.
//
// Ownership rule: every holder counts one reference. `create` hands the new
// item to its creator with one reference already counted; every queue or
// result list that keeps the item adds its own (`add_ref`); each holder lets
// go with `release`, and the item is freed when the last reference goes.
class StringItem
{
public:
    static StringItem *create(const char *word, int length, quint32 priority);
    static StringItem *create(const QByteArray &word, quint32 priority)
    {
        return create(word.constData(), word.size(), priority);
    }

    void add_ref() { ++ref_count; }
    // Drops one reference; frees the item when none is left. True when freed.
    bool release();

    const char *word() const { return reinterpret_cast<const char *>(this + 1); }
    int word_length() const { return length_; }
    QByteArray word_bytes() const { return QByteArray(word(), length_); }

    quint32 priority = 0;
    qint16 ref_count = 0;

private:
    StringItem() = default;
    ~StringItem() = default;
    qint32 length_ = 0;
};

// A result list of a lookup: every item in it counts one reference.
using StringItemList = QVector<StringItem *>;

// A candidate list in descending priority (equal priorities in order of
// arrival), bounded by `max_items`.
class StrPriorityQueue
{
public:
    StrPriorityQueue() = default;
    ~StrPriorityQueue() { clear(); }
    StrPriorityQueue(const StrPriorityQueue &) = delete;
    StrPriorityQueue &operator=(const StrPriorityQueue &) = delete;

    // The bound of every queue, read by each insertion.
    static int max_items;

    // Puts the item in front of the first item of lower priority and counts
    // a reference; drops the last item when the queue grows past the bound.
    // True when the inserted item is still in the queue afterwards.
    bool insert(quint32 priority, StringItem *item);
    // The first item whose word is equal, or nullptr (also for an empty word).
    StringItem *find(const char *word, int length) const;
    StringItem *find(const QByteArray &word) const { return find(word.constData(), word.size()); }
    // Removes the item from the queue and drops the queue's reference.
    void remove(StringItem *item);
    // Removes every item; drops their references unless `keep_items_` is set.
    void clear();
    // Moves the items with their references into a new result list.
    StringItemList take_items();

    int size() const { return items.size(); }
    bool isEmpty() const { return items.isEmpty(); }

    bool keep_items_ = false;
    QVector<StringItem *> items;
};
