// Learning from texts: which words are new, which phrases are counted, the
// approval path and what reaches the prediction store.
#include "VocabularyFixture.h"

#include "LearningText.h"

#include <QtTest>

class TestLearning : public QObject
{
    Q_OBJECT
private:
    // One fixture serves every test, so topics, counts and the prediction map carry over between
    // them; tests that add personal words remove them before ending.
    LearningFixture f_;

    // Learns text in topic mode into fresh maps; "known | new | learned".
    QString learn(const QString &text, bool topic_mode = true)
    {
        // New maps on each call keep rows independent, and no learned words from earlier calls are
        // passed in.
        CountMap known;
        CountMap fresh;
        WordSet learned;
        QStringList list;
        f_.learning->learn_from_text(known, fresh, text, learned, list, topic_mode);
        return describe(known) + QStringLiteral(" | ") + describe(fresh) + QStringLiteral(" | ")
            + list.join(QLatin1Char(','));
    }

    // Lists the completions the map offers for a key as "word:priority" in the map's order, or an
    // empty string when there are none.
    QString offered(const QString &key) { return offered(f_.map, key); }
    static QString offered(WordCompletionMap &map, const QString &key)
    {
        StringItemList *found = map.completion_words_from_gen(key);
        QStringList out;
        if (found) {
            for (const StringItem *item : qAsConst(*found))
                out << QStringLiteral("%1:%2").arg(QString::fromUtf8(item->word_bytes())).arg(item->priority);
        }
        // The result is handed back and the map's results released after every look-up, found or
        // not.
        map.keep_result(found);
        map.release_results();
        return out.join(QLatin1Char(','));
    }

private slots:
    void initTestCase()
    {
        // The default variant is "UK", which decides the spelling rows below.
        QVERIFY(f_.start());
        // A topic no one can read, root included: a folder in its file's place.
        QVERIFY(QDir().mkpath(f_.topic_path(QStringLiteral("unreadable")) + QStringLiteral("/inside")));
    }

    // "kinderschule" is the only unknown word, so every phrase of up to three words holding it
    // goes to the new counts and the rest to the known counts. The full stop ends the phrase, so
    // "school end" is not counted, and "my kinderschule and school" has four words, one too many.
    void example_counts()
    {
        CountMap known;
        CountMap fresh;
        WordSet learned;
        QStringList list;
        QCOMPARE(f_.learning->learn_from_text(known, fresh, QStringLiteral("my kinderschule and school. end"),
                                              learned, list, true), 0);
        QCOMPARE(list, QStringList{"kinderschule"});
        QVERIFY(learned.contains(QStringLiteral("kinderschule")));
        QCOMPARE(describe(fresh), QStringLiteral("kinderschule:1,kinderschule and:1,kinderschule and school:1,"
                                                 "my kinderschule:1,my kinderschule and:1"));
        QCOMPARE(describe(known), QStringLiteral("and:1,and school:1,end:1,my:1,school:1"));
        // Learning adds to what the maps hold.
        f_.learning->learn_from_text(known, fresh, QStringLiteral("My school"), learned, list, true);
        // Counts add to what the maps hold: "My school" is lower-cased and raises "school" to 2,
        // and with no new word the list keeps its one entry.
        QCOMPARE(known.value(QStringLiteral("my school")), 1);
        QCOMPARE(known.value(QStringLiteral("school")), 2);
        QCOMPARE(list.size(), 1);
    }

    // Normalising lower-cases the text and turns the typographic apostrophes, and their garbled
    // forms whole or cut short, into a straight one; curly double quotes become straight ones.
    void apostrophes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("right single quote") << QStringLiteral("Don\u2019t") << "don't";
        QTest::newRow("grave accent") << QStringLiteral("Don`t") << "don't";
        QTest::newRow("garbled, whole") << QStringLiteral("Don\u00E2\u0080\u0099t") << "don't";
        QTest::newRow("garbled, first two") << QStringLiteral("Don\u00E2\u0080t") << "don't";
        QTest::newRow("double quotes") << QStringLiteral("\u201CHi\u201D") << "\"hi\"";
        QTest::newRow("straight stays") << QStringLiteral("DON'T") << "don't";
    }
    void apostrophes()
    {
        QFETCH(QString, text);
        QFETCH(QString, normalised);
        // Learning the text with " end" must give the same known counts for every apostrophe form,
        // including the phrase "don't end"; for the quoted word only "end" is known.
        QCOMPARE(normalise_learning_text(text), normalised);
        // Known through the dictionary's "Don't" in every form.
        QCOMPARE(learn(text + QStringLiteral(" end")).section(QLatin1Char('|'), 0, 0).trimmed(),
                 normalised == QLatin1String("don't") ? QStringLiteral("don't:1,don't end:1,end:1")
                                                      : QStringLiteral("end:1"));
    }

    // Ordinals "1st", "2nd", "23rd" and numbers with "s" or "c" are known, while "4th", "21st" and
    // "22nd" are learned; words of letters and digits are new. An unknown word with a symbol or
    // apostrophe is dropped and ends the phrase, as do a full stop, bracket or guillemet, but a
    // comma or hyphen does not. Four words give 9 entries: 4 words, 3 pairs and 2 triples. The UK
    // dictionary makes "color" new. A new word makes every phrase holding it new and is listed
    // once however often it occurs.
    void word_classes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // known | new | learned
        QTest::newRow("ordinals and decades known")
            << "1st. 2nd. 23rd. 5s. 10c. 1990s" << "10c:1,1990s:1,1st:1,23rd:1,2nd:1,5s:1 |  | ";
        QTest::newRow("th and 21st learned")
            << "4th. 21st. 22nd" << " | 21st:1,22nd:1,4th:1 | 4th,21st,22nd";
        QTest::newRow("letters and digits learned") << "b2b" << " | b2b:1 | b2b";
        QTest::newRow("letter before a decade learned") << "a5s" << " | a5s:1 | a5s";
        QTest::newRow("unknown symbol word dropped, ends the phrase")
            << "alpha x+y beta" << "alpha:1,beta:1 |  | ";
        QTest::newRow("unknown apostrophe word dropped") << "alpha zork's beta" << "alpha:1,beta:1 |  | ";
        QTest::newRow("comma keeps the phrase") << "alpha, beta" << "alpha:1,alpha beta:1,beta:1 |  | ";
        QTest::newRow("hyphen splits, keeps the phrase") << "alpha-beta" << "alpha:1,alpha beta:1,beta:1 |  | ";
        QTest::newRow("full stop ends") << "alpha. beta" << "alpha:1,beta:1 |  | ";
        QTest::newRow("bracket ends") << "alpha (beta" << "alpha:1,beta:1 |  | ";
        QTest::newRow("guillemet ends") << QStringLiteral("alpha \u00ABbeta") << "alpha:1,beta:1 |  | ";
        QTest::newRow("three words at most")
            << "alpha beta gamma fish" << "alpha:1,alpha beta:1,alpha beta gamma:1,beta:1,beta gamma:1,"
                                          "beta gamma fish:1,fish:1,gamma:1,gamma fish:1 |  | ";
        QTest::newRow("variant spelling is new elsewhere") << "color" << " | color:1 | color";
        QTest::newRow("variant spelling known") << "colour" << "colour:1 |  | ";
        QTest::newRow("new last word makes the phrases new")
            << "alpha beta zorb" << "alpha:1,alpha beta:1,beta:1 | alpha beta zorb:1,beta zorb:1,zorb:1 | zorb";
        QTest::newRow("new word twice learned once") << "zorb zorb" << " | zorb:2,zorb zorb:1 | zorb";
        QTest::newRow("empty") << "" << " |  | ";
    }
    void word_classes()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QCOMPARE(learn(text), expected);
    }

    // '?' and the two escaped marks end a phrase, while the comma, colon, hyphen, apostrophe, line
    // feed and blank do not. A fraction character counts as a number but the empty string does
    // not; a non-ASCII digit takes an ordinal suffix; an accented letter counts as
    // non-alphanumeric.
    void character_classes()
    {
        QVERIFY(has_phrase_punctuation(QStringLiteral("x?")));
        QVERIFY(has_phrase_punctuation(QStringLiteral("\u2018")));
        QVERIFY(has_phrase_punctuation(QStringLiteral("\u203D")));
        QVERIFY(!has_phrase_punctuation(QStringLiteral(", : - ' \n")));
        QVERIFY(is_all_numbers(QStringLiteral("\u00BD12")));
        QVERIFY(!is_all_numbers(QString()));
        QVERIFY(!is_all_numbers(QStringLiteral("12a")));
        QVERIFY(is_number_with_suffix(QStringLiteral("\u0663rd")));
        QVERIFY(!is_number_with_suffix(QStringLiteral("rd")));
        QVERIFY(has_non_alphanumeric(QStringLiteral("caf\u00E9")));
        QVERIFY(!has_non_alphanumeric(QStringLiteral("B2b")));
    }

    // In topic mode a personal-dictionary word is still new; with topic mode off, as when
    // approving, it counts as known.
    void personal_words_known_only_when_approving()
    {
        f_.personal.add_word(QStringLiteral("quillory"));
        QCOMPARE(learn(QStringLiteral("quillory"), true), QStringLiteral(" | quillory:1 | quillory"));
        QCOMPARE(learn(QStringLiteral("quillory"), false), QStringLiteral("quillory:1 |  | "));
        // Removed again because the fixture is shared.
        f_.personal.remove_word(QStringLiteral("quillory"));
    }

    void new_words_reported()
    {
        QString message;
        QVERIFY(f_.learning->add_new_topic(QStringLiteral("report"), message));
        QCOMPARE(f_.learning->learn_from_editor_text_to_topic(QStringLiteral("report"), message,
                                                              QStringLiteral("zinq zinq and zonq")), 0);
        // "zinq" twice and "zonq" make 2 new words; learning "zinq" again into the same topic
        // reports 0.
        QCOMPARE(message, QStringLiteral("Learning completed successfully.\nThere are 2 new words learned.\n\n"));
        QCOMPARE(f_.learning->learn_from_editor_text_to_topic(QStringLiteral("report"), message,
                                                              QStringLiteral("zinq")), 0);
        QCOMPARE(message, QStringLiteral("Learning completed successfully.\nThere are 0 new words learned.\n\n"));
    }

    // Every row must fail with -1 and set exactly this message; is_text says whether source is the
    // text itself or a file path.
    void learning_refusals_data()
    {
        QTest::addColumn<QString>("topic");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("is_text");
        QTest::addColumn<QString>("message");
        QTest::newRow("no topic") << "" << "text" << true << "Topic name is empty. Select a valid topic.";
        QTest::newRow("no text") << "report" << "" << true
                                 << "There's no text to learn from.\nProvide text in Orvane editor.";
        QTest::newRow("no file") << "report" << "" << false << "Filename is empty. Select a valid file.";
        QTest::newRow("missing file") << "report" << "/nonexistent/notes.txt" << false << "Failed to open the file";
        // Without a backup it is not taken for an empty topic (and written over).
        QTest::newRow("unreadable topic, no backup") << "unreadable" << "text" << true
                                                     << "Failed to load the topic from file";
    }
    void learning_refusals()
    {
        QFETCH(QString, topic);
        QFETCH(QString, source);
        QFETCH(bool, is_text);
        QFETCH(QString, message);
        QString got;
        QCOMPARE(f_.learning->learn_from_file_to_topic(topic, got, source, is_text), -1);
        QCOMPARE(got, message);
    }

    void learning_from_a_file_line_by_line()
    {
        QString message;
        QVERIFY(f_.learning->add_new_topic(QStringLiteral("lines"), message));
        // The 28 bytes written are 7 + 9 + 1 + 7 + 4, so the NUL and what follows reach the file;
        // "gamma" after the NUL is dropped, and "alpha" and "beta" on separate lines form no
        // phrase.
        const QString source = f_.path(QStringLiteral("notes.txt"));
        // No phrase spans two lines; a NUL ends its line.
        QVERIFY(write_file(source, QByteArray("alpha\r\nbeta qorx\0 gamma\nfish", 28)));
        QCOMPARE(f_.learning->learn_from_file_to_topic(QStringLiteral("lines"), message, source, false), 0);
        const TopicData *topic = f_.learning->loaded_topic(QStringLiteral("lines"));
        QVERIFY(topic);
        QCOMPARE(describe(topic->known_counts_), QStringLiteral("alpha:1,beta:1,fish:1"));
        QCOMPARE(describe(topic->new_counts_), QStringLiteral("beta qorx:1,qorx:1"));
    }

    void counts_stop_at_their_largest_value()
    {
        // A topic file may hold any count; learning more of it, or writing
        // it with the same phrase counted as known and as new, keeps the
        // largest count instead of overflowing.
        QString message;
        // The file holds "alpha" and "alpha zibbet" at 2147483647, the largest int; learning two
        // more "alpha"s leaves that value.
        QVERIFY(write_file(f_.topic_path(QStringLiteral("full")),
                           "alpha 2147483647\r\nalpha zibbet 2147483647\r\n"));
        QCOMPARE(f_.learning->learn_from_file_to_topic(QStringLiteral("full"), message,
                                                       QStringLiteral("alpha alpha zibbet"), true), 0);
        const TopicData *topic = f_.learning->loaded_topic(QStringLiteral("full"));
        QVERIFY(topic);
        QCOMPARE(topic->known_counts_.value(QStringLiteral("alpha")), 2147483647);
        // The saved topic has a "zibbet L" line first, then each phrase in sorted order with its
        // count and CR LF: the two maxed counts stay and the new phrases hold 1.
        QCOMPARE(read_file(f_.topic_path(QStringLiteral("full"))),
                 QByteArray("zibbet L\r\nalpha 2147483647\r\nalpha alpha 1\r\nalpha alpha zibbet 1\r\n"
                            "alpha zibbet 2147483647\r\nzibbet 1\r\n"));

        // merge_counts stops at the int range both ways: 2147483000 + 1000 holds at 2147483647,
        // and -2147483000 - 1000 at -2147483648, written as -2147483647 - 1 because 2147483648
        // does not fit an int.
        CountMap target{{QStringLiteral("a"), 2147483000}, {QStringLiteral("b"), -2147483000}};
        merge_counts(target, CountMap{{QStringLiteral("a"), 1000}, {QStringLiteral("b"), -1000}});
        QCOMPARE(target.value(QStringLiteral("a")), 2147483647);
        QCOMPARE(target.value(QStringLiteral("b")), -2147483647 - 1);
    }

    void approval_path_saves_its_lists()
    {
        // The topics were initialised first: the approval lists still load
        // and are written.
        f_.restart();
        // "Zibbet" and "zabbet" are the new words; learned.txt holds them sorted with CR LF while
        // learned_list keeps text order.
        QCOMPARE(f_.learning->approve_text(&f_.map, QStringLiteral("We are home. Zibbet zabbet go home")), 0);
        QCOMPARE(read_file(f_.path(QStringLiteral("Learning/learned.txt"))), QByteArray("zabbet\r\nzibbet\r\n"));
        QCOMPARE(f_.learning->learned_list(), (QStringList{"zibbet", "zabbet"}));
        // Known phrases reach the prediction store; new words do not.
        QCOMPARE(offered(QStringLiteral("we a")), QStringLiteral("are:1000"));
        QCOMPARE(offered(QStringLiteral("zib")), QString());
        // Approving also creates the u and f directories under Learning.
        QVERIFY(QFileInfo(f_.path(QStringLiteral("Learning/u"))).isDir());
        QVERIFY(QFileInfo(f_.path(QStringLiteral("Learning/f"))).isDir());

        // At the next start the lists are read back; a word the user has
        // since put in the personal dictionary moves to the approved list.
        f_.personal.add_word(QStringLiteral("zibbet"));
        // A new learning object reads the lists back; init_learned_files moves "zibbet" to
        // approved.txt because it is now a personal word, and rewrites learned.txt without it.
        f_.restart();
        const bool stop = false;
        QCOMPARE(f_.learning->init_learned_files(&stop, true), 0);
        QCOMPARE(f_.learning->learned_words(), WordSet{"zabbet"});
        QCOMPARE(read_file(f_.path(QStringLiteral("Learning/approved.txt"))), QByteArray("zibbet\r\n"));
        QCOMPARE(read_file(f_.path(QStringLiteral("Learning/learned.txt"))), QByteArray("zabbet\r\n"));
        f_.personal.remove_word(QStringLiteral("zibbet"));
    }

    void words_and_phrases_reach_prediction()
    {
        CountMap counts;
        counts.insert(QStringLiteral("kinderhaus"), 4);
        counts.insert(QStringLiteral("my kinderhaus"), 2);
        QCOMPARE(f_.learning->push_words_to_prediction(counts, &f_.map), 0);
        // Count 4 gives "kinderhaus" priority 3000; the two-word phrase with count 2 offers its
        // last word after "my kinderh" at 1000.
        QCOMPARE(offered(QStringLiteral("kinderh")), QStringLiteral("kinderhaus:3000"));
        QCOMPARE(offered(QStringLiteral("my kinderh")), QStringLiteral("kinderhaus:1000"));
    }

    void phrases_the_map_completes_keep_its_priorities()
    {
        // Shipped data where "in the" is itself a key: pushing the phrase
        // would give "the" the learned priority after "in th".
        QTemporaryDir sources;
        // Each line is a key, a NUL, then word-and-priority pairs split by tabs; the gen31 file
        // holds "in th" and the gen32 file "in the".
        QVERIFY(write_file(sources.filePath(QStringLiteral("gen31-prediction-map.txt.sorted")),
                           QByteArray("in th") + '\0' + "the 90000\tthis 5000\n"));
        QVERIFY(write_file(sources.filePath(QStringLiteral("gen32-prediction-map.txt.sorted")),
                           QByteArray("in the") + '\0' + "these 300\n"));
        WordCompletionMap map;
        map.set_source_dir(sources.path());
        map.set_copy_dir(sources.path());
        // initSet_1 loads the files from the source directory, with the copy directory set to the
        // same place.
        QCOMPARE(map.initSet_1(nullptr), 0);
        QCOMPARE(f_.learning->push_words_to_prediction(CountMap{{QStringLiteral("in the"), 2}}, &map), 0);
        QCOMPARE(offered(map, QStringLiteral("in th")), QStringLiteral("the:90000,this:5000"));
    }

    // add_word also adds the word with its first letter capitalised, and no other form. Removing a
    // word takes its capital form too unless that form was added on its own; removing the capital
    // form while the lower-case word stays leaves both present; an empty word is never added.
    void personal_dictionary_set_data()
    {
        QTest::addColumn<QStringList>("added");
        QTest::addColumn<QStringList>("removed");
        QTest::addColumn<QStringList>("present");
        QTest::addColumn<QStringList>("absent");
        QTest::newRow("both forms") << QStringList{"colour"} << QStringList{}
                                    << QStringList{"colour", "Colour"} << QStringList{"COLOUR", "colours"};
        QTest::newRow("capitalised") << QStringList{"iPhone"} << QStringList{}
                                     << QStringList{"iPhone", "IPhone"} << QStringList{"iphone"};
        QTest::newRow("removing takes both forms") << QStringList{"colour"} << QStringList{"colour"}
                                                   << QStringList{} << QStringList{"colour", "Colour"};
        QTest::newRow("a form added by itself stays")
            << QStringList{"colour", "Colour"} << QStringList{"colour"}
            << QStringList{"Colour"} << QStringList{"colour"};
        QTest::newRow("removing the capitalised word keeps the other")
            << QStringList{"colour", "Colour"} << QStringList{"Colour"}
            << QStringList{"colour", "Colour"} << QStringList{};
        QTest::newRow("removing a form never added") << QStringList{"colour"} << QStringList{"Colour"}
                                                     << QStringList{"colour", "Colour"} << QStringList{};
        QTest::newRow("empty word") << QStringList{""} << QStringList{} << QStringList{} << QStringList{""};
    }
    void personal_dictionary_set()
    {
        QFETCH(QStringList, added);
        QFETCH(QStringList, removed);
        QFETCH(QStringList, present);
        QFETCH(QStringList, absent);
        PersonalDictionary personal;
        for (const QString &w : added)
            personal.add_word(w);
        for (const QString &w : removed)
            personal.remove_word(w);
        for (const QString &w : present)
            QVERIFY2(personal.contains(w), qPrintable(w));
        for (const QString &w : absent)
            QVERIFY2(!personal.contains(w), qPrintable(w));
    }

    // Personal words reach the prediction map under prefixes of both forms; the lower-case "qu"
    // entry carries priority 5000.
    void personal_dictionary_feeds_both_forms()
    {
        PersonalDictionary personal;
        personal.add_word(QStringLiteral("zorbly"));
        personal.add_word(QStringLiteral("quaxel"));
        WordCompletionMap map;
        personal.push_to_prediction(&map);
        QCOMPARE(map.learned_items().value("zor")->size(), 1);
        QCOMPARE(map.learned_items().value("Zor")->size(), 1);
        QCOMPARE(map.learned_items().value("Qua")->size(), 1);
        QCOMPARE(map.learned_items().value("qu")->items.at(0)->priority, 5000u);
    }

    // "none" leaves the data directory empty; "under a file" puts it below a regular file, so
    // creating it fails.
    void unusable_data_dir_keeps_nothing_elsewhere_data()
    {
        QTest::addColumn<QString>("data_dir");
        QTest::newRow("none") << QString();
        // Fails for root too, unlike a read-only folder.
        QTest::newRow("under a file") << "file/data";
    }
    void unusable_data_dir_keeps_nothing_elsewhere()
    {
        QFETCH(QString, data_dir);
        QTemporaryDir work;
        QVERIFY(write_file(work.filePath(QStringLiteral("file")), "a file"));
        const QString previous = QDir::currentPath();
        // The working directory moves into the temporary folder so any write to a relative path
        // would land there.
        QVERIFY(QDir::setCurrent(work.path()));
        LearningServices services;
        services.prefs = f_.prefs.get();
        services.dictionary = &f_.dictionary;
        services.data_dir = data_dir.isEmpty() ? QString() : work.filePath(data_dir);
        WpLearning learning(services);
        const bool stop = false;
        const int topics = learning.init(&stop, true);
        const int lists = learning.init_learned_files(&stop, true);
        QString message;
        learning.add_new_topic(QStringLiteral("school"), message);
        const QStringList listed = learning.get_list_of_topics();
        // It is restored before any comparison, because a failing QCOMPARE returns from the test
        // and would leave it changed.
        QVERIFY(QDir::setCurrent(previous));
        QCOMPARE(topics, -1);
        // Both inits fail with -1, and add_new_topic leaves the topic list empty.
        QCOMPARE(lists, -1);
        QVERIFY(listed.isEmpty());
        // Nothing written in the working directory (or beside it).
        QCOMPARE(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
                 QStringList{QStringLiteral("file")});
    }
};

// No widgets are used, so a core application is enough.
QTEST_GUILESS_MAIN(TestLearning)
#include "test_learning.moc"
