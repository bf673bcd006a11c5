// Reading the tagger model: tag numbering, counts, malformed lines and the
// check that refuses models the search cannot use.

#include "TaggingTestUtil.h"

#include "Model.h"

#include <QTest>

#include <numeric>

using namespace tagging::tagger;

namespace {

// Adds up every unigram count. The total is kept in 64 bits because a single count may reach
// 4294967295, so a sum could overflow 32 bits. The skip tests use it as a quick sign that a
// rejected line added no count.
std::uint64_t unigramSum(const Model& m)
{
  std::uint64_t sum = 0;
  for (const auto& u : *m.uniGrams())
    sum += u.second;
  return sum;
}

// A minimal usable model. It has unigram lines for <START>, NN and <END>, and every bigram and
// trigram uses only those tags, so acceptsAUsableModel expects checkModel to pass. The
// malformed-line tests append one line to this text and compare the result with the model built
// from this text alone.
const char* const GOOD_NGRAMS = "<START> 4\nNN 3\n<END> 2\n"
                                "<START> <START> 2\n<START> NN 2\nNN <END> 2\n"
                                "<START> <START> NN 2\n<START> NN <END> 2\n";
// Each lexicon line is a word followed by tag and count pairs, and the markers appear as words
// carrying their own tag. The lexicon tests rely on this text giving exactly three entries.
const char* const GOOD_LEXICON = "<START> <START> 4\n<END> <END> 2\ncat NN 3\n";

} // namespace

class TestTaggerModel : public QObject
{
  Q_OBJECT

private slots:
  // The test expects each tag's id to be its position in this list.
  void numbersTagsInUnigramOrder()
  {
    auto model = testutil::tinyModel();
    const NGrams& n = model->nGrams();
    QCOMPARE(n.tagCount(), std::size_t(11));
    const char* order[] = {"<START>", "DT", "NN", "VBZ", ".", "<END>", "JJ", "NNS", "VB", "NP", "RB"};
    for (TagId id = 0; id < 11; ++id) {
      // 99 lies outside the eleven ids, so the comparison fails if tagId reports success without
      // writing its output.
      TagId found = 99;
      QVERIFY(n.tagId(order[id], &found));
      QCOMPARE(found, id);
      QCOMPARE(n.tagString(id), std::string(order[id]));
    }
    // Id 11 is one past the last tag, and tagString answers it with an empty string rather than
    // failing.
    QCOMPARE(n.tagString(11), std::string());
  }

  void readsCounts()
  {
    auto model = testutil::tinyModel();
    TagId start, dt, nn, vbz;
    QVERIFY(model->nGrams().tagId("<START>", &start));
    QVERIFY(model->nGrams().tagId("DT", &dt));
    QVERIFY(model->nGrams().tagId("NN", &nn));
    QVERIFY(model->nGrams().tagId("VBZ", &vbz));
    QCOMPARE(model->uniGrams()->at(UniGram{nn}), 5u);
    QCOMPARE(model->biGrams()->at(BiGram{start, start}), 8u);
    QCOMPARE(model->triGrams()->at(TriGram{start, dt, nn}), 3u);
    // There is one term per tag, in id order; NN is the third term, with 5. The total of 57 is
    // also the corpus size that the smoothing test expects.
    QCOMPARE(unigramSum(*model), std::uint64_t(16 + 6 + 5 + 6 + 8 + 8 + 2 + 2 + 2 + 1 + 1));

    TagId vb;
    QVERIFY(model->nGrams().tagId("VB", &vb));
    // A lexicon entry maps a tag id to a count, so "run", with two tags, has two pairs.
    const auto& run = model->lexicon().at("run");
    QCOMPARE(run.size(), std::size_t(2));
    QCOMPARE(run.at(vb), 2u);
    QCOMPARE(run.at(nn), 1u);
    // Words are kept exactly as written.
    QVERIFY(model->lexicon().count("Rex"));
    QVERIFY(!model->lexicon().count("rex"));
  }

  // Each row holds a line appended to GOOD_NGRAMS, a fragment the loader must print, and the
  // number of lines counted as naming an unknown tag rather than as malformed. A line needs two to
  // four fields, so five fields are rejected. A count must lie in 1 to 4294967295, so 4294967296
  // is one too many. ZZ has no unigram line, so the bigram and the trigram that name it count as
  // unknown.
  void skipsMalformedNGramLines_data()
  {
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("unknownTags");
    const QString fields = "Encountered a line which does not contain a uni/bi/trigram!";
    const QString count = "without a count from 1 to 4294967295";
    QTest::newRow("one field") << "NN" << fields << 0;
    QTest::newRow("empty line") << "" << fields << 0;
    QTest::newRow("five fields") << "NN NN NN NN 4" << fields << 0;
    QTest::newRow("zero count") << "NN 0" << count << 0;
    QTest::newRow("negative count") << "NN -3" << count << 0;
    QTest::newRow("not a number") << "NN 12x" << count << 0;
    QTest::newRow("count too large") << "<START> NN 4294967296" << count << 0;
    QTest::newRow("bigram of unknown tag") << "NN ZZ 4" << "no unigram line" << 1;
    QTest::newRow("trigram of unknown tag") << "ZZ NN NN 4" << "no unigram line" << 1;
  }

  void skipsMalformedNGramLines()
  {
    QFETCH(QString, line);
    QFETCH(QString, message);
    QFETCH(int, unknownTags);
    ModelLoadReport good;
    // The reference is the same text without the bad line, and every table compared below must
    // come out equal to it.
    auto reference = testutil::modelFromText(GOOD_NGRAMS, GOOD_LEXICON, &good);

    ModelLoadReport report;
    // out collects what loading prints to stdout, so the warning can be searched for.
    testutil::CaptureStdout out;
    auto model = testutil::modelFromText(GOOD_NGRAMS + line.toStdString() + "\n",
                                         GOOD_LEXICON, &report);
    QVERIFY2(out.text().find(message.toStdString()) != std::string::npos, out.text().c_str());
    QCOMPARE(int(report.unknownTagLines), unknownTags);
    // Each bad line raises exactly one of the two counters.
    QCOMPARE(int(report.malformedLines), unknownTags ? 0 : 1);
    // The line changed nothing.
    QCOMPARE(model->nGrams().tagCount(), reference->nGrams().tagCount());
    QCOMPARE(unigramSum(*model), unigramSum(*reference));
    QCOMPARE(model->biGrams()->size(), reference->biGrams()->size());
    QCOMPARE(*model->biGrams(), *reference->biGrams());
    QCOMPARE(*model->triGrams(), *reference->triGrams());
  }

  // A pair cut short, like the trailing <END>, spoils the whole line. ZZ is the only row counted
  // as an unknown tag rather than as malformed.
  void skipsMalformedLexiconLines_data()
  {
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("unknownTag");
    QTest::newRow("word alone") << "dog" << false;
    QTest::newRow("pair without count") << "dog NN" << false;
    QTest::newRow("count not a number") << "dog NN many" << false;
    QTest::newRow("zero count") << "dog NN 0" << false;
    QTest::newRow("second pair without count") << "dog NN 2 <END>" << false;
    QTest::newRow("unknown tag") << "dog ZZ 2" << true;
  }

  void skipsMalformedLexiconLines()
  {
    QFETCH(QString, line);
    QFETCH(bool, unknownTag);
    ModelLoadReport report;
    testutil::CaptureStdout out;
    auto model = testutil::modelFromText(GOOD_NGRAMS, GOOD_LEXICON + line.toStdString() + "\n",
                                         &report);
    QVERIFY2(out.text().find("Encountered a lexicon line") != std::string::npos,
             out.text().c_str());
    // The whole line is dropped, not just its bad pair: "dog" is absent and the lexicon keeps
    // GOOD_LEXICON's three words.
    QVERIFY(!model->lexicon().count("dog"));
    QCOMPARE(model->lexicon().size(), std::size_t(3));
    QCOMPARE(report.unknownTagLines, std::size_t(unknownTag ? 1 : 0));
    QCOMPARE(report.malformedLines, std::size_t(unknownTag ? 0 : 1));
  }

  void acceptsAUsableModel()
  {
    ModelLoadReport report;
    auto model = testutil::modelFromText(GOOD_NGRAMS, GOOD_LEXICON, &report);
    // checkModel returns 0 for a model it accepts. For a model it refuses it returns -1 and logs a
    // critical message.
    QCOMPARE(model->checkModel(report), 0);
  }

  // Each row gives n-gram text, lexicon text and the phrase that checkModel must put in its
  // critical message. The one-tag row names only <START>, and the no-trigrams row has unigrams and
  // a bigram but no trigram line. The last two rows each add a line naming VB, which has no
  // unigram line here; checkModel receives the load report as well as the model.
  void refusesModelsThatCannotTag_data()
  {
    QTest::addColumn<QString>("ngrams");
    QTest::addColumn<QString>("lexicon");
    QTest::addColumn<QString>("fault");
    QTest::newRow("empty") << "" << "" << "fewer than two tags";
    QTest::newRow("one tag") << "<START> 4\n<START> <START> 2\n<START> <START> <START> 2\n"
                             << "<START> <START> 4\n" << "fewer than two tags";
    QTest::newRow("no end marker") << "<START> 4\nNN 3\n<START> <START> NN 2\n"
                                   << GOOD_LEXICON << "no \"<START>\" or \"<END>\" tag";
    QTest::newRow("no start marker") << "NN 3\n<END> 2\nNN NN <END> 2\n"
                                     << GOOD_LEXICON << "no \"<START>\" or \"<END>\" tag";
    QTest::newRow("no trigrams") << "<START> 4\nNN 3\n<END> 2\n<START> NN 2\n"
                                 << GOOD_LEXICON << "no trigrams";
    QTest::newRow("no lexicon") << GOOD_NGRAMS << "" << "an empty lexicon";
    QTest::newRow("tag without unigram line")
      << QString(GOOD_NGRAMS) + "VB NN 2\n" << GOOD_LEXICON << "tags without a unigram line";
    QTest::newRow("lexicon tag without unigram line")
      << GOOD_NGRAMS << QString(GOOD_LEXICON) + "run VB 2\n" << "tags without a unigram line";
  }

  void refusesModelsThatCannotTag()
  {
    QFETCH(QString, ngrams);
    QFETCH(QString, lexicon);
    QFETCH(QString, fault);
    ModelLoadReport report;
    testutil::CaptureStdout out;
    auto model = testutil::modelFromText(ngrams.toStdString(), lexicon.toStdString(), &report);
    // The message must be registered before checkModel logs it. QTest fails the test if a message
    // with this exact text never arrives.
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable("Model::checkModel - the tagger model has " + fault + "."));
    QCOMPARE(model->checkModel(report), -1);
  }

  void loadsTheShippedModel()
  {
    QString ngramsPath, lexiconPath;
    REQUIRE_REAL_MODEL(ngramsPath, lexiconPath);
    QFile ngramsFile(ngramsPath), lexiconFile(lexiconPath);
    QVERIFY(ngramsFile.open(QIODevice::ReadOnly));
    QVERIFY(lexiconFile.open(QIODevice::ReadOnly));
    std::istringstream ngrams(ngramsFile.readAll().toStdString());
    std::istringstream lexicon(lexiconFile.readAll().toStdString());
    ModelLoadReport report;
    // loadModel takes the lexicon stream first and the n-gram stream second, the reverse of the
    // order modelFromText uses.
    auto model = Model::loadModel(lexicon, ngrams, &report);
    QCOMPARE(report.malformedLines, std::size_t(0));
    QCOMPARE(report.unknownTagLines, std::size_t(0));
    QCOMPARE(model->checkModel(report), 0);

    const NGrams& n = model->nGrams();
    QCOMPARE(n.tagCount(), std::size_t(153));
    TagId wps = 99, nn, end, nnPoss, vbn;
    QVERIFY(n.tagId("WPS", &wps));
    // Since tags are numbered in the order of the unigram lines, id 0 means WPS heads the shipped
    // unigram lines.
    QCOMPARE(wps, TagId(0));
    QVERIFY(n.tagId("NN", &nn));
    QVERIFY(n.tagId("<END>", &end));
    QVERIFY(n.tagId("NN$", &nnPoss));
    QVERIFY(n.tagId("VBN", &vbn));
    QCOMPARE(model->uniGrams()->at(UniGram{nn}), 120369u);
    // The search tests expect this same total as the corpus size of the shipped smoothing.
    QCOMPARE(unigramSum(*model), std::uint64_t(891345));
    QCOMPARE(model->biGrams()->size(), std::size_t(4398));
    QCOMPARE(model->triGrams()->size(), std::size_t(38510));
    QCOMPARE(model->lexicon().size(), std::size_t(45040));
    QCOMPARE(model->lexicon().at("<END>").at(end), 35000u);
    QCOMPARE(model->lexicon().at("guide's").at(nnPoss), 1u);
    QCOMPARE(model->lexicon().at("contrasted").at(vbn), 3u);
  }
};

// The slots run without a GUI application. The .moc include is needed because the Q_OBJECT class
// is defined in this .cpp file.
QTEST_GUILESS_MAIN(TestTaggerModel)
#include "test_tagger_model.moc"
