// The spelling service's suggestion engine and real-word checks: learners'
// edits cost less, suggestions are ranked by use and neighbours, names do not
// push common words down, and confused words and disagreements are found
// only where the counts are clear. A small language data folder written by
// the test stands in for the built data.
#include <QtTest>

#include <QTemporaryDir>

#include "Checker.h"
#include "ContextChecks.h"
#include "LanguageData.h"
#include "Suggester.h"

namespace {

// Word, pair and triple counts in the data build's form.
const char k1gr[] =
    "a 30000000\nan 3000000\nand 25000000\napple 50000\nbook 400000\ncolour 200000\n"
    "did 2000000\ngo 7500000\ngoes 430000\nhe 15000000\nhello 300000\nhelot 100\n"
    "help 6000000\nhouse 900000\ni 9000000\nlibrary 200000\nlove 1000000\nreceived 400000\n"
    "register 100000\nregistered 90000\nrelieved 50000\nresisted 20000\nthe 80000000\n"
    "their 1300000\nthere 8600000\nto 20000000\nuniversity 300000\nwent 800000\n"
    "world 2000000\nweld 1000\nyesterday 300000\n";
const char k2gr[] =
    "went there 80000\nwent their 1664\nwent to 300000\ntheir house 50000\ntheir own 200000\n"
    "there is 900000\nhe goes 7490\nhe go 2497\ngoes to 23301\ngo to 336197\ndid he 50000\n"
    "he is 500000\nan apple 8000\na book 40000\na university 9000\nto the 2000000\n"
    "and he 200000\ni went 90000\ni love 90000\nlove their 3000\n";
const char k3gr[] = "did he go 10000\ni went to 50000\nhe goes to 2497\n";
const char kLexicon[] =
    "go VB 280 NN 1\ngoes VBZ 70\napple NN 9\nbook NN 150\nuniversity NN 80\n"
    "their PP$ 1927\nthere EX 1394 RB 216\n";

bool write(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestSuggestions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void learners_edits_cost_less_data();
    void learners_edits_cost_less();
    void most_used_word_of_a_full_key_found();
    void suggestions_ranked_data();
    void suggestions_ranked();
    void real_words_judged_data();
    void real_words_judged();
    void a_learners_sentence();
    void reported_words_are_not_judged_again();
    void missing_data_is_reported();

private:
    QTemporaryDir dir_;
    LanguageData data_;
    std::unique_ptr<Suggester> suggester_;
    std::unique_ptr<ContextChecks> checks_;
    std::unique_ptr<Checker> checker_;
};

void TestSuggestions::initTestCase()
{
    QVERIFY(dir_.isValid());
    const QString d = dir_.path();
    // Many rare words one letter from "zorb" and sounding like it, and
    // "zorbe" used much more: more of them share an index key than a key's
    // entries are read.
    QByteArray words(k1gr);
    for (int at = 0, n = 0; at <= 4 && n < 100; ++at) {
        for (char c = 'a'; c <= 'z' && n < 100; ++c, ++n) {
            QByteArray word("zorb");
            if (word.insert(at, c) != "zorbe")
                words += word + " 100\n";
        }
    }
    // ...and as many sounding alike.
    for (const char *first : {"s", "z"}) {
        for (const char *vowel : {"a", "e", "i", "o", "u"}) {
            for (const char *next : {"", "a", "e", "i", "o", "u"}) {
                for (const char *last : {"b", "p"}) {
                    const QByteArray word = QByteArray(first) + vowel + "r" + next + last;
                    if (word != "zorb")
                        words += word + " 100\n";
                }
            }
        }
    }
    words += "zorbe 900000\n";
    QVERIFY(write(d + "/db/1gr", words));
    QVERIFY(write(d + "/db/2gr", k2gr));
    QVERIFY(write(d + "/db/3gr", k3gr));
    QVERIFY(write(d + "/wp/british-american.txt", "colour color\n"));
    QVERIFY(write(d + "/tagger-db/lexicon-brown", kLexicon));
    QVERIFY(write(d + "/wp-learning/en-dict/en.common", "Belo\nHelot\nhello\nhelp\nlibrary\n"));
    for (const char *variant : {"US", "UK", "CA", "AU", "NZ", "ZA"})
        QVERIFY(write(d + "/wp-learning/en-dict/en." + variant + ".diff", ""));
    QString message;
    QVERIFY2(data_.load(d, message), qPrintable(message));
    suggester_ = std::make_unique<Suggester>(data_);
    checks_ = std::make_unique<ContextChecks>(data_);
    checker_ = std::make_unique<Checker>(QStringLiteral("/usr/share/hunspell"), 2);
    QVERIFY2(checker_->load_language_data(d, message), qPrintable(message));
}

void TestSuggestions::learners_edits_cost_less_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("cheaper");
    QTest::addColumn<QString>("dearer");
    QTest::newRow("a letter doubled or single") << "helo" << "hello" << "help";
    QTest::newRow("a vowel left out") << "wrld" << "world" << "weld";
    QTest::newRow("neighbours reversed") << "teh" << "the" << "ten";
    QTest::newRow("vowels swapped") << "bet" << "bat" << "bed";
    QTest::newRow("sound-alike letters") << "kat" << "cat" << "mat";
    QTest::newRow("the first letter kept") << "bake" << "bike" << "cake";
    // The same edit at a later letter and at the first.
    QTest::newRow("a later letter swapped") << "tan" << "tab" << "can";
    QTest::newRow("a later letter left out") << "ran" << "rant" << "bran";
}

void TestSuggestions::learners_edits_cost_less()
{
    QFETCH(QString, typed);
    QFETCH(QString, cheaper);
    QFETCH(QString, dearer);
    const double cheap = Suggester::edit_cost(typed.toStdString(), cheaper.toStdString());
    const double dear = Suggester::edit_cost(typed.toStdString(), dearer.toStdString());
    QVERIFY2(cheap < dear, qPrintable(QStringLiteral("%1 costs %2, %3 costs %4")
                                          .arg(cheaper).arg(cheap).arg(dearer).arg(dear)));
    QCOMPARE(Suggester::edit_cost(typed.toStdString(), typed.toStdString()), 0.0);
}

void TestSuggestions::most_used_word_of_a_full_key_found()
{
    // Under a key shared by more words than are read, the most used come.
    const std::vector<ScoredWord> found = suggester_->candidates("zorb", 3);
    QVERIFY(!found.empty());
    QCOMPARE(QString::fromStdString(found.front().text), QStringLiteral("zorbe"));
}

void TestSuggestions::suggestions_ranked_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("first");

    // "help" is used more, but a doubled letter is the likelier slip; the
    // name "Belo" (one edit too) does not come first for a lower-case word.
    QTest::newRow("doubled letter over a common word") << "helo" << 1 << "hello";
    QTest::newRow("capitalised as typed") << "Helo" << 1 << "Hello";
    QTest::newRow("in capitals as typed") << "HELO" << 1 << "HELLO";
    QTest::newRow("a vowel left out") << "the wrld" << 2 << "world";
    QTest::newRow("American spelling for US") << "colr" << 1 << "color";
    QTest::newRow("two letters left out") << "registed" << 1 << "registered";
    QTest::newRow("a letter added and two reversed") << "revcieved" << 1 << "received";
    QTest::newRow("nothing near in the indexes: Hunspell's search") << "xylophonz" << 1 << "xylophone";
}

void TestSuggestions::suggestions_ranked()
{
    QFETCH(QString, text);
    QFETCH(int, id);
    QFETCH(QString, first);
    QList<RequestWord> words;
    for (const QString &w : text.split(' '))
        words.append({words.size() + 1, w, false});
    QList<Finding> findings;
    QCOMPARE(checker_->check(QStringLiteral("US"), words, findings), Checker::Result::Checked);
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings[0].id, id);
    QCOMPARE(findings[0].code, QStringLiteral("m"));
    QVERIFY(!findings[0].suggestions.isEmpty());
    QVERIFY(findings[0].suggestions.size() <= Checker::kMaxSuggestions);
    QCOMPARE(findings[0].suggestions.first(), first);
}

void TestSuggestions::real_words_judged_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected"); // "index code suggestion" or empty

    QTest::newRow("possessive where a place is meant") << "i went their yesterday" << "2 c there";
    QTest::newRow("possessive where it belongs") << "i love their house" << "";
    QTest::newRow("too little context") << "their" << "";
    QTest::newRow("bare verb after he") << "and he go to the" << "2 g goes";
    QTest::newRow("bare verb after did he") << "did he go to the" << "";
    // The counts favour "he goes": only the word before the subject keeps "go".
    QTest::newRow("bare verb after can he") << "can he go to the" << "";
    QTest::newRow("a before a vowel") << "a apple" << "0 g an";
    QTest::newRow("an before a consonant") << "an book" << "0 g a";
    QTest::newRow("a before a spoken consonant") << "a university" << "";
    QTest::newRow("misspelled neighbours give no context") << "i  their " << "";
}

void TestSuggestions::real_words_judged()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    std::vector<std::string> words;
    for (const QString &w : text.split(' '))
        words.push_back(w.toStdString());
    QStringList flags;
    for (const ContextChecks::Flag &f : checks_->check(words))
        flags << QStringLiteral("%1 %2 %3").arg(f.index).arg(QLatin1String(f.code),
                                                              QString::fromStdString(f.suggestion));
    QCOMPARE(flags.join('|'), expected);
}

void TestSuggestions::a_learners_sentence()
{
    // Misspelled words, a confused word and a disagreement in one request,
    // each with the intended word first.
    QList<RequestWord> words;
    for (const QString &w : QStringLiteral("Helo wrld").split(' '))
        words.append({words.size() + 1, w, false});
    for (const QString &w : QStringLiteral("I went their yesterday and he go to the libary").split(' '))
        words.append({words.size() + 1, w, words.size() == 2});
    QList<Finding> findings;
    QCOMPARE(checker_->check(QStringLiteral("US"), words, findings), Checker::Result::Checked);
    QStringList found;
    for (const Finding &f : findings)
        found << QStringLiteral("%1 %2 %3").arg(words[f.id - 1].text, f.code, f.suggestions.value(0));
    QCOMPARE(found, (QStringList{"Helo m Hello", "wrld m world", "their c there", "go g goes",
                                 "libary m library"}));
}

void TestSuggestions::reported_words_are_not_judged_again()
{
    // "to gether" is one report on its first word; neither word is judged
    // as a real word on top of it.
    QList<Finding> findings;
    QCOMPARE(checker_->check(QStringLiteral("US"),
                             {{1, "went", false}, {2, "to", false}, {3, "gether", false},
                              {4, "their", false}, {5, "yesterday", false}},
                             findings),
             Checker::Result::Checked);
    QStringList codes;
    for (const Finding &f : findings)
        codes << QStringLiteral("%1 %2").arg(f.id).arg(f.code);
    QCOMPARE(codes.join('|'), QStringLiteral("2 nm"));
}

void TestSuggestions::missing_data_is_reported()
{
    // At start, before anything is loaded.
    Checker checker(QStringLiteral("/usr/share/hunspell"), 1);
    QString message;
    QVERIFY(!checker.load_language_data(dir_.path() + "/none", message));
    QVERIFY2(message.contains("/none/db/1gr"), qPrintable(message));
    QFile::remove(dir_.path() + "/wp-learning/en-dict/en.ZA.diff");
    QVERIFY(!checker.load_language_data(dir_.path(), message));
    QVERIFY2(message.contains("en.ZA.diff"), qPrintable(message));
    QVERIFY(write(dir_.path() + "/wp-learning/en-dict/en.ZA.diff", ""));

    // Without the data the words are checked with Hunspell alone.
    QList<Finding> findings;
    QCOMPARE(checker.check(QStringLiteral("US"), {{1, "Helo", false}, {2, "their", false}}, findings),
             Checker::Result::Checked);
    QCOMPARE(findings.size(), 1);
    QCOMPARE(findings[0].code, QStringLiteral("m"));
    QVERIFY(findings[0].suggestions.contains("Hello"));
}

QTEST_GUILESS_MAIN(TestSuggestions)
#include "test_suggestions.moc"
