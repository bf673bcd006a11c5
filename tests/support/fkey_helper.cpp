// Another application for the function-key tests: one text field holding a
// text (the first argument), all of it selected. The text at start and after
// every change is written to standard output as one line "text: " + the
// text, so that a test reads back what was pasted, and so is the selected
// text after every change of the selection ("selected: " + the text). The
// window's title is the second argument ("fkey-helper" when not given).
//
// Its selection behaves as in GTK applications: whatever is selected (also
// the text selected at start) is offered as the X selection (PRIMARY), the
// field lets PRIMARY go when nothing is selected any more, and it drops its
// selection as soon as another program takes PRIMARY (a paste then inserts
// at the caret instead of replacing the selection). With "keep" as the
// third argument it keeps its selection then, still copied by Ctrl+C, while
// PRIMARY holds another program's text.
#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTextDocumentFragment>

#include <cstdio>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    QPlainTextEdit field;
    field.setWindowTitle(args.value(2, QStringLiteral("fkey-helper")));
    field.setPlainText(args.value(1));

    QClipboard *clipboard = QGuiApplication::clipboard();
    auto offer_selection = [&field, clipboard] {
        const QTextCursor cursor = field.textCursor();
        std::printf("selected: %s\n", cursor.selectedText().toUtf8().constData());
        std::fflush(stdout);
        if (cursor.hasSelection()) {
            auto *mime = new QMimeData;
            mime->setText(cursor.selection().toPlainText());
            clipboard->setMimeData(mime, QClipboard::Selection);
        } else if (clipboard->ownsSelection()) {
            clipboard->clear(QClipboard::Selection);
        }
    };
    QObject::connect(&field, &QPlainTextEdit::selectionChanged, offer_selection);
    const bool keeps_selection = args.value(3) == QLatin1String("keep");
    QObject::connect(clipboard, &QClipboard::changed, &field,
                     [&field, clipboard, keeps_selection](QClipboard::Mode mode) {
        if (mode != QClipboard::Selection || clipboard->ownsSelection() || keeps_selection)
            return;
        QTextCursor cursor = field.textCursor();
        if (!cursor.hasSelection())
            return;
        cursor.clearSelection();
        field.setTextCursor(cursor);
    });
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
