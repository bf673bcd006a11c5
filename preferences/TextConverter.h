#pragma once

#include <QString>
#include <QStringList>

// The program that writes the plain text of a document (a web page, a word
// processor file) to a file, before the Learning page learns from it. It is
// started without a shell; "%in" and "%out" in the arguments stand for the
// two paths, each passed as one argument whatever it holds.
struct TextConverter
{
    QString program = QStringLiteral("pandoc");
    QStringList arguments = {QStringLiteral("--to"), QStringLiteral("plain"), QStringLiteral("--wrap"),
                             QStringLiteral("none"), QStringLiteral("--output"), QStringLiteral("%out"),
                             QStringLiteral("%in")};
    int start_ms = 5000;
    int finish_ms = 30000;
};

enum class ConversionResult
{
    Converted,
    NotStarted,   // the program is missing or could not be run
    NotFinished,  // still running after finish_ms (it is stopped)
    Failed,       // it ended with an error, or wrote no output file
};

// Runs the converter on input, writing output; waits for it on the calling
// thread. Logs what happened, never what the document or the program's
// output says.
ConversionResult run_text_converter(const TextConverter &converter, const QString &input,
                                    const QString &output);

// The name of a file of plain text for a document: its file name after the
// last "/" (or, without one, after the last "\"), cut before its last "."
// unless that is its first character, followed by ".txt".
QString converted_file_name(const QString &input);
