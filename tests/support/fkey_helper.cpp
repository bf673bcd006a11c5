// Another application for the function-key tests: one text field holding a
// text (the first argument), all of it selected. The text at start and after
// every change is written to standard output as one line "text: " + the
// text, so that a test reads back what was pasted. The window's title is the
// second argument ("fkey-helper" when not given).
#include <QApplication>
#include <QPlainTextEdit>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QPlainTextEdit field;
    field.setWindowTitle(args.value(2, QStringLiteral("fkey-helper")));
    field.setPlainText(args.value(1));
    field.selectAll();
    auto report = [&field] {
        std::printf("text: %s\n", field.toPlainText().toUtf8().constData());
        std::fflush(stdout);
    };
    report();
    QObject::connect(&field, &QPlainTextEdit::textChanged, report);
    field.resize(500, 120);
    field.move(40, 500);
    field.show();
    std::printf("shown\n");
    std::fflush(stdout);
    return app.exec();
}
