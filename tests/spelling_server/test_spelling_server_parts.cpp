// The parts of the spelling service: accounts, sessions, request parsing,
// replies and checking.
#include <QtTest>

#include "Accounts.h"
#include "Checker.h"
#include "Protocol.h"
#include "Sessions.h"
#include "SpellingXml.h"

class TestSpellingServerParts : public QObject
{
    Q_OBJECT

private slots:
    void accounts_check_passwords_and_states();
    void accounts_skip_malformed_lines();
    void accounts_refuse_bad_names_data();
    void accounts_refuse_bad_names();
    void sessions_end_when_idle();
    void parses_request_data();
    void parses_request();
    void refuses_too_many_elements();
    void reply_escapes_and_parses_back();
    void checker_reports_misspelled_and_merged_data();
    void checker_reports_misspelled_and_merged();
    void checker_refuses_too_many_errors();

private:
    // Shared so that each dictionary is loaded once for all the rows.
    Checker checker_{QStringLiteral("/usr/share/hunspell")};
};

void TestSpellingServerParts::accounts_check_passwords_and_states()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Unreadable);
    QString message;
    QCOMPARE(accounts.set_password("ann", "first", message), 0);
    QCOMPARE(accounts.set_password("ben", "b+n &x", message), 0);
    QCOMPARE(QFileInfo(path).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
             QFileDevice::Permissions());
    QVERIFY(!QFile(path).open(QIODevice::ReadOnly) || !QFile(path).readAll().contains("first"));

    QCOMPARE(accounts.check("ann", "first"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("ann", "First"), Accounts::Check::Rejected);
    QCOMPARE(accounts.check("nobody", "first"), Accounts::Check::Rejected);
    QCOMPARE(accounts.check("ben", "b+n &x"), Accounts::Check::Accepted);

    QCOMPARE(accounts.set_password("ann", "second", message), 0);
    QCOMPARE(accounts.check("ann", "first"), Accounts::Check::Rejected);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Accepted);

    QCOMPARE(accounts.set_state("ann", Accounts::State::Locked, message), 0);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Locked);
    QCOMPARE(accounts.set_state("ann", Accounts::State::Deleted, message), 0);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Deleted);
    QCOMPARE(accounts.set_state("ann", Accounts::State::Active, message), 0);
    QCOMPARE(accounts.check("ann", "second"), Accounts::Check::Accepted);
    QCOMPARE(accounts.set_state("zed", Accounts::State::Locked, message), -1);
    QVERIFY(message.contains("zed"));
    QCOMPARE(accounts.check("ben", "b+n &x"), Accounts::Check::Accepted);
}

void TestSpellingServerParts::accounts_skip_malformed_lines()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("accounts");
    Accounts accounts(path, 1000);
    QString message;
    QCOMPARE(accounts.set_password("ann", "pw", message), 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::Append));
    file.write("garbage line\nann2:active:x:00:00\n:active:1:00:" + QByteArray(64, '0') + "\n");
    file.close();
    QCOMPARE(accounts.check("ann", "pw"), Accounts::Check::Accepted);
    QCOMPARE(accounts.check("ann2", "pw"), Accounts::Check::Rejected);
}

void TestSpellingServerParts::accounts_refuse_bad_names_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QByteArray>("password");
    QTest::newRow("empty name") << QString() << QByteArray("pw");
    QTest::newRow("colon") << "a:b" << QByteArray("pw");
    QTest::newRow("space") << "a b" << QByteArray("pw");
    QTest::newRow("newline") << "a\nb" << QByteArray("pw");
    QTest::newRow("empty password") << "ann" << QByteArray();
    QTest::newRow("password with newline") << "ann" << QByteArray("a\nb");
}

void TestSpellingServerParts::accounts_refuse_bad_names()
{
    QFETCH(QString, user);
    QFETCH(QByteArray, password);
    QTemporaryDir dir;
    Accounts accounts(dir.filePath("accounts"), 1000);
    QString message;
    QCOMPARE(accounts.set_password(user, password, message), -1);
    QVERIFY(!message.isEmpty());
    QVERIFY(!QFile::exists(dir.filePath("accounts")));
}

void TestSpellingServerParts::sessions_end_when_idle()
{
    Sessions sessions(60);
    const QString a = sessions.open(1000);
    const QString b = sessions.open(1000);
    QCOMPARE(a.size(), 64);
    QVERIFY(a != b);
    QVERIFY(sessions.touch(a, 1050));
    QVERIFY(sessions.touch(a, 1110)); // used again within its lifetime
    QVERIFY(!sessions.touch(b, 1061));
    QVERIFY(!sessions.touch(b, 1062));
    QVERIFY(!sessions.touch("unknown", 1000));
    QVERIFY(!sessions.touch(a, 1171));
}

void TestSpellingServerParts::parses_request_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("words"); // "id:text" joined by " ", "|" before a word after punctuation

    QTest::newRow("sentence")
        << QByteArray("<submitText><window id='702'/><chunk id='3'/><language val='UK'/>"
                      "<wd id='1' val='Helo'/><sep val='%2C'/><wd id='2' val='wrld'/>"
                      "<wd id='3' val='can%27t'/></submitText>")
        << int(ParseResult::Ok) << "UK" << "1:Helo |2:wrld 3:can't";
    QTest::newRow("windows-1252 bytes")
        << QByteArray("<submitText><wd id='1' val='na%EFve'/><wd id='2' val='%80'/></submitText>")
        << int(ParseResult::Ok) << "" << QString::fromUtf8("1:naïve 2:€");
    QTest::newRow("no words") << QByteArray("<submitText><sep val='%21'/></submitText>")
                              << int(ParseResult::Ok) << "" << "";
    QTest::newRow("not xml") << QByteArray("hello") << int(ParseResult::Malformed) << "" << "";
    QTest::newRow("unclosed") << QByteArray("<submitText><wd id='1' val='a'/>")
                              << int(ParseResult::Malformed) << "" << "1:a";
    QTest::newRow("other root") << QByteArray("<x><wd id='1' val='a'/></x>")
                                << int(ParseResult::Malformed) << "" << "";
    QTest::newRow("bad id") << QByteArray("<submitText><wd id='x' val='a'/></submitText>")
                            << int(ParseResult::Malformed) << "" << "";
    QTest::newRow("dtd") << QByteArray("<!DOCTYPE s [<!ENTITY e 'zz'>]><submitText><wd id='1' val='&e;'/></submitText>")
                         << int(ParseResult::Malformed) << "" << "";
}

void TestSpellingServerParts::parses_request()
{
    QFETCH(QByteArray, body);
    QFETCH(int, result);
    QFETCH(QString, language);
    QFETCH(QString, words);
    SpellingRequest request;
    QCOMPARE(int(parse_spelling_request(body, request)), result);
    if (result != int(ParseResult::Ok))
        return;
    QCOMPARE(request.language, language);
    QStringList got;
    for (const RequestWord &w : request.words)
        got << QStringLiteral("%1%2:%3").arg(w.after_separator ? "|" : "").arg(w.id).arg(w.text);
    QCOMPARE(got.join(' '), words);
}

void TestSpellingServerParts::refuses_too_many_elements()
{
    QByteArray body = "<submitText>";
    for (int i = 0; i <= kMaxRequestElements; ++i)
        body += "<sep val='%21'/>";
    body += "</submitText>";
    SpellingRequest request;
    QCOMPARE(parse_spelling_request(body, request), ParseResult::TooLarge);
}

void TestSpellingServerParts::reply_escapes_and_parses_back()
{
    QTemporaryDir dir;
    QFile descriptions(dir.filePath("d.txt"));
    QVERIFY(descriptions.open(QIODevice::WriteOnly));
    descriptions.write("Tom's A name <with> 'quotes' & more.\nx One.\nx Two.\nx Three.\nx Four.\n"
                       "nodescription\n");
    descriptions.close();
    Checker checker("/usr/share/hunspell");
    QCOMPARE(checker.load_descriptions(descriptions.fileName()), 4);
    QCOMPARE(checker.load_descriptions(dir.filePath("missing.txt")), -1);

    const QList<Finding> findings{{1, "m", {"Tom's", "X"}}};
    const QByteArray reply = spelling_reply(4, findings, checker);
    QVERIFY(!reply.contains('\n'));

    SpellingXml xml;
    QString body;
    QCOMPARE(xml.text_to_spelling_xml("Tomz", body), 0);
    QCOMPARE(xml.on_spelling_suggestions_reply(reply), 0);
    const WordSuggestion w = xml.words().value(1);
    QCOMPARE(w.error_type, SpellErrorType::Misspelled);
    QCOMPARE(w.suggestions.size(), 2);
    QCOMPARE(w.suggestions[0].text, QString("Tom's"));
    QCOMPARE(w.suggestions[0].descriptions, QStringList{"A name <with> 'quotes' & more."});
    QCOMPARE(w.suggestions[1].descriptions, (QStringList{"One.", "Two.", "Three."}));

    QVERIFY(error_reply("Session ended: Moved Temporarily.").startsWith("<errors>"));
}

void TestSpellingServerParts::checker_reports_misspelled_and_merged_data()
{
    QTest::addColumn<QString>("language");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("findings"); // "id:code" of each finding
    QTest::addColumn<QString>("suggested"); // among the first finding's suggestions

    QTest::newRow("misspelled") << "US" << "I saw teh dog." << "3:m" << "the";
    QTest::newRow("one edit away first") << "US" << "Helo there." << "1:m" << "Hello";
    QTest::newRow("swapped letters") << "UK" << "It was becuase." << "3:m" << "because";
    QTest::newRow("merged") << "US" << "We went to gether." << "3:nm" << "together";
    QTest::newRow("both correct stay apart") << "US" << "I can not go." << "" << "";
    QTest::newRow("punctuation keeps apart") << "US" << "We went to, gether." << "4:m" << "";
    QTest::newRow("numbers skipped") << "US" << "Room 101 at 5pm" << "" << "";
    QTest::newRow("colour US") << "US" << "The colour." << "2:m" << "color";
    QTest::newRow("colour UK") << "UK" << "The colour." << "" << "";
    QTest::newRow("colour NZ") << "NZ" << "The colour." << "" << "";
    QTest::newRow("color UK") << "UK" << "The color." << "2:m" << "colour";
    QTest::newRow("contraction") << "US" << "I can't go." << "" << "";
}

void TestSpellingServerParts::checker_reports_misspelled_and_merged()
{
    QFETCH(QString, language);
    QFETCH(QString, text);
    QFETCH(QString, findings);
    QFETCH(QString, suggested);
    SpellingXml xml;
    QString elements;
    QCOMPARE(xml.text_to_spelling_xml(text, elements), 0);
    SpellingRequest request;
    QCOMPARE(parse_spelling_request(spelling_request_envelope(elements, 1, language), request),
             ParseResult::Ok);
    QList<Finding> out;
    QCOMPARE(checker_.check(language, request.words, out), Checker::Result::Checked);
    QStringList got;
    for (const Finding &f : out) {
        QVERIFY(!f.suggestions.isEmpty());
        QVERIFY(f.suggestions.size() <= Checker::kMaxSuggestions);
        got << QStringLiteral("%1:%2").arg(f.id).arg(f.code);
    }
    QCOMPARE(got.join(' '), findings);
    if (!suggested.isEmpty())
        QVERIFY2(out.first().suggestions.contains(suggested),
                 qPrintable(out.first().suggestions.join(',')));
}

void TestSpellingServerParts::checker_refuses_too_many_errors()
{
    QList<RequestWord> words;
    for (int i = 1; i <= Checker::kMaxFindings + 1; ++i)
        words.append({i, QStringLiteral("qzxv"), true});
    QList<Finding> out;
    QCOMPARE(checker_.check("US", words, out), Checker::Result::TooManyErrors);
    QVERIFY(out.isEmpty());
}

QTEST_GUILESS_MAIN(TestSpellingServerParts)
#include "test_spelling_server_parts.moc"
