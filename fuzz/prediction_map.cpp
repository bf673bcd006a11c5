// The prediction maps: the input is used as the combined and as the
// single-word map ("key NUL word count TAB word count ... LF" per line) and
// its keys are looked up; its first lines are also read as learned lines
// ("context words word count").
#include "FuzzSupport.h"

#include "WordCompletionMap.h"

namespace {

void look_up(WordCompletionMap &map, const QByteArray &key, bool combined)
{
    StringItemList *list = map.completion_words_from_set(key, combined);
    if (!list)
        return;
    for (const StringItem *item : qAsConst(*list)) {
        FUZZ_CHECK(item && item->word_length() > 0);
        FUZZ_CHECK(item->priority > 0);
    }
    map.keep_result(list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // One map for every input: its chain heads are large, and each input
    // replaces the map bytes before any lookup (the learned lines go to a
    // table of their own).
    static WordCompletionMap map;
    const QByteArray input = fuzz_bytes(data, size);
    const QList<QByteArray> lines = input.split('\n');

    map.use_map_bytes(true, input.constData(), input.size(), nullptr);
    map.use_map_bytes(false, input.constData(), input.size(), nullptr);
    QHash<QByteArray, StrPriorityQueue *> learned;
    for (int i = 0; i < lines.size() && i < 16; ++i) {
        const QByteArray key = lines[i].left(lines[i].indexOf('\0'));
        look_up(map, key, true);
        look_up(map, key, false);
        look_up(map, lines[i].left(2), false);
        map.load_line_to_map(QString::fromUtf8(lines[i]), learned);
    }
    map.release_results();
    for (StrPriorityQueue *queue : qAsConst(learned)) {
        FUZZ_CHECK(!queue->isEmpty());
        delete queue;
    }
    return 0;
}
