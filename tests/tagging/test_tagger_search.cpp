// Word handlers, smoothing and the Viterbi search: emission and transition
// values as defined, the best path, ties, the beam, and incremental tagging
// of a shared sentence start.

#include "TaggingTestUtil.h"

#include "HMMTagger.h"
#include "Model.h"
#include "Postag_Tagger.h"
#include "WordHandler.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numeric>

using namespace tagging::tagger;
using Tokens = std::vector<std::string>;

namespace {

// Frames the words the way the search expects: two <START> tokens before them give the first real
// word a full two-tag context, and <END> closes the sentence. The tagger returns one tag per token
// of this frame, markers included.
Tokens framed(const Tokens& words)
{
  Tokens t{"<START>", "<START>"};
  t.insert(t.end(), words.begin(), words.end());
  t.emplace_back("<END>");
  return t;
}

// Splits on whitespace, so an empty text gives no tokens.
Tokens split(const std::string& text)
{
  Tokens words;
  std::istringstream in(text);
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

TagId idOf(const Model& m, const char* tag)
{
  TagId id = 0;
  // qFatal stops the whole run, so a misspelt tag can never turn silently into a wrong id.
  if (!m.nGrams().tagId(tag, &id))
    qFatal("no tag %s", tag);
  return id;
}

// The suffix handler's answer computed straight from the tree lookup.
std::map<TagId, double> expectedSuffixAnswer(const WordSuffixTree& tree, const std::string& word,
                                             std::size_t maxTags)
{
  auto probs = tree.lookupWord(word);
  std::vector<std::pair<TagId, double>> ranked;
  // Zero probabilities are dropped before logarithms are taken, so the expected answer never holds
  // ln(0).
  for (const auto& p : probs)
    if (p.second > 0.0)
      ranked.push_back(p);
  // Sorts by highest probability first, with ties going to the lower tag id, and then keeps only
  // the first maxTags. When more tags remain, the handler must cut exactly the same ones.
  std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (ranked.size() > maxTags)
    ranked.resize(maxTags);
  std::map<TagId, double> result;
  for (const auto& r : ranked)
    result[r.first] = std::log(r.second);
  return result;
}

// ln P(t3 | t1, t2) written out from the counts.
double transition(const Model& m, const LinearInterpolationSmoothing& s, TagId t1, TagId t2,
                  TagId t3)
{
  // A missing n-gram counts as 0 instead of throwing, as at() would.
  auto count = [](const auto& table, const auto& key) -> double {
    auto it = table.find(key);
    return it == table.end() ? 0.0 : it->second;
  };
  // For tinyModel this corpus size is 57.
  const double n = double(s.corpusSize());
  const double c3 = count(*m.uniGrams(), UniGram{t3});
  const double c2 = count(*m.uniGrams(), UniGram{t2});
  const double c23 = count(*m.biGrams(), BiGram{t2, t3});
  const double c12 = count(*m.biGrams(), BiGram{t1, t2});
  const double c123 = count(*m.triGrams(), TriGram{t1, t2, t3});
  // A conditional term whose counts are zero adds nothing, leaving the unigram term. If c3 is also
  // 0, as for an id past the last tag, the sum is 0 and the result is ln(0), minus infinity.
  const double p2 = c23 > 0 && c2 > 0 ? c23 / c2 : 0.0;
  const double p3 = c123 > 0 && c12 > 0 ? c123 / c12 : 0.0;
  return std::log(s.lambda1() * (c3 / n) + s.lambda2() * p2 + s.lambda3() * p3);
}

// A model with its handlers, smoothing and search, built from a Model.
struct Tagger
{
  // Members are built in declaration order, so suffix exists before known takes its address, and
  // smoothing exists before hmm does. Reordering the fields would hand out pointers to objects not
  // yet built. A beam of 1000 is what findsTheBestPath calls the shipped beam. The suffix settings
  // are the ones the suffix tests below assume.
  explicit Tagger(std::shared_ptr<Model> m, double beam = 1000.0)
    : model(std::move(m))
    , suffix(model, 2, 2, 8, 10)
    , known(model, &suffix)
    , smoothing(model)
    , hmm(model, &known, &smoothing, beam)
  {
  }
  std::shared_ptr<Model> model;
  SuffixWordHandler suffix;
  KnownWordHandler known;
  LinearInterpolationSmoothing smoothing;
  HMMTagger hmm;
};

// The best score over every tag sequence, summed in the search's order.
double exhaustiveBest(const Tagger& t, const Tokens& tokens)
{
  // Each token from index 2 on, the final <END> included, may take any tag its handler offers. The
  // walk tries every combination, so it suits short sentences only.
  const TagId start = idOf(*t.model, "<START>");
  std::vector<std::map<TagId, double>> options;
  for (std::size_t i = 2; i < tokens.size(); ++i)
    options.push_back(t.known.tagWord(tokens[i]));
  double best = -std::numeric_limits<double>::infinity();
  std::function<void(std::size_t, TagId, TagId, double)> walk =
    [&](std::size_t i, TagId t1, TagId t2, double score) {
      if (i == options.size()) {
        best = std::max(best, score);
        return;
      }
      for (const auto& [t3, e] : options[i])
        walk(i + 1, t2, t3, t.smoothing.trigramLogProb(TriGram{t1, t2, t3}) + e + score);
    };
  walk(0, start, start, 0.0);
  return best;
}

// Scores one given tag sequence the way exhaustiveBest scores each candidate. at() throws if a tag
// is not among the handler's options for its word.
double pathScore(const Tagger& t, const Tokens& tokens, const Tokens& tags)
{
  double score = 0.0;
  for (std::size_t i = 2; i < tokens.size(); ++i) {
    const TagId t3 = idOf(*t.model, tags[i].c_str());
    score = t.smoothing.trigramLogProb(TriGram{idOf(*t.model, tags[i - 2].c_str()),
                                               idOf(*t.model, tags[i - 1].c_str()), t3}) +
            t.known.tagWord(tokens[i]).at(t3) + score;
  }
  return score;
}

// Every way to cut a sentence into a shared start and a rest must tag like
// the whole sentence.
void compareIncremental(const HMMTagger& hmm, const Tokens& words)
{
  const Tokens whole = framed(words);
  const Tokens expected = hmm.tagSentence(whole);
  QCOMPARE(expected.size(), whole.size());
  // cut starts at 2, so the start always holds both <START> tokens. It stops before the end, so
  // the rest holds at least <END>. tagContinuation returns tags for the whole sentence, start
  // included, which is why its result is compared with expected directly.
  for (std::size_t cut = 2; cut < whole.size(); ++cut) {
    Tokens start(whole.begin(), whole.begin() + long(cut));
    Tokens rest(whole.begin() + long(cut), whole.end());
    auto context = hmm.tagContext(start);
    QCOMPARE(hmm.tagContinuation(*context, rest), expected);
    // The context is not changed by use.
    QCOMPARE(hmm.tagContinuation(*context, rest), expected);
  }
}

// The sentences mix known and unknown words, capitals, punctuation, a possessive and a one-word
// sentence. Each is tagged with the tiny model and, when it is loaded, the shipped model.
const char* const SENTENCES[] = {
  "The jury said it did find that many of Georgia's registration laws are outmoded .",
  "I think that he can",
  "She wanted to read the book",
  "They have been running",
  "Mr. Blorfing quickly zarbled the wuggish frobnicators",
  "the",
  "We went to the store and bought some bread , milk and eggs before it rained .",
};

} // namespace

class TestTaggerSearch : public QObject
{
  Q_OBJECT

  std::unique_ptr<Postag_Tagger> real_;

  // This is null when the shipped model was not loaded, and the tests then leave out their
  // shipped-model checks.
  HMMTagger* realTagger()
  {
    return real_ ? real_->hmm_tagger() : nullptr;
  }

private slots:
  // Loads the shipped model once for all the tests. When testutil::realModel returns false, real_
  // stays empty.
  void initTestCase()
  {
    QString ngrams, lexicon;
    if (!testutil::realModel(&ngrams, &lexicon))
      return;
    real_ = std::make_unique<Postag_Tagger>();
    QCOMPARE(real_->init(ngrams, lexicon), 0);
  }

  // ------------------------------------------------------------ word handlers

  void knownWordsComeFromTheLexicon_data()
  {
    QTest::addColumn<QString>("word");
    QTest::addColumn<QString>("entry");
    QTest::newRow("as written") << "dog" << "dog";
    QTest::newRow("capital, known in lower case") << "Dog" << "dog";
    QTest::newRow("capital, known as written") << "Rex" << "Rex";
    QTest::newRow("marker") << "<END>" << "<END>";
  }

  // The expected emission is ln(count of the word with the tag / unigram count of the tag). A
  // capitalised word missing from the lexicon falls back to its lower-case entry, while "Rex" is
  // found as written.
  void knownWordsComeFromTheLexicon()
  {
    QFETCH(QString, word);
    QFETCH(QString, entry);
    Tagger t(testutil::tinyModel());
    std::map<TagId, double> expected;
    for (const auto& [tag, count] : t.model->lexicon().at(entry.toStdString()))
      expected[tag] = std::log(double(count) / t.model->uniGrams()->at(UniGram{tag}));
    QCOMPARE(t.known.tagWord(word.toStdString()), expected);
    // wordTags may fill scratch or return another table by reference. Converting the result to a
    // map makes the check independent of its order.
    TagLogProbs scratch;
    const TagLogProbs& fast = t.known.wordTags(word.toStdString(), scratch);
    QCOMPARE((std::map<TagId, double>(fast.begin(), fast.end())), expected);
  }

  void unknownWordsGoToTheSuffixTreeOfTheirCase_data()
  {
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("upper");
    QTest::newRow("lower, known ending") << "blogs" << false;
    QTest::newRow("lower, known last letter only") << "zzs" << false;
    QTest::newRow("lower, unseen ending") << "qqq" << false;
    QTest::newRow("one letter") << "s" << false;
    QTest::newRow("capital") << "Zog" << true;
    QTest::newRow("capital, unseen ending") << "Qrstuv" << true;
    QTest::newRow("not ASCII") << "\xc3\x89lan" << false;
  }

  // Capitalised words must use the upper tree, while the row starting with a non-ASCII letter must
  // use the lower one. Every row, even an unseen ending or a single letter, must get a non-empty,
  // finite answer. The known-word handler must give exactly what the suffix handler gives.
  void unknownWordsGoToTheSuffixTreeOfTheirCase()
  {
    QFETCH(QString, word);
    QFETCH(bool, upper);
    Tagger t(testutil::tinyModel());
    // toUtf8 keeps the accented letter as its two UTF-8 bytes, the form the handlers receive.
    const std::string w = word.toUtf8().toStdString();
    const WordSuffixTree& tree = upper ? t.suffix.upperTree() : t.suffix.lowerTree();
    const auto expected = expectedSuffixAnswer(tree, w, 10);
    QVERIFY(!expected.empty());
    QCOMPARE(t.known.tagWord(w), expected);
    QCOMPARE(t.suffix.tagWord(w), expected);
    for (const auto& p : expected)
      QVERIFY(std::isfinite(p.second));
  }

  void suffixTreesHoldTheRareWords()
  {
    Tagger t(testutil::tinyModel());
    const Model& m = *t.model;
    // Upper-case words of frequency <= 2: "Rex" only.
    QCOMPARE(t.suffix.upperTree().root().totalCount(), std::uint64_t(1));
    QCOMPARE(t.suffix.upperTree().root().tagCounts().at(idOf(m, "NP")), std::uint64_t(1));
    // Other words of frequency <= 8: all but "<START>" (16) and "<END>" (8 is kept).
    std::uint64_t lower = 0;
    for (const auto& [word, tags] : m.lexicon())
      if (word != "<START>" && word != "Rex")
        for (const auto& tag : tags)
          lower += tag.second;
    QCOMPARE(t.suffix.lowerTree().root().totalCount(), lower);
    // The children of "s" count the words ending in "s", its grandchildren
    // those ending in two letters.
    const auto& s = *t.suffix.lowerTree().root().children().at('s');
    QCOMPARE(s.totalCount(), std::uint64_t(3 + 1 + 1 + 1 + 1 + 1)); // runs sleeps barks dogs cats ends
    QCOMPARE(s.children().at('n')->totalCount(), std::uint64_t(3)); // runs
    // "runs" still has letters left, but the tree holds endings of at most two letters.
    QVERIFY(s.children().at('n')->children().empty());
  }

  void unseenEndingsGetTheRootDistribution()
  {
    Tagger t(testutil::tinyModel());
    const WordSuffixTree& tree = t.suffix.lowerTree();
    const auto& root = tree.root();
    std::map<TagId, double> expected;
    for (const auto& [tag, count] : root.tagCounts())
      expected[tag] = double(count) / root.totalCount() / tree.uniGrams().at(UniGram{tag});
    const auto got = tree.lookupWord("qqq");
    QCOMPARE(got.size(), expected.size());
    for (const auto& [tag, value] : expected)
      QCOMPARE(got.at(tag), value);
  }

  void thetaIsTheSpreadOfTheTagProbabilities()
  {
    UniGramCounts counts{{UniGram{0}, 3}, {UniGram{1}, 1}};
    // P = 0.75, 0.25; mean 0.5; sqrt((0.0625 + 0.0625) / 1)
    QCOMPARE(SuffixWordHandler::computeTheta(counts), std::sqrt(0.125));
    // Degenerate tables give 0, never a division by zero.
    QCOMPARE(SuffixWordHandler::computeTheta(UniGramCounts{{UniGram{0}, 7}}), 0.0);
    QCOMPARE(SuffixWordHandler::computeTheta(UniGramCounts{}), 0.0);
    Tagger t(testutil::tinyModel());
    // Both trees get the same theta, and the tiny model's theta is above 0.
    QCOMPARE(t.suffix.lowerTree().theta(), t.suffix.upperTree().theta());
    QVERIFY(t.suffix.lowerTree().theta() > 0.0);
  }

  void zeroThetaLeavesOutImpossibleTags()
  {
    // Two tags with equal counts: theta is 0, so a child's tags not seen
    // there have probability 0 and are left out instead of giving ln(0).
    auto model = testutil::modelFromText(
      "<START> 1\n<END> 1\nA 1\nB 1\n", "xa A 1\nyb B 1\n");
    // A and B each have count 1, so their probabilities are equal and theta is 0. "zza" shares
    // only the ending "a", found in "xa", so A is the single tag.
    SuffixWordHandler suffix(model, 2, 2, 8, 10);
    QCOMPARE(suffix.lowerTree().theta(), 0.0);
    const auto tags = suffix.tagWord("zza");
    QCOMPARE(tags.size(), std::size_t(1));
    QCOMPARE(tags.begin()->first, idOf(*model, "A"));
    QVERIFY(std::isfinite(tags.begin()->second));
  }

  // --------------------------------------------------------------- smoothing

  void smoothingFollowsTheCounts()
  {
    Tagger t(testutil::tinyModel());
    const auto& s = t.smoothing;
    // 57 is the sum of tinyModel's unigram counts.
    QCOMPARE(s.corpusSize(), std::uint64_t(57));
    QVERIFY(std::abs(s.lambda1() + s.lambda2() + s.lambda3() - 1.0) < 1e-12);
    const TagId n = TagId(t.model->nGrams().tagCount());
    // Ids run up to n inclusive, one past the last tag, where every count is 0 and both sides give
    // minus infinity. With 12 ids, that makes 1728 triples.
    for (TagId a = 0; a <= n; ++a)
      for (TagId b = 0; b <= n; ++b)
        for (TagId c = 0; c <= n; ++c)
          QCOMPARE(s.trigramLogProb(TriGram{a, b, c}), transition(*t.model, s, a, b, c));
  }

  void smoothingWithoutTrigramsUsesUnigrams()
  {
    auto model = testutil::modelFromText("<START> 2\n<END> 2\nA 1\n", "a A 1\n");
    LinearInterpolationSmoothing s(model);
    // Without bigrams or trigrams, all the weight goes to the unigrams. The tags are numbered
    // <START> 0, <END> 1 and A 2, and the counts sum to 5, so P(A) is 1/5 whatever the first two
    // tags are.
    QCOMPARE(s.lambda1(), 1.0);
    QCOMPARE(s.trigramLogProb(TriGram{0, 1, 2}), std::log(1.0 / 5.0));
  }

  // ------------------------------------------------------------------ search

  void tagsTheMarkersAlone()
  {
    Tagger t(testutil::tinyModel());
    // With only markers there is nothing to choose, and each marker comes back as its own tag.
    QCOMPARE(t.hmm.tagSentence({"<START>", "<START>", "<END>"}),
             Tokens({"<START>", "<START>", "<END>"}));
  }

  // An empty tags column means the chosen tags are not checked, only that their score is the best.
  // Those rows hold unknown words, whose tags come from the suffix trees.
  void findsTheBestPath_data()
  {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("tags");
    QTest::newRow("known words") << "the dog runs ." << "DT NN VBZ .";
    QTest::newRow("ambiguous word") << "the cats run ." << "DT NNS VB .";
    QTest::newRow("ambiguous as noun") << "the run ends ." << "DT NN VBZ .";
    // The last word has two tags, so the search ends on more than one state.
    QTest::newRow("ambiguous last word") << "the cats run" << "DT NNS VB";
    QTest::newRow("capitalised") << "The big cat sleeps ." << "DT JJ NN VBZ .";
    QTest::newRow("unknown word") << "the zebra runs ." << "";
    QTest::newRow("unknown name") << "Zorro runs" << "";
  }

  void findsTheBestPath()
  {
    QFETCH(QString, sentence);
    QFETCH(QString, tags);
    // A beam of 1e300 is wide enough that the result must reach the exhaustive best.
    Tagger t(testutil::tinyModel(), 1e300);
    const Tokens tokens = framed(split(sentence.toStdString()));
    const Tokens result = t.hmm.tagSentence(tokens);
    QCOMPARE(result.size(), tokens.size());
    QCOMPARE(result[0], std::string("<START>"));
    QCOMPARE(result[1], std::string("<START>"));
    QCOMPARE(result.back(), std::string("<END>"));
    if (!tags.isEmpty())
      QCOMPARE(Tokens(result.begin() + 2, result.end() - 1), split(tags.toStdString()));
    QCOMPARE(pathScore(t, tokens, result), exhaustiveBest(t, tokens));
    // The shipped beam changes nothing on sentences this clear.
    Tagger beamed(testutil::tinyModel());
    QCOMPARE(beamed.hmm.tagSentence(tokens), result);
  }

  void tiesGoToTheStateMetFirst_data()
  {
    QTest::addColumn<QString>("unigrams");
    QTest::addColumn<QString>("winner");
    QTest::newRow("A listed first") << "<START> 2\n<END> 1\nA 1\nB 1\n" << "A";
    QTest::newRow("B listed first") << "<START> 2\n<END> 1\nB 1\nA 1\n" << "B";
  }

  // Swapping the unigram lines swaps the ids of A and B. All the counts are symmetric, so both
  // paths score the same, and the expected winner is whichever tag is listed first.
  void tiesGoToTheStateMetFirst()
  {
    QFETCH(QString, unigrams);
    QFETCH(QString, winner);
    // "x" is A or B with exactly the same probabilities.
    const std::string ngrams = unigrams.toStdString() +
                               "<START> <START> 1\n<START> A 1\n<START> B 1\nA <END> 1\n"
                               "B <END> 1\n<START> <START> A 1\n<START> <START> B 1\n"
                               "<START> A <END> 1\n<START> B <END> 1\n";
    // "x A 1 B 1" gives x both tags on one lexicon line.
    Tagger t(testutil::modelFromText(ngrams, "<START> <START> 2\n<END> <END> 1\nx A 1 B 1\n"));
    const Tokens tokens = framed({"x"});
    QCOMPARE(pathScore(t, tokens, {"<START>", "<START>", "A", "<END>"}),
             pathScore(t, tokens, {"<START>", "<START>", "B", "<END>"}));
    QCOMPARE(t.hmm.tagSentence(tokens)[2], winner.toStdString());
  }

  void wordsWithoutAnyTagStillGetOne()
  {
    // No suffix fallback: the unknown word may take any tag but the markers.
    auto model = testutil::tinyModel();
    // With no suffix handler, "zebra" has no lexicon entry, yet the search must still give it a
    // real tag.
    KnownWordHandler known(model, nullptr);
    LinearInterpolationSmoothing smoothing(model);
    HMMTagger hmm(model, &known, &smoothing, 1000.0);
    const Tokens tags = hmm.tagSentence(framed({"the", "zebra", "runs"}));
    QCOMPARE(tags[2], std::string("DT"));
    QVERIFY(tags[3] != "" && tags[3] != "<START>" && tags[3] != "<END>");
  }

  void shortInputsGiveEmptyTags()
  {
    Tagger t(testutil::tinyModel());
    // Fewer than two tokens cannot supply a trigram context. No tokens give no tags, a lone
    // <START> gets one empty tag, and two markers come back unchanged.
    QCOMPARE(t.hmm.tagSentence({}), Tokens());
    QCOMPARE(t.hmm.tagSentence({"<START>"}), Tokens({""}));
    QCOMPARE(t.hmm.tagSentence({"<START>", "<START>"}), Tokens({"<START>", "<START>"}));
  }

  void continuationEqualsTaggingAfresh_data()
  {
    QTest::addColumn<QString>("sentence");
    for (const char* s : SENTENCES)
      QTest::newRow(s) << QString(s);
  }

  void continuationEqualsTaggingAfresh()
  {
    QFETCH(QString, sentence);
    Tagger t(testutil::tinyModel());
    compareIncremental(t.hmm, split(sentence.toStdString()));
    // When the shipped model is loaded, the same cuts are checked on it as well.
    if (realTagger())
      compareIncremental(*realTagger(), split(sentence.toStdString()));
  }

  void contextIsSharedByManyEndings()
  {
    Tagger t(testutil::tinyModel());
    // One context for "the big" serves five endings, including the unknown "zebra" and the
    // capitalised "Rex".
    auto context = t.hmm.tagContext({"<START>", "<START>", "the", "big"});
    for (const char* ending : {"dog", "cats", "run", "zebra", "Rex"})
      QCOMPARE(t.hmm.tagContinuation(*context, {ending, "<END>"}),
               t.hmm.tagSentence(framed({"the", "big", ending})));
    // A start too short to search is tagged with its rest.
    auto tooShort = t.hmm.tagContext({"<START>"});
    // Here the rest supplies the second <START>.
    QCOMPARE(t.hmm.tagContinuation(*tooShort, {"<START>", "dog", "<END>"}),
             t.hmm.tagSentence({"<START>", "<START>", "dog", "<END>"}));
  }

  // ------------------------------------------------------------ shipped model

  void shippedModelValues()
  {
    QString ngrams, lexicon;
    REQUIRE_REAL_MODEL(ngrams, lexicon);
    QVERIFY(realTagger());
    const auto& s = *real_->smoothing();
    // This equals the shipped unigram total checked in the model tests.
    QCOMPARE(s.corpusSize(), std::uint64_t(891345));
    // The weights are compared as fixed-decimal strings, not as exact doubles.
    QCOMPARE(QString::number(s.lambda1(), 'f', 6), QString("0.118133"));
    QCOMPARE(QString::number(s.lambda2(), 'f', 6), QString("0.331717"));
    QCOMPARE(QString::number(s.lambda3(), 'f', 6), QString("0.550150"));
    QVERIFY(std::abs(s.lambda1() + s.lambda2() + s.lambda3() - 1.0) < 1e-12);
    QCOMPARE(QString::number(real_->suffix_handler()->lowerTree().theta(), 'f', 7),
             QString("0.0181890"));
    // Every trigram stored in the model must get a finite log probability.
    for (const auto& tri : *real_->model()->triGrams())
      QVERIFY(std::isfinite(s.trigramLogProb(tri.first)));
  }

  void shippedModelTagsEnglish_data()
  {
    QTest::addColumn<QString>("sentence");
    QTest::addColumn<QString>("tags");
    // These tags come from the shipped model's tag set, not from tinyModel's.
    QTest::newRow("simple") << "The old man walked to the house ." << "AT JJ NN VBD IN AT NN .";
    QTest::newRow("pronoun and modal") << "I think that he can go" << "PPSS VB CS PPS MD VB";
    QTest::newRow("past") << "She wanted to read the book" << "PPS VBD TO VB AT NN";
    QTest::newRow("plural") << "They have been running" << "PPSS HV BEN VBG";
    // Unknown words: their endings must speak for their most likely tags.
    QTest::newRow("unknown -ing verb") << "the children were glorping" << "AT NNS BED VBG";
    QTest::newRow("unknown -ed verb") << "she blorfed the ball" << "PPS VBD AT NN";
  }

  void shippedModelTagsEnglish()
  {
    QFETCH(QString, sentence);
    QFETCH(QString, tags);
    QString ngrams, lexicon;
    REQUIRE_REAL_MODEL(ngrams, lexicon);
    const Tokens result = realTagger()->tagSentence(framed(split(sentence.toStdString())));
    const Tokens got(result.begin() + 2, result.end() - 1);
    // On failure, the message lists the tags obtained, separated by spaces.
    QVERIFY2(got == split(tags.toStdString()), qPrintable(QString::fromStdString(
      std::accumulate(got.begin(), got.end(), std::string(), [](auto a, auto b) { return a + b + " "; }))));
  }

  void shippedModelUnknownWords_data()
  {
    QTest::addColumn<QString>("word");
    QTest::newRow("lower") << "frobnicators";
    QTest::newRow("capital") << "Blorfing";
    QTest::newRow("one letter") << "q";
  }

  void shippedModelUnknownWords()
  {
    QFETCH(QString, word);
    QString ngrams, lexicon;
    REQUIRE_REAL_MODEL(ngrams, lexicon);
    const auto tags = real_->known_handler()->tagWord(word.toStdString());
    // Each unknown word, even the single letter "q", gets exactly 10 tags, all of them finite.
    QCOMPARE(tags.size(), std::size_t(10));
    for (const auto& t : tags)
      QVERIFY(std::isfinite(t.second));
  }
};

// The slots run without a GUI application, and the .moc include serves the Q_OBJECT class defined
// in this file.
QTEST_GUILESS_MAIN(TestTaggerSearch)
#include "test_tagger_search.moc"
