#include "Checker.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <hunspell/hunspell.hxx>

#include "ContextChecks.h"
#include "LanguageData.h"
#include "SpellingTokens.h"
#include "Suggester.h"
#include "Workers.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// How much lower the workers' priority is than the rest of the service's.
constexpr int kWorkerNice = 5;

QString dictionary_name(const QString &language)
{
    if (language == QLatin1String("UK") || language == QLatin1String("NZ"))
        return QStringLiteral("en_GB");
    if (language == QLatin1String("CA"))
        return QStringLiteral("en_CA");
    if (language == QLatin1String("AU"))
        return QStringLiteral("en_AU");
    if (language == QLatin1String("ZA"))
        return QStringLiteral("en_ZA");
    return QStringLiteral("en_US");
}

// The form of a word given to the dictionary, or empty when the word is not
// checked (numbers, symbols, e-mail parts).
QString checkable(const QString &word)
{
    QString w = word;
    while (w.endsWith(QLatin1Char('\'')))
        w.chop(1);
    bool letter = false;
    for (const QChar c : w) {
        if (c.isLetter())
            letter = true;
        else if (c != QLatin1Char('\''))
            return QString();
    }
    return letter ? w : QString();
}

// Edits (insertion, deletion, substitution, swap of neighbours) between two
// words, ignoring case.
int edit_distance(const QString &a_, const QString &b_)
{
    const QString a = a_.toLower();
    const QString b = b_.toLower();
    std::vector<std::vector<int>> d(a.size() + 1, std::vector<int>(b.size() + 1));
    for (int i = 0; i <= a.size(); ++i)
        d[i][0] = i;
    for (int j = 0; j <= b.size(); ++j)
        d[0][j] = j;
    for (int i = 1; i <= a.size(); ++i) {
        for (int j = 1; j <= b.size(); ++j) {
            const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[a.size()][b.size()];
}

// A suggestion written the way the word was: capitalised or in capitals.
QString in_case_of(const QString &typed, const QString &suggestion)
{
    if (typed.size() > 1 && typed == typed.toUpper())
        return suggestion.toUpper();
    if (!typed.isEmpty() && typed.at(0).isUpper())
        return suggestion.left(1).toUpper() + suggestion.mid(1);
    return suggestion;
}

std::string lower_utf8(const QString &word)
{
    return word.toLower().toStdString();
}

// Candidates the indexes find, scored, before Hunspell is asked too.
constexpr size_t kIndexCandidates = 20;
// Candidates remembered per word, checked by the dictionary.
constexpr int kKeptCandidates = 10;
// What a capitalised name loses against words for a lower-case misspelling.
constexpr double kNamePenalty = 1.5;

} // namespace

// The Hunspell handles of one dictionary: loaded when a check finds none free
// (the number of checks running at once bounds them).
struct Checker::Dictionary
{
    QString name;
    QByteArray aff;
    QByteArray dic;
    std::mutex mutex;
    std::vector<std::unique_ptr<Hunspell>> handles;
    std::vector<Hunspell *> free;

    Hunspell *take()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (!free.empty()) {
                Hunspell *h = free.back();
                free.pop_back();
                return h;
            }
        }
        auto loaded = std::make_unique<Hunspell>(aff.constData(), dic.constData());
        std::lock_guard<std::mutex> lock(mutex);
        handles.push_back(std::move(loaded));
        qDebug().noquote() << "Checker - Hunspell handles for" << name << ":" << handles.size();
        return handles.back().get();
    }

    void give_back(Hunspell *h)
    {
        std::lock_guard<std::mutex> lock(mutex);
        free.push_back(h);
    }
};

// A Hunspell handle of the dictionary, for one request.
class Checker::Handle
{
public:
    explicit Handle(Dictionary &dictionary)
        : dictionary_(dictionary), hunspell_(dictionary.take())
    {
    }
    ~Handle() { dictionary_.give_back(hunspell_); }
    Handle(const Handle &) = delete;
    Handle &operator=(const Handle &) = delete;

    bool spell(const QString &word) { return hunspell_->spell(word.toUtf8().toStdString()); }
    Hunspell &hunspell() { return *hunspell_; }
    const QString &name() const { return dictionary_.name; }

private:
    Dictionary &dictionary_;
    Hunspell *hunspell_;
};

Checker::Checker(const QString &dictionary_dir, int max_parallel)
    : dictionary_dir_(dictionary_dir),
      workers_(std::make_unique<Workers>(
          max_parallel > 0 ? max_parallel : int(std::thread::hardware_concurrency()), kWorkerNice))
{
}

Checker::~Checker()
{
    // Whatever it is loading is not wanted any more: the service stops.
    stop_loading_ = true;
    if (loader_.joinable())
        loader_.join();
}

// The language data and what is built on it.
struct Checker::Engine
{
    LanguageData data;
    std::unique_ptr<Suggester> suggester;
    std::unique_ptr<ContextChecks> checks;
};

bool Checker::load_language_data(const QString &dir, QString &message)
{
    for (const QString &file : LanguageData::files()) {
        if (!QFileInfo(dir + QLatin1Char('/') + file).isReadable()) {
            message = QStringLiteral("language data file %1/%2 is missing or unreadable").arg(dir, file);
            return false;
        }
    }
    {
        std::lock_guard<std::mutex> lock(engine_mutex_);
        if (engine_loading_ || engine_)
            return true;
        engine_loading_ = true;
    }
    loader_ = std::thread([this, dir] {
        QElapsedTimer timer;
        timer.start();
        auto engine = std::make_unique<Engine>();
        QString problem;
        if (engine->data.load(dir, problem, &stop_loading_)) {
            engine->suggester = std::make_unique<Suggester>(engine->data, EditCosts(), &stop_loading_);
            engine->checks = std::make_unique<ContextChecks>(engine->data);
        }
        if (stopped(&stop_loading_)) {
            qDebug() << "Checker - loading the language data stopped after" << timer.elapsed() << "ms";
            engine.reset();
        } else if (engine->suggester) {
            qDebug() << "Checker - language data loaded in" << timer.elapsed() << "ms";
        } else {
            qCritical().noquote() << "Checker - suggestions from Hunspell alone:" << problem;
            engine.reset();
        }
        std::lock_guard<std::mutex> lock(engine_mutex_);
        engine_ = std::move(engine);
        engine_loading_ = false;
        engine_loaded_.notify_all();
    });
    return true;
}

const Checker::Engine *Checker::engine(const QDeadlineTimer &deadline)
{
    std::unique_lock<std::mutex> lock(engine_mutex_);
    if (!engine_loading_)
        return engine_.get();
    if (deadline.isForever()) {
        engine_loaded_.wait(lock, [this] { return !engine_loading_; });
    } else {
        // Half the time left at most: Hunspell needs the rest.
        engine_loaded_.wait_for(lock, std::chrono::milliseconds(deadline.remainingTime() / 2),
                                [this] { return !engine_loading_; });
    }
    return engine_.get();
}

int Checker::load_descriptions(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << "Checker::load_descriptions - cannot read" << path << "-"
                              << file.errorString();
        return -1;
    }
    int taken = 0;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine(4096)).trimmed();
        const int blank = line.indexOf(QLatin1Char(' '));
        if (blank <= 0 || blank == line.size() - 1)
            continue;
        QStringList &texts = descriptions_[line.left(blank)];
        if (texts.size() < kMaxDescriptions) {
            texts << line.mid(blank + 1);
            ++taken;
        }
    }
    return taken;
}

const QStringList *Checker::meanings(const QString &word) const
{
    auto it = descriptions_.constFind(word);
    if (it == descriptions_.constEnd())
        it = descriptions_.constFind(word.toLower());
    return it == descriptions_.constEnd() ? nullptr : &it.value();
}

QStringList Checker::descriptions(const QString &word) const
{
    if (const QStringList *found = meanings(word))
        return *found;
    // A possessive is told as the description window tells it.
    const QString stem = possessive_stem(word);
    if (!stem.isEmpty() && meanings(stem))
        return {QStringLiteral("Belonging to ") + stem};
    return QStringList();
}

Checker::Dictionary *Checker::dictionary(const QString &language)
{
    const QString name = dictionary_name(language);
    std::lock_guard<std::mutex> lock(dictionaries_mutex_);
    auto it = dictionaries_.find(name);
    if (it != dictionaries_.end())
        return it->second.get();

    const QString aff = dictionary_dir_ + QLatin1Char('/') + name + QStringLiteral(".aff");
    const QString dic = dictionary_dir_ + QLatin1Char('/') + name + QStringLiteral(".dic");
    if (!QFile::exists(aff) || !QFile::exists(dic)) {
        qCritical().noquote() << "Checker::dictionary - missing dictionary" << dic;
        return nullptr;
    }
    auto d = std::make_unique<Dictionary>();
    d->name = name;
    d->aff = QFile::encodeName(aff);
    d->dic = QFile::encodeName(dic);
    Dictionary *raw = d.get();
    dictionaries_.emplace(name, std::move(d));
    return raw;
}

bool Checker::cached(const QString &key, ScoredList &suggestions)
{
    std::lock_guard<std::mutex> lock(cache_mutex_);
    auto it = cache_new_.constFind(key);
    if (it != cache_new_.constEnd()) {
        suggestions = it.value();
        return true;
    }
    it = cache_old_.constFind(key);
    if (it == cache_old_.constEnd())
        return false;
    suggestions = it.value();
    cache_new_.insert(key, suggestions); // used again: kept a generation longer
    return true;
}

void Checker::remember(const QString &key, const ScoredList &suggestions)
{
    std::lock_guard<std::mutex> lock(cache_mutex_);
    if (cache_new_.size() >= kCachedWords / 2) {
        cache_old_.swap(cache_new_);
        cache_new_.clear();
    }
    cache_new_.insert(key, suggestions);
}

Checker::Result Checker::check(const QString &language, const QList<RequestWord> &words,
                               QList<Finding> &findings, const QDeadlineTimer &deadline)
{
    Dictionary *dict = dictionary(language);
    if (!dict)
        return Result::NoDictionary;
    Result result = Result::Checked;
    const Engine *loaded = engine(deadline);
    workers_->run([&] { result = check_now(*dict, loaded, words, findings, deadline); });
    return result;
}

Checker::Result Checker::check_now(Dictionary &dict, const Engine *engine,
                                   const QList<RequestWord> &words, QList<Finding> &findings,
                                   const QDeadlineTimer &deadline)
{
    Handle handle(dict);

    // First the errors, then (when there are not too many) the suggestions,
    // the slow part.
    QList<Finding> found;
    for (int i = 0; i < words.size(); ++i) {
        const QString word = checkable(words[i].text);
        if (word.isEmpty())
            continue;
        const bool correct = handle.spell(word);

        // A word and the next one that are one word when written together,
        // while one of them is not a word on its own.
        if (i + 1 < words.size() && !words[i + 1].after_separator
            && words[i + 1].id == words[i].id + 1) {
            const QString next = checkable(words[i + 1].text);
            if (!next.isEmpty() && (!correct || !handle.spell(next))
                && handle.spell(word + next)) {
                found.append({words[i].id, QStringLiteral("nm"), {word + next}});
                ++i;
                continue;
            }
        }
        if (!correct)
            found.append({words[i].id, QStringLiteral("m"), {word}});
        if (found.size() > kMaxFindings)
            return Result::TooManyErrors;
    }
    // Each word's neighbours within its stretch of words without
    // punctuation: lower case, empty at the ends and for reported words
    // (both words of a pair that belongs together).
    QHash<int, int> position; // request word id -> index in words
    for (int i = 0; i < words.size(); ++i)
        position.insert(words[i].id, i);
    QSet<int> misspelled;
    for (const Finding &f : qAsConst(found)) {
        misspelled.insert(f.id);
        if (f.code == QLatin1String("nm"))
            misspelled.insert(f.id + 1);
    }
    const auto neighbour = [&](int i, int step) {
        const int j = i + step;
        if (j < 0 || j >= words.size() || words[j].id != words[i].id + step
            || (step < 0 ? words[i].after_separator : words[j].after_separator)
            || misspelled.contains(words[j].id))
            return std::string();
        return lower_utf8(checkable(words[j].text));
    };

    int unsuggested = 0;
    for (Finding &f : found) {
        if (f.code == QLatin1String("m")) {
            const QString word = f.suggestions.first();
            f.suggestions.clear();
            if (word.size() > kMaxSuggestLength)
                continue;
            ScoredList scored = suggestions(handle, engine, word, !deadline.hasExpired());
            if (scored.isEmpty() && deadline.hasExpired())
                ++unsuggested;
            if (engine && !deadline.hasExpired()) {
                const int i = position.value(f.id);
                const std::string left = neighbour(i, -1), right = neighbour(i, 1);
                for (Scored &s : scored)
                    s.score += engine->suggester->context_score(left, lower_utf8(s.text), right);
                std::stable_sort(scored.begin(), scored.end(), [](const Scored &a, const Scored &b) {
                    return a.score > b.score;
                });
            }
            for (int k = 0; k < scored.size() && k < kMaxSuggestions; ++k)
                f.suggestions << in_case_of(word, scored[k].text);
        }
    }
    if (engine && !deadline.hasExpired()) {
        // Real words: stretch by stretch.
        std::vector<std::string> stretch;
        std::vector<int> ids;
        const auto judge = [&] {
            for (const ContextChecks::Flag &flag : engine->checks->check(stretch)) {
                const QString typed = checkable(words[position.value(ids[flag.index])].text);
                found.append({ids[flag.index], QString::fromLatin1(flag.code),
                              {in_case_of(typed, QString::fromStdString(flag.suggestion))}});
            }
            stretch.clear();
            ids.clear();
        };
        for (int i = 0; i < words.size(); ++i) {
            if (!ids.empty() && (words[i].after_separator || words[i].id != ids.back() + 1))
                judge();
            const QString word = checkable(words[i].text);
            stretch.push_back(word.isEmpty() || misspelled.contains(words[i].id) ? std::string()
                                                                                 : lower_utf8(word));
            ids.push_back(words[i].id);
        }
        judge();
        std::stable_sort(found.begin(), found.end(),
                         [](const Finding &a, const Finding &b) { return a.id < b.id; });
    }
    findings.append(found);
    if (unsuggested > 0)
        qDebug() << "Checker::check - out of time: words without suggestions:" << unsuggested;
    return Result::Checked;
}

Checker::ScoredList Checker::suggestions(Handle &handle, const Engine *engine, const QString &word,
                                         bool in_time)
{
    const QString lower = word.toLower();
    // Hunspell's suggestions alone are remembered apart.
    const QString key = handle.name() + QLatin1String(engine ? " " : "  ") + lower;
    ScoredList scored;
    if (cached(key, scored))
        return scored;
    if (!engine && !in_time)
        return scored;

    const std::string typed = lower_utf8(word);
    // A candidate as the dictionary takes it: as found or capitalised (two
    // words: each as found).
    const auto add = [&](QString text, double score) {
        if (text.contains(QLatin1Char(' '))) {
            for (const QString &part : text.split(QLatin1Char(' '))) {
                if (!handle.spell(part))
                    return;
            }
        } else if (!handle.spell(text)) {
            text = text.left(1).toUpper() + text.mid(1);
            if (!handle.spell(text))
                return;
        }
        if (lower == word && text != text.toLower())
            score -= kNamePenalty;
        for (const Scored &s : qAsConst(scored)) {
            if (s.text.compare(text, Qt::CaseInsensitive) == 0)
                return;
        }
        scored.append({text, score});
    };
    if (engine) {
        // The indexes first: Hunspell's own search takes 100-200 ms for a
        // hard word, so it is asked only for a lower-case word the indexes
        // find nothing for (a capitalised one is mostly a name, for which
        // it finds nothing useful either).
        for (const ScoredWord &c : engine->suggester->candidates(typed, kIndexCandidates)) {
            if (scored.size() >= kKeptCandidates)
                break;
            add(QString::fromStdString(c.text), c.score);
        }
    }
    if ((!engine || (scored.isEmpty() && lower == word)) && in_time) {
        int rank = 0;
        for (const std::string &s : handle.hunspell().suggest(word.toUtf8().toStdString())) {
            const QString text = QString::fromStdString(s);
            double score = -(rank++);
            if (engine) {
                // Words joined by a hyphen or split by a blank only when
                // the two are seen together.
                const std::string lower_text = lower_utf8(text);
                const size_t mark = lower_text.find_first_of(" -");
                if (mark != std::string::npos
                    && engine->data.count(lower_text.substr(0, mark), lower_text.substr(mark + 1)) == 0)
                    continue;
                score = engine->suggester->score(typed, lower_text);
            } else if (text.contains(QLatin1Char(' ')) || text.contains(QLatin1Char('-'))
                       || edit_distance(word, text) > 1) {
                // Whole words one edit away first: Hunspell ranks splits
                // such as "He lo" above "Hello" for "Helo".
                score -= 1000;
            }
            add(text, score);
        }
    }
    std::stable_sort(scored.begin(), scored.end(),
                     [](const Scored &a, const Scored &b) { return a.score > b.score; });
    if (scored.size() > kKeptCandidates)
        scored.resize(kKeptCandidates);
    remember(key, scored);
    return scored;
}
