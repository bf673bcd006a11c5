/*
 * Builds the process-wide HMM tagging pipeline from two model files and runs text through it. init
 * copies each model file to a temporary file so std::ifstream can read it, loads and checks the
 * model, then creates the suffix handler, the known-word handler on top of it, the smoothing and
 * the HMMTagger, in that order, because each later object is given pointers to earlier ones.
 * Postag_Handler wraps words in the marker tokens the tagger needs and keeps the result in
 * fixed-size buffers: per-word tag slots and one space-joined string. Postag_Processor splits text
 * at whitespace and passes it to every registered handler, either as whole sentences or as a
 * context followed by continuations.
 */
#include "Postag_Tagger.h"

#include "Singleton.h"

#include <QFile>
#include <QTemporaryFile>
#include <QtGlobal>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <istream>

using tagging::corpus::Sentence;

namespace {

// One model file copied to a temporary file and opened as a stream; the copy
// is removed when this object goes.
struct ModelFileCopy
{
    QTemporaryFile file;
    // The stream is declared after the file, so it is destroyed first and closed before the
    // temporary file is removed.
    std::ifstream stream;
};

// kind: "ngrams" or "lexicon", for the messages.
int open_copy(const QString &path, const char *kind, ModelFileCopy &copy)
{
    if (!copy.file.open()) {
        qCritical("Postag_Tagger::init - failed to open() tmp file with errno: %d", errno);
        return -1;
    }
    // Paths beginning with ":/" are Qt resources that only Qt's file classes can read, which is
    // why the bytes are copied to a real file.
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) {
        qCritical("Postag_Tagger::init - failed to open the model file \"%s\".", qPrintable(path));
        return -1;
    }
    const QByteArray bytes = source.readAll();
    // A write shorter than the source size counts as failure.
    if (copy.file.write(bytes) < source.size()) {
        qCritical("Postag_Tagger::init - failed to write() %s with errno: %d", kind, errno);
        return -1;
    }
    if (!copy.file.flush()) {
        qCritical("Postag_Tagger::init - failed to flush() %s with errno: %d", kind, errno);
        return -1;
    }
    copy.file.setAutoRemove(true);
    // The file is closed but keeps its name and stays on disk until the object is destroyed, so it
    // can be reopened by name below.
    copy.file.close();
    const QByteArray name = copy.file.fileName().toLocal8Bit();
    // In binary mode a CRLF line keeps its CR, which the model readers' field splitting treats as
    // white space.
    copy.stream.open(name.constData(), std::ios::in | std::ios::binary);
    if (!copy.stream.is_open()) {
        const bool ngrams = std::strcmp(kind, "ngrams") == 0;
        std::fprintf(stderr,
                     ngrams ? "Postag_Tagger::init - error: failed to init ngrams file \"%s\".\n"
                            : "Postag_Tagger::init - error: failed to open lexicon file \"%s\".\n",
                     name.constData());
        if (ngrams)
            qCritical("Postag_Tagger::init - failed to init ngrams file \"%s\".", name.constData());
        else
            qCritical("Postag_Tagger::init - failed to init lexicon file \"%s\".", name.constData());
        return -1;
    }
    return 0;
}

// Reports a failed allocation of one of the tagger's parts.
int allocation_failed(const char *what, const char *separator)
{
    std::fprintf(stderr, "Postag_Tagger::init%s- error: failed allocation of %s.\n", separator, what);
    qCritical("Postag_Tagger::init - failed allocation of %s", what);
    return -1;
}

} // namespace

// ----------------------------------------------------------------- Postag_Tagger

Postag_Tagger *Postag_Tagger::instance()
{
    return ProcessSingleton<Postag_Tagger>::get([] { return new (std::nothrow) Postag_Tagger(); });
}

Postag_Tagger::Postag_Tagger() = default;

int Postag_Tagger::init()
{
    return init(QStringLiteral(":/tagger-db/ngrams-brown"), QStringLiteral(":/tagger-db/lexicon-brown"));
}

int Postag_Tagger::init(const QString &ngramsPath, const QString &lexiconPath)
{
    using namespace tagging::tagger;
    // Once a tagger exists further calls do nothing; a failed call leaves hmm_tagger_ null, so
    // init can be tried again.
    if (hmm_tagger_)
        return 0;

    ModelFileCopy ngrams;
    if (open_copy(ngramsPath, "ngrams", ngrams) != 0)
        return -1;
    ModelFileCopy lexicon;
    if (open_copy(lexiconPath, "lexicon", lexicon) != 0)
        return -1;

    // Both copies are locals, so their files stay on disk until this call returns and the model
    // has been read.
    return init(ngrams.stream, lexicon.stream,
                QStringLiteral("\"%1\" and \"%2\"").arg(ngramsPath, lexiconPath));
}

int Postag_Tagger::init(std::istream &ngrams, std::istream &lexicon, const QString &source)
{
    using namespace tagging::tagger;
    if (hmm_tagger_)
        return 0;
    ModelLoadReport report;
    std::shared_ptr<Model> model = Model::loadModel(lexicon, ngrams, &report);
    if (model->checkModel(report) != 0) {
        qCritical("Postag_Tagger::init - the model in %s cannot be used.", qPrintable(source));
        return -1;
    }
    // model_ is set only after the check passes.
    model_ = model;

    // Each part is created with nothrow new and checked; on failure -1 is returned and hmm_tagger_
    // stays null.
    suffix_handler_.reset(new (std::nothrow) SuffixWordHandler(model_, 2, 2, 8, 10));
    if (!suffix_handler_)
        return allocation_failed("SuffixWordHandler", " ");
    known_handler_.reset(new (std::nothrow) KnownWordHandler(model_, suffix_handler_.get()));
    if (!known_handler_)
        return allocation_failed("KnownWordHandler", "");
    smoothing_.reset(new (std::nothrow) LinearInterpolationSmoothing(model_));
    if (!smoothing_)
        return allocation_failed("LinearInterpolationSmoothing", " ");
    // With 1000.0, a state is expanded only while its probability is at least a thousandth of the
    // best in its column.
    hmm_tagger_.reset(new (std::nothrow) HMMTagger(model_, known_handler_.get(), smoothing_.get(), 1000.0));
    if (!hmm_tagger_)
        return allocation_failed("HMMTagger", " ");
    return 0;
}

// ----------------------------------------------------------------- Postag_Handler

Postag_Handler::Postag_Handler(std::shared_ptr<tagging::tagger::Model> model, HMMTagger *hmm_tagger)
    : model_(std::move(model)), hmm_tagger_(hmm_tagger), tags_{}, tag_count_(0), joined_{}
{
}

// An index out of range gives an empty string, never a null pointer.
const char *Postag_Handler::tag(int i) const { return i >= 0 && i < tag_count_ ? tags_[i] : ""; }

void Postag_Handler::processSentence(const Sentence &sentence)
{
    if (!hmm_tagger_) {
        keep_tags({});
        return;
    }
    std::vector<std::string> tokens;
    // Three extra slots hold the two start markers and the end marker.
    tokens.reserve(sentence.size() + 3);
    tokens.emplace_back(tagging::tagger::START_MARKER);
    tokens.emplace_back(tagging::tagger::START_MARKER);
    // Only the first member of each pair, the word, is tagged.
    for (const auto &pair : sentence)
        tokens.push_back(pair.first);
    tokens.emplace_back(tagging::tagger::END_MARKER);
    keep_tags(hmm_tagger_->tagSentence(tokens));
}

void Postag_Handler::setContext(const Sentence &context)
{
    tokens_.clear();
    tokens_.emplace_back(tagging::tagger::START_MARKER);
    tokens_.emplace_back(tagging::tagger::START_MARKER);
    for (const auto &pair : context)
        tokens_.push_back(pair.first);
    context_trellis_ = hmm_tagger_ ? hmm_tagger_->tagContext(tokens_) : nullptr;
}

void Postag_Handler::processContinuation(const Sentence &rest)
{
    if (!hmm_tagger_) {
        keep_tags({});
        return;
    }
    // Without a context, an empty one holding only the two start markers is built, so the
    // continuation is tagged as a whole sentence.
    if (!context_trellis_)
        setContext({});
    std::vector<std::string> tokens;
    tokens.reserve(rest.size() + 1);
    for (const auto &pair : rest)
        tokens.push_back(pair.first);
    tokens.emplace_back(tagging::tagger::END_MARKER);
    // The tags cover the context tokens too, so after keep_tags drops the markers the kept tags
    // run from the context's words through those of rest.
    keep_tags(hmm_tagger_->tagContinuation(*context_trellis_, tokens));
}

void Postag_Handler::keep_tags(const std::vector<std::string> &tags)
{
    // Fewer than three tags means the loop never runs, leaving no kept tags and an empty joined
    // string.
    tag_count_ = 0;
    joined_[0] = '\0';
    std::size_t joined_length = 0;
    // Positions 0, 1 and the last are the markers.
    for (std::size_t i = 2; i + 1 < tags.size(); ++i) {
        const std::string &t = tags[i];
        // Tags past MAX_KEPT_TAGS are not stored but can still be joined; each stored tag is cut
        // to TAG_SLOT_SIZE - 1 characters plus its terminator.
        if (tag_count_ < MAX_KEPT_TAGS) {
            std::size_t n = std::min<std::size_t>(t.size(), TAG_SLOT_SIZE - 1);
            std::memcpy(tags_[tag_count_], t.data(), n);
            tags_[tag_count_][n] = '\0';
            ++tag_count_;
        }
        // Joining stops once the text is already over 32 characters: at length 30, adding "NN "
        // gives 33, and the next tag stops the loop.
        if (joined_length > 32)
            break;
        // The limit leaves room for the tag, its trailing blank and the terminator.
        if (joined_length + t.size() + 1 >= JOINED_SIZE)
            break;
        std::memcpy(joined_ + joined_length, t.data(), t.size());
        joined_length += t.size();
        joined_[joined_length++] = ' ';
        joined_[joined_length] = '\0';
    }
    // The blank after the last joined tag is removed.
    if (joined_length > 0 && joined_[joined_length - 1] == ' ')
        joined_[--joined_length] = '\0';
}

// --------------------------------------------------------------- Postag_Processor

Sentence Postag_Processor::split_sentence(const std::string &text)
{
    Sentence sentence;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        while (i < n && std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        std::size_t start = i;
        while (i < n && !std::isspace(static_cast<unsigned char>(text[i])))
            ++i;
        // Without this test, trailing whitespace would add an empty token; each word is paired
        // with an empty string.
        if (i > start)
            sentence.emplace_back(text.substr(start, i - start), std::string());
    }
    return sentence;
}

void Postag_Processor::tag_sentence(const std::string &text)
{
    const Sentence sentence = split_sentence(text);
    // Every handler receives the same split sentence.
    for (const auto &handler : sentenceHandlers_)
        handler->processSentence(sentence);
}

void Postag_Processor::tag_context(const std::string &text)
{
    const Sentence context = split_sentence(text);
    // Each handler keeps this context for the continuations that follow.
    for (const auto &handler : sentenceHandlers_)
        handler->setContext(context);
}

void Postag_Processor::tag_continuation(const std::string &text)
{
    const Sentence rest = split_sentence(text);
    for (const auto &handler : sentenceHandlers_)
        handler->processContinuation(rest);
}

void Postag_Processor::readSentences(std::istream &in)
{
    std::string line;
    while (std::getline(in, line)) {
        // Empty lines are skipped, but a line of blanks reaches the handlers as an empty sentence.
        if (!line.empty())
            tag_sentence(line);
    }
}
