/*
 * Makes prediction candidates as single allocations that hold the item followed by its word bytes,
 * and counts references to them. It also keeps them in bounded queues sorted by descending
 * priority. A queue adds a reference on insertion and drops it on removal, trimming or clearing.
 */
#include "StringItem.h"

#include <cstdlib>
#include <cstring>
#include <new>

int StrPriorityQueue::max_items = 24;

StringItem *StringItem::create(const char *word, int length, quint32 priority)
{
    if (length < 0)
        return nullptr;
    // The allocation holds the header, the word bytes and a NUL, so a 5-byte word takes
    // sizeof(StringItem) + 6 bytes; word() reads the text right after the header.
    void *memory = std::malloc(sizeof(StringItem) + static_cast<size_t>(length) + 1);
    if (!memory)
        return nullptr;
    StringItem *item = new (memory) StringItem();
    item->priority = priority;
    item->ref_count = 1;
    item->length_ = length;
    char *text = reinterpret_cast<char *>(item + 1);
    if (length > 0)
        std::memcpy(text, word, static_cast<size_t>(length));
    text[length] = '\0';
    return item;
}

bool StringItem::release()
{
    if (--ref_count > 0)
        return false;
    this->~StringItem();
    std::free(this);
    return true;
}

bool StrPriorityQueue::insert(quint32 priority, StringItem *item)
{
    if (!item)
        return false;
    int position = items.size();
    for (int i = 0; i < items.size(); ++i) {
        // The test is strictly lower, so an equal priority goes after the items already there.
        // With 24 items all of priority at least the new one, position is 24 and the item is
        // refused without a reference.
        if (items.at(i)->priority < priority) {
            position = i;
            break;
        }
    }
    if (position >= max_items)
        return false;
    item->add_ref();
    items.insert(position, item);
    // Only items at index max_items or later are dropped, so the new item, placed below the bound,
    // always stays.
    while (items.size() > max_items) {
        StringItem *last = items.takeLast();
        last->release();
    }
    return true;
}

StringItem *StrPriorityQueue::find(const char *word, int length) const
{
    if (!word || length <= 0)
        return nullptr;
    for (StringItem *item : items) {
        if (item->word_length() == length && std::memcmp(item->word(), word, static_cast<size_t>(length)) == 0)
            return item;
    }
    return nullptr;
}

void StrPriorityQueue::remove(StringItem *item)
{
    if (items.removeOne(item))
        item->release();
}

void StrPriorityQueue::clear()
{
    while (!items.isEmpty()) {
        StringItem *item = items.takeFirst();
        if (!keep_items_)
            item->release();
    }
}

StringItemList StrPriorityQueue::take_items()
{
    StringItemList list;
    list.swap(items);
    return list;
}
