// The word tables read line by line: the capitalisation lists, the British
// and American spelling pairs, the common words and the tag n-gram counts;
// each reads the whole input and is asked about the words in it.
#include "FuzzSupport.h"

#include "CapitalizationMap.h"
#include "CommonWordSet.h"
#include "SpellingVariantMap.h"
#include "Postag_Map.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray input = fuzz_bytes(data, size);
    const QList<QByteArray> lines = input.split('\n');
    // Words that are text: the tables hold UTF-8.
    const bool utf8 = QString::fromUtf8(input).toUtf8() == input;

    CapitalizationMap capitals;
    capitals.load_bytes_to_map(input, capitals.capital_words_);
    capitals.load_bytes_to_map(input, capitals.abbreviations_);
    SpellingVariantMap variants;
    variants.init_from_bytes(input);
    CommonWordSet common;
    common.init_from_bytes(input);
    Postag_Map tag_counts;
    for (const QByteArray &line : lines)
        tag_counts.load_line_to_map(line.constData(), line.size());

    for (int i = 0; i < lines.size() && i < 16; ++i) {
        const QByteArray &line = lines[i];
        const QString word = QString::fromUtf8(line.left(line.indexOf(' ')));
        if (word.isEmpty())
            FUZZ_CHECK(capitals.lookup(word) == Capitalization::AsIs);
        const QString american = variants.to_american(word);
        if (!american.isEmpty() && utf8)
            FUZZ_CHECK(!variants.to_british(american).isEmpty());
        common.contains(line);
        common.contains(line.constData());
        tag_counts.lookup(line.constData());
        tag_counts.lookup(line.left(line.lastIndexOf(' ')).toStdString());
    }
    return 0;
}
