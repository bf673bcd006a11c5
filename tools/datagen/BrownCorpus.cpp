/*
 * Turns the tagged Brown corpus folder into TaggedSentence records. readBrown resolves the folder
 * from Sources, and readBrownDir checks the file set and splits each non-blank line into word/tag
 * tokens. normaliseTag then reduces each tag to its upper-case base form.
 */
#include "BrownCorpus.h"

#include <QDebug>
#include <QDir>

namespace datagen {

namespace {

// Upper-cases ASCII letters, then removes every "-TL", "-HL" and "-NC" wherever they occur, then
// one leading "FW-": "fw-nn-tl" becomes "FW-NN-TL", then "FW-NN", then "NN".
std::string normaliseTag(const std::string &raw)
{
    std::string tag = raw;
    for (char &c : tag)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    for (const char *suffix : {"-TL", "-HL", "-NC"}) {
        size_t pos;
        while ((pos = tag.find(suffix)) != std::string::npos)
            tag.erase(pos, 3);
    }
    if (tag.compare(0, 3, "FW-") == 0)
        tag.erase(0, 3);
    return tag;
}

} // namespace

bool readBrownDir(const QString &path, std::vector<TaggedSentence> &out)
{
    QDir dir(path);
    QStringList names = dir.entryList(QStringList() << QStringLiteral("c[a-r][0-9][0-9]"),
                                      QDir::Files, QDir::Name);
    // The count is checked before out is cleared, so a wrong folder leaves out as it was.
    if (names.size() != 500) {
        qCritical() << "datagen::readBrown - expected 500 corpus files in" << dir.path()
                    << "found" << names.size();
        return false;
    }
    out.clear();
    for (const QString &name : names) {
        std::vector<std::string> lines;
        if (!readLines(dir.filePath(name), lines))
            return false;
        for (const std::string &line : lines) {
            const std::vector<std::string> tokens = splitWhite(line);
            if (tokens.empty())
                continue;
            TaggedSentence s;
            for (const std::string &tok : tokens) {
                const size_t slash = tok.rfind('/');
                // Splitting at the last slash lets a word that holds slashes keep them; a token
                // lacking a word or a tag is dropped.
                if (slash == std::string::npos || slash == 0 || slash + 1 == tok.size()) {
                    qDebug() << "datagen::readBrown - token without a tag skipped:"
                             << tok.c_str() << "in" << name;
                    continue;
                }
                s.words.push_back(tok.substr(0, slash));
                s.tags.push_back(normaliseTag(tok.substr(slash + 1)));
                // For "1/2/cd" the word is "1/2", the tag is "CD" and this entry is "2/CD".
                s.tagsAtFirstSlash.push_back(normaliseTag(tok.substr(tok.find('/') + 1)));
            }
            if (!s.words.empty())
                out.push_back(std::move(s));
        }
    }
    qDebug() << "datagen::readBrown - sentences:" << out.size();
    return true;
}

bool readBrown(const Sources &src, std::vector<TaggedSentence> &out)
{
    return readBrownDir(src.brownDir(), out);
}

} // namespace datagen
