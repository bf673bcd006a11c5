/*
 * Runs an external converter program on one document and turns its outcome into one of four
 * ConversionResult values, then derives the plain-text file name that goes with a document.
 * run_text_converter fills in the argument list, starts the program without a shell, and waits on
 * the calling thread. It waits first for the program to start and then for it to finish, and logs
 * only sizes and statuses. converted_file_name works on the path string alone and never touches
 * the file system.
 */
#include "TextConverter.h"

#include <QDebug>
#include <QFileInfo>
#include <QProcess>

ConversionResult run_text_converter(const TextConverter &converter, const QString &input,
                                    const QString &output)
{
    QStringList arguments;
    // Only an argument that is exactly "%in" or "%out" is replaced, so "--file=%in" is passed
    // unchanged. Each path becomes one list element, so spaces in it need no quoting.
    for (const QString &argument : converter.arguments) {
        if (argument == QLatin1String("%in"))
            arguments.append(input);
        else if (argument == QLatin1String("%out"))
            arguments.append(output);
        else
            arguments.append(argument);
    }
    QProcess process;
    process.start(converter.program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted(converter.start_ms)) {
        qCritical().noquote() << "LearningWidget::on_learn_from_file - could not start the text converter "
                                     + converter.program + ": " + process.errorString();
        return ConversionResult::NotStarted;
    }
    // Closing standard input gives the program end of input at once, so a converter that reads
    // stdin does not sit until finish_ms runs out.
    process.closeWriteChannel();
    const bool finished = process.waitForFinished(converter.finish_ms);
    // The sizes only: the program may echo the document's words.
    qCritical().noquote() << QStringLiteral("LearningWidget::on_learn_from_file - the text converter wrote "
                                            "%1 bytes of output and %2 bytes of errors")
                                 .arg(process.readAllStandardOutput().size())
                                 .arg(process.readAllStandardError().size());
    if (!finished) {
        qCritical() << "LearningWidget::on_learn_from_file - the text converter did not finish in time";
        // The short wait after kill lets the stopped process end before the QProcess object is
        // destroyed at return.
        process.kill();
        process.waitForFinished(1000);
        return ConversionResult::NotFinished;
    }
    // A zero exit code is not enough: the output path must also be a regular file, so a converter
    // that succeeds without writing anything counts as Failed.
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0
        || !QFileInfo(output).isFile()) {
        qCritical() << "LearningWidget::on_learn_from_file - the text converter failed with exit code"
                    << process.exitCode();
        return ConversionResult::Failed;
    }
    return ConversionResult::Converted;
}

QString converted_file_name(const QString &input)
{
    int slash = input.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        slash = input.lastIndexOf(QLatin1Char('\\'));
    // With no "/" the backslash search runs. For example, "C:\docs\a.b.html" gives slash 7, the
    // name "a.b.html", the dot at 3, and the result "a.b.txt". ".notes" keeps its leading dot (dot
    // is 0) and becomes ".notes.txt".
    QString name = input.mid(slash + 1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return name + QStringLiteral(".txt");
}
