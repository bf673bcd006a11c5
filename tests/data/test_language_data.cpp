// Checks the embedded language data through the line formats of its readers:
// line shapes, limits, sort order, positive counts and a few known entries.
#include "DoubleMetaphone.h"

#include <QFile>
#include <QHash>
#include <QResource>
#include <QSet>
#include <QTest>

namespace {

// A resource that cannot be opened yields an empty array, so the checks that follow fail on sizes
// and counts rather than on a missing file.
QByteArray readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Lines without their LF; the data must end with an LF.
QList<QByteArray> lines(const QByteArray &data)
{
    // Splitting "a\nb\n" gives "a", "b" and an empty last piece, which is dropped; empty data
    // gives one empty piece and so no lines.
    QList<QByteArray> out = data.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A count is 1 to 10 decimal digits with a value from 1 to 2^31 - 1, so "0" fails while "007"
// passes as 7; the digit limit keeps toLongLong within range.
bool isCount(const QByteArray &field)
{
    if (field.isEmpty() || field.size() > 10)
        return false;
    for (char c : field)
        if (c < '0' || c > '9')
            return false;
    const qlonglong n = field.toLongLong();
    return n > 0 && n < (qlonglong(1) << 31);
}

// Map words are non-empty and made only of lower-case ASCII letters and apostrophes, so capitals,
// digits and blanks all fail.
bool isMapWord(const QByteArray &w)
{
    if (w.isEmpty())
        return false;
    for (char c : w)
        if (!((c >= 'a' && c <= 'z') || c == '\''))
            return false;
    return true;
}

// Words that prediction must never offer, ROT13-encoded so that the test
// does not spell them out: a vulgar word, its -ing form and plural, another
// from the tool's list, a slur that WordNet marks and its plural and
// possessive forms.
const char *const kNeverOffered[] = {"shpx", "shpxvat", "shpxf", "fuvg", "phag", "avttre",
                                     "avttnf", "avttn'f", "xvxr"};
// Ordinary words that share a spelling with a marked sense or a slur's stem.
const char *const kStillOffered[] = {"cock", "paddy", "taco", "tom", "screwing", "spikes", "jerry"};

// Rotates each lower-case letter by 13 of 26 places, so applying it twice gives the text back;
// apostrophes and other characters stay as they are.
QByteArray rot13(const char *text)
{
    QByteArray out(text);
    for (char &c : out)
        if (c >= 'a' && c <= 'z')
            c = char('a' + (c - 'a' + 13) % 26);
    return out;
}

// Takes the first blank-separated field of each line, or the whole line when it has no blank.
QSet<QByteArray> wordSet(const QString &path)
{
    QSet<QByteArray> out;
    for (const QByteArray &l : lines(readResource(path)))
        out.insert(l.split(' ').first());
    return out;
}

} // namespace

class TestLanguageData : public QObject {
    Q_OBJECT
private slots:
    void tagNGrams();
    void tagLexicon();
    void fourTagCounts();
    void storage_data();
    void storage();
    void wordCounts_data();
    void wordCounts();
    void predictionMap_data();
    void predictionMap();
    void predictionMapEntries();
    void wordList_data();
    void wordList();
    void capitalisation();
    void spellingVariants();
    void commonWords();
    void phoneticMap();
    void offensiveWordsNotOffered_data();
    void offensiveWordsNotOffered();
    void englishDictionaries();
    void descriptions();
    void inflectedFormsMeanings_data();
    void inflectedFormsMeanings();
};

// Lines of two, three and four fields hold a tag's count, a pair's count and a triple's count, and
// fieldsSeen, starting at 2, must never fall, so every unigram comes before any longer n-gram.
void TestLanguageData::tagNGrams()
{
    const QByteArray data = readResource(QStringLiteral(":/tagger-db/ngrams-brown"));
    QCOMPARE(data.size(), 531230);
    QVERIFY(!data.contains('\r'));
    const QList<QByteArray> all = lines(data);
    QCOMPARE(all.size(), 43061);
    QHash<QByteArray, qlonglong> unigrams;
    QList<QByteArray> tagOrder;
    int fieldsSeen = 2, byFields[5] = {0, 0, 0, 0, 0};
    qlonglong sum = 0;
    for (const QByteArray &line : all) {
        const QList<QByteArray> f = line.split(' ');
        QVERIFY2(f.size() >= 2 && f.size() <= 4, line.constData());
        QVERIFY2(f.size() >= fieldsSeen, "unigrams, then bigrams, then trigrams");
        fieldsSeen = f.size();
        QVERIFY2(isCount(f.last()), line.constData());
        // byFields is indexed by field count, only 2 to 4 of its five slots being used once the
        // size check has passed.
        ++byFields[f.size()];
        if (f.size() == 2) {
            unigrams.insert(f[0], f[1].toLongLong());
            tagOrder.append(f[0]);
            sum += f[1].toLongLong();
        } else {
            // Every tag of a longer n-gram must already be a unigram; this check holds only
            // because the unigrams come first.
            for (int i = 0; i + 1 < f.size(); ++i)
                QVERIFY2(unigrams.contains(f[i]), line.constData());
        }
    }
    QCOMPARE(byFields[2], 153);
    QCOMPARE(byFields[3], 4398);
    QCOMPARE(byFields[4], 38510);
    QCOMPARE(tagOrder.first(), QByteArray("WPS"));
    QCOMPARE(unigrams.value("WPS"), 2901);
    QCOMPARE(unigrams.value("NN"), 120369);
    QCOMPARE(unigrams.value("<START>"), 70000);
    QCOMPARE(unigrams.value("<END>"), 35000);
    // The sum covers the unigram counts only, the <START> and <END> counts included.
    QCOMPARE(sum, 891345);
}

void TestLanguageData::tagLexicon()
{
    // The tags allowed in the lexicon are exactly the unigram tags of the n-gram file.
    QSet<QByteArray> tags;
    for (const QByteArray &line : lines(readResource(QStringLiteral(":/tagger-db/ngrams-brown")))) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() == 2)
            tags.insert(f[0]);
    }
    const QByteArray data = readResource(QStringLiteral(":/tagger-db/lexicon-brown"));
    QCOMPARE(data.size(), 674575);
    const QList<QByteArray> all = lines(data);
    QCOMPARE(all.size(), 45040);
    QSet<QByteArray> words;
    for (const QByteArray &line : all) {
        const QList<QByteArray> f = line.split(' ');
        // A lexicon line is a word followed by tag and count pairs, so it has an odd number of
        // fields, at least three, and each word has one line only.
        QVERIFY2(f.size() >= 3 && f.size() % 2 == 1, line.constData());
        QVERIFY2(!words.contains(f[0]), line.constData());
        words.insert(f[0]);
        for (int i = 1; i < f.size(); i += 2) {
            QVERIFY2(tags.contains(f[i]), line.constData());
            QVERIFY2(isCount(f[i + 1]), line.constData());
        }
    }
    QVERIFY(all.contains("guide's NN$ 1"));
    QVERIFY(all.contains("contrasted VBN 3"));
    QVERIFY(all.contains("<START> <START> 70000"));
    QVERIFY(all.contains("<END> <END> 35000"));
}

void TestLanguageData::fourTagCounts()
{
    const QByteArray data = readResource(QStringLiteral(":/tagger-db/brown-4.txt"));
    const QList<QByteArray> all = lines(data);
    QVERIFY(all.size() > 180000 && all.size() < 190000);
    QByteArray previous;
    for (const QByteArray &line : all) {
        const int tab = line.indexOf('\t');
        QVERIFY2(tab > 0, line.constData());
        const QByteArray key = line.left(tab);
        // The key before the tab holds four tags, hence three blanks, and previous < key makes the
        // keys strictly increasing bytewise, so they are sorted with no repeats.
        QCOMPARE(key.count(' '), 3);
        QVERIFY2(isCount(line.mid(tab + 1)), line.constData());
        QVERIFY2(previous < key, line.constData());
        previous = key;
    }
}

void TestLanguageData::storage_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("compressed");
    // Files that readers memory-map must be stored as they are.
    for (const char *p : {":/db/1gr", ":/db/2gr", ":/db/3gr", ":/tagger-db/ngrams-brown",
                          ":/tagger-db/lexicon-brown", ":/wp/uni.capital.txt",
                          ":/db/words-descriptions1.txt", ":/db/words-descriptions2.txt",
                          ":/wp-learning/en-dict/en.AU.diff"})
        QTest::newRow(p) << QString::fromLatin1(p) << false;
    // These resources are stored zlib-compressed, so they can only be read whole rather than
    // mapped.
    for (const char *p : {":/db/phonetic.GB.map", ":/tagger-db/brown-4.txt",
                          ":/db/gen31-prediction-map.txt.sorted", ":/db/gen32-prediction-map.txt.sorted",
                          ":/db/se-prediction-map.txt.sorted", ":/wp-learning/en-dict/en.common"})
        QTest::newRow(p) << QString::fromLatin1(p) << true;
}

void TestLanguageData::storage()
{
    QFETCH(QString, path);
    QFETCH(bool, compressed);
    const QResource res(path);
    QVERIFY(res.isValid());
    QCOMPARE(res.compressionAlgorithm(),
             compressed ? QResource::ZlibCompression : QResource::NoCompression);
    if (!compressed) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // QFile::map on a resource gives a pointer into the stored bytes, which is why it is tried
        // only on the uncompressed files.
        QVERIFY(f.map(0, f.size()) != nullptr);
    }
}

void TestLanguageData::wordCounts_data()
{
    QTest::addColumn<QString>("path");
    // words is the number of words before the count on each line of that table.
    QTest::addColumn<int>("words");
    // The tables of the pinned sources: which n-grams are kept (those seen
    // twice are), how counts are scaled and which text is counted (never the
    // held-out documents) all show in these two figures.
    QTest::addColumn<int>("lineCount");
    QTest::addColumn<qlonglong>("countSum");
    QTest::newRow("1gr") << QStringLiteral(":/db/1gr") << 1 << 74808 << 1848004871LL;
    QTest::newRow("2gr") << QStringLiteral(":/db/2gr") << 2 << 191756 << 1311189414LL;
    QTest::newRow("3gr") << QStringLiteral(":/db/3gr") << 3 << 163308 << 532480891LL;
}

void TestLanguageData::wordCounts()
{
    QFETCH(QString, path);
    QFETCH(int, words);
    QFETCH(int, lineCount);
    QFETCH(qlonglong, countSum);
    // The vocabulary is the first field of 1gr, so every word of a bigram or trigram must also be
    // a unigram.
    const QSet<QByteArray> vocabulary = wordSet(QStringLiteral(":/db/1gr"));
    const QByteArray data = readResource(path);
    QVERIFY(data.endsWith('\n'));
    const QList<QByteArray> all = lines(data);
    QCOMPARE(all.size(), lineCount);
    QByteArray previous;
    qlonglong largest = 0, sum = 0;
    for (const QByteArray &line : all) {
        QVERIFY2(line.size() < 256, line.constData());
        const QList<QByteArray> f = line.split(' ');
        QCOMPARE(f.size(), words + 1);
        for (int i = 0; i < words; ++i) {
            QVERIFY2(isMapWord(f[i]), line.constData());
            QVERIFY2(vocabulary.contains(f[i]), line.constData());
        }
        QVERIFY2(isCount(f.last()), line.constData());
        largest = qMax(largest, f.last().toLongLong());
        sum += f.last().toLongLong();
        // The key is the line without its count; keys must rise strictly, so each table is sorted
        // by its words with each n-gram once.
        const QByteArray key = line.left(line.lastIndexOf(' '));
        QVERIFY2(previous < key, line.constData());
        previous = key;
    }
    QCOMPARE(sum, countSum);
    // Only the unigram table is checked for the size of its counts and for which words it keeps:
    // "don't" stays whole without "don", and the British "colour" is kept while "color" is absent.
    if (words == 1) {
        // The learned priorities (1000 to 5000, times 7) sit among counts
        // whose largest is of the order of 10^8.
        QVERIFY(largest > 50000000 && largest < 200000000);
        QVERIFY(vocabulary.contains("don't"));
        QVERIFY(!vocabulary.contains("don"));
        QVERIFY(vocabulary.contains("colour"));
        QVERIFY(!vocabulary.contains("color"));
    }
}

void TestLanguageData::predictionMap_data()
{
    QTest::addColumn<QStringList>("parts");
    // maxBlanks is the largest number of context words a key may have before its prefix; the
    // combined map is stored in two resources.
    QTest::addColumn<int>("maxBlanks");
    QTest::newRow("single-word") << QStringList{QStringLiteral(":/db/se-prediction-map.txt.sorted")} << 0;
    QTest::newRow("combined") << QStringList{QStringLiteral(":/db/gen31-prediction-map.txt.sorted"),
                                             QStringLiteral(":/db/gen32-prediction-map.txt.sorted")}
                              << 2;
}

// A map line is a key, a NUL, then tab-separated "word count" candidates and an LF; the parts are
// joined and walked byte by byte, because the text after the NUL is read between the NUL and the
// LF.
void TestLanguageData::predictionMap()
{
    QFETCH(QStringList, parts);
    QFETCH(int, maxBlanks);
    QByteArray data;
    for (const QString &p : parts) {
        const QByteArray part = readResource(p);
        QVERIFY2(part.endsWith('\n'), qPrintable(p)); // split on a line boundary
        data += part;
    }
    const char *p = data.constData();
    const char *const end = p + data.size();
    QByteArray previousKey;
    int lineCount = 0, keysByBlanks[3] = {0, 0, 0};
    while (p < end) {
        const char *nul = static_cast<const char *>(memchr(p, '\0', size_t(end - p)));
        QVERIFY(nul != nullptr);
        const QByteArray key(p, int(nul - p));
        QVERIFY2(key.size() >= 1 && key.size() <= 256, key.constData());
        QVERIFY2(!key.contains('\n'), key.constData());
        const int blanks = key.count(' ');
        // With blanks at most maxBlanks, which is at most 2, the keysByBlanks index stays in
        // range, a failed check returning before it is used.
        QVERIFY2(blanks <= maxBlanks, key.constData());
        ++keysByBlanks[blanks];
        QVERIFY2(previousKey < key, key.constData()); // sorted, unique
        const char *lf = static_cast<const char *>(memchr(nul, '\n', size_t(end - nul)));
        QVERIFY(lf != nullptr);
        QVERIFY2(lf - nul <= 1024, key.constData());
        // The prefix is the key's part after its last blank; a key "of the " ends with a blank, so
        // its prefix is empty and any word qualifies, while for key "th" a candidate such as "the"
        // must start with "th" and be longer.
        const QByteArray prefix = key.mid(key.lastIndexOf(' ') + 1);
        const QList<QByteArray> tokens = QByteArray(nul + 1, int(lf - nul - 1)).split('\t');
        QVERIFY2(!tokens.isEmpty() && tokens.size() <= 24, key.constData());
        qlonglong previousCount = -1;
        QByteArray previousWord;
        for (const QByteArray &token : tokens) {
            const int blank = token.indexOf(' ');
            QVERIFY2(blank > 0, key.constData());
            const QByteArray word = token.left(blank), count = token.mid(blank + 1);
            QVERIFY2(isMapWord(word) && word.startsWith(prefix) && word.size() > prefix.size(),
                     key.constData());
            QVERIFY2(isCount(count), key.constData());
            const qlonglong n = count.toLongLong();
            // Candidates are ordered by falling count, a tie ordered by word, so "the 9" then "a
            // 5" then "b 5" passes but "b 5" before "a 5" fails.
            QVERIFY2(previousCount < 0 || n < previousCount || (n == previousCount && previousWord < word),
                     key.constData());
            previousCount = n;
            previousWord = word;
        }
        previousKey = key;
        ++lineCount;
        // Steps past the LF to the start of the next key.
        p = lf + 1;
    }
    QVERIFY(lineCount > 100000);
    QVERIFY(keysByBlanks[0] > 50000);
    if (maxBlanks == 2)
        QVERIFY(keysByBlanks[1] > 100000 && keysByBlanks[2] > 100000);
}

void TestLanguageData::predictionMapEntries()
{
    const QByteArray se = readResource(QStringLiteral(":/db/se-prediction-map.txt.sorted"));
    QVERIFY(se.startsWith("a") || se.startsWith("'"));
    // The explicit length keeps the NUL inside the pattern: "\nth\0the " is 1 + 2 + 1 + 4 = 8
    // bytes, and the leading LF makes the match start at a whole key.
    QVERIFY(se.contains(QByteArray("\nth\0the ", 8)));
    const QByteArray gen = readResource(QStringLiteral(":/db/gen31-prediction-map.txt.sorted"))
                         + readResource(QStringLiteral(":/db/gen32-prediction-map.txt.sorted"));
    // "\nof the \0" is 1 + 7 + 1 = 9 bytes, a key with two context words and an empty prefix; "\ni
    // \0" is 4 bytes, a single context word.
    QVERIFY(gen.contains(QByteArray("\nof the \0", 9)));
    QVERIFY(gen.contains(QByteArray("\ni \0", 4)));
}

void TestLanguageData::wordList_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("minLines");
    QTest::newRow("capitals") << QStringLiteral(":/wp/uni.capital.txt") << 20000;
    QTest::newRow("abbreviations") << QStringLiteral(":/wp/uni.abbr.txt") << 200;
}

void TestLanguageData::wordList()
{
    QFETCH(QString, path);
    QFETCH(int, minLines);
    const QList<QByteArray> all = lines(readResource(path));
    QVERIFY(all.size() >= minLines);
    QByteArray previous;
    for (const QByteArray &w : all) {
        // List entries are map words that do not start with an apostrophe, strictly rising, so
        // sorted with no repeats.
        QVERIFY2(isMapWord(w) && w[0] != '\'', w.constData());
        QVERIFY2(previous < w, w.constData());
        previous = w;
    }
}

void TestLanguageData::capitalisation()
{
    const QSet<QByteArray> capitals = wordSet(QStringLiteral(":/wp/uni.capital.txt"));
    const QSet<QByteArray> abbreviations = wordSet(QStringLiteral(":/wp/uni.abbr.txt"));
    // Both lists hold lower-case words, so membership in the capitals list is what marks a word as
    // written with a capital.
    for (const char *w : {"aachen", "aachen's", "serbia", "montenegro", "i", "i'm", "i'd", "i'll", "i've"})
        QVERIFY2(capitals.contains(w), w);
    // Ordinary words written with a capital elsewhere stay lower case.
    for (const char *w : {"bill", "may", "china", "polish"})
        QVERIFY2(!capitals.contains(w), w);
    // Abbreviations sit in a separate list and never in the capitals list.
    for (const char *w : {"abc", "aclu", "ywca"})
        QVERIFY2(abbreviations.contains(w) && !capitals.contains(w), w);
}

void TestLanguageData::spellingVariants()
{
    // Read as the spelling map reads it: a later pair replaces an earlier one.
    const QList<QByteArray> all = lines(readResource(QStringLiteral(":/wp/british-american.txt")));
    QVERIFY(all.size() > 1000);
    QHash<QByteArray, QByteArray> toAmerican, toBritish;
    QByteArray previous;
    bool selfPairs = false;
    for (const QByteArray &line : all) {
        const QList<QByteArray> f = line.split(' ');
        QCOMPARE(f.size(), 2);
        QVERIFY2(isMapWord(f[0]) && isMapWord(f[1]), line.constData());
        // A self pair is a line whose two words match; once one is seen, any later differing pair
        // fails the check below.
        if (f[0] == f[1]) {
            selfPairs = true;
        } else {
            // Sorted by the British word, each once; the self pairs close the table.
            QVERIFY2(!selfPairs && previous < f[0], line.constData());
            previous = f[0];
        }
        // Insertion replaces an earlier value, so a self pair such as "check check" at the end
        // overrides "cheque check" in toBritish, and the last of "yoghourt yogurt" and "yoghurt
        // yogurt" wins for "yogurt".
        toAmerican.insert(f[0], f[1]);
        toBritish.insert(f[1], f[0]);
    }
    const QList<QPair<QByteArray, QByteArray>> rows = {
        {"colour", "color"},   {"centre", "center"},       {"travelling", "traveling"},
        {"analyse", "analyze"}, {"aeroplane", "airplane"}, {"aluminium", "aluminum"},
        {"cheque", "check"},   {"programme", "program"},   {"tyre", "tire"},
        {"gaol", "jail"},      {"yoghourt", "yogurt"},     {"yoghurt", "yogurt"}};
    for (const auto &row : rows)
        QCOMPARE(toAmerican.value(row.first), row.second);
    QCOMPARE(toBritish.value("color"), QByteArray("colour"));
    QCOMPARE(toBritish.value("analyze"), QByteArray("analyse"));
    // An American word that is an ordinary British word is never respelled.
    for (const char *w : {"check", "program", "tire", "jail"})
        QCOMPARE(toBritish.value(w), QByteArray(w));
}

void TestLanguageData::commonWords()
{
    // Compared case by case on whole lines: "Dyslexia" must be absent though "dyslexia" is
    // present, and repeats are kept, "told" and "won" appearing twice each.
    const QList<QByteArray> all = lines(readResource(QStringLiteral(":/wp/common-words.txt")));
    QCOMPARE(all.size(), 653);
    for (const char *w : {"I'd", "i'd", "I'm", "dyslexia", "each", "America", "america", "TV",
                          "Thanksgiving", "teacher's", "spellchecker", "dysgraphia", "the", "you"})
        QVERIFY2(all.contains(w), w);
    QVERIFY(!all.contains("Dyslexia"));
    QCOMPARE(all.count("told"), 2);
    QCOMPARE(all.count("won"), 2);
}

void TestLanguageData::phoneticMap()
{
    const QList<QByteArray> all = lines(readResource(QStringLiteral(":/db/phonetic.GB.map")));
    QVERIFY(all.size() > 100000);
    DoubleMetaphone dm;
    QByteArray previous;
    for (const QByteArray &line : all) {
        QVERIFY2(line.size() < 256, line.constData());
        const int blank = line.indexOf(' ');
        // One blank only, at index 2 or more, so each key has at least two characters and the word
        // has no blanks.
        QVERIFY2(blank >= 2 && blank == line.lastIndexOf(' '), line.constData());
        const QByteArray key = line.left(blank), word = line.mid(blank + 1);
        QVERIFY2(!word.endsWith("'s"), line.constData());
        // reset clears the encoder between words before the next word is set.
        dm.reset();
        dm.word = word.toStdString();
        std::string primary, secondary;
        dm.encode(primary, secondary);
        QCOMPARE(key, QByteArray::fromStdString(primary));
        // Comparing whole lines sorts by key first and, for equal keys, by word.
        QVERIFY2(previous < line, line.constData()); // by key, then word
        previous = line;
    }
    for (const char *line : {"0FT theft", "0K thick", "FSKS physics"})
        QVERIFY2(all.contains(line), line);
}

void TestLanguageData::offensiveWordsNotOffered_data()
{
    // field: the word's field in a line, or -1 for a prediction map (the
    // context words of its keys and its candidates).
    QTest::addColumn<QStringList>("parts");
    // For field tables the word is lower-cased before it is checked; prediction maps are read
    // through their keys and candidates instead.
    QTest::addColumn<int>("field");
    QTest::newRow("1gr") << QStringList{QStringLiteral(":/db/1gr")} << 0;
    QTest::newRow("phonetic") << QStringList{QStringLiteral(":/db/phonetic.GB.map")} << 1;
    QTest::newRow("common-words") << QStringList{QStringLiteral(":/wp/common-words.txt")} << 0;
    QTest::newRow("single-word") << QStringList{QStringLiteral(":/db/se-prediction-map.txt.sorted")} << -1;
    QTest::newRow("combined") << QStringList{QStringLiteral(":/db/gen31-prediction-map.txt.sorted"),
                                             QStringLiteral(":/db/gen32-prediction-map.txt.sorted")}
                              << -1;
}

void TestLanguageData::offensiveWordsNotOffered()
{
    QFETCH(QStringList, parts);
    QFETCH(int, field);
    QSet<QByteArray> excluded;
    // The excluded words exist in plain form only at run time, built with rot13.
    for (const char *w : kNeverOffered)
        excluded.insert(rot13(w));
    QSet<QByteArray> seen;
    for (const QString &part : parts) {
        for (const QByteArray &line : lines(readResource(part))) {
            QList<QByteArray> words;
            if (field >= 0) {
                words = {line.split(' ').value(field).toLower()};
            } else {
                const int nul = line.indexOf('\0');
                QVERIFY(nul > 0);
                // The key's words with the last one removed are its context words: "of the "
                // splits into "of", "the" and an empty prefix, and the empty piece is what goes.
                words = line.left(nul).split(' ');
                words.removeLast(); // the prefix
                for (const QByteArray &token : line.mid(nul + 1).split('\t'))
                    words.append(token.left(token.indexOf(' ')));
            }
            for (const QByteArray &w : qAsConst(words)) {
                QVERIFY2(!excluded.contains(w), qPrintable(part));
                if (field >= 0)
                    seen.insert(w);
            }
        }
    }
    // The ordinary words must still be present in each field table except common-words, which
    // shows that the exclusion matches whole words; seen is filled only for field tables.
    if (field >= 0 && !parts.first().contains(QLatin1String("common")))
        for (const char *w : kStillOffered)
            QVERIFY2(seen.contains(w), w);
}

void TestLanguageData::englishDictionaries()
{
    const QString base = QStringLiteral(":/wp-learning/en-dict/en.");
    QHash<QString, QSet<QByteArray>> sets;
    for (const char *name : {"common", "US.diff", "UK.diff", "CA.diff", "AU.diff", "NZ.diff", "ZA.diff"}) {
        const QByteArray data = readResource(base + QLatin1String(name));
        QVERIFY2(data.endsWith('\n') && !data.contains('\r'), name);
        QSet<QByteArray> words;
        for (const QByteArray &w : lines(data)) {
            // Each line is one word of 1 to 29 characters without blanks; the sets keep the words
            // lower-cased.
            QVERIFY2(!w.isEmpty() && w.size() <= 29 && !w.contains(' '), w.constData());
            words.insert(w.toLower());
        }
        QVERIFY2(words.size() > 1000, name);
        sets.insert(QLatin1String(name), words);
    }
    QVERIFY(sets["common"].size() > 150000);
    QVERIFY(sets["common"].contains("don't") && sets["common"].contains("aids"));
    // Spelling knows the words that prediction never offers.
    QVERIFY(sets["common"].contains(rot13(kNeverOffered[0])));
    // Regional spellings live only in the region lists: "colour" in the UK, CA, NZ and ZA lists,
    // "color" in the US list, and neither in the common list.
    QVERIFY(!sets["common"].contains("colour") && !sets["common"].contains("color"));
    QVERIFY(sets["UK.diff"].contains("colour") && sets["CA.diff"].contains("colour"));
    QVERIFY(!sets["US.diff"].contains("colour") && sets["US.diff"].contains("color"));
    QVERIFY(!sets["UK.diff"].contains("color"));
    QVERIFY(sets["NZ.diff"].contains("colour") && sets["ZA.diff"].contains("colour"));
}

void TestLanguageData::descriptions()
{
    QHash<QByteArray, int> perWord;
    bool wardenship = false;
    for (int file = 1; file <= 2; ++file) {
        const QByteArray data = readResource(QStringLiteral(":/db/words-descriptions%1.txt").arg(file));
        QVERIFY(data.endsWith('\n'));
        const QList<QByteArray> all = lines(data);
        QVERIFY(all.size() > 40000);
        // line is taken by value so the CR of the second file can be chopped off the copy.
        for (QByteArray line : all) {
            // The first file ends its lines with LF, the second with CR LF.
            QCOMPARE(line.endsWith('\r'), file == 2);
            if (file == 2)
                line.chop(1);
            QVERIFY2(!line.contains('\r') && line.size() < 1024, line.constData());
            const int blank = line.indexOf(' ');
            QVERIFY2(blank > 0 && blank + 1 < line.size(), line.constData());
            QVERIFY2(line.endsWith('.'), line.constData());
            // perWord counts across both files, so a word may have at most three descriptions in
            // all.
            QVERIFY2(++perWord[line.left(blank)] <= 3, line.constData());
            wardenship = wardenship || line == "wardenship The position of warden.";
            // The most used sense first, across parts of speech: the
            // welding verb before the plant.
            if (line.startsWith("weld ") && perWord.value("weld") == 1)
                QCOMPARE(line, QByteArray("weld Join together by heating."));
        }
    }
    QVERIFY(wardenship);
    QVERIFY(perWord.size() > 50000);
}

void TestLanguageData::inflectedFormsMeanings_data()
{
    QTest::addColumn<QByteArray>("word");
    QTest::addColumn<QByteArrayList>("meanings"); // at most three, in order

    QTest::newRow("plural")
        << QByteArray("worlds")
        << QByteArrayList{"Everything that exists anywhere.",
                          "People in general; especially a distinctive group of people with some shared "
                          "interest.",
                          "All of your experiences that determine how things appear to you."};
    QTest::newRow("irregular past") << QByteArray("ate")
                                    << QByteArrayList{"Take in solid food.", "Eat a meal; take a meal.",
                                                      "Take in food; used of animals only."};
    // The verb's senses only: bluff's own first ones are nouns.
    QTest::newRow("past, verb senses")
        << QByteArray("bluffed")
        << QByteArrayList{"Deceive an opponent by a bold bet on an inferior hand with the result that the "
                          "opponent withdraws a winning hand.",
                          "Frighten someone by pretending to be stronger than one really is."};
    // The adjective's senses only, without fat's greasy substance.
    QTest::newRow("comparative, doubled consonant")
        << QByteArray("fatter")
        << QByteArrayList{"Having an (over)abundance of flesh.", "Having a relatively large diameter.",
                          "Containing or composed of fat."};
    QTest::newRow("-ing, dropped e")
        << QByteArray("hoping")
        << QByteArrayList{"Expect and wish.", "Be optimistic; be full of hope; have hopes.",
                          "Intend with some possibility of fulfilment."};
    QTest::newRow("own entry kept") << QByteArray("glasses")
                                    << QByteArrayList{"Optical instrument consisting of a frame that holds a "
                                                      "pair of lenses for correcting defective vision."};
    QTest::newRow("function word") << QByteArray("the") << QByteArrayList{};
    // "hi" is only Hawaii, written "HI".
    QTest::newRow("base known only in capitals") << QByteArray("his") << QByteArrayList{};
    QTest::newRow("name") << QByteArray("Sabines") << QByteArrayList{};
}

void TestLanguageData::inflectedFormsMeanings()
{
    QFETCH(QByteArray, word);
    QFETCH(QByteArrayList, meanings);
    // Built once for all rows: each line's first field maps to its descriptions in file order,
    // with the CR of the second file removed.
    static const QHash<QByteArray, QByteArrayList> all = [] {
        QHash<QByteArray, QByteArrayList> out;
        for (int file = 1; file <= 2; ++file) {
            for (QByteArray line :
                 lines(readResource(QStringLiteral(":/db/words-descriptions%1.txt").arg(file)))) {
                if (line.endsWith('\r'))
                    line.chop(1);
                const int blank = line.indexOf(' ');
                out[line.left(blank)] << line.mid(blank + 1);
            }
        }
        return out;
    }();
    // value gives an empty list for a word with no line, which is what the rows without meanings
    // expect; inflected forms are looked up under their own spelling.
    QCOMPARE(all.value(word), meanings);
}

QTEST_GUILESS_MAIN(TestLanguageData)
#include "test_language_data.moc"
