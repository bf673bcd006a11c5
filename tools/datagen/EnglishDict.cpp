// Word lists of the English variants: the words every variant shares and,
// per variant, the words only it has.
#include "DataGen.h"

#include <QDebug>
#include <QDir>
#include <QProcess>

#include <algorithm>

namespace datagen {

namespace {

const int kCommonSize = 70;   // SCOWL size of the everyday vocabulary
const int kVariantSize = 70;  // of the US, UK and Canadian words
const int kAustralianSize = 95; // Australian and New Zealand words reach further
const size_t kMaxWord = 29;

bool usable(const std::string &w)
{
    return !w.empty() && w.size() <= kMaxWord && w.find(' ') == std::string::npos;
}

// Every SCOWL list of a variant ("english", "american", ...) up to a size.
bool readScowl(const QString &dir, const char *variant, int maxSize, std::set<std::string> &out)
{
    const QDir scowl(dir);
    const QStringList names = scowl.entryList(QStringList() << QStringLiteral("%1-*").arg(QLatin1String(variant)),
                                              QDir::Files, QDir::Name);
    for (const QString &name : names) {
        if (name.section(QLatin1Char('.'), -1).toInt() > maxSize)
            continue;
        std::vector<std::string> lines;
        if (!readLines(scowl.filePath(name), lines))
            return false;
        for (std::string &l : lines)
            if (usable(l))
                out.insert(std::move(l));
    }
    return true;
}

bool unmunch(const Sources &src, const char *dict, std::set<std::string> &out)
{
    QProcess p;
    const QString base = src.hunspell + QLatin1Char('/') + QLatin1String(dict);
    p.start(QStringLiteral("unmunch"), {base + QStringLiteral(".dic"), base + QStringLiteral(".aff")});
    if (!p.waitForFinished(120000) || p.exitStatus() != QProcess::NormalExit) {
        qCritical() << "datagen::unmunch - failed for" << base << p.errorString();
        return false;
    }
    for (const QByteArray &line : p.readAllStandardOutput().split('\n')) {
        const std::string w = line.trimmed().toStdString();
        if (usable(w))
            out.insert(w);
    }
    return true;
}

std::string joined(const std::set<std::string> &words)
{
    std::string text;
    for (const std::string &w : words)
        text += w + '\n';
    return text;
}

std::set<std::string> minus(const std::set<std::string> &a, const std::set<std::string> &b)
{
    std::set<std::string> out;
    std::set_difference(a.begin(), a.end(), b.begin(), b.end(), std::inserter(out, out.end()));
    return out;
}

} // namespace

int buildEnglishDictionaries(const Sources &src, const QString &out)
{
    const QString dir = src.dict + QStringLiteral("/scowl");
    std::set<std::string> common, us, uk, ca, au, za;
    if (!readScowl(dir, "english", kCommonSize, common) || !readScowl(dir, "american", kVariantSize, us)
        || !readScowl(dir, "british", kVariantSize, uk) || !readScowl(dir, "canadian", kVariantSize, ca)
        || !readScowl(dir, "australian", kAustralianSize, au) || !unmunch(src, "en_ZA", za))
        return -1;

    const std::set<std::string> usDiff = minus(us, common), ukDiff = minus(uk, common),
                                caDiff = minus(ca, common), auDiff = minus(au, common);
    // New Zealand English has no list of its own: it takes the Australian
    // and the British words.
    std::set<std::string> nzDiff = auDiff;
    nzDiff.insert(ukDiff.begin(), ukDiff.end());
    // South African words: those of the hunspell dictionary that the common
    // list lacks and that are either British spellings or South African
    // words no SCOWL list knows (rarer English words and hyphenated
    // compounds stay out).
    std::set<std::string> known;
    if (!readScowl(dir, "english", 95, known) || !readScowl(dir, "american", 95, known)
        || !readScowl(dir, "british", 95, known) || !readScowl(dir, "canadian", 95, known)
        || !readScowl(dir, "australian", 95, known))
        return -1;
    std::set<std::string> zaDiff;
    for (const std::string &w : minus(za, common))
        if (ukDiff.count(w) || (!known.count(w) && w.find('-') == std::string::npos))
            zaDiff.insert(w);

    qDebug() << "datagen::buildEnglishDictionaries - common" << common.size() << "US" << usDiff.size()
             << "UK" << ukDiff.size() << "CA" << caDiff.size() << "AU" << auDiff.size() << "NZ"
             << nzDiff.size() << "ZA" << zaDiff.size();
    const QString base = QStringLiteral("wp-learning/en-dict/");
    if (!writeFile(out, base + QStringLiteral("en.common"), joined(common))
        || !writeFile(out, base + QStringLiteral("en.US.diff"), joined(usDiff))
        || !writeFile(out, base + QStringLiteral("en.UK.diff"), joined(ukDiff))
        || !writeFile(out, base + QStringLiteral("en.CA.diff"), joined(caDiff))
        || !writeFile(out, base + QStringLiteral("en.AU.diff"), joined(auDiff))
        || !writeFile(out, base + QStringLiteral("en.NZ.diff"), joined(nzDiff))
        || !writeFile(out, base + QStringLiteral("en.ZA.diff"), joined(zaDiff)))
        return -1;
    return 0;
}

} // namespace datagen
