// Checks the embedded language data through the line formats of its readers.
#include <QFile>
#include <QHash>
#include <QTest>

namespace {

QByteArray readResource(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

QList<QByteArray> lines(const QByteArray &data)
{
    QList<QByteArray> out = data.split('\n');
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

bool isCount(const QByteArray &field)
{
    bool ok = false;
    const qlonglong n = field.toLongLong(&ok);
    return ok && n > 0 && n < (qlonglong(1) << 31);
}

} // namespace

class TestLanguageData : public QObject {
    Q_OBJECT
private slots:
    void tagNGrams();
    void tagLexicon();
    void fourTagCounts();
};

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
        ++byFields[f.size()];
        if (f.size() == 2) {
            unigrams.insert(f[0], f[1].toLongLong());
            tagOrder.append(f[0]);
            sum += f[1].toLongLong();
        } else {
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
    QCOMPARE(sum, 891345);
}

void TestLanguageData::tagLexicon()
{
    const QByteArray ngrams = readResource(QStringLiteral(":/tagger-db/ngrams-brown"));
    QSet<QByteArray> tags;
    for (const QByteArray &line : lines(ngrams)) {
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
    QVERIFY(data.size() > 2000000);
    const QList<QByteArray> all = lines(data);
    QVERIFY(all.size() > 180000 && all.size() < 190000);
    QByteArray previous;
    for (const QByteArray &line : all) {
        const int tab = line.indexOf('\t');
        QVERIFY2(tab > 0, line.constData());
        const QByteArray key = line.left(tab);
        QCOMPARE(key.count(' '), 3);
        QVERIFY2(isCount(line.mid(tab + 1)), line.constData());
        QVERIFY2(previous < key, line.constData());
        previous = key;
    }
}

QTEST_GUILESS_MAIN(TestLanguageData)
#include "test_language_data.moc"
