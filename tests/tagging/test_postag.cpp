// The sentence front end (Postag_Tagger, Postag_Handler, Postag_Processor),
// the tag n-gram counts (Postag_Map) and the word-to-tag overrides.

#include "TaggingTestUtil.h"

#include "Postag_Map.h"
#include "Postag_Tagger.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using tagging::corpus::Sentence;

namespace {

// Runs f with the temporary directory pointed at `dir`.
template <typename F>
void withTempDir(const QString& dir, F f)
{
  // A null value means TMPDIR was unset, so the restore below unsets it rather than setting it
  // empty.
  const QByteArray old = qgetenv("TMPDIR");
  qputenv("TMPDIR", dir.toLocal8Bit());
  // A failed QCOMPARE inside f returns only from f, so TMPDIR is still restored and the outer test
  // goes on to its later checks.
  f();
  if (old.isNull())
    qunsetenv("TMPDIR");
  else
    qputenv("TMPDIR", old);
}

QStringList keptTags(const Postag_Handler& h)
{
  QStringList tags;
  for (int i = 0; i < h.tag_count(); ++i)
    tags << h.tag(i);
  return tags;
}

// Keeps every sentence it is given.
struct Recorder : tagging::corpus::SentenceHandler
{
  void processSentence(const Sentence& s) override { seen.push_back(s); }
  std::vector<Sentence> seen;
};

// A model whose every word is tagged "LONGTAG" (7 characters).
struct LongTagModel
{
  // The n-gram text gives counts for LONGTAG and the <START>/<END> markers; the lexicon maps the
  // word "w" to LONGTAG. The members are built in declaration order: model first, then suffix,
  // then known (which takes &suffix), then hmm (which takes &known and &smoothing).
  LongTagModel()
    : model(testutil::modelFromText("<START> 2\n<END> 1\nLONGTAG 5\n"
                                    "<START> <START> 1\n<START> LONGTAG 1\nLONGTAG LONGTAG 4\n"
                                    "LONGTAG <END> 1\n<START> <START> LONGTAG 1\n"
                                    "<START> LONGTAG LONGTAG 1\nLONGTAG LONGTAG LONGTAG 3\n"
                                    "LONGTAG LONGTAG <END> 1\n",
                                    "<START> <START> 2\n<END> <END> 1\nw LONGTAG 5\n"))
    , suffix(model, 2, 2, 8, 10)
    , known(model, &suffix)
    , smoothing(model)
    , hmm(model, &known, &smoothing, 1000.0)
  {
  }
  std::shared_ptr<tagging::tagger::Model> model;
  tagging::tagger::SuffixWordHandler suffix;
  tagging::tagger::KnownWordHandler known;
  tagging::tagger::LinearInterpolationSmoothing smoothing;
  // Declared last because its initializer takes the addresses of the members above.
  HMMTagger hmm;
};

} // namespace

class TestPostag : public QObject
{
  Q_OBJECT

  Postag_Tagger tiny_;

private slots:
  void initTestCase()
  {
    // tiny_ is initialised once and shared by every later test.
    QCOMPARE(tiny_.init(testutil::fixture("tiny-ngrams"), testutil::fixture("tiny-lexicon")), 0);
  }

  // ------------------------------------------------------------ Postag_Tagger

  void initBuildsTheTaggerAndRemovesItsCopies()
  {
    QTemporaryDir tmp;
    Postag_Tagger tagger;
    withTempDir(tmp.path(), [&] {
      QCOMPARE(tagger.init(testutil::fixture("tiny-ngrams"), testutil::fixture("tiny-lexicon")),
               0);
    });
    QVERIFY(tagger.is_ready());
    QVERIFY(tagger.suffix_handler() && tagger.known_handler() && tagger.smoothing());
    // The tiny fixtures yield 11 tags.
    QCOMPARE(tagger.model()->nGrams().tagCount(), std::size_t(11));
    // The tests point TMPDIR at this directory, and it must be empty once init returns.
    QVERIFY(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    // Once built, init keeps what it has.
    QCOMPARE(tagger.init(QStringLiteral("/nonexistent"), QStringLiteral("/nonexistent")), 0);
  }

  void initFailsOnAModelItCannotUse_data()
  {
    QTest::addColumn<QString>("ngrams");
    QTest::addColumn<QString>("lexicon");
    QTest::addColumn<QString>("log");
    QTest::newRow("missing n-gram file")
      << "/nonexistent/ngrams" << testutil::fixture("tiny-lexicon")
      << "Postag_Tagger::init - failed to open the model file \"/nonexistent/ngrams\".";
    QTest::newRow("missing lexicon")
      << testutil::fixture("tiny-ngrams") << "/nonexistent/lexicon"
      << "Postag_Tagger::init - failed to open the model file \"/nonexistent/lexicon\".";
    // Both rows pass a file that opens but holds no usable tag counts, so the model check fails.
    QTest::newRow("empty model") << testutil::fixture("empty") << testutil::fixture("empty")
                                 << "Model::checkModel - the tagger model has fewer than two tags.";
    QTest::newRow("lexicon in place of n-grams")
      << testutil::fixture("tiny-lexicon") << testutil::fixture("tiny-lexicon")
      << "Model::checkModel - the tagger model has fewer than two tags.";
  }

  void initFailsOnAModelItCannotUse()
  {
    QFETCH(QString, ngrams);
    QFETCH(QString, lexicon);
    QFETCH(QString, log);
    QTemporaryDir tmp;
    Postag_Tagger tagger;
    // Keeps any std::cout output from the loaders out of the test log.
    testutil::CaptureStdout out;
    // An expected message that never appears fails the test, so each row names the exact message.
    QTest::ignoreMessage(QtCriticalMsg, qPrintable(log));
    // A model-check failure also logs a second message from Postag_Tagger::init, matched here by
    // its prefix.
    if (log.startsWith("Model::"))
      QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Postag_Tagger::init - the model"));
    withTempDir(tmp.path(), [&] { QCOMPARE(tagger.init(ngrams, lexicon), -1); });
    QVERIFY(!tagger.is_ready());
    // A failed init leaves no HMM tagger.
    QVERIFY(!tagger.hmm_tagger());
    QVERIFY(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
  }

  void initLoadsTheEmbeddedModel()
  {
    QString ngrams, lexicon;
    REQUIRE_REAL_MODEL(ngrams, lexicon);
    // instance() returns the same object on each call.
    Postag_Tagger* tagger = Postag_Tagger::instance();
    QVERIFY(tagger);
    QCOMPARE(Postag_Tagger::instance(), tagger);
    QTemporaryDir tmp;
    withTempDir(tmp.path(), [&] {
      QCOMPARE(tagger->init(), 0);
    });
    // The shipped model has 153 tags, against 11 in the tiny one.
    QCOMPARE(tagger->model()->nGrams().tagCount(), std::size_t(153));
    QVERIFY(QDir(tmp.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    auto handler = std::make_shared<Postag_Handler>(tagger->model(), tagger->hmm_tagger());
    Postag_Processor processor;
    processor.registerSentenceHandler(handler);
    processor.tag_sentence("she wanted to read the book");
    // Expected tags for "she wanted to read the book" under the shipped model.
    QCOMPARE(keptTags(*handler), QStringList({"PPS", "VBD", "TO", "VB", "AT", "NN"}));
  }

  // ----------------------------------------------------------- Postag_Handler

  void handlerKeepsTheFirstTags_data()
  {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("tags");
    QTest::addColumn<QString>("joined");
    QTest::newRow("three words") << "the dog runs" << QStringList({"DT", "NN", "VBZ"})
                                 << "DT NN VBZ";
    // The joined text keeps all ten tags (29 characters), while the list keeps only seven.
    QTest::newRow("ten words") << "the dog runs . the cat sleeps . a dog"
                               << QStringList({"DT", "NN", "VBZ", ".", "DT", "NN", "VBZ"})
                               << "DT NN VBZ . DT NN VBZ . DT NN";
    // Tabs and runs of blanks separate words and add no tags.
    QTest::newRow("blanks around") << "  the\tdog  " << QStringList({"DT", "NN"}) << "DT NN";
    QTest::newRow("empty") << "" << QStringList() << "";
    QTest::newRow("blanks only") << "   " << QStringList() << "";
  }

  void handlerKeepsTheFirstTags()
  {
    QFETCH(QString, text);
    QFETCH(QStringList, tags);
    QFETCH(QString, joined);
    auto handler = std::make_shared<Postag_Handler>(tiny_.model(), tiny_.hmm_tagger());
    Postag_Processor processor;
    processor.registerSentenceHandler(handler);
    // The handler keeps only the last sentence, so the tags of "a big cat" must not show.
    processor.tag_sentence("a big cat"); // replaced by the next sentence
    processor.tag_sentence(text.toStdString());
    QCOMPARE(handler->tag_count(), tags.size());
    QCOMPARE(keptTags(*handler), tags);
    QCOMPARE(QString(handler->joined_tags()), joined);
    // One past the end and -1 both give an empty tag.
    QCOMPARE(QString(handler->tag(tags.size())), QString());
    QCOMPARE(QString(handler->tag(-1)), QString());
  }

  void longTagsFillTheJoinedTextFirst_data()
  {
    QTest::addColumn<int>("words");
    QTest::addColumn<int>("kept");
    QTest::addColumn<int>("joined");
    // "LONGTAG " is 8 characters: after five tags the joined text holds 40 > 32.
    QTest::newRow("four words") << 4 << 4 << 4;
    QTest::newRow("five words") << 5 << 5 << 5;
    // Seven words keep six tags in the list, while the joined text already stopped at five.
    QTest::newRow("seven words") << 7 << 6 << 5;
    QTest::newRow("ten words") << 10 << 6 << 5;
  }

  void longTagsFillTheJoinedTextFirst()
  {
    QFETCH(int, words);
    QFETCH(int, kept);
    QFETCH(int, joined);
    LongTagModel m;
    Postag_Handler handler(m.model, &m.hmm);
    // A sentence of `words` copies of the word "w", each with an empty tag.
    handler.processSentence(Sentence(std::size_t(words), {"w", ""}));
    QCOMPARE(handler.tag_count(), kept);
    QStringList expected;
    for (int i = 0; i < joined; ++i)
      expected << "LONGTAG";
    QCOMPARE(QString(handler.joined_tags()), expected.join(' '));
  }

  void handlerWithoutTaggerKeepsNothing()
  {
    // With no tagger, neither a whole sentence nor a continuation keeps any tags.
    Postag_Handler handler(tiny_.model(), nullptr);
    handler.processSentence({{"the", ""}, {"dog", ""}});
    QCOMPARE(handler.tag_count(), 0);
    handler.setContext({{"the", ""}});
    handler.processContinuation({{"dog", ""}});
    QCOMPARE(handler.tag_count(), 0);
  }

  // --------------------------------------------------------- Postag_Processor

  void continuationTagsLikeTheWholeSentence_data()
  {
    QTest::addColumn<QString>("context");
    QTest::addColumn<QStringList>("endings");
    QTest::addColumn<QString>("earlier"); // a start the processor searched before
    // The endings cover a listed word, a plural, a verb, an unknown word, a capitalised word,
    // several words and nothing at all.
    const QStringList endings{"dog", "cats", "run", "zebra", "Rex", "big dog runs", ""};
    QTest::newRow("empty context") << "" << endings << "";
    QTest::newRow("one word") << "the" << endings << "";
    QTest::newRow("three words") << "the big cat" << endings << "";
    QTest::newRow("long context") << "the dog runs . a cat sleeps . the" << endings << "";
    // The processor first tags "a dog runs ." plus "dog", and the later tag_context must replace
    // that start.
    QTest::newRow("a new start replaces the last") << "the big cat" << endings << "a dog runs .";
  }

  void continuationTagsLikeTheWholeSentence()
  {
    QFETCH(QString, context);
    QFETCH(QStringList, endings);
    QFETCH(QString, earlier);
    std::vector<Postag_Tagger*> taggers{&tiny_};
    QString ngrams, lexicon;
    // The shipped model joins in only when it is embedded and an earlier slot has already
    // initialised it; QtTest runs the slots in declaration order.
    if (testutil::realModel(&ngrams, &lexicon) && Postag_Tagger::instance()->is_ready())
      taggers.push_back(Postag_Tagger::instance());
    for (Postag_Tagger* tagger : taggers) {
      auto whole = std::make_shared<Postag_Handler>(tagger->model(), tagger->hmm_tagger());
      auto parts = std::make_shared<Postag_Handler>(tagger->model(), tagger->hmm_tagger());
      Postag_Processor fresh, incremental;
      fresh.registerSentenceHandler(whole);
      incremental.registerSentenceHandler(parts);
      if (!earlier.isEmpty()) {
        incremental.tag_context(earlier.toStdString());
        incremental.tag_continuation("dog");
      }
      // The context is set once, and every ending continues from it, so each continuation must
      // start from the same context.
      incremental.tag_context(context.toStdString());
      for (const QString& ending : endings) {
        // With an empty context or ending, this string gains a leading or trailing blank, which
        // the splitter drops.
        fresh.tag_sentence((context + " " + ending).toStdString());
        incremental.tag_continuation(ending.toStdString());
        QCOMPARE(keptTags(*parts), keptTags(*whole));
        QCOMPARE(QString(parts->joined_tags()), QString(whole->joined_tags()));
      }
    }
  }

  void baseHandlerContinuesThroughProcessSentence()
  {
    auto recorder = std::make_shared<Recorder>();
    Postag_Processor processor;
    processor.registerSentenceHandler(recorder);
    processor.registerSentenceHandler(nullptr); // ignored
    // Recorder does not override the continuation methods, so the base class hands over one whole
    // sentence, "a b c"; tag_context alone delivers nothing, so the count stays at one.
    processor.tag_context("a b");
    processor.tag_continuation("c");
    QCOMPARE(recorder->seen.size(), std::size_t(1));
    QCOMPARE(recorder->seen[0], Postag_Processor::split_sentence("a b c"));
  }

  void readSentencesTagsEveryLine()
  {
    auto recorder = std::make_shared<Recorder>();
    Postag_Processor processor;
    processor.registerSentenceHandler(recorder);
    // The empty middle line yields no sentence, so three lines give two sentences.
    std::istringstream in("the dog\n\na cat sleeps\n");
    processor.readSentences(in);
    QCOMPARE(recorder->seen.size(), std::size_t(2));
    // Split words carry an empty tag.
    QCOMPARE(recorder->seen[1], Sentence({{"a", ""}, {"cat", ""}, {"sleeps", ""}}));
  }

  // --------------------------------------------------------------- Postag_Map

  void loadLineToMap_data()
  {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<int>("result");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("message");
    // The key is the text before the last blank or tab, and the count is what follows.
    QTest::newRow("unigram") << QByteArray("NN 120369") << 0 << "NN" << 120369 << "";
    QTest::newRow("trigram") << QByteArray("AT JJ NN 77") << 0 << "AT JJ NN" << 77 << "";
    QTest::newRow("four tags and tab") << QByteArray("AT JJ NN VBD\t12") << 0 << "AT JJ NN VBD"
                                       << 12 << "";
    // A word/tag artefact stays in the key as it is.
    QTest::newRow("corpus artefact") << QByteArray("the/AT NN VBD .\t3") << 0
                                     << "the/AT NN VBD ." << 3 << "";
    QTest::newRow("line feed") << QByteArray("NN 5\n") << 0 << "NN" << 5 << "";
    // Failing lines return -1 and write to stderr through descriptor 2, not through the Qt log, so
    // CaptureStderr reads the messages.
    QTest::newRow("no blank") << QByteArray("NN") << -1 << "NN" << 0
                              << "Postag_Map::load_line_to_map - error: malformed postag ngram "
                                 "line \"NN\" without spaces.\n";
    QTest::newRow("zero") << QByteArray("NN 0") << -1 << "NN" << 0
                          << "Postag_Map::load_line_to_map - negative or zero frequency in line "
                             " \"NN 0\".\n";
    QTest::newRow("negative") << QByteArray("NN -4") << -1 << "NN" << 0
                              << "Postag_Map::load_line_to_map - negative or zero frequency in "
                                 "line  \"NN -4\".\n";
    QTest::newRow("no count") << QByteArray("NN ") << -1 << "NN" << 0
                              << "Postag_Map::load_line_to_map - negative or zero frequency in "
                                 "line  \"NN \".\n";
    // 99999999999 is beyond the range of a 32-bit int.
    QTest::newRow("too large") << QByteArray("NN 99999999999") << -1 << "NN" << 0
                               << "Postag_Map::load_line_to_map - frequency out of range in line "
                                  " \"NN 99999999999\".\n";
    QTest::newRow("empty key") << QByteArray(" 5") << -1 << "" << 0
                               << "Postag_Map::load_line_to_map -empty line  \" 5\".\n";
  }

  void loadLineToMap()
  {
    QFETCH(QByteArray, line);
    QFETCH(int, result);
    QFETCH(QString, key);
    QFETCH(int, count);
    QFETCH(QString, message);
    Postag_Map map;
    testutil::CaptureStderr err;
    QCOMPARE(map.load_line_to_map(line.constData(), line.size()), result);
    QCOMPARE(QString::fromStdString(err.text()), message);
    // A key that failed to load looks up as 0, while the empty key gives -1; for example, the "NN
    // 0" row expects lookup("NN") to be 0.
    QCOMPARE(map.lookup(key.toStdString()), key.isEmpty() ? -1 : count);
  }

  void loadLineToMapRefusesNoText()
  {
    Postag_Map map;
    // A null text or a zero length is refused, and the map stays empty.
    QCOMPARE(map.load_line_to_map(nullptr, 4), -1);
    QCOMPARE(map.load_line_to_map("NN 4", 0), -1);
    QCOMPARE(map.size(), 0);
  }

  void mapLoadsBothFiles()
  {
    Postag_Map map;
    // The first argument is the stop flag; null means no flag is watched.
    QCOMPARE(map.init(nullptr, testutil::fixture("tiny-ngrams"), testutil::fixture("tiny-4grams")),
             0);
    QCOMPARE(map.lookup("NN"), 5);
    QCOMPARE(map.lookup("<START>"), 16);
    QCOMPARE(map.lookup("DT NN"), 3);
    // Lookup does not strip a line feed the way loading does, so this key is absent (0).
    QCOMPARE(map.lookup("DT NN VBZ .\n"), 0);
    QCOMPARE(map.lookup("DT NN VBZ ."), 3);
    QCOMPARE(map.lookup(std::string("DT JJ NN VBZ")), 2);
    // A key with a slash from the four-gram fixture.
    QCOMPARE(map.lookup("the/DT NN VBZ ."), 1);
    QCOMPARE(map.lookup("NN NN NN NN"), 0);
    QCOMPARE(map.lookup(""), -1);
    QCOMPARE(map.lookup(std::string()), -1);
    // The null pointer, the empty C string and the empty std::string all give -1.
    QCOMPARE(map.lookup(static_cast<const char*>(nullptr)), -1);
  }

  void mapInitStopsOrFails_data()
  {
    QTest::addColumn<QString>("ngrams");
    QTest::addColumn<QString>("fourGrams");
    QTest::addColumn<bool>("stop");
    QTest::addColumn<QString>("log");
    QTest::newRow("stop requested") << testutil::fixture("tiny-ngrams")
                                    << testutil::fixture("tiny-4grams") << true << "";
    QTest::newRow("no n-gram file") << "/nonexistent/a" << testutil::fixture("tiny-4grams") << false
                                    << "Postag_Map::init - failed to open file /nonexistent/a";
    QTest::newRow("no four-gram file")
      << testutil::fixture("tiny-ngrams") << "/nonexistent/b" << false
      << "Postag_Map::load_file_to_map - failed to open file /nonexistent/b";
  }

  void mapInitStopsOrFails()
  {
    QFETCH(QString, ngrams);
    QFETCH(QString, fourGrams);
    QFETCH(bool, stop);
    QFETCH(QString, log);
    Postag_Map map;
    // A flag of 1 asks init to stop, and it then returns -1 without logging; missing files log a
    // critical message naming the failing step.
    const char flag = stop ? 1 : 0;
    if (!log.isEmpty())
      QTest::ignoreMessage(QtCriticalMsg, qPrintable(log));
    QCOMPARE(map.init(&flag, ngrams, fourGrams), -1);
  }

  void mapHoldsTheShippedCounts()
  {
    QString ngrams, lexicon;
    REQUIRE_REAL_MODEL(ngrams, lexicon);
    Postag_Map* map = Postag_Map::instance();
    QVERIFY(map);
    QCOMPARE(Postag_Map::instance(), map);
    const char stop = 0;
    // Given only the flag, init loads the shipped count files.
    QCOMPARE(map->init(&stop), 0);
    QCOMPARE(map->lookup("NN"), 120369);
    QCOMPARE(map->lookup("<START>"), 70000);
    // The C-string and std::string overloads must agree.
    QCOMPARE(map->lookup("AT NN"), map->lookup(std::string("AT NN")));
    QVERIFY(map->lookup("AT JJ NN IN") > 0);
    QCOMPARE(map->lookup("WPS WPS WPS WPS"), 0);
    QVERIFY(map->size() > 220000);
  }

  // --------------------------------------------------------- Postag_Overrides

  void overridesByDialect_data()
  {
    QTest::addColumn<QString>("dialect");
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("tag");
    // Only the exact dialect "US" gives NN for these nouns; UK, AU, an empty dialect and
    // lower-case "us" all give NNS.
    QTest::newRow("data US") << "US" << "data" << "NN";
    QTest::newRow("staff US") << "US" << "staff" << "NN";
    QTest::newRow("data UK") << "UK" << "data" << "NNS";
    QTest::newRow("staff AU") << "AU" << "staff" << "NNS";
    QTest::newRow("data, no dialect") << "" << "data" << "NNS";
    QTest::newRow("data, lower-case us") << "us" << "data" << "NNS";
    QTest::newRow("modal") << "UK" << "gonna" << "MD";
    QTest::newRow("noun") << "UK" << "chief" << "NN";
    QTest::newRow("plural") << "US" << "police" << "NNS";
    QTest::newRow("plural-looking noun") << "US" << "gymnastics" << "NN";
    QTest::newRow("adverb") << "US" << "please" << "RB";
    QTest::newRow("name") << "US" << "orvane" << "NP";
    QTest::newRow("possessive") << "US" << "orvane's" << "NP$";
    QTest::newRow("pronoun") << "US" << "ya" << "PPSS";
    // A capital first letter matches nothing, so the lookup is case-sensitive.
    QTest::newRow("capital first letter") << "US" << "Police" << "";
    QTest::newRow("not listed") << "US" << "dog" << "";
    QTest::newRow("empty word") << "US" << "" << "";
  }

  void overridesByDialect()
  {
    QFETCH(QString, dialect);
    QFETCH(QString, word);
    QFETCH(QString, tag);
    Postag_Overrides overrides;
    overrides.init(dialect);
    QCOMPARE(overrides.lookup(word), tag);
    // The QString and std::string overloads must give the same tag.
    QCOMPARE(QString::fromStdString(overrides.lookup(word.toStdString())), tag);
  }

  void overridesFollowTheDialectAtOnce()
  {
    Postag_Overrides* overrides = Postag_Overrides::instance();
    QVERIFY(overrides);
    QCOMPARE(Postag_Overrides::instance(), overrides);
    // The shared instance follows set_dialect at once, without another init.
    overrides->init(QStringLiteral("UK"));
    QCOMPARE(overrides->lookup("data"), std::string("NNS"));
    overrides->set_dialect(QStringLiteral("US"));
    QCOMPARE(overrides->lookup("data"), std::string("NN"));
    QCOMPARE(overrides->lookup("staff"), std::string("NN"));
    QCOMPARE(overrides->lookup("gotta"), std::string("MD"));
    overrides->set_dialect(QStringLiteral("CA"));
    // CA falls back to NNS like the other non-US dialects.
    QCOMPARE(overrides->lookup("staff"), std::string("NNS"));
    // A null pointer gives an empty tag.
    QCOMPARE(overrides->lookup(static_cast<const char*>(nullptr)), std::string());
  }
};

// Runs without a GUI application, since nothing here shows a window.
QTEST_GUILESS_MAIN(TestPostag)
#include "test_postag.moc"
