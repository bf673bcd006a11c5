/*
 * Helpers for the tagger tests. They locate fixture files, load a Model either from in-memory text
 * or from the tiny fixtures, capture what is written to std::cout or to file descriptor 2, and
 * check whether the build embeds the shipped model. The REQUIRE_REAL_MODEL macro turns a missing
 * model into a failure or a skip, depending on TAGGING_HAVE_RESOURCES.
 */
#ifndef TAGGING_TEST_UTIL_H
#define TAGGING_TEST_UTIL_H

#include "Model.h"

#include <QDir>
#include <QFile>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <unistd.h>

namespace testutil {

inline QString fixture(const char* name)
{
  // TAGGING_FIXTURES is a directory string that the build supplies.
  return QStringLiteral(TAGGING_FIXTURES "/") + QLatin1String(name);
}

inline std::shared_ptr<tagging::tagger::Model>
modelFromText(const std::string& ngrams, const std::string& lexicon,
              tagging::tagger::ModelLoadReport* report = nullptr)
{
  std::istringstream n(ngrams);
  std::istringstream l(lexicon);
  // loadModel takes the lexicon first and the n-grams second, the reverse of this helper's
  // parameters.
  return tagging::tagger::Model::loadModel(l, n, report);
}

inline std::shared_ptr<tagging::tagger::Model> tinyModel()
{
  std::ifstream n(fixture("tiny-ngrams").toStdString());
  std::ifstream l(fixture("tiny-lexicon").toStdString());
  return tagging::tagger::Model::loadModel(l, n);
}

// Collects what is written to std::cout while it lives.
class CaptureStdout
{
public:
  // Swaps std::cout's buffer and keeps the old one for the destructor; printf output to stdout is
  // not captured.
  CaptureStdout() : old_(std::cout.rdbuf(buffer_.rdbuf())) {}
  ~CaptureStdout() { std::cout.rdbuf(old_); }
  std::string text() const { return buffer_.str(); }

private:
  std::ostringstream buffer_;
  std::streambuf* old_;
};

// Collects what is written to the standard error stream (file descriptor 2)
// while it lives.
class CaptureStderr
{
public:
  CaptureStderr()
  {
    file_.open();
    // Flushing first sends stdio output that is still pending to the real stderr, not to the file.
    std::fflush(stderr);
    // Descriptor 2 is duplicated so that restore can put it back.
    saved_ = dup(2);
    dup2(file_.handle(), 2);
  }
  ~CaptureStderr() { restore(); }
  // Restores descriptor 2 before reading, so later writes are no longer captured; calling it twice
  // is harmless.
  std::string text()
  {
    restore();
    QFile f(file_.fileName());
    f.open(QIODevice::ReadOnly);
    return f.readAll().toStdString();
  }

private:
  void restore()
  {
    // saved_ is -1 once restored, which makes restore run only once.
    if (saved_ < 0)
      return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  QTemporaryFile file_;
  int saved_ = -1;
};

// The shipped model's two files; false when this build has no embedded model
// (then the real-model tests skip).
inline bool realModel(QString* ngrams, QString* lexicon)
{
  *ngrams = QStringLiteral(":/tagger-db/ngrams-brown");
  *lexicon = QStringLiteral(":/tagger-db/lexicon-brown");
  // Both paths are in the Qt resource system, so they exist only when the model was compiled in.
  return QFile::exists(*ngrams) && QFile::exists(*lexicon);
}

} // namespace testutil

#ifdef TAGGING_HAVE_RESOURCES
// With resources expected, a missing model is a failure.
#define REQUIRE_REAL_MODEL(ngrams, lexicon) QVERIFY(testutil::realModel(&ngrams, &lexicon))
#else
#define REQUIRE_REAL_MODEL(ngrams, lexicon)                                                   \
  if (!testutil::realModel(&ngrams, &lexicon))                                                \
  QSKIP("this build has no embedded tagger model")
#endif

#endif
