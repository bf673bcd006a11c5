// The suggestion menu of a marked word and what its rows do to the text.
#include "CmAction.h"
#include "EditorFixture.h"

#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QtTest>

namespace {

// The editor on "text", shown, with the records of words.
struct MenuFixture : EditorFixture
{
    MenuFixture(const QString &text, const QList<WordSuggestion> &records)
    {
        editor = make_editor(text);
        host->show();
        QMap<int, WordSuggestion> words;
        for (const WordSuggestion &r : records)
            words.insert(r.id, r);
        editor->set_suggestions(words);
    }

    // The viewport point inside the character at position.
    QPoint point_at(int position) const
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        const QRect before = editor->cursorRect(cursor);
        cursor.setPosition(position + 1);
        const QRect after = editor->cursorRect(cursor);
        return QPoint((before.left() + after.left()) / 2, before.center().y());
    }
    // The viewport point of the boundary before the character at position.
    QPoint boundary_at(int position) const
    {
        QTextCursor cursor(editor->document());
        cursor.setPosition(position);
        return editor->cursorRect(cursor).center();
    }

    // Opens the menu at the point and chooses the row whose text is chosen
    // (none when empty); returns the texts of the rows shown.
    QStringList open_menu(const QPoint &point, const QString &chosen = QString())
    {
        prompter.choose_action = [chosen](QMenu *menu) -> QAction * {
            const QList<QAction *> actions = menu->actions();
            for (QAction *action : actions) {
                if (!chosen.isEmpty() && action->text() == chosen) {
                    action->trigger();
                    return action;
                }
            }
            return nullptr;
        };
        const int shown = prompter.menus.size();
        prompter.menu_texts.clear();
        editor->contextMenu(point);
        return prompter.menus.size() > shown ? prompter.menu_texts : QStringList();
    }

    QString text() const { return editor->toPlainText(); }

    CmTextEdit *editor = nullptr;
};

} // namespace

class TestSuggestionMenu : public QObject
{
    Q_OBJECT
private slots:
    void rows_of_a_marked_word_data();
    void rows_of_a_marked_word();
    void no_menu_without_mark_or_record();
    void word_in_second_paragraph();
};

void TestSuggestionMenu::rows_of_a_marked_word_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("misspelled") << int(SpellErrorType::Misspelled)
                                << QStringList{"the", "tea", "Ignore Suggestions", "Add to Dictionary"};
    QTest::newRow("confused") << int(SpellErrorType::Confused)
                              << QStringList{"the", "tea", "Ignore Suggestions for:  teh"};
    QTest::newRow("grammar") << int(SpellErrorType::Grammar)
                             << QStringList{"the", "tea", "Ignore Suggestions"};
}

void TestSuggestionMenu::rows_of_a_marked_word()
{
    QFETCH(int, type);
    const QList<SuggestionItem> suggestions{item(1, "the", {"a word before a noun"}),
                                            item(42, "teh", {"not a word", "second"}),
                                            item(2, "tea", {})};
    MenuFixture f("I like teh cup.", {record(1, "I", SpellErrorType::NoError),
                                      record(2, "like", SpellErrorType::NoError),
                                      record(3, "teh", SpellErrorType(type), suggestions)});
    mark(f.editor->document(), 7, 10);
    QTEST(f.open_menu(f.point_at(8)), "rows");
    QCOMPARE(f.editor->menu_word_id(), 3);
    QCOMPARE(f.editor->menu_cursor().selectedText(), QStringLiteral("teh"));
}

void TestSuggestionMenu::no_menu_without_mark_or_record()
{
    MenuFixture f("one two three", {record(2, "two", SpellErrorType::Misspelled, {item(1, "too")})});
    // Not marked.
    QVERIFY(f.open_menu(f.point_at(5)).isEmpty());
    // Marked, but no record for the word.
    mark(f.editor->document(), 8, 13);
    QVERIFY(f.open_menu(f.point_at(9)).isEmpty());
    QCOMPARE(f.prompter.menus.size(), 0);
}

void TestSuggestionMenu::word_in_second_paragraph()
{
    MenuFixture f("First line here.\nA wrld apart.",
                  {record(5, "wrld", SpellErrorType::Misspelled, {item(1, "world")})});
    mark(f.editor->document(), 19, 23);
    const QStringList rows = f.open_menu(f.point_at(20), "world");
    QCOMPARE(rows.first(), QStringLiteral("world"));
    QCOMPARE(f.text(), QStringLiteral("First line here.\nA world apart."));
    QVERIFY(!marked_at(f.editor->document(), 19));
}

QTEST_MAIN(TestSuggestionMenu)
#include "test_suggestion_menu.moc"
