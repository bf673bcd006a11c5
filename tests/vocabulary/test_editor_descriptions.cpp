// The editor widget opens the description window for the word at the caret.
#include "CmTextEdit.h"
#include "DescriptionsWindow.h"
#include "ExamplesRepo.h"
#include "TestServices.h"

#include <QLabel>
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
        env.services.examples = &examples;

        QWidget window;
        auto *editor = new CmTextEdit(env.services, &window);
        editor->setPlainText(QStringLiteral("the Dog runs"));
        window.show();
        QTextCursor caret = editor->textCursor();
        caret.setPosition(5);
        editor->setTextCursor(caret);

        QCOMPARE(editor->show_descriptions_for_cursor_word(), 0);
        auto *descriptions = editor->findChild<DescriptionsWindow *>();
        QVERIFY(descriptions);
        QVERIFY(descriptions->isVisible());
        QVERIFY(editor->descriptions_shown());
        QCOMPARE(descriptions->title_label()->text(), QStringLiteral("Dog"));
        QCOMPARE(descriptions->description_label(0)->text(), QStringLiteral("A domesticated carnivorous mammal."));

        // The next caret move closes it.
        caret.setPosition(1);
        editor->setTextCursor(caret);
        QVERIFY(!descriptions->isVisible());
        QVERIFY(!editor->descriptions_shown());
    }
};

QTEST_MAIN(TestEditorDescriptions)
#include "test_editor_descriptions.moc"
