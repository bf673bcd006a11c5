/*
 * Holds two process-wide lookup tables. Postag_Map stores corpus counts of space-joined tag
 * sequences read from two Qt files; init chains the two loads, each of which can be abandoned
 * between lines through the stop flag. Every non-blank line is trimmed, converted and capped
 * before load_line_to_map parses its count and stores the tag text as the key. Postag_Overrides is
 * filled from a built-in word list plus two dialect-dependent words. Lookups return 0 or empty for
 * unknown keys and -1 for empty input, so callers can tell the two apart.
 */
#include "Postag_Map.h"

#include "Singleton.h"
#include "StopFlag.h"

#include <QFile>
#include <QtGlobal>

#include <climits>
#include <cstdio>
#include <cstring>

namespace {

// Lines are cut to this many bytes, so a sequence and its count must fit within the first 255.
constexpr int LINE_LIMIT = 255;

} // namespace

// -------------------------------------------------------------------- Postag_Map

Postag_Map *Postag_Map::instance()
{
    // The factory uses nothrow new, so a failed allocation yields a null pointer instead of an
    // exception.
    return ProcessSingleton<Postag_Map>::get([] { return new (std::nothrow) Postag_Map(); });
}

int Postag_Map::init(const char *stop_loading)
{
    return init(stop_loading, QStringLiteral(":/tagger-db/ngrams-brown"),
                QStringLiteral(":/tagger-db/brown-4.txt"));
}

int Postag_Map::init(const char *stop_loading, const QString &ngramsPath, const QString &fourGramsPath)
{
    // The second file is read only if the first loaded; entries from the first stay in the map if
    // the second fails.
    if (load_file_to_map(ngramsPath, "Postag_Map::init - failed to open file ", stop_loading) != 0)
        return -1;
    return load_file_to_map(fourGramsPath, "Postag_Map::load_file_to_map - failed to open file ",
                            stop_loading);
}

int Postag_Map::load_file_to_map(const QString &path, const char *failure_log, const char *stop_loading)
{
    // The flag is checked before opening the file and before every line, so a stop can leave the
    // map partly filled.
    if (stop_requested(stop_loading))
        return -1;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        qCritical("%s%s", failure_log, qPrintable(path));
        return -1;
    }
    while (!file.atEnd()) {
        if (stop_requested(stop_loading))
            return -1;
        QByteArray line = file.readLine();
        // A loop removes any mix of trailing CR and LF characters, not just one.
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        // The shipped lines are ASCII, which the 8-bit encoding keeps as it is.
        bool ascii = true;
        for (char c : line)
            ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        // Lines with a byte of 0x80 or more are read as UTF-8 and re-encoded in the local 8-bit
        // encoding.
        if (!ascii)
            line = QString::fromUtf8(line).toLocal8Bit();
        if (line.size() > LINE_LIMIT)
            line.truncate(LINE_LIMIT);
        // The result is ignored; bad lines are reported only by load_line_to_map itself.
        load_line_to_map(line.constData(), line.size());
    }
    return 0;
}

int Postag_Map::load_line_to_map(const char *line, int length)
{
    if (!line || length <= 0)
        return -1;
    const QByteArray text(line, length);

    // The last blank separates key from count: "AT NN 1234" gives key "AT NN". For "AT NN IN
    // AT\t17" the last blank comes before the final "AT", and the tab found after it moves the
    // split, giving key "AT NN IN AT".
    int split = text.lastIndexOf(' ');
    if (split < 0) {
        std::fprintf(stderr,
                     "Postag_Map::load_line_to_map - error: malformed postag ngram line \"%s\" "
                     "without spaces.\n",
                     text.constData());
        return -1;
    }
    const int tab = text.indexOf('\t', split + 1);
    if (tab >= 0)
        split = tab;

    // The count: the leading decimal number after the split point.
    const char *p = text.constData() + split + 1;
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long count = 0;
    bool too_large = false;
    // Digits are read up to the first non-digit, so trailing text is ignored; reading stops as
    // soon as the value passes INT_MAX.
    for (; *p >= '0' && *p <= '9'; ++p) {
        count = count * 10 + (*p - '0');
        if (count > INT_MAX) {
            too_large = true;
            break;
        }
    }
    // A missing number ("abc") leaves count at 0 and is rejected here along with a minus sign.
    if (negative || count <= 0) {
        std::fprintf(stderr, "Postag_Map::load_line_to_map - negative or zero frequency in line  \"%s\".\n",
                     text.constData());
        return -1;
    }
    if (too_large) {
        std::fprintf(stderr, "Postag_Map::load_line_to_map - frequency out of range in line  \"%s\".\n",
                     text.constData());
        return -1;
    }
    // A split at position 0 means the key is empty, as in " 12".
    if (split == 0) {
        std::fprintf(stderr, "Postag_Map::load_line_to_map -empty line  \"%s\".\n", text.constData());
        return -1;
    }
    // QHash::insert replaces an existing count, so a key repeated later, for example in the second
    // file, keeps its last count.
    map_.insert(text.left(split), static_cast<int>(count));
    return 0;
}

int Postag_Map::lookup(const char *tags) const
{
    if (!tags || !*tags)
        return -1;
    // fromRawData wraps the caller's bytes without a copy; the key must match exactly, single
    // blanks included.
    return map_.value(QByteArray::fromRawData(tags, static_cast<int>(std::strlen(tags))), 0);
}

int Postag_Map::lookup(const std::string &tags) const
{
    if (tags.empty())
        return -1;
    return map_.value(QByteArray::fromRawData(tags.data(), static_cast<int>(tags.size())), 0);
}

// --------------------------------------------------------------- Postag_Overrides

Postag_Overrides *Postag_Overrides::instance()
{
    return ProcessSingleton<Postag_Overrides>::get([] { return new (std::nothrow) Postag_Overrides(); });
}

void Postag_Overrides::init(const QString &dialect)
{
    struct Row
    {
        const char *tag;
        std::initializer_list<const char *> words;
    };
    static const Row rows[] = {
        {"MD", {"gotta", "gonna", "wanna"}},
        {"NN", {"911", "mom", "mommy", "momma", "mamma", "chief"}},
        {"NNS", {"moms", "mams", "mommies", "mans", "womans", "people", "police", "cattle"}},
        {"NN",
         {"maths", "mathematics", "physics", "economics", "ethics", "linguistics", "politics", "gymnastics",
          "dominoes", "darts", "cards", "measles", "rabies", "gymnastics"}},
        {"RB", {"please"}},
        {"NP", {"orvane"}},
        {"NP$", {"orvane's"}},
        {"PPSS", {"u", "ya"}},
    };
    for (const Row &row : rows)
        for (const char *word : row.words)
            table_.insert(QByteArray(word), QByteArray(row.tag));
    // set_dialect runs after the fixed rows, so its two entries replace any earlier value for
    // those words.
    set_dialect(dialect);
}

void Postag_Overrides::set_dialect(const QString &dialect)
{
    // Only the exact, case-sensitive code "US" gives NN; every other code, the empty one included,
    // gives NNS.
    const QByteArray tag = dialect == QLatin1String("US") ? "NN" : "NNS";
    table_.insert("data", tag);
    table_.insert("staff", tag);
}

QString Postag_Overrides::lookup(const QString &word) const
{
    if (word.isEmpty())
        return QString();
    // Keys are UTF-8 bytes; an unknown word yields an empty QByteArray and thus an empty QString.
    return QString::fromUtf8(table_.value(word.toUtf8()));
}

std::string Postag_Overrides::lookup(const std::string &word) const
{
    if (word.empty())
        return std::string();
    const QByteArray tag = table_.value(QByteArray::fromRawData(word.data(), static_cast<int>(word.size())));
    return tag.toStdString();
}

std::string Postag_Overrides::lookup(const char *word) const
{
    // A null pointer gives an empty result instead of constructing a std::string from null.
    return word ? lookup(std::string(word)) : std::string();
}
