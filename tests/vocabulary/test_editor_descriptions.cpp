// The editor widget opens the description window for the word at the caret.
#include "CmTextEdit.h"
#include "DescriptionsWindow.h"
#include "ExamplesRepo.h"
#include "TestServices.h"

#include <QLabel>
#include <QScreen>
#include <QtTest>

#include <memory>

class TestEditorDescriptions : public QObject
{
    Q_OBJECT
private slots:
    void word_at_caret()
    {
        TestServices env(TestServices::Options(15.6));
        QVERIFY(env.ok());
        ExamplesRepo examples;
        examples.load_string("dog A domesticated carnivorous mammal.\n");
        // The editor takes its description source from the services, so the repository is set
        // before the editor is built.
        env.services.examples = &examples;

        QWidget window;
        // The description window is found among the editor's children by findChild, not among the
        // outer window's.
        auto *editor = new CmTextEdit(env.services, &window);
        editor->setPlainText(QStringLiteral("the Dog runs"));
        window.show();
        QTextCursor caret = editor->textCursor();
        // Position 5 lies inside "Dog" (positions 4 to 6); the capitalised word finds the "dog"
        // entry while the title keeps "Dog".
        caret.setPosition(5);
        editor->setTextCursor(caret);

        // Returns 0 when it has shown the window.
        QCOMPARE(editor->show_descriptions_for_cursor_word(), 0);
        auto *descriptions = editor->findChild<DescriptionsWindow *>();
        QVERIFY(descriptions);
        QVERIFY(descriptions->isVisible());
        QVERIFY(editor->descriptions_shown());
        QCOMPARE(descriptions->title_label()->text(), QStringLiteral("Dog"));
        QCOMPARE(descriptions->description_label(0)->text(), QStringLiteral("A domesticated carnivorous mammal."));

        // The next caret move closes it.
        caret.setPosition(1);
        // Any later caret move hides the window and clears the editor's shown flag.
        editor->setTextCursor(caret);
        QVERIFY(!descriptions->isVisible());
        QVERIFY(!editor->descriptions_shown());
    }

    // In "The world is big" the words start at 0, 4, 10 and 13. The word looked up is the one at
    // the caret position, not at the anchor: selecting 4 to 12 looks up "is" because the caret
    // ends at 12, and 9 to 4 looks up "world" from its start. Typing replaces a selection, so "ab"
    // replaces "world is" in the last row.
    void caret_stays_where_the_learner_left_it_data()
    {
        // "The world is big": the caret (and the anchor of a selection) as
        // the learner leaves them, the word looked up, and the text once the
        // learner types "ab".
        QTest::addColumn<int>("anchor");
        QTest::addColumn<int>("position");  // -1: Ctrl+End
        QTest::addColumn<QString>("word");
        QTest::addColumn<QString>("typed");
        QTest::newRow("after the last word, Ctrl+End") << -1 << -1 << "big" << "The world is bigab";
        QTest::newRow("right after a word") << 9 << 9 << "world" << "The worldab is big";
        QTest::newRow("inside a word") << 6 << 6 << "world" << "The woabrld is big";
        QTest::newRow("at a word's start") << 4 << 4 << "world" << "The abworld is big";
        QTest::newRow("a word selected forwards") << 4 << 9 << "world" << "The ab is big";
        QTest::newRow("a word selected backwards") << 9 << 4 << "world" << "The ab is big";
        QTest::newRow("two words selected") << 4 << 12 << "is" << "The ab big";
    }

    void caret_stays_where_the_learner_left_it()
    {
        QFETCH(int, anchor);
        QFETCH(int, position);
        TestServices env(TestServices::Options(15.6));
        QVERIFY(env.ok());
        ExamplesRepo examples;
        for (const char *line : {"big Large.\n", "world The earth.\n", "is Exists.\n"})
            examples.load_string(line);
        env.services.examples = &examples;

        QWidget window;
        auto *editor = new CmTextEdit(env.services, &window);
        window.show();
        // Key clicks reach the editor only once the window is exposed and the editor has focus.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        editor->setFocus();
        QTest::keyClicks(editor, QStringLiteral("The world is big"));
        if (position < 0) {
            QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        } else {
            // Setting the anchor first and then the position with KeepAnchor builds a selection in
            // either direction.
            QTextCursor caret(editor->document());
            caret.setPosition(anchor);
            caret.setPosition(position, QTextCursor::KeepAnchor);
            editor->setTextCursor(caret);
        }
        const QTextCursor before = editor->textCursor();

        QCOMPARE(editor->show_descriptions_for_cursor_word(), 0);
        auto *descriptions = editor->findChild<DescriptionsWindow *>();
        QVERIFY(descriptions && descriptions->isVisible());
        QTEST(descriptions->title_label()->text(), "word");
        // Showing descriptions must leave caret and anchor where they were; the typed text then
        // shows the selection survived.
        QCOMPARE(editor->textCursor().position(), before.position());
        QCOMPARE(editor->textCursor().anchor(), before.anchor());

        QTest::keyClicks(editor, QStringLiteral("ab"));
        QTEST(editor->toPlainText(), "typed");
    }

    // With the word on the first line the window must go below the caret line; on the last of 201
    // lines it must go above it.
    void clear_of_the_caret_line_data()
    {
        QTest::addColumn<int>("lines_before");
        QTest::addColumn<bool>("above");
        QTest::newRow("word on the first line") << 0 << false;
        QTest::newRow("word on the last line") << 200 << true;
    }

    void clear_of_the_caret_line()
    {
        QFETCH(int, lines_before);
        QFETCH(bool, above);
        TestServices env(TestServices::Options(15.6));
        QVERIFY(env.ok());
        ExamplesRepo examples;
        examples.load_string("dog A domesticated carnivorous mammal.\n");
        env.services.examples = &examples;

        CmTextEdit editor(env.services, nullptr);
        editor.setPlainText(QStringLiteral("line\n").repeated(lines_before) + QStringLiteral("the Dog runs"));
        editor.showMaximized();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        QTextCursor caret = editor.textCursor();
        // characterCount is one more than the text's length, so minus 7 lands 6 before the end,
        // between the "o" and "g" of "Dog".
        caret.setPosition(caret.document()->characterCount() - 7);
        editor.setTextCursor(caret);
        editor.ensureCursorVisible();

        QCOMPARE(editor.show_descriptions_for_cursor_word(), 0);
        auto *descriptions = editor.findChild<DescriptionsWindow *>();
        QVERIFY(descriptions && descriptions->isVisible());
        QCOMPARE(descriptions->title_label()->text(), QStringLiteral("Dog"));
        const QRect available = editor.screen()->availableGeometry();
        const QRect cursor = editor.cursorRect();
        // The caret's line spans the full screen width, so the window must avoid it wherever it
        // sits horizontally.
        const QRect line(available.left(), editor.viewport()->mapToGlobal(cursor.topLeft()).y(),
                         available.width(), cursor.height());
        // As it shows, and once fitted to its descriptions.
        for (int pass = 0; pass < 2; ++pass) {
            // Each pass needs the whole frame inside the available screen and clear of the caret
            // line.
            const QRect window = descriptions->frameGeometry();
            QVERIFY2(available.contains(window),
                     qPrintable(QStringLiteral("%1,%2 %3x%4 line %5").arg(window.x()).arg(window.y())
                                    .arg(window.width()).arg(window.height()).arg(line.top())));
            QVERIFY(!window.intersects(line));
            QCOMPARE(window.bottom() < line.top(), above);
            QTest::qWait(20);
        }
    }
};

QTEST_MAIN(TestEditorDescriptions)
#include "test_editor_descriptions.moc"
