// Accuracy and speed of the part-of-speech tagger on the held-out Brown
// sentences 35,001..57,340 (the model is built from the first 35,000).
//
//   tagger-eval [--corpus DIR] [--ngrams FILE --lexicon FILE]
//
// DIR holds the corpus files ca01..cr09; by default it is looked up under
// ${QUILLORY_CACHE:-$HOME/.cache/quillory}/sources.  The model defaults to
// the embedded one.  The last line holds the figures as key=value pairs.

#include "BrownCorpus.h"
#include "Postag_Tagger.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace {

using datagen::TaggedSentence;

// A directory counts as the corpus only when both ca01 and cr09 exist in it; the files between
// them are not checked.
bool is_corpus_dir(const QString& dir)
{
  return QFile::exists(dir + "/ca01") && QFile::exists(dir + "/cr09");
}

// Tries sources itself first, then each directory below it at any depth in the iterator's order,
// and returns the first that passes is_corpus_dir; an empty string means no match.
QString find_corpus()
{
  QString cache = qEnvironmentVariable("QUILLORY_CACHE");
  if (cache.isEmpty())
    cache = QDir::homePath() + "/.cache/quillory";
  const QString sources = cache + "/sources";
  if (is_corpus_dir(sources))
    return sources;
  QDirIterator it(sources, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString dir = it.next();
    if (is_corpus_dir(dir))
      return dir;
  }
  return QString();
}

// Adds two <START> tokens in front and one <END> after, so the tag of word k sits at index k + 2
// of the tagger's result; four words become seven tokens.
std::vector<std::string> framed(const std::vector<std::string>& words)
{
  std::vector<std::string> tokens{"<START>", "<START>"};
  tokens.insert(tokens.end(), words.begin(), words.end());
  tokens.emplace_back("<END>");
  return tokens;
}

// Median microseconds of 201 runs.
template <typename F>
double median_us(F f)
{
  std::vector<double> runs;
  for (int i = 0; i < 201; ++i) {
    QElapsedTimer timer;
    timer.start();
    f();
    runs.push_back(timer.nsecsElapsed() / 1000.0);
  }
  // With 201 runs, index 100 after nth_element is the middle value: 100 runs are no slower and 100
  // are no faster.
  std::nth_element(runs.begin(), runs.begin() + 100, runs.end());
  return runs[100];
}

} // namespace

int main(int argc, char** argv)
{
  QCoreApplication app(argc, argv);
  QString corpus;
  QString ngrams = ":/tagger-db/ngrams-brown";
  QString lexicon = ":/tagger-db/lexicon-brown";
  const QStringList args = app.arguments();
  // Options are read as pairs, so an option given last without a value is ignored, and an
  // unrecognised option skips the value after it.
  for (int i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--corpus")
      corpus = args[i + 1];
    else if (args[i] == "--ngrams")
      ngrams = args[i + 1];
    else if (args[i] == "--lexicon")
      lexicon = args[i + 1];
  }
  if (corpus.isEmpty())
    corpus = find_corpus();
  // A directory passed with --corpus gets the same check as one found in the cache.
  if (corpus.isEmpty() || !is_corpus_dir(corpus)) {
    std::fprintf(stderr, "tagger-eval: no Brown corpus found (run ./scripts/setup, or pass --corpus DIR)\n");
    return 1;
  }

  Postag_Tagger tagger;
  QElapsedTimer loading;
  loading.start();
  // A non-zero result means the model failed to load; the load time covers only this call.
  if (tagger.init(ngrams, lexicon) != 0) {
    std::fprintf(stderr, "tagger-eval: the tagger model could not be loaded\n");
    return 1;
  }
  const double load_ms = loading.elapsed();
  const HMMTagger& hmm = *tagger.hmm_tagger();
  const auto& lexicon_words = tagger.model()->lexicon();
  // A word is known if the lexicon holds it as written, or if it starts with an ASCII capital and
  // the lexicon holds it with just that letter lowered, so "The" is known through "the".
  auto known = [&](const std::string& w) {
    if (lexicon_words.count(w))
      return true;
    if (w.empty() || !tagging::tagger::isUpperAscii(w[0]))
      return false;
    std::string lower = w;
    lower[0] = static_cast<char>(lower[0] - 'A' + 'a');
    return lexicon_words.count(lower) > 0;
  };

  std::vector<TaggedSentence> all;
  if (!datagen::readBrownDir(corpus, all)) {
    std::fprintf(stderr, "tagger-eval: the corpus in %s could not be read\n", qPrintable(corpus));
    return 1;
  }
  // The first kModelSentences sentences are the model's own; at least one more is needed to have
  // anything held out.
  if (all.size() <= datagen::kModelSentences) {
    std::fprintf(stderr, "tagger-eval: the corpus has only %zu sentences\n", all.size());
    return 1;
  }

  long long tokens = 0, correct = 0, known_tokens = 0, known_correct = 0;
  QElapsedTimer timer;
  qint64 tagging_ns = 0;
  for (std::size_t i = datagen::kModelSentences; i < all.size(); ++i) {
    const TaggedSentence& s = all[i];
    const std::vector<std::string> input = framed(s.words);
    // Only the tagSentence call is timed; framing the input and scoring the result stay outside
    // tagging_ns.
    timer.start();
    const std::vector<std::string> result = hmm.tagSentence(input);
    tagging_ns += timer.nsecsElapsed();
    for (std::size_t k = 0; k < s.words.size(); ++k) {
      // Tags are compared as strings; the offset of 2 skips the two <START> tokens.
      const bool right = result[k + 2] == s.tags[k];
      ++tokens;
      correct += right;
      if (known(s.words[k])) {
        ++known_tokens;
        known_correct += right;
      }
    }
  }
  const long long unknown_tokens = tokens - known_tokens;
  const double accuracy = double(correct) / tokens;
  const double known_acc = double(known_correct) / known_tokens;
  // Unknown-word hits are the total hits minus the known-word hits; with no unknown tokens the
  // figure is 0 rather than a division by zero.
  const double unknown_acc =
    unknown_tokens ? double(correct - known_correct) / unknown_tokens : 0.0;
  // For example, 10,000 tokens in 5,000,000 ns give 10,000 / 0.005 = 2,000,000 tokens/s.
  const double tokens_per_s = tokens / (tagging_ns / 1e9);

  // A short sentence as the ranking tags them, and the first held-out
  // sentence of 60 words.
  const std::vector<std::string> four = framed({"she", "wanted", "the", "book"});
  std::vector<std::string> sixty;
  // The loop runs to the end, but only the first held-out sentence of exactly 60 words is kept;
  // with none, us60 is 0 and the printed text is empty.
  for (std::size_t i = datagen::kModelSentences; i < all.size(); ++i) {
    if (sixty.empty() && all[i].words.size() == 60)
      sixty = framed(all[i].words);
  }
  const double us4 = median_us([&] { hmm.tagSentence(four); });
  const double us60 = sixty.empty() ? 0.0 : median_us([&] { hmm.tagSentence(sixty); });

  // A prediction step: 150 candidates after a shared three-word context,
  // tagged afresh and through a shared context.
  const std::vector<std::string> context{"<START>", "<START>", "he", "said", "that"};
  std::vector<std::string> candidates;
  // Each held-out sentence gives one candidate, its last word or, when that is ".", its first
  // word; collection stops at 150 or at the end of the corpus.
  for (std::size_t i = datagen::kModelSentences; candidates.size() < 150 && i < all.size(); ++i)
    candidates.push_back(all[i].words.back() == "." ? all[i].words.front() : all[i].words.back());
  // Each candidate is tagged as a whole seven-token sentence, so the three-word context is tagged
  // again for every candidate.
  const double fresh_us = median_us([&] {
    for (const auto& c : candidates) {
      std::vector<std::string> s = context;
      s.push_back(c);
      s.emplace_back("<END>");
      hmm.tagSentence(s);
    }
  });
  // The context is tagged once per timed run and each candidate continues from that result with
  // itself and <END>; tagging the context is inside the timing.
  const double shared_us = median_us([&] {
    auto shared = hmm.tagContext(context);
    for (const auto& c : candidates)
      hmm.tagContinuation(*shared, {c, "<END>"});
  });

  std::printf("corpus: %s\n", qPrintable(corpus));
  std::printf("model load: %.0f ms\n", load_ms);
  std::printf("held-out sentences: %zu, tokens: %lld (known %lld, unknown %lld)\n",
              all.size() - datagen::kModelSentences, tokens, known_tokens, unknown_tokens);
  std::printf("accuracy: %.4f  known words: %.4f  unknown words: %.4f\n", accuracy, known_acc,
              unknown_acc);
  std::printf("throughput: %.0f tokens/s\n", tokens_per_s);
  // Drops the two leading <START> tokens and the trailing <END> and joins the remaining words with
  // single spaces.
  auto text = [](const std::vector<std::string>& tokens) {
    std::string t;
    for (std::size_t i = 2; i + 1 < tokens.size(); ++i)
      t += (t.empty() ? "" : " ") + tokens[i];
    return t;
  };
  std::printf("one sentence: 4 words %.1f us, 60 words %.1f us (median of 201)\n", us4, us60);
  std::printf("  4 words: \"%s\"\n", text(four).c_str());
  // %.60s prints at most the first 60 characters of the sentence.
  std::printf("  60 words: \"%.60s...\"\n", text(sixty).c_str());
  std::printf("150 candidates after a 3-word context: afresh %.0f us, shared context %.0f us "
              "(median of 201)\n",
              fresh_us, shared_us);
  std::printf("accuracy=%.4f known=%.4f unknown=%.4f tokens_per_s=%.0f us_4_words=%.1f "
              "us_60_words=%.1f us_150_fresh=%.0f us_150_shared=%.0f\n",
              accuracy, known_acc, unknown_acc, tokens_per_s, us4, us60, fresh_us, shared_us);
  return 0;
}
