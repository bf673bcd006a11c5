/*
 * Builds an in-memory map from each word, as UTF-8 bytes, to at most three descriptions read from
 * lines of the form "word description". init reads both files through load_file_to_map, which
 * passes each line to load_string. load_string splits the line at its first blank and either
 * appends to the word's Examples or inserts new ones. find_examples looks a word up exactly, and
 * find_descriptions adds case and possessive fallbacks on top of it.
 */
#include "ExamplesRepo.h"

#include "Singleton.h"
#include "SpellingTokens.h"
#include "StopFlag.h"

#include <QDebug>
#include <QFile>

#include <cstring>
#include <new>

namespace {

const char *const kDescriptionFiles[] = {"words-descriptions1.txt", "words-descriptions2.txt"};
// The longest line taken; a longer one is cut.
constexpr int kLineBytes = 1023;

QString with_first_letter(const QString &word, bool upper)
{
    return (upper ? word.left(1).toUpper() : word.left(1).toLower()) + word.mid(1);
}

bool is_upper_initial(QChar c)
{
    return c.unicode() < 0x80 ? (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
                              : (c.isLetter() && c.isUpper());
}

bool is_lower_initial(QChar c)
{
    return c.unicode() < 0x80 ? (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                              : (c.isLetter() && c.isLower());
}

} // namespace

int Examples::add_example(const char *text, int length)
{
    if (count >= kMax)
        return 0;
    QByteArray copy(text, qMax(0, length));
    // The stored text has no line end; the stored length still counts it.
    if (length > 2) {
        for (int k = 0; k < 2 && !copy.isEmpty(); ++k) {
            if (copy.endsWith('\n') || copy.endsWith('\r'))
                copy.chop(1);
        }
    }
    texts[count] = copy;
    lengths[count] = length;
    ++count;
    return 0;
}

ExamplesRepo *ExamplesRepo::instance()
{
    return ProcessSingleton<ExamplesRepo>::get([] { return new (std::nothrow) ExamplesRepo(); });
}

int ExamplesRepo::init(const bool *stop)
{
    for (const char *name : kDescriptionFiles) {
        // A stop between files returns 0 with loaded_ still false, and whatever was already read
        // stays in the map.
        if (stop_requested(stop))
            return 0;
        if (load_file_to_map(QString::fromLatin1(name), stop) == -1) {
            qCritical().noquote() << "ExamplesRepo::init - load_file_to_map() failed for file: "
                                         + QString::fromLatin1(name);
            return -1;
        }
    }
    if (stop_requested(stop))
        return 0;
    examples_.squeeze();
    loaded_ = true;
    return 0;
}

int ExamplesRepo::load_file_to_map(const QString &file_name, const bool *stop)
{
    if (file_name.isEmpty()) {
        qCritical() << "ExamplesRepo::load_file_to_map - filename is NULL";
        return -1;
    }
    if (stop_requested(stop))
        return 0;
    QFile file(source_dir_ + QLatin1Char('/') + file_name);
    // Text mode: CR LF arrives as LF.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical().noquote() << "ExamplesRepo::load_file_to_map - failed to open file: " + file.fileName();
        return -1;
    }
    // Lines that load_string rejects are skipped, and a stop also ends the loop with 0.
    while (!file.atEnd() && !stop_requested(stop)) {
        const QByteArray line = file.readLine();
        if (!line.isEmpty())
            load_string(line);
    }
    return 0;
}

int ExamplesRepo::load_string(const QByteArray &line)
{
    const QByteArray text = line.left(kLineBytes);
    const int blank = text.indexOf(' ');
    if (blank < 0) {
        qDebug() << "ExamplesRepo::load_string - failed to find first space in:" << text;
        return -1;
    }
    if (blank == 0) {
        qDebug() << "ExamplesRepo::load_string - empty word in:" << text;
        return -1;
    }
    // Counts every byte after the first blank, line end included: "cat a small pet\n" has its
    // blank at 3 and 16 bytes, so length is 12.
    const int length = text.size() - blank - 1;
    if (length <= 0) {
        qDebug() << "ExamplesRepo::load_string - empty example in:" << text;
        return -1;
    }
    const QByteArray word = text.left(blank);
    // Points into text's buffer; add_example copies length bytes from it while text is still
    // alive.
    const char *description = text.constData() + blank + 1;
    auto found = examples_.find(word);
    // add_example drops a fourth or later description of the word.
    if (found != examples_.end())
        return found->add_example(description, length);
    Examples examples;
    examples.add_example(description, length);
    return add_examples(word, examples);
}

int ExamplesRepo::add_examples(const QByteArray &word, const Examples &examples)
{
    // insert replaces any entry already held for the word.
    examples_.insert(word, examples);
    return 0;
}

const Examples *ExamplesRepo::find_examples(const QString &word) const
{
    if (word.isEmpty()) {
        qDebug() << "ExamplesRepo::find_examples - word is empty.";
        return nullptr;
    }
    const auto found = examples_.constFind(word.toUtf8());
    // The pointer refers into the hash and stays valid only while the map is not changed, for
    // example by load_string or take_loaded.
    return found == examples_.cend() ? nullptr : &found.value();
}

const Examples *find_descriptions(const ExamplesRepo &repo, const QString &word,
                                  bool *possessive, QString *stem_out)
{
    *possessive = false;
    const Examples *found = repo.find_examples(word);
    // An upper initial lower-cases the whole word ("NASA" tries "nasa"), while a lower initial
    // upper-cases only the first letter ("paris" tries "Paris"); non-ASCII initials are judged by
    // their Unicode case.
    if (!found && !word.isEmpty()) {
        const QChar first = word.at(0);
        if (is_upper_initial(first))
            found = repo.find_examples(word.toLower());
        else if (is_lower_initial(first))
            found = repo.find_examples(with_first_letter(word, true));
    }
    if (found)
        return found;
    const QString stem = possessive_stem(word);
    if (stem.isEmpty())
        return nullptr;
    found = repo.find_examples(stem);
    if (!found) {
        // For the stem, only ASCII initials are turned, and an upper initial lowers just the
        // stem's first letter.
        const QChar first = stem.at(0);
        if (first >= QLatin1Char('A') && first <= QLatin1Char('Z'))
            found = repo.find_examples(with_first_letter(stem, false));
        else if (first >= QLatin1Char('a') && first <= QLatin1Char('z'))
            found = repo.find_examples(with_first_letter(stem, true));
    }
    // *possessive and *stem_out change only when the stem matched; a miss leaves *possessive false
    // and *stem_out as it was.
    if (found) {
        *possessive = true;
        if (stem_out)
            *stem_out = stem;
    }
    return found;
}
