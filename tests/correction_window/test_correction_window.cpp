// End to end: the real main window corrects typed text against the real
// local spelling service on loopback (a throw-away account and certificate),
// marks misspelled words, a confused word and a grammar error each in its
// colour, offers the suggestions of a marked word, replaces it, and approve
// clears the marks.
#include <QtTest>

#include <QLineEdit>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QToolButton>

#include "CmAction.h"
#include "CmTextEdit.h"
#include "DocumentMarks.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "PersonalDictionary.h"
#include "TestServices.h"
#include "TextEdit.h"

namespace {

const QByteArray kPassword = "correct horse";
const QString kTyped =
    QString::fromUtf8("Helo wrld, I went their yesterday and he can\u2019t wait, he go to the libary.");

// Types text key by key (a character outside ASCII as a key event carrying it).
void type(QWidget *widget, const QString &text)
{
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            QTest::keyClick(widget, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

} // namespace

class TestCorrectionWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void correct_choose_and_approve();
    void personal_words_are_not_marked();
    void escape_cancels_a_correction_in_progress();

private:
    QPoint point_in_word(const QString &word) const;

    std::unique_ptr<LocalSpellingService> service_;
    std::unique_ptr<TestServices> env_;
    PersonalDictionary personal_;
    std::unique_ptr<TextEdit> window_;
};

void TestCorrectionWindow::initTestCase()
{
    service_ = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
    QVERIFY(service_->make_certificate());
    QVERIFY(service_->add_user("ann", kPassword));
    QVERIFY2(service_->start({"--spelling-budget-ms", "60000", "--descriptions", DESCRIPTIONS_DIR "/words-descriptions1.txt",
                              "--descriptions", DESCRIPTIONS_DIR "/words-descriptions2.txt",
                              "--language-data", DESCRIPTIONS_DIR "/.."}),
             qPrintable(service_->errors()));
    // Its first answers would come without the language data's marks.
    QVERIFY2(service_->wait_for_language_data(), qPrintable(service_->errors()));

    env_ = std::make_unique<TestServices>(TestServices::Options(15.6));
    QVERIFY(env_->ok());
    env_->use_spelling_service(*service_);
    env_->services.personal = &personal_;
    window_ = std::make_unique<TextEdit>(env_->services);
    window_->resize(900, 600);
    window_->show();
    QVERIFY(QTest::qWaitForWindowExposed(window_.get()));
}

void TestCorrectionWindow::cleanupTestCase()
{
    window_.reset();
    service_.reset();
}

QPoint TestCorrectionWindow::point_in_word(const QString &word) const
{
    CmTextEdit *editor = window_->editor();
    QTextCursor cursor(editor->document());
    cursor.setPosition(editor->toPlainText().indexOf(word) + 1);
    return editor->cursorRect(cursor).center();
}

void TestCorrectionWindow::correct_choose_and_approve()
{
    CmTextEdit *editor = window_->editor();
    editor->setFocus();
    type(editor, kTyped);
    QCOMPARE(editor->toPlainText(), kTyped);
    editor->moveCursor(QTextCursor::Start);

    // The first correction asks for the service's credentials. Asked again
    // (the service refused them), the dialog is cancelled: the checks below
    // report it, where answering again would sign in without end.
    env_->prompter.answer_dialog = [this](QDialog *dialog) {
        if (env_->prompter.dialogs > 1)
            return int(QDialog::Rejected);
        dialog->findChild<QLineEdit *>("username")->setText("ann");
        dialog->findChild<QLineEdit *>("password")->setText(QString::fromLatin1(kPassword));
        dialog->accept();
        return int(QDialog::Accepted);
    };
    auto *correct = window_->findChild<QToolButton *>("correction_button");
    QVERIFY(correct);
    correct->click();
    QVERIFY2(env_->prompter.messages.isEmpty(), qPrintable(env_->prompter.message_texts().join('|')));
    QCOMPARE(env_->prompter.dialogs, 1);
    QVERIFY(correct->isEnabled());
    // Misspelled words in red, the confused word in blue, the verb that does
    // not agree in green.
    QCOMPARE(marked_words(editor, true),
             (QStringList{"Helo #FF0000", "wrld #FF0000", "their #0000FF", "go #008000",
                          "libary #FF0000"}));

    // The suggestion menu of each marked word offers the right word first,
    // with a meaning and a speaker.
    const QList<QPair<QString, QString>> expected = {
        {"Helo", "Hello"}, {"wrld", "world"}, {"their", "there"}, {"go", "goes"},
        {"libary", "library"}};
    for (const auto &pair : expected) {
        QStringList rows;
        QStringList meanings;
        bool speakers = true;
        env_->prompter.choose_action = [&](QMenu *menu) -> QAction * {
            for (QAction *action : menu->actions()) {
                rows.append(action->text());
                if (auto *row = qobject_cast<CmAction *>(action)) {
                    if (action->text() == pair.second) {
                        QString spoken;
                        row->spoken_text(spoken);
                        meanings.append(spoken);
                        speakers = speakers && row->voice_button();
                    }
                }
            }
            return nullptr;
        };
        editor->contextMenu(point_in_word(pair.first));
        QVERIFY2(rows.value(0) == pair.second, qPrintable(pair.first + ": " + rows.join('|')));
        QVERIFY(speakers);
        if (pair.second != QLatin1String("goes"))
            QVERIFY2(meanings.value(0).contains("The meaning is:"), qPrintable(meanings.join('|')));
    }

    // Choosing "world" replaces the word and removes its mark.
    env_->prompter.choose_action = [](QMenu *menu) -> QAction * {
        for (QAction *action : menu->actions()) {
            if (action->text() == QLatin1String("world")) {
                action->trigger();
                return action;
            }
        }
        return nullptr;
    };
    editor->contextMenu(point_in_word("wrld"));
    QCOMPARE(editor->toPlainText(),
             QString(kTyped).replace(QLatin1String("wrld"), QLatin1String("world")));
    QCOMPARE(marked_words(editor, true),
             (QStringList{"Helo #FF0000", "their #0000FF", "go #008000", "libary #FF0000"}));

    // Approve clears the marks.
    auto *approve = window_->findChild<QToolButton *>("approve_button");
    QVERIFY(approve);
    approve->click();
    QVERIFY(marked_words(editor, true).isEmpty());

    // The credentials were kept once the service accepted them.
    QCOMPARE(env_->prefs->get_username(), QString("ann"));
}

void TestCorrectionWindow::personal_words_are_not_marked()
{
    // A word added to the personal dictionary the window was given, while
    // the window runs, is not marked by the next correction.
    personal_.add_word(QStringLiteral("wrld"));
    CmTextEdit *editor = window_->editor();
    editor->clear();
    editor->setFocus();
    type(editor, QStringLiteral("Helo wrld."));
    editor->moveCursor(QTextCursor::Start);
    auto *correct = window_->findChild<QToolButton *>("correction_button");
    QVERIFY(correct);
    correct->click();
    QVERIFY2(env_->prompter.messages.isEmpty(), qPrintable(env_->prompter.message_texts().join('|')));
    QCOMPARE(marked_words(editor, true), QStringList{"Helo #FF0000"});
    personal_.remove_word(QStringLiteral("wrld"));
}

// The service paused: Ctrl+G shows "Correction in progress. Please, wait.",
// and Escape there ends the exchange as Cancel does, the text untouched and
// unmarked; the next correction, the service back, goes through.
void TestCorrectionWindow::escape_cancels_a_correction_in_progress()
{
    CmTextEdit *editor = window_->editor();
    editor->clear();
    editor->setFocus();
    type(editor, QStringLiteral("Helo wrld."));
    editor->moveCursor(QTextCursor::Start);
    env_->prompter.messages.clear();
    env_->prompter.answer_dialog = [](QDialog *dialog) { // when not signed in yet
        dialog->findChild<QLineEdit *>("username")->setText("ann");
        dialog->findChild<QLineEdit *>("password")->setText(QString::fromLatin1(kPassword));
        dialog->accept();
        return int(QDialog::Accepted);
    };
    QVERIFY(service_->pause(true));
    bool shown = false;
    bool escaped = false;
    bool done = false;
    QTimer user;
    user.setInterval(50);
    connect(&user, &QTimer::timeout, [&] {
        auto *dialog = window_->findChild<QProgressDialog *>("CorrectionProgress");
        if (!dialog || !dialog->isVisible())
            return;
        user.stop();
        shown = dialog->labelText() == QLatin1String("Correction in progress. Please, wait.");
        // Typed where the keyboard is, as the window system delivers it: the
        // dialog leaves the keyboard with the main window.
        QTest::keyClick(window_->windowHandle(), Qt::Key_Escape);
        // The wait is over; the dialog goes as it returns.
        escaped = !window_->connection_manager()->is_busy();
        if (!escaped) // a key that did nothing: the test fails below
            dialog->findChild<QPushButton *>("cancel")->click();
        done = true;
    });
    user.start();
    window_->activateWindow();
    QTRY_VERIFY(window_->isActiveWindow());
    // The correction button takes the shortcut and clicks itself a moment
    // later; the exchange runs inside that click.
    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
    QTRY_VERIFY_WITH_TIMEOUT(done, 30000);
    QVERIFY(service_->pause(false));
    QVERIFY(shown);
    QVERIFY(escaped);
    QCOMPARE(editor->toPlainText(), QStringLiteral("Helo wrld."));
    QVERIFY(marked_words(editor).isEmpty());
    QVERIFY2(env_->prompter.messages.isEmpty(), qPrintable(env_->prompter.message_texts().join('|')));
    QVERIFY(window_->findChild<QToolButton *>("correction_button")->isEnabled());
    QVERIFY(!editor->is_busy());

    editor->moveCursor(QTextCursor::Start);
    window_->activateWindow(); // as the program does once a dialog closes
    QTRY_VERIFY(window_->isActiveWindow());
    QTest::keyClick(window_.get(), Qt::Key_G, Qt::ControlModifier);
    QTRY_COMPARE_WITH_TIMEOUT(marked_words(editor), (QStringList{"Helo", "wrld"}), 60000);
    QVERIFY2(env_->prompter.messages.isEmpty(), qPrintable(env_->prompter.message_texts().join('|')));
}

QTEST_MAIN(TestCorrectionWindow)
#include "test_correction_window.moc"
