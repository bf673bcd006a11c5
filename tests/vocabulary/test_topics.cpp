// Topics: their files with the backup, reading lines, names that must not
// leave the topics folder, and creating, loading, using, deleting, importing
// and exporting them with their messages.
#include "FileSizeLimit.h"
#include "VocabularyFixture.h"

#include <QDir>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

// Exercises WpLearning's topic handling through a LearningFixture that init() rebuilds before
// every test function, so no topic, file or preference carries over between tests. Each test
// drives the learner through the two helpers or direct calls. It then checks the topic files on
// disk, the loaded TopicData and the preference string of topics in use. A restart() followed by
// load_all_topics shows that what was written reads back the same. Topic files hold CRLF lines of
// "key count", with learned words marked by "word L" lines; which map a count lands in depends on
// the learned lines read before it.
class TestTopics : public QObject
{
    Q_OBJECT
private:
    // Replaced in init() before each test function; assigning the new fixture destroys the old
    // one.
    std::unique_ptr<LearningFixture> f_;

    // Learns text into a topic and returns the status code, dropping the message.
    int learn(const QString &topic, const QString &text)
    {
        QString message;
        return f_->learning->learn_from_editor_text_to_topic(topic, message, text);
    }
    // Creates an empty topic; returns true on success and drops the message.
    bool create(const QString &topic)
    {
        QString message;
        return f_->learning->add_new_topic(topic, message);
    }

private slots:
    // QtTest calls init() before every test function, so each test starts from a fresh fixture
    // whose start() succeeded.
    void init()
    {
        f_ = std::make_unique<LearningFixture>();
        QVERIFY(f_->start());
    }

    void round_trip_with_backup()
    {
        QVERIFY(create(QStringLiteral("nursery")));
        // A newly created topic is an empty file.
        QCOMPARE(read_file(f_->topic_path(QStringLiteral("nursery"))), QByteArray());
        QCOMPARE(learn(QStringLiteral("nursery"), QStringLiteral("my kinderschule and school. end")), 0);
        const QByteArray first = read_file(f_->topic_path(QStringLiteral("nursery")));
        // Phrases of up to three words are counted only within a sentence: the full stop after
        // school leaves no "school end" pair. The learned word's "L" line comes before the counts,
        // which follow in sorted order.
        QCOMPARE(first, QByteArray("kinderschule L\r\n"
                                   "and 1\r\nand school 1\r\nend 1\r\nkinderschule 1\r\nkinderschule and 1\r\n"
                                   "kinderschule and school 1\r\nmy 1\r\nmy kinderschule 1\r\nmy kinderschule and 1\r\n"
                                   "school 1\r\n"));
        // The backup holds the version before the last write.
        QCOMPARE(read_file(f_->topic_path(QStringLiteral("nursery")) + ".kept"), QByteArray());
        // The second write copies the previous content to .kept before writing, and the existing
        // count for end rises from 1 to 2.
        QCOMPARE(learn(QStringLiteral("nursery"), QStringLiteral("end")), 0);
        QCOMPARE(read_file(f_->topic_path(QStringLiteral("nursery")) + ".kept"), first);
        QVERIFY(read_file(f_->topic_path(QStringLiteral("nursery"))).contains("\r\nend 2\r\n"));

        // Read back after a restart: the same topic.
        const TopicData before = *f_->learning->loaded_topic(QStringLiteral("nursery"));
        // before is a copy, so it stays valid across the restart.
        f_->restart();
        QString message;
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        const TopicData *after = f_->learning->loaded_topic(QStringLiteral("nursery"));
        QVERIFY(after);
        QCOMPARE(after->learned_, before.learned_);
        QCOMPARE(describe(after->known_counts_), describe(before.known_counts_));
        QCOMPARE(describe(after->new_counts_), describe(before.new_counts_));
    }

    void utf8_keys_read_back()
    {
        QVERIFY(create(QStringLiteral("caf\u00E9s")));
        // const_cast lets the test put a key straight into the loaded topic; save_topic then
        // writes it.
        TopicData *topic = const_cast<TopicData *>(f_->learning->loaded_topic(QStringLiteral("caf\u00E9s")));
        topic->known_counts_.insert(QStringLiteral("na\u00EFve caf\u00E9"), 3);
        QCOMPARE(f_->learning->save_topic(QStringLiteral("caf\u00E9s")), 0);
        // Non-ASCII keys are written as UTF-8 bytes.
        QCOMPARE(read_file(f_->topic_path(QStringLiteral("caf\u00E9s"))), QStringLiteral("na\u00EFve caf\u00E9 3\r\n").toUtf8());
        f_->restart();
        QString message;
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        QCOMPARE(f_->learning->loaded_topic(QStringLiteral("caf\u00E9s"))->known_counts_.value(QStringLiteral("na\u00EFve caf\u00E9")), 3);
    }

    // Each row gives a file's bytes and the expected learned words, known counts and new counts,
    // with the maps shown as comma-joined key:count pairs. Lines with no key or no trailing
    // integer are skipped. Only the first letter of the marker is checked, so "Lx" still marks
    // fish as learned. A later count for the same key replaces the earlier one.
    void topic_lines_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("learned");
        QTest::addColumn<QString>("known");
        QTest::addColumn<QString>("fresh");
        QTest::newRow("word count") << QByteArray("fish 7\n") << "" << "fish:7" << "";
        QTest::newRow("phrase count") << QByteArray("fish and chips 2\r\n") << "" << "fish and chips:2" << "";
        QTest::newRow("ignored lines") << QByteArray("fish\nfish x3\n 7\n") << "" << "" << "";
        QTest::newRow("trimmed") << QByteArray("  fish 7  \n") << "" << "fish:7" << "";
        // The position of the learned line decides the map: fish tank lands in the new counts when
        // fish was marked before it, and in the known counts when fish is marked after it.
        QTest::newRow("learned first") << QByteArray("fish L\nfish tank 4\n") << "fish" << "" << "fish tank:4";
        QTest::newRow("learned after") << QByteArray("fish tank 4\nfish L\n") << "fish" << "fish tank:4" << "";
        QTest::newRow("marker's first letter") << QByteArray("fish Lx\n") << "fish" << "" << "";
        QTest::newRow("later count wins") << QByteArray("fish 7\nfish 9\n") << "" << "fish:9" << "";
        QTest::newRow("signed counts kept") << QByteArray("fish -2\ntank 0\n") << "" << "fish:-2,tank:0" << "";
        // The explicit length 19 keeps the embedded NUL; the bytes after it up to the line feed
        // are dropped, and the next line is still read.
        QTest::newRow("NUL ends a line") << QByteArray("fish 7\0junk\ntank 1\n", 19) << "" << "fish:7,tank:1" << "";
        // A 3002-character line is dropped whole rather than read as a truncated key.
        QTest::newRow("overlong line skipped")
            << QByteArray(QByteArray(3000, 'x') + " 5\ntank 1\n") << "" << "tank:1" << "";
    }
    void topic_lines()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, learned);
        QFETCH(QString, known);
        QFETCH(QString, fresh);
        // The file is loaded directly with load_topic_data_from_file, outside the list of topics.
        const QString path = f_->path(QStringLiteral("lines.ovtopic"));
        QVERIFY(write_file(path, file));
        TopicData topic;
        QCOMPARE(f_->learning->load_topic_data_from_file(&topic, path), 0);
        // The words are sorted so the comparison does not depend on the container's order.
        QStringList words = topic.learned_.values();
        words.sort();
        QCOMPARE(words.join(QLatin1Char(',')), learned);
        QCOMPARE(describe(topic.known_counts_), known);
        QCOMPARE(describe(topic.new_counts_), fresh);
    }

    void missing_and_empty_files_are_empty_topics()
    {
        TopicData topic;
        // A missing file returns 0 and yields an empty topic, just as an empty file does.
        QCOMPARE(f_->learning->load_topic_data_from_file(&topic, f_->path(QStringLiteral("none.ovtopic"))), 0);
        QVERIFY(write_file(f_->path(QStringLiteral("empty.ovtopic")), QByteArray()));
        QCOMPARE(f_->learning->load_topic_data_from_file(&topic, f_->path(QStringLiteral("empty.ovtopic"))), 0);
        QVERIFY(topic.known_counts_.isEmpty());
    }

    void long_lines_are_skipped_not_cut()
    {
        QVERIFY(create(QStringLiteral("long")));
        // Worked sizes: the 70-letter word alone fits a line, and so does the word plus one
        // 100-letter word (171 characters); the word plus two of them (272 characters) does not.
        const QString word(70, QLatin1Char('q'));
        const QString other(100, QLatin1Char('z'));
        QCOMPARE(learn(QStringLiteral("long"), word + " " + other + " " + other + QStringLiteral(" qat")), 0);
        const QList<QByteArray> lines = read_file(f_->topic_path(QStringLiteral("long"))).split('\n');
        // split('\n') leaves each line's \r in place, so the 253-character bound is checked as
        // 254.
        for (const QByteArray &line : lines)
            QVERIFY2(line.size() <= 253 + 1, line.constData());
        // Neither learned word fits a learned line; the words alone and the
        // phrases that fit are counted in full.
        QVERIFY(!read_file(f_->topic_path(QStringLiteral("long"))).contains("q L\r\n"));
        QVERIFY(read_file(f_->topic_path(QStringLiteral("long"))).startsWith("qat L\r\n"));
        f_->restart();
        QString message;
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        const TopicData *topic = f_->learning->loaded_topic(QStringLiteral("long"));
        QCOMPARE(topic->known_counts_.value(word), 1);
        QCOMPARE(topic->known_counts_.value(word + " " + other), 1);
        QVERIFY(!topic->known_counts_.contains(word + " " + other + " " + other));
        // qat's "L" line opens the file, and its count is read into the new counts.
        QCOMPARE(topic->new_counts_.value(QStringLiteral("qat")), 1);
    }

    void read_only_import_keeps_its_content()
    {
        // The topic's name is taken from the file name before its first dot, here shared.
        const QString source = f_->path(QStringLiteral("shared.ovtopic"));
        QVERIFY(write_file(source, "zorp L\r\nzorp 3\r\nthe zorp 2\r\n"));
        QVERIFY(QFile::setPermissions(source, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        QString message;
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        QCOMPARE(f_->learning->import_topic(source, message), 0);
        // Learning into the imported topic still succeeds: zorp's imported count of 3 plus this
        // occurrence gives 4 after the restart.
        QCOMPARE(learn(QStringLiteral("shared"), QStringLiteral("zorp again")), 0);
        f_->restart();
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        const TopicData *topic = f_->learning->loaded_topic(QStringLiteral("shared"));
        QVERIFY(topic);
        QCOMPARE(describe(topic->new_counts_), QStringLiteral("again:1,the zorp:2,zorp:4,zorp again:1"));
        QVERIFY(topic->learned_.contains(QStringLiteral("zorp")));
        // A read-only topic file is read in full, not as an empty topic.
        const QString path = f_->topic_path(QStringLiteral("shared"));
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));
        TopicData again;
        QCOMPARE(f_->learning->load_topic_data_from_file(&again, path), 0);
        // All four keys come back, as in the restarted load above.
        QCOMPARE(again.new_counts_.size(), 4);
    }

    void a_failed_source_leaves_the_topic_alone()
    {
        QVERIFY(create(QStringLiteral("kept")));
        QCOMPARE(learn(QStringLiteral("kept"), QStringLiteral("fish")), 0);
        const QByteArray before = read_file(f_->topic_path(QStringLiteral("kept")));
        // Removing .kept first means its absence afterwards shows that the failed run made no
        // backup.
        QVERIFY(QFile::remove(f_->topic_path(QStringLiteral("kept")) + ".kept"));
        QString message;
        QCOMPARE(f_->learning->learn_from_file_to_topic(QStringLiteral("kept"), message,
                                                        f_->path(QStringLiteral("missing.txt")), false), -1);
        QCOMPARE(message, QStringLiteral("Failed to open the file"));
        // The missing source file fails before the topic file is touched.
        QCOMPARE(read_file(f_->topic_path(QStringLiteral("kept"))), before);
        QVERIFY(!QFile::exists(f_->topic_path(QStringLiteral("kept")) + ".kept"));
    }

    // QtTest pairs this _data function with the test below by its name; each row sets how many
    // words are added.
    void a_write_failing_part_way_keeps_the_old_files_data()
    {
        QTest::addColumn<int>("words");
        // Written as it goes, or first kept whole in the file's buffer.
        QTest::newRow("large") << 5000;
        QTest::newRow("small") << 700;
    }
    void a_write_failing_part_way_keeps_the_old_files()
    {
        // The disk fills up while a topic or a word list is written: the
        // file keeps its old content and no part of the new one is left.
        QFETCH(int, words);
        QVERIFY(create(QStringLiteral("big")));
        QCOMPARE(learn(QStringLiteral("big"), QStringLiteral("fish")), 0);
        const QString topic_path = f_->topic_path(QStringLiteral("big"));
        const QByteArray old_topic = read_file(topic_path);
        QVERIFY(!old_topic.isEmpty());
        const QString list_path = f_->path(QStringLiteral("words.txt"));
        QVERIFY(write_file(list_path, "old\r\n"));
        TopicData *topic = const_cast<TopicData *>(f_->learning->loaded_topic(QStringLiteral("big")));
        WordSet list;
        // Worked size: even in the 700-word row, topic lines such as "word699 699\r\n" take about
        // 12 bytes each, about 8000 bytes in all, far past the 4096-byte limit.
        for (int i = 0; i < words; ++i) {
            const QString word = QStringLiteral("word%1").arg(i);
            topic->known_counts_.insert(word, i);
            list.insert(word);
        }
        int topic_saved = 0;
        int list_saved = 0;
        bool limited = false;
        {
            // The limit holds only inside this block, so the reads and listings below are not
            // limited.
            FileSizeLimit limit(4096);
            limited = limit.active();
            topic_saved = f_->learning->save_topic(QStringLiteral("big"));
            list_saved = f_->learning->store_WP_HASH_MAP_to_file(list, list_path);
        }
        // limited confirms that the limit took effect; without it the -1 results would prove
        // nothing.
        QVERIFY(limited);
        QCOMPARE(topic_saved, -1);
        QCOMPARE(list_saved, -1);
        QCOMPARE(read_file(topic_path), old_topic);
        QCOMPARE(read_file(list_path), QByteArray("old\r\n"));
        // Only the topic and its backup remain, with no partly written file left beside them.
        QCOMPARE(QDir(QFileInfo(topic_path).path()).entryList(QDir::Files | QDir::Hidden),
                 (QStringList{QStringLiteral("big.ovtopic"), QStringLiteral("big.ovtopic.kept")}));
        QCOMPARE(QDir(f_->path(QString())).entryList({QStringLiteral("words.txt*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("words.txt")});
    }

    // Each row is a name with a path separator, a run of dots, a leading dot, a control character
    // or an absolute path.
    void unsafe_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent") << "../escape";
        QTest::newRow("two dots") << "..";
        QTest::newRow("dots inside") << "a..b";
        QTest::newRow("slash") << "a/b";
        QTest::newRow("backslash") << "a\\b";
        QTest::newRow("leading dot") << ".hidden";
        QTest::newRow("tab") << "a\tb";
        QTest::newRow("line feed") << "a\nb";
        QTest::newRow("absolute") << "/etc/passwd";
    }
    void unsafe_names()
    {
        QFETCH(QString, name);
        const QString refused = QStringLiteral("The topic name is not valid.\nUse letters, digits, blanks, "
                                               "underscores and hyphens.");
        // Every entry point refuses the name: the creator, learner and exporter with the same
        // message, save_topic and delete_topic with -1, and topic_file_path with an empty path.
        QVERIFY(!is_safe_topic_name(name));
        QString message;
        QVERIFY(!f_->learning->add_new_topic(name, message));
        QCOMPARE(message, refused);
        message.clear();
        QCOMPARE(f_->learning->learn_from_editor_text_to_topic(name, message, QStringLiteral("fish")), -1);
        QCOMPARE(message, refused);
        message.clear();
        QCOMPARE(f_->learning->export_topic(name, message), -1);
        QCOMPARE(message, refused);
        QCOMPARE(f_->learning->save_topic(name), -1);
        QCOMPARE(f_->learning->delete_topic(name), -1);
        QVERIFY(f_->learning->topic_file_path(name).isEmpty());
        // Nothing was made or removed outside the topics folder.
        QVERIFY(QFile::exists(f_->path(QStringLiteral("Orvane.Quillory.ini"))));
        QCOMPARE(QDir(f_->path(QStringLiteral("Learning"))).entryList(QDir::Files), QStringList());
        // Letters, digits, blanks, parentheses, underscores and hyphens pass.
        QVERIFY(is_safe_topic_name(QStringLiteral("Maths (year 2)_x-y")));
    }

    void import_refuses_a_name_that_is_not_plain()
    {
        // A file name with a leading dot yields no accepted topic, and no file appears in the
        // topics folder, hidden or not.
        const QString source = f_->path(QStringLiteral(".profile"));
        QVERIFY(write_file(source, "fish 1\r\n"));
        QString message;
        QCOMPARE(f_->learning->import_topic(source, message), -1);
        QVERIFY(QDir(f_->path(QStringLiteral("Learning/topics"))).entryList(QDir::Files | QDir::Hidden).isEmpty());
    }

    void management_messages()
    {
        QString message;
        // An all-blank name is refused and echoed unchanged in the message.
        QVERIFY(!f_->learning->add_new_topic(QStringLiteral("   "), message));
        QCOMPARE(message, QStringLiteral("The Topic name is empty:\n   "));
        // Surrounding blanks are trimmed, so the file is made as maths.
        QVERIFY(f_->learning->add_new_topic(QStringLiteral(" maths "), message));
        QCOMPARE(message, QStringLiteral("This new empty Topic was successfully created.\n\nNext, learn to the Topic "
                                         "from file or from Orvane's\ntext, and further load it for usage."));
        QVERIFY(QFile::exists(f_->topic_path(QStringLiteral("maths"))));
        QVERIFY(!f_->learning->add_new_topic(QStringLiteral("maths"), message));
        QCOMPARE(message, QStringLiteral("This topic name is already used.\n\nTo create a new topic, provide a new topic name."));
        QVERIFY(create(QStringLiteral("art")));
        // art is listed before maths although maths was created first.
        QCOMPARE(f_->learning->get_list_of_topics(), (QStringList{"art", "maths"}));

        QCOMPARE(f_->learning->load_all_topics(message), 0);
        QCOMPARE(f_->learning->push_topic_to_use(QStringLiteral("maths"), message), 0);
        QVERIFY(f_->learning->has_topic(QStringLiteral("maths")));
        // Topics in use are stored in the preferences one name per line, each ended by a line
        // feed.
        QCOMPARE(f_->prefs->get_topics_in_use(), QStringLiteral("maths\n"));
        QCOMPARE(f_->learning->push_topic_to_use(QStringLiteral("maths"), message), -1);
        QCOMPARE(message, QStringLiteral("This topic is already in use."));
        QCOMPARE(f_->learning->push_topic_to_use(QStringLiteral("nothing"), message), -1);
        QCOMPARE(message, QStringLiteral("System error. Failed to find Topic \"nothing\"."));
        QCOMPARE(f_->learning->push_topic_to_use(QStringLiteral("art"), message), 0);
        // art was pushed after maths yet is stored first, so the stored names come out sorted.
        QCOMPARE(f_->prefs->get_topics_in_use(), QStringLiteral("art\nmaths\n"));
        QCOMPARE(f_->learning->list_loaded_topics(true), (QStringList{"art", "maths"}));

        QCOMPARE(f_->learning->remove_topic_from_use(QStringLiteral("art"), message), 0);
        QCOMPARE(f_->prefs->get_topics_in_use(), QStringLiteral("maths\n"));
        // Removing a topic that is not in use fails with -1.
        QCOMPARE(f_->learning->remove_topic_from_use(QStringLiteral("art"), message), -1);
        QCOMPARE(message, QStringLiteral("System error. Failed to find topic inUse \"art\"."));

        // In use at the next start; a name whose file went is dropped.
        f_->prefs->set_topics_in_use(QStringLiteral("maths\n gone \n\n"));
        // Blanks around a stored name are trimmed and empty lines are skipped; gone has no file,
        // so it is dropped and the preference is rewritten as maths alone.
        f_->restart();
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        QVERIFY(f_->learning->has_topic(QStringLiteral("maths")));
        QCOMPARE(f_->prefs->get_topics_in_use(), QStringLiteral("maths\n"));

        // Deleting takes the topic out of use and removes its files.
        QCOMPARE(learn(QStringLiteral("maths"), QStringLiteral("zorp")), 0);
        // Learning twice leaves a .kept file, so the deletion below is shown to remove the backup
        // too.
        QCOMPARE(learn(QStringLiteral("maths"), QStringLiteral("zorp")), 0);
        QVERIFY(QDir(f_->dir.path()).mkpath(QStringLiteral("Documents/Inbox")));
        // delete_topic also removes this copy of the topic under Documents/Inbox.
        QVERIFY(write_file(f_->path(QStringLiteral("Documents/Inbox/maths.ovtopic")), "x 1\r\n"));
        QCOMPARE(f_->learning->delete_topic(QStringLiteral("maths")), 0);
        QVERIFY(!f_->learning->has_topic(QStringLiteral("maths")));
        QVERIFY(!f_->learning->loaded_topic(QStringLiteral("maths")));
        QVERIFY(!QFile::exists(f_->topic_path(QStringLiteral("maths"))));
        QVERIFY(!QFile::exists(f_->topic_path(QStringLiteral("maths")) + ".kept"));
        QVERIFY(!QFile::exists(f_->path(QStringLiteral("Documents/Inbox/maths.ovtopic"))));
        QCOMPARE(f_->prefs->get_topics_in_use(), QString());
        // The name is free again once deleted.
        QVERIFY(create(QStringLiteral("maths")));
    }

    void import_and_export()
    {
        const QString source = f_->path(QStringLiteral("maths.extra.ovtopic"));
        QVERIFY(write_file(source, "zorp L\r\nzorp 3\r\n"));
        QString message;
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        // maths.extra.ovtopic is imported as maths, and its "L" line gives one learned word.
        QCOMPARE(f_->learning->import_topic(source, message), 0);
        QCOMPARE(f_->learning->get_list_of_topics(), QStringList{"maths"});
        QCOMPARE(f_->learning->get_list_of_learned_words_for_topic(QStringLiteral("maths")), QStringList{"zorp"});
        QCOMPARE(f_->learning->import_topic(source, message), -1);
        QCOMPARE(message, QStringLiteral("Topic \"maths\" is already existing.\nTo re-import, first delete it."));
        // A missing source still yields the name nowhere for the message, and no topic file is
        // created.
        QCOMPARE(f_->learning->import_topic(f_->path(QStringLiteral("nowhere.ovtopic")), message), -1);
        QCOMPARE(message, QStringLiteral("Failed to copy Topic \"nowhere\"."));
        QVERIFY(!QFile::exists(f_->topic_path(QStringLiteral("nowhere"))));
        // Listing keeps the dots after the first.
        QVERIFY(write_file(f_->topic_path(QStringLiteral("art.extra")), ""));
        QCOMPARE(f_->learning->get_list_of_topics(), (QStringList{"art.extra", "maths"}));

        // Export: the desktop folder is made when missing.
        QVERIFY(!QFile::exists(f_->path(QStringLiteral("Desktop"))));
        QCOMPARE(f_->learning->export_topic(QStringLiteral("maths"), message), 0);
        // The exported file holds the same bytes as the imported source.
        QCOMPARE(read_file(f_->path(QStringLiteral("Desktop/maths.ovtopic"))), QByteArray("zorp L\r\nzorp 3\r\n"));
        // A file already at the destination blocks a second export.
        QCOMPARE(f_->learning->export_topic(QStringLiteral("maths"), message), -1);
        QCOMPARE(message, QStringLiteral("Topic \"maths\" is already at your Desktop.\nMove it to another "
                                         "locatation\nto allow re-export."));
        QCOMPARE(f_->learning->export_topic(QStringLiteral("nothing"), message), -1);
        QCOMPARE(message, QStringLiteral("Topic \"nothing\" is not existing."));
    }

    void export_falls_back_to_home()
    {
        // A desktop folder that cannot be made (a file is in the way).
        QVERIFY(write_file(f_->path(QStringLiteral("blocked")), "x"));
        // blocked is a file, so blocked/Desktop cannot be created; with HOME pointed at the
        // fixture folder, the export lands there.
        f_->learning->set_desktop_dir(f_->path(QStringLiteral("blocked/Desktop")));
        qputenv("HOME", f_->dir.path().toUtf8());
        QVERIFY(create(QStringLiteral("art")));
        QString message;
        QCOMPARE(f_->learning->export_topic(QStringLiteral("art"), message), 0);
        QVERIFY(QFile::exists(f_->path(QStringLiteral("art.ovtopic"))));
    }

    void an_unreadable_topic_does_not_stop_the_others()
    {
        // Root can read the file despite its permissions, so the test could not make it
        // unreadable.
        if (::geteuid() == 0)
            QSKIP("every file is readable by root");
        QVERIFY(create(QStringLiteral("art")));
        QVERIFY(create(QStringLiteral("bad")));
        QCOMPARE(learn(QStringLiteral("art"), QStringLiteral("fish")), 0);
        QCOMPARE(learn(QStringLiteral("bad"), QStringLiteral("fish")), 0);
        // The backup is removed so that no readable copy of bad remains beside its file; clearing
        // every permission bit then makes the file unreadable.
        QVERIFY(QFile::remove(f_->topic_path(QStringLiteral("bad")) + ".kept"));
        QVERIFY(QFile::setPermissions(f_->topic_path(QStringLiteral("bad")), QFileDevice::Permissions()));
        f_->restart();
        QString message;
        // load_all_topics still returns 0: the unreadable topic is left out and art is loaded.
        QCOMPARE(f_->learning->load_all_topics(message), 0);
        QVERIFY(f_->learning->loaded_topic(QStringLiteral("art")));
        QVERIFY(!f_->learning->loaded_topic(QStringLiteral("bad")));
    }

    void busy_while_a_learning_run_lets_events_run()
    {
        QVERIFY(create(QStringLiteral("art")));
        QCOMPARE(learn(QStringLiteral("art"), QStringLiteral("fish")), 0);
        // Both start at 1, so a -1 can only come from the calls made inside the timer.
        int deleted = 1;
        int learned = 1;
        QString message;
        bool busy = false;
        // Runs inside the rewrite's waits.
        QTimer::singleShot(0, [&] {
            busy = f_->learning->is_busy();
            deleted = f_->learning->delete_topic(QStringLiteral("art"));
            learned = f_->learning->learn_from_editor_text_to_topic(QStringLiteral("art"), message,
                                                                    QStringLiteral("chips"));
        });
        // This learn lets events run while it works, so the timer fires while is_busy is true, and
        // the learn itself still succeeds.
        QCOMPARE(learn(QStringLiteral("art"), QStringLiteral("tank")), 0);
        QVERIFY(busy);
        QCOMPARE(deleted, -1);
        QCOMPARE(learned, -1);
        QCOMPARE(message, QStringLiteral("Learning is in progress.\nTry again when it has finished."));
        // The refused deletion left the file in place, and the busy flag is cleared once learning
        // ends.
        QVERIFY(QFile::exists(f_->topic_path(QStringLiteral("art"))));
        QVERIFY(!f_->learning->is_busy());
        QCOMPARE(f_->learning->delete_topic(QStringLiteral("art")), 0);
    }

    void deleting_a_learned_word()
    {
        QVERIFY(create(QStringLiteral("art")));
        QCOMPARE(learn(QStringLiteral("art"), QStringLiteral("my zorp and qix")), 0);
        // Deleting zorp removes it from the learned words along with every count whose key
        // contains it; save_topic then writes the change before the restart.
        f_->learning->delete_learned_word(QStringLiteral("zorp"), QStringLiteral("art"));
        QCOMPARE(f_->learning->save_topic(QStringLiteral("art")), 0);
        f_->restart();
        QCOMPARE(f_->learning->get_list_of_learned_words_for_topic(QStringLiteral("art")), QStringList{"qix"});
        const TopicData *topic = f_->learning->loaded_topic(QStringLiteral("art"));
        QCOMPARE(describe(topic->new_counts_), QStringLiteral("and qix:1,qix:1"));
        // The remaining phrase "and qix" stays in the new counts alongside qix, while and and my
        // are known counts.
        QCOMPARE(describe(topic->known_counts_), QStringLiteral("and:1,my:1"));
    }
};

QTEST_GUILESS_MAIN(TestTopics)
#include "test_topics.moc"
