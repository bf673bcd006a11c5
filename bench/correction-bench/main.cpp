// correction-bench: a correction round trip of a 3,200-character text in the
// real main window against the local spelling service on loopback. Signs in
// once, then times 20 corrections from the click on "Correct Text" to the
// marks painted. Runs offscreen unless QT_QPA_PLATFORM says otherwise.
// Usage: correction-bench [ROUNDS]
// Ends with one line: median_ms=... worst_ms=... marks=... first_ms=...
// (first_ms: the first timed round, right after the one that signs in).
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QToolButton>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "CmTextEdit.h"
#include "ErrorMarks.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "Timings.h"

namespace {

QString bench_text()
{
    const QString sentence = QStringLiteral(
        "The quick brown fox jumps over the lazy dog and teh cat sat on the mat wiht a hat. "
        "We went to gether to see the wrld, becuase it was recieved well. ");
    QString text;
    while (text.size() < 3200)
        text += sentence;
    text.truncate(3200);
    while (text.endsWith(' ') || !text.back().isLetter())
        text.chop(1);
    while (text.size() < 3200)
        text += 'a';
    return text;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qSetMessagePattern(QStringLiteral("%{if-critical}%{message}%{endif}"));
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 20;

    LocalSpellingService service(QStringLiteral(SPELLING_SERVER_PATH));
    const QString db = QStringLiteral(DESCRIPTIONS_DIR);
    if (!service.make_certificate() || !service.add_user("bench", "bench password")
        || !service.start({"--descriptions", db + "/words-descriptions1.txt", "--descriptions",
                           db + "/words-descriptions2.txt"})) {
        std::fprintf(stderr, "cannot start the spelling service: %s\n", qPrintable(service.errors()));
        return 1;
    }

    TestServices env(TestServices::Options(15.6));
    if (!env.ok())
        return 1;
    // The client reads the stored credentials when it is made.
    env.prefs->set_username("bench");
    env.prefs->set_password("bench password");
    env.prefs->sync();
    env.use_spelling_service(service);
    TextEdit window(env.services);
    window.resize(1000, 700);
    window.show();
    QApplication::processEvents();
    CmTextEdit *editor = window.editor();
    auto *correct = window.findChild<QToolButton *>(QStringLiteral("correction_button"));
    if (!correct)
        return 1;

    const QString text = bench_text();
    auto round = [&]() {
        editor->setPlainText(text);
        editor->moveCursor(QTextCursor::Start);
        QApplication::processEvents();
        QElapsedTimer clock;
        clock.start();
        correct->click();
        editor->viewport()->repaint(); // the marks on screen
        return clock.nsecsElapsed() / 1e6;
    };

    const double first = round(); // signs in
    std::vector<double> times;
    int marks = 0;
    for (int i = 0; i < rounds; ++i) {
        times.push_back(round());
        marks = ErrorMarks::of(editor)->marks().size();
        std::printf("round %d: %.1f ms, %d marks\n", i + 1, times.back(), marks);
    }
    const Timings timings(times);
    for (const QString &message : env.prompter.message_texts())
        std::fprintf(stderr, "message: %s\n", qPrintable(message));
    const int messages = int(env.prompter.messages.size());
    std::printf("text=%d characters, first round with sign-in %.1f ms, messages=%d\n",
                int(text.size()), first, messages);
    std::printf("median_ms=%.1f worst_ms=%.1f marks=%d first_ms=%.1f\n", timings.median(),
                timings.worst(), marks, times.front());
    return messages == 0 && marks > 0 ? 0 : 1;
}
