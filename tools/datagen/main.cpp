// Builds the embedded language data from the public sources.
//   datagen --npm DIR --out DIR [--dict DIR] [--hunspell DIR] [--wordnet DIR]
//           [--exclusions FILE] [--only STEP]
#include "DataGen.h"

#include <QCoreApplication>
#include <QCommandLineParser>
#include <QDebug>
#include <QElapsedTimer>

using namespace datagen;

// Runs the steps in a fixed order and returns 2 when a required option is missing, 1 when any step
// fails and 0 otherwise.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.addHelpOption();
    const QCommandLineOption npmOpt(QStringLiteral("npm"), QStringLiteral("Unpacked npm sources."),
                                    QStringLiteral("dir"));
    const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("Output folder."),
                                    QStringLiteral("dir"));
    const QCommandLineOption dictOpt(QStringLiteral("dict"), QStringLiteral("Word lists."),
                                     QStringLiteral("dir"), QStringLiteral("/usr/share/dict"));
    const QCommandLineOption hunOpt(QStringLiteral("hunspell"), QStringLiteral("Hunspell dictionaries."),
                                    QStringLiteral("dir"), QStringLiteral("/usr/share/hunspell"));
    const QCommandLineOption wnOpt(QStringLiteral("wordnet"), QStringLiteral("WordNet database."),
                                   QStringLiteral("dir"), QStringLiteral("/usr/share/wordnet"));
    const QCommandLineOption onlyOpt(QStringLiteral("only"),
                                     QStringLiteral("One step: tagger, words, ngrams, phonetic, dict, descriptions."),
                                     QStringLiteral("step"));
    const QCommandLineOption exclusionsOpt(QStringLiteral("exclusions"),
                                           QStringLiteral("List of words prediction never offers."),
                                           QStringLiteral("file"), QStringLiteral(DATAGEN_EXCLUSIONS));
    parser.addOptions({npmOpt, outOpt, dictOpt, hunOpt, wnOpt, exclusionsOpt, onlyOpt});
    parser.process(app);
    if (!parser.isSet(npmOpt) || !parser.isSet(outOpt)) {
        qCritical("datagen - --npm and --out are required");
        return 2;
    }
    Sources src;
    src.npm = parser.value(npmOpt);
    src.dict = parser.value(dictOpt);
    src.hunspell = parser.value(hunOpt);
    src.wordnet = parser.value(wnOpt);
    const QString out = parser.value(outOpt);
    const QString only = parser.value(onlyOpt);
    // An empty --only runs every step; an unknown step name runs none of the optional steps,
    // though the corpus is still read and the word lists are still built.
    auto want = [&](const char *step) { return only.isEmpty() || only == QLatin1String(step); };

    QElapsedTimer timer;
    timer.start();
    // The Brown corpus is read whatever --only says, because the tagger and n-gram steps both take
    // it.
    std::vector<TaggedSentence> brown;
    if (!readBrown(src, brown))
        return 1;
    if (want("tagger") && buildTaggerFiles(brown, out) != 0)
        return 1;
    WordLists lists;
    // The word lists are always built, and their files written, because the n-gram, phonetic and
    // description steps read lists.
    if (buildWordLists(src, lists, out) != 0)
        return 1;
    PredictionFilter filter;
    // The prediction filter is built only for the two steps that take it.
    if ((want("ngrams") || want("phonetic"))
        && buildPredictionFilter(src, parser.value(exclusionsOpt), filter) != 0)
        return 1;
    if (want("ngrams") && buildNGramsAndMaps(src, brown, lists, filter, out) != 0)
        return 1;
    if (want("phonetic") && buildPhoneticMap(lists, filter, out) != 0)
        return 1;
    // The dictionary step needs only the source folders, not the lists or the corpus.
    if (want("dict") && buildEnglishDictionaries(src, out) != 0)
        return 1;
    if (want("descriptions") && buildDescriptions(src, lists, out) != 0)
        return 1;
    // The timer covers every step, from reading the corpus onwards.
    qDebug() << "datagen - done in" << timer.elapsed() << "ms";
    return 0;
}
