// Word descriptions: the repository's files and look-up, the description
// window's fallbacks, wrapping, placement and speech.
#include "DescriptionsWindow.h"
#include "ExamplesRepo.h"
#include "FakeSpeechEngine.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "SpeechClient.h"
#include "TestFiles.h"
#include "TestServices.h"

#include <QEnterEvent>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

// Renders a look-up result as "text=length" entries joined by '|', printing the length the
// repository stored rather than the string's own size, so rows can check both; "The position of
// warden." has 23 characters and appears with 24.
QString texts(const Examples *examples)
{
    // A null result means the word has no entry; "(none)" lets data rows expect that like any
    // other string.
    if (!examples)
        return QStringLiteral("(none)");
    QStringList out;
    for (int i = 0; i < examples->count; ++i)
        out << QStringLiteral("%1=%2").arg(QString::fromUtf8(examples->texts[i])).arg(examples->lengths[i]);
    return out.join(QLatin1Char('|'));
}

// The first file has LF line ends, the second CR LF.
const QByteArray kFile1 =
    "wardenship The position of warden.\n"
    "dog A domesticated carnivorous mammal.\n"
    "dog A dull, unattractive person.\n"
    "dogs Plural of dog.\n"
    "many One.\nmany Two.\nmany Three.\nmany Four.\n"
    "shared From the first file.\n"
    "noblank\n"
    " leading blank\n"
    "bare \n"
    "short Ten chars.\n"
    "Zebra A striped horse.\n"
    "last ";
// "shared" is in both files, so its expected order shows which file is read first, and "cat"
// checks that the CR before each LF is not kept.
const QByteArray kFile2 =
    "shared From the second file.\r\n"
    "cat A small feline.\r\n";

// Records what the window asks of its host: each hide request raises the counter and each shown
// flag is appended, so tests can check both count and order.
class Host : public DescriptionsHost
{
public:
    void hide_descriptions() override { ++hides; }
    void set_descriptions_shown(bool shown) override { shown_calls << shown; }
    int hides = 0;
    QList<bool> shown_calls;
};

} // namespace

class TestDescriptions : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir dir_;
    ExamplesRepo repo_;
    std::unique_ptr<OPreferences> prefs_;
    std::unique_ptr<OSpeech> speech_;

    QString label(DescriptionsWindow &w, int i) { return w.description_label(i)->text(); }
    // isVisibleTo(&w) judges a label relative to the window, so it works even when the window
    // itself is never shown, as in fallbacks.
    bool shown(DescriptionsWindow &w, int i) { return w.description_label(i)->isVisibleTo(&w); }

private slots:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The repository reads these two names from its source directory; init with a false stop
        // flag must return 0 and leave it loaded for every later test.
        QVERIFY(write_file(dir_.filePath(QStringLiteral("words-descriptions1.txt")), kFile1));
        QVERIFY(write_file(dir_.filePath(QStringLiteral("words-descriptions2.txt")), kFile2));
        repo_.set_source_dir(dir_.path());
        const bool stop = false;
        QCOMPARE(repo_.init(&stop), 0);
        QVERIFY(repo_.is_loaded());

        prefs_ = test_preferences(dir_.path());
        QVERIFY(prefs_);
        // The fake engine and silent sinks let speech run without audio; the preferences and
        // speech object are shared by all tests, so a test that changes a preference sets it back.
        speech_ = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(), silent_audio_sinks(20.0));
        QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
    }

    // Each length counts the text plus one line feed: "A domesticated carnivorous mammal." has 34
    // characters and gives 35, and "A small feline." gives 16 though its line ends in CR LF.
    // "many" has four lines but only three are kept; a line with no blank, or one at the file's
    // end without a line feed, gives no entry.
    void repository_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("expected");
        QTest::newRow("length counts the line feed") << "wardenship" << "The position of warden.=24";
        QTest::newRow("file order") << "dog" << "A domesticated carnivorous mammal.=35|A dull, unattractive person.=29";
        QTest::newRow("three kept") << "many" << "One.=5|Two.=5|Three.=7";
        QTest::newRow("first file first") << "shared" << "From the first file.=21|From the second file.=22";
        QTest::newRow("CR LF read as LF") << "cat" << "A small feline.=16";
        QTest::newRow("a bare line feed is kept") << "bare" << "\n=1";
        // The repository's look-up is exact; the retries with the first letter's case turned
        // belong to the window and are checked in fallbacks.
        QTest::newRow("case-sensitive") << "Wardenship" << "(none)";
        QTest::newRow("upper case") << "WARDENSHIP" << "(none)";
        QTest::newRow("no blank") << "noblank" << "(none)";
        QTest::newRow("blank at the end of the file") << "last" << "(none)";
        QTest::newRow("empty") << "" << "(none)";
    }
    void repository()
    {
        QFETCH(QString, word);
        QFETCH(QString, expected);
        QCOMPARE(texts(repo_.find_examples(word)), expected);
    }

    void missing_file_fails()
    {
        ExamplesRepo repo;
        repo.set_source_dir(dir_.filePath(QStringLiteral("nowhere")));
        const bool stop = false;
        // Without the files init fails with -1 and nothing is loaded; with the stop flag already
        // set the same call returns 0.
        QCOMPARE(repo.init(&stop), -1);
        QVERIFY(!repo.is_loaded());
        const bool stopped = true;
        QCOMPARE(repo.init(&stopped), 0);
    }

    // A missing word is retried with its first letter's case turned ("Dog" finds "dog", "zebra"
    // finds "Zebra"), and only that letter, so "dOG" fails. A trailing "'s" or "'" on a word that
    // is found gives "Belonging to" and the word as typed; "zzz's" and a 200-letter possessive
    // give the no-results line. Found descriptions under 20 characters are padded with blanks to
    // 20: "Ten chars." gets 10 blanks, "One." 16; generated lines are not padded.
    void fallbacks_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("first"); // first shown line
        QTest::addColumn<int>("shown");
        QTest::newRow("capitalised") << "Dog" << "A domesticated carnivorous mammal." << 2;
        QTest::newRow("lower-case first letter") << "zebra" << "A striped horse.    " << 1;
        QTest::newRow("only the first letter turns") << "dOG" << "No results were found" << 1;
        QTest::newRow("possessive") << "dog's" << "Belonging to dog" << 1;
        QTest::newRow("plural possessive") << "dogs'" << "Belonging to dogs" << 1;
        QTest::newRow("capitalised possessive") << "Dog's" << "Belonging to Dog" << 1;
        QTest::newRow("possessive of nothing") << "zzz's" << "No results were found" << 1;
        QTest::newRow("long possessive")
            << QString(QString(200, QLatin1Char('x')) + "'s") << "No results were found" << 1;
        QTest::newRow("short description padded") << "short" << "Ten chars.          " << 1;
        QTest::newRow("three") << "many" << "One.                " << 3;
    }
    void fallbacks()
    {
        QFETCH(QString, word);
        QFETCH(QString, first);
        QFETCH(int, shown);
        Host host;
        DescriptionsWindow window(&host, &repo_, prefs_.get(), speech_.get());
        window.update_for_word(word);
        // The title shows the word as typed, not the form that was found.
        QCOMPARE(window.title_label()->text(), word);
        QCOMPARE(label(window, 0), first);
        // Labels past the expected count must be hidden and hold kBlank.
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(this->shown(window, i), i < shown);
            if (i >= shown)
                QCOMPARE(label(window, i), DescriptionsWindow::kBlank);
        }
    }

    // The spoken text names the word and numbers the meanings; the first meaning keeps its
    // padding, which is why "One." is followed by 16 blanks plus the separating one.
    void spoken_text_data()
    {
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("spoken");
        QTest::newRow("no results") << "zzz" << "For the word: zzz No results were found";
        QTest::newRow("two meanings")
            << "dog" << "The meaning of dog is A domesticated carnivorous mammal. The second meaning is A dull, unattractive person.";
        QTest::newRow("three meanings")
            << "many" << "The meaning of many is One.                 The second meaning is Two. The third meaning is Three.";
        QTest::newRow("possessive") << "dog's" << "The meaning of dog's is Belonging to dog";
    }
    void spoken_text()
    {
        QFETCH(QString, word);
        QFETCH(QString, spoken);
        DescriptionsWindow window(nullptr, &repo_, prefs_.get(), speech_.get());
        // Before any word is set the spoken text is empty; a null host is accepted here.
        QCOMPARE(window.spoken_text(), QString());
        window.update_for_word(word);
        QCOMPARE(window.spoken_text(), spoken);
    }

    // For width 40, a blank within 16 before the width (35) is taken over one past it (45);
    // failing that, one up to 8 past it (46) is used, and a comma or full stop also serves. Text
    // no longer than the width, text with no break point, and width 16 leave the string as it is
    // and return false. In the last row the blank at 41 is used and the remaining 58 characters
    // have no blank for a second break.
    void wrap_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("width");
        QTest::addColumn<QList<int>>("breaks"); // positions in the original text
        QTest::addColumn<bool>("result");
        // Builds a run of 'a's of the given length with the mark at each given position.
        auto text = [](int length, QList<int> blanks, QChar mark = QLatin1Char(' ')) {
            QString s(length, QLatin1Char('a'));
            for (int p : blanks)
                s[p] = mark;
            return s;
        };
        QTest::newRow("blank within 16 before the width") << text(60, {35, 45}) << 40 << QList<int>{35} << true;
        QTest::newRow("blank up to 8 after the width") << text(50, {10, 46}) << 40 << QList<int>{46} << true;
        QTest::newRow("comma") << text(50, {38}, QLatin1Char(',')) << 40 << QList<int>{38} << true;
        QTest::newRow("full stop") << text(50, {30}, QLatin1Char('.')) << 40 << QList<int>{30} << true;
        QTest::newRow("nothing to break at") << text(60, {}) << 40 << QList<int>{} << false;
        QTest::newRow("short") << text(40, {20}) << 40 << QList<int>{} << false;
        QTest::newRow("narrow width") << text(40, {10}) << 16 << QList<int>{} << false;
        QTest::newRow("three lines") << text(100, {35, 75}) << 40 << QList<int>{35, 75} << true;
        QTest::newRow("second break only") << text(100, {41}) << 40 << QList<int>{41} << true;
    }
    void wrap()
    {
        QFETCH(QString, text);
        QFETCH(int, width);
        QFETCH(QList<int>, breaks);
        QFETCH(bool, result);
        QString expected = text;
        // Each break character becomes a line feed followed by an inserted blank, so a comma or
        // full stop at the break is lost; going from the last break backwards keeps earlier
        // positions valid as the inserts lengthen the string. A 60-character text broken at 35
        // becomes 61 characters with '\n' at 35 and ' ' at 36.
        for (int i = breaks.size() - 1; i >= 0; --i) {
            expected[breaks[i]] = QLatin1Char('\n');
            expected.insert(breaks[i] + 1, QLatin1Char(' '));
        }
        QString s = text;
        // wrap_text edits the string in place and returns whether it broke it.
        QCOMPARE(wrap_text(s, width), result);
        QCOMPARE(s, expected);
    }

    void window_wraps_above_41()
    {
        // 30 letters, a blank and 10 letters make exactly 41 characters; the second entry adds "c"
        // for 42, the first length the window wraps.
        const QString d41 = QString(30, QLatin1Char('a')) + QLatin1Char(' ') + QString(10, QLatin1Char('b'));
        QCOMPARE(d41.size(), 41);
        ExamplesRepo repo;
        // load_string adds entries from a buffer of lines, with no files and no init.
        repo.load_string(QByteArray("w41 ") + d41.toUtf8() + "\n");
        repo.load_string(QByteArray("w42 ") + d41.toUtf8() + "c\n");
        DescriptionsWindow window(nullptr, &repo, prefs_.get(), speech_.get());
        window.update_for_word(QStringLiteral("w41"));
        QCOMPARE(label(window, 0), d41);
        window.update_for_word(QStringLiteral("w42"));
        QVERIFY(label(window, 0).contains(QLatin1Char('\n')));
    }

    // The expected points fit these rules: y is the caret's plus 10 in every row, and x is the
    // caret's minus the word width (500 gives 450), kept 80 from either desktop edge, or 50 on a
    // small screen, so 20 gives 80 and 1900 gives 1920 - 300 - 80 = 1540. When the window's right
    // side would end within 30 of 1840 it moves 200 further left (1520 to 1320); within 100 it
    // moves 150 (1490 to 1340).
    void placement_data()
    {
        QTest::addColumn<QPoint>("caret");
        QTest::addColumn<bool>("small");
        QTest::addColumn<QPoint>("expected");
        // Word width 50, line height 20, window width 300, desktop 1920.
        QTest::newRow("room enough") << QPoint(500, 400) << false << QPoint(450, 410);
        QTest::newRow("past the right edge") << QPoint(1900, 400) << false << QPoint(1540, 410);
        QTest::newRow("past the left edge") << QPoint(20, 400) << false << QPoint(80, 410);
        QTest::newRow("under 30 to spare") << QPoint(1570, 400) << false << QPoint(1320, 410);
        QTest::newRow("under 100 to spare") << QPoint(1540, 400) << false << QPoint(1340, 410);
        QTest::newRow("small screen margin") << QPoint(20, 400) << true << QPoint(50, 410);
        QTest::newRow("small screen, right edge") << QPoint(1800, 400) << true << QPoint(1570, 410);
    }
    void placement()
    {
        QFETCH(QPoint, caret);
        QFETCH(bool, small);
        QFETCH(QPoint, expected);
        QCOMPARE(descriptions_window_position(caret, 20, 50, 300, 1920, small), expected);
    }

    // A caret move asks the host to hide the window exactly once, and hiding reports shown as
    // false; showing the window directly reports nothing, so the list holds only false.
    void editor_is_told()
    {
        Host host;
        DescriptionsWindow window(&host, &repo_, prefs_.get(), speech_.get());
        QCOMPARE(window.objectName(), QStringLiteral("descriptionsWindow"));
        window.update_for_word(QStringLiteral("dog"));
        window.show();
        QVERIFY(window.isVisible());
        window.on_cursor_position_changed();
        QCOMPARE(host.hides, 1);
        window.hide();
        QCOMPARE(host.shown_calls, QList<bool>{false});
    }

    void speaks_on_enter_and_stops_only_its_own_speech()
    {
        // Mute is cleared first because the preferences are shared with the other tests.
        prefs_->set_descriptions_mute(false);
        // A second client on the same speech object stands for the main window's reading.
        SpeechClient reading(speech_.get());
        Host host;
        DescriptionsWindow window(&host, &repo_, prefs_.get(), speech_.get());
        window.update_for_word(QStringLiteral("dog"));
        window.show();
        const QPoint inside = window.mapToGlobal(QPoint(1, 1));
        // A synthetic enter event over the window's corner is what starts its speech; QTRY_VERIFY
        // below retries until speaking has stopped or the wait runs out.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), inside);
        QCoreApplication::sendEvent(&window, &enter);
        QVERIFY(window.is_speaking());
        window.hide(); // stops this window's speech
        QTRY_VERIFY(!window.is_speaking());

        // The main window's reading goes on when the window hides.
        window.show();
        // A 4000-character text keeps this client speaking while the window is hidden and told to
        // stop, showing that both calls act only on the window's own speech.
        QCOMPARE(reading.speak(QString(4000, QLatin1Char('a')) + QStringLiteral(" b")), 0);
        window.hide();
        window.stop_speaking();
        QVERIFY(reading.speaking());
        reading.stop();
        QTRY_VERIFY(!reading.speaking());
    }

    // With mute set nothing is spoken; mute is cleared afterwards because the preferences are
    // shared.
    void muted_window_speaks_nothing()
    {
        prefs_->set_descriptions_mute(true);
        DescriptionsWindow window(nullptr, &repo_, prefs_.get(), speech_.get());
        window.update_for_word(QStringLiteral("dog"));
        window.speak_active_index_text();
        QVERIFY(!window.is_speaking());
        prefs_->set_descriptions_mute(false);
    }
};

// QTEST_MAIN builds a widget application, which the window needs.
QTEST_MAIN(TestDescriptions)
#include "test_descriptions.moc"
