// Building spelling requests and parsing the service's replies.
#include <QtTest>

#include "SpellingXml.h"

namespace {

QString wd(int id, const QString &val)
{
    // The value is inserted as given, so callers pass the already escaped form; the quotes are
    // single, as in the requests compared below.
    return QStringLiteral("<wd id='%1' val='%2'/>").arg(id).arg(val);
}

QString sep(const QString &val)
{
    // Same single-quoted form for a separator element.
    return QStringLiteral("<sep val='%1'/>").arg(val);
}

// "id=type[sid:text(desc;desc),...]" for every reported word, in order.
QString summary(const QMap<int, WordSuggestion> &words)
{
    QStringList parts;
    // QMap iterates in ascending key order, so the summary lists words by id, not in reply order.
    for (const WordSuggestion &w : words) {
        // Words with no error and no suggestions are left out, so an untouched request gives an
        // empty string.
        if (w.error_type == SpellErrorType::NoError && w.suggestions.isEmpty())
            continue;
        QStringList suggestions;
        for (const SuggestionItem &s : w.suggestions)
            suggestions << QStringLiteral("%1:%2(%3)").arg(s.id).arg(s.text,
                                                                  s.descriptions.join(';'));
        // The error type prints as the enum's integer; for example
        // "2=1[1:too(Also.;Very.),2:to()]" reads as word 2, type 1, suggestion 1 "too" with two
        // descriptions.
        parts << QStringLiteral("%1=%2[%3]").arg(w.id).arg(int(w.error_type)).arg(suggestions.join(','));
    }
    return parts.join(' ');
}

} // namespace

class TestSpellingXml : public QObject
{
    Q_OBJECT

private slots:
    void builds_request_data();
    void builds_request();
    void keeps_words_of_the_text();
    void empty_text_keeps_previous_words();
    void failed_word_keeps_what_was_built();
    void escapes_bytes_data();
    void escapes_bytes();
    void wraps_envelope();
    void parses_reply_data();
    void parses_reply();
    void every_reply_gives_the_request_words();
    void updates_only_its_own_id();
};

void TestSpellingXml::builds_request_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("body");

    // Words are numbered from 1 in order; whitespace is dropped, so ", " yields only the escaped
    // comma %2C.
    QTest::newRow("sentence") << "Helo, wrld!" << 0
        << wd(1, "Helo") + sep("%2C") + wd(2, "wrld") + sep("%21");
    // A curly or backtick apostrophe is sent as the ASCII one, escaped %27.
    QTest::newRow("curly apostrophe") << QString::fromUtf8("I can\u2019t go") << 0
        << wd(1, "I") + wd(2, "can%27t") + wd(3, "go");
    QTest::newRow("backtick") << "can`t" << 0 << wd(1, "can%27t");
    // Curly double quotes become plain '"', escaped %22.
    QTest::newRow("curly double quotes") << QString::fromUtf8("\u201CHi\u201D") << 0
        << sep("%22") + wd(1, "Hi") + sep("%22");
    // Text with no word returns -2 yet still emits its separators; whitespace alone returns -2
    // with nothing emitted; empty text returns -1.
    QTest::newRow("punctuation only") << " ?! " << -2 << sep("%3F") + sep("%21");
    QTest::newRow("spaces only") << "   \n\t" << -2 << QString();
    QTest::newRow("empty") << QString() << -1 << QString();
    QTest::newRow("e-mail") << "e-mail" << 0 << wd(1, "e") + sep("%2D") + wd(2, "mail");
    QTest::newRow("50%") << "50%" << 0 << wd(1, "50%25");
    // A leading apostrophe is dropped with no separator, while a trailing one is kept in the word
    // as %27.
    QTest::newRow("'tis") << "'tis" << 0 << wd(1, "tis");
    QTest::newRow("dogs'") << "dogs'" << 0 << wd(1, "dogs%27");
    // The 62-byte limit applies to the raw bytes, not the escaped text: 61 'a' plus é is 62 bytes
    // and fits, though its escaped form is 64 characters; 63 bytes returns -1 and emits nothing.
    QTest::newRow("62 bytes") << QString(62, 'a') << 0 << wd(1, QString(62, 'a'));
    QTest::newRow("63 bytes") << QString(63, 'a') << -1 << QString();
    QTest::newRow("200 bytes") << QString(200, 'a') << -1 << QString();
    QTest::newRow("62 bytes with accent") << QString(61, 'a') + QString::fromUtf8("é") << 0
        << wd(1, QString(61, 'a') + "%E9");
    // 70 marks emit only 63 separators and still return -2.
    QTest::newRow("70 exclamation marks") << QString(70, '!') << -2
        << QString(sep("%21")).repeated(63);
    // A word starting with é is left out entirely, while ï inside "naïve" is kept as %EF.
    QTest::newRow("elan") << QString::fromUtf8("un élan") << 0 << wd(1, "un");
    // "£5" emits nothing, and "$100" emits only the '$' separator with no word for the digits.
    QTest::newRow("pound") << QString::fromUtf8("£5") << -2 << QString();
    QTest::newRow("dollar") << "$100 now" << 0 << sep("%24") + wd(1, "now");
    QTest::newRow("naive") << QString::fromUtf8("naïve") << 0 << wd(1, "na%EFve");
    // A character outside the single-byte code page is sent as '?', escaped %3F.
    QTest::newRow("outside the code page") << QString::fromUtf8("x日") << 0 << wd(1, "x%3F");
    QTest::newRow("hash tag") << "#tag" << 0 << sep("%23") + wd(1, "tag");
    // '&' inside a word stays in it, escaped %26.
    QTest::newRow("ampersand word") << "AT&T" << 0 << wd(1, "AT%26T");
}

void TestSpellingXml::builds_request()
{
    QFETCH(QString, text);
    QFETCH(int, result);
    QFETCH(QString, body);
    SpellingXml xml;
    QString out;
    QCOMPARE(xml.text_to_spelling_xml(text, out), result);
    QCOMPARE(out, body);
}

void TestSpellingXml::keeps_words_of_the_text()
{
    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml(QString::fromUtf8("I can\u2019t go, élan"), body), 0);
    const QMap<int, WordSuggestion> &words = xml.words();
    // The map holds only the words sent, keyed by their ids, so "élan" is absent.
    QCOMPARE(words.keys(), (QList<int>{1, 2, 3}));
    QCOMPARE(words[1].word, QString("I"));
    // The stored word carries the ASCII apostrophe, not the curly one typed.
    QCOMPARE(words[2].word, QString("can't"));
    QCOMPARE(words[3].word, QString("go"));
    QCOMPARE(words[2].id, 2);
    // New entries start with no error and no suggestions.
    QCOMPARE(words[2].error_type, SpellErrorType::NoError);
    QVERIFY(words[2].suggestions.isEmpty());

    // A new request starts from an empty map.
    QCOMPARE(xml.text_to_spelling_xml("new", body), 0);
    QCOMPARE(xml.words().keys(), QList<int>{1});
    QCOMPARE(xml.words()[1].word, QString("new"));
}

void TestSpellingXml::empty_text_keeps_previous_words()
{
    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml("one two", body), 0);
    // Empty text returns -1 without touching the map, so the previous request's two words remain.
    QCOMPARE(xml.text_to_spelling_xml(QString(), body), -1);
    QCOMPARE(xml.words().size(), 2);
}

void TestSpellingXml::failed_word_keeps_what_was_built()
{
    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml("ok, " + QString(63, 'b') + " never", body), -1);
    // When the 63-byte word fails, the body keeps what was built before it.
    QCOMPARE(body, wd(1, "ok") + sep("%2C"));
    // The failing word already took id 2 in the map; "never" is never reached.
    QCOMPARE(xml.words().keys(), (QList<int>{1, 2}));
}

void TestSpellingXml::escapes_bytes_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("escaped");
    // Letters and digits pass through; every other byte becomes %XX in upper-case hex, e.g. space
    // %20, percent %25, 0xE9 %E9.
    QTest::newRow("alnum") << QByteArray("Az09") << 0 << "Az09";
    QTest::newRow("apostrophe") << QByteArray("'") << 0 << "%27";
    QTest::newRow("high byte") << QByteArray("\xe9\x80") << 0 << "%E9%80";
    QTest::newRow("space and percent") << QByteArray(" %") << 0 << "%20%25";
    // Empty input and input longer than 62 bytes both return -1 and write nothing.
    QTest::newRow("empty") << QByteArray() << -1 << QString();
    QTest::newRow("62") << QByteArray(62, 'x') << 0 << QString(62, 'x');
    QTest::newRow("63") << QByteArray(63, 'x') << -1 << QString();
}

void TestSpellingXml::escapes_bytes()
{
    QFETCH(QByteArray, input);
    QFETCH(int, result);
    QFETCH(QString, escaped);
    QString out;
    QCOMPARE(word_escape(input.constData(), out), result);
    QCOMPARE(out, escaped);
}

void TestSpellingXml::wraps_envelope()
{
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml("Helo, wrld!", elements), 0);
    // The window id is fixed at 702 and the chunk id is the one passed in; the language element
    // appears only for a non-empty language.
    QCOMPARE(spelling_request_envelope(elements, 1, "US"),
             QByteArray("<submitText><window id='702'/><chunk id='1'/><language val='US'/>"
                        "<wd id='1' val='Helo'/><sep val='%2C'/><wd id='2' val='wrld'/>"
                        "<sep val='%21'/></submitText>"));
    QCOMPARE(spelling_request_envelope(QString(), 12, QString()),
             QByteArray("<submitText><window id='702'/><chunk id='12'/></submitText>"));
}

void TestSpellingXml::parses_reply_data()
{
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("result");

    // errType maps to enum values: m 1, c 2, g 3, nm 4 (its follower 5), dp 6.
    const QByteArray two = "<sugg id='1' val='too'><desc>Also.</desc><desc>Very.</desc></sugg>"
                           "<sugg id='2' val='to'/>";
    QTest::newRow("misspelled with two desc")
        << "<reply><wd id='2' errType='m'>" + two + "</wd></reply>"
        << "2=1[1:too(Also.;Very.),2:to()]";
    QTest::newRow("confused") << QByteArray("<r><wd id='1' errType='c'><sugg id='1' val='a'/></wd></r>")
                              << "1=2[1:a()]";
    QTest::newRow("grammar") << QByteArray("<r><wd id='1' errType='g'><sugg id='1' val='a'/></wd></r>")
                             << "1=3[1:a()]";
    QTest::newRow("dp") << QByteArray("<r><wd id='1' errType='dp'><sugg id='1' val='a'/></wd></r>")
                        << "1=6[1:a()]";
    // An unknown, upper-case or missing errType leaves the word unreported.
    QTest::newRow("unknown errType") << QByteArray("<r><wd id='1' errType='x'><sugg id='1' val='a'/></wd></r>")
                                     << QString();
    QTest::newRow("errType case") << QByteArray("<r><wd id='1' errType='M'><sugg id='1' val='a'/></wd></r>")
                                  << QString();
    QTest::newRow("no errType") << QByteArray("<r><wd id='1'><sugg id='1' val='a'/></wd></r>")
                                << QString();
    // A word id must be a whole number from 1 to the count of words sent (5 in parses_reply); 0,
    // -1, 6 and "1x" are ignored.
    QTest::newRow("id 0") << QByteArray("<r><wd id='0' errType='m'><sugg id='1' val='a'/></wd></r>")
                          << QString();
    QTest::newRow("negative id") << QByteArray("<r><wd id='-1' errType='m'><sugg id='1' val='a'/></wd></r>")
                                 << QString();
    QTest::newRow("id beyond request") << QByteArray("<r><wd id='6' errType='m'><sugg id='1' val='a'/></wd></r>")
                                       << QString();
    QTest::newRow("id not a number") << QByteArray("<r><wd id='1x' errType='m'><sugg id='1' val='a'/></wd></r>")
                                     << QString();
    // A word the service could not suggest anything for is still an error.
    QTest::newRow("no sugg") << QByteArray("<r><wd id='1' errType='m'></wd></r>") << "1=1[]";
    // Suggestions with an empty val, an id of 0 or no id are skipped, but the word stays reported
    // with whatever remains.
    QTest::newRow("empty val skipped")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val=''/><sugg id='2' val='b'/></wd></r>")
        << "1=1[2:b()]";
    QTest::newRow("only invalid suggs")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='0' val='a'/><sugg val='b'/></wd></r>")
        << "1=1[]";
    // Empty desc elements, open-close or self-closing, are dropped.
    QTest::newRow("empty desc dropped")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='a'><desc></desc><desc/><desc>x</desc></sugg></wd></r>")
        << "1=1[1:a(x)]";
    // Elements are found at any depth, and the result comes out ordered by word id.
    QTest::newRow("nesting at any depth")
        << QByteArray("<a><b><wd id='3' errType='m'><c><sugg id='4' val='x'><d><desc>Deep.</desc></d>"
                      "</sugg></c></wd></b><e><wd id='1' errType='g'><sugg id='1' val='y'/></wd></e></a>")
        << "1=3[1:y()] 3=1[4:x(Deep.)]";
    QTest::newRow("consecutive words")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='a'/></wd>"
                      "<wd id='2' errType='c'><sugg id='1' val='b'/></wd></r>")
        << "1=1[1:a()] 2=2[1:b()]";
    // Line feeds are removed even inside text: "One\nline." becomes "Oneline.".
    QTest::newRow("line feeds removed")
        << QByteArray("<r>\n<wd id='1' errType='m'>\n<sugg id='1' val='a'>\n<desc>One\nline.</desc>\n"
                      "</sugg>\n</wd>\n</r>\n")
        << "1=1[1:a(Oneline.)]";
    // The explicit size 108 keeps the bytes after the NUL, but parsing stops at the NUL, so word 2
    // is never applied.
    QTest::newRow("cut at NUL")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='a'/></wd>\0"
                      "<wd id='2' errType='m'><sugg id='1' val='b'/></wd></r>", 108)
        << "1=1[1:a()]";
    // On malformed XML, the words parsed before the error are kept.
    QTest::newRow("malformed keeps partial result")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='a'/></wd><wd id='2' errType='m'<")
        << "1=1[1:a()]";
    QTest::newRow("not xml") << QByteArray("Internal Server Error") << QString();
    // A reply whose root is ERRORS gives no words, even with wd elements inside.
    QTest::newRow("errors reply")
        << QByteArray("<ERRORS><wd id='1' errType='m'><sugg id='1' val='a'/></wd></ERRORS>")
        << QString();
    // The predefined entities are decoded, and so is UTF-8 text in attributes.
    QTest::newRow("predefined entities")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='a&amp;b'><desc>x &lt; y.</desc>"
                      "</sugg></wd></r>")
        << "1=1[1:a&b(x < y.)]";
    QTest::newRow("utf-8 text")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='\xc3\xa9lan'/></wd></r>")
        << QString::fromUtf8("1=1[1:élan()]");
    // Any entity declared in a DTD, internal or external, makes the whole reply give nothing.
    QTest::newRow("internal entity refused")
        << QByteArray("<!DOCTYPE r [<!ENTITY e \"zz\">]><r><wd id='1' errType='m'>"
                      "<sugg id='1' val='&e;'/></wd></r>")
        << QString();
    QTest::newRow("external entity refused")
        << QByteArray("<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/hostname\">]><r>"
                      "<wd id='1' errType='m'><sugg id='1' val='a'><desc>&e;</desc></sugg></wd></r>")
        << QString();
    // An undeclared entity stops parsing there, keeping word 1.
    QTest::newRow("undeclared entity stops")
        << QByteArray("<r><wd id='1' errType='m'><sugg id='1' val='a'/></wd>"
                      "<wd id='2' errType='m'><sugg id='1' val='&nope;'/></wd></r>")
        << "1=1[1:a()]";
    // nm on word 3 marks it Merged (4) and gives the unreported word 4 MergedNext (5) with the
    // same suggestions.
    QTest::newRow("nm gives follower")
        << QByteArray("<r><wd id='3' errType='nm'><sugg id='1' val='together'/></wd></r>")
        << "3=4[1:together()] 4=5[1:together()]";
    // A following word that reports its own error keeps it instead of becoming the follower.
    QTest::newRow("nm on two words")
        << QByteArray("<r><wd id='3' errType='nm'><sugg id='1' val='a'/></wd>"
                      "<wd id='4' errType='nm'><sugg id='1' val='b'/></wd></r>")
        << "3=4[1:a()] 4=4[1:b()]";
    // The last word sent has no follower, so only it is marked.
    QTest::newRow("nm on last word")
        << QByteArray("<r><wd id='5' errType='nm'><sugg id='1' val='a'/></wd></r>")
        << "5=4[1:a()]";
    QTest::newRow("nm before reported word")
        << QByteArray("<r><wd id='1' errType='nm'><sugg id='1' val='a'/></wd>"
                      "<wd id='2' errType='m'><sugg id='1' val='b'/></wd></r>")
        << "1=4[1:a()] 2=1[1:b()]";
    // Pairs form independently: 1 with 2, 3 with 4.
    QTest::newRow("nm after merged pair")
        << QByteArray("<r><wd id='1' errType='nm'><sugg id='1' val='a'/></wd>"
                      "<wd id='3' errType='nm'><sugg id='1' val='b'/></wd></r>")
        << "1=4[1:a()] 2=5[1:a()] 3=4[1:b()] 4=5[1:b()]";
}

void TestSpellingXml::parses_reply()
{
    QFETCH(QByteArray, reply);
    QFETCH(QString, result);
    SpellingXml xml;
    QString body;
    // Five words are sent, so ids 1 to 5 are valid in every row.
    QCOMPARE(xml.text_to_spelling_xml("one two three four five", body), 0);
    const QMap<int, WordSuggestion> words = xml.on_spelling_suggestions_reply(reply);
    QCOMPARE(summary(words), result);
    // The returned map always holds all five words sent, reported or not, and xml.words() holds
    // the same result afterwards.
    QCOMPARE(words.size(), 5);
    QCOMPARE(summary(xml.words()), result);
}

void TestSpellingXml::every_reply_gives_the_request_words()
{
    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml("one", body), 0);
    // Empty, malformed and error replies still return the request's word, left with no error.
    const QByteArray replies[] = {"<r/>", "<errors>Server Reject</errors>", "<<<", ""};
    for (const QByteArray &reply : replies) {
        const QMap<int, WordSuggestion> words = xml.on_spelling_suggestions_reply(reply);
        QCOMPARE(words.size(), 1);
        QCOMPARE(words.value(1).word, QString("one"));
        QCOMPARE(words.value(1).error_type, SpellErrorType::NoError);
    }
}

void TestSpellingXml::updates_only_its_own_id()
{
    WordSuggestion word(2, "wrld");
    const QList<SuggestionItem> list{SuggestionItem(-3, "world")};
    // A negative suggestion id is stored as 0.
    QCOMPARE(list.first().id, 0);
    // An id that is not the word's own returns -1 and changes nothing.
    QCOMPARE(word.update(3, SpellErrorType::Misspelled, list), -1);
    QCOMPARE(word.error_type, SpellErrorType::NoError);
    QVERIFY(word.suggestions.isEmpty());
    // A matching id returns 0 and stores the list as given, the item whose id became 0 included.
    QCOMPARE(word.update(2, SpellErrorType::Misspelled, list), 0);
    QCOMPARE(word.error_type, SpellErrorType::Misspelled);
    QCOMPARE(word.suggestions.first().text, QString("world"));
}

QTEST_GUILESS_MAIN(TestSpellingXml)
#include "test_spelling_xml.moc"
