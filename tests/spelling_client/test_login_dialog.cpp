// The login dialog: what it shows, how it closes, and that the typed texts
// leave its fields whatever closes it.
#include <QtTest>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "LoginDialog.h"

// Each test slot builds its own LoginDialog, so nothing carries over from one row to the next.
// Every slot ending in _data feeds its rows to the slot of the same name without that suffix.
class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void closing_data();
    void closing();
    void opens_in_first_empty_field_data();
    void opens_in_first_empty_field();
    void both_fields_required_data();
    void both_fields_required();
};

void TestLoginDialog::layout()
{
    LoginDialog dialog;
    // The tests find widgets by object name, so the dialog must name them "username", "password",
    // "login", "cancel" and "missing".
    auto *user = dialog.findChild<QLineEdit *>("username");
    auto *password = dialog.findChild<QLineEdit *>("password");
    QVERIFY(user && password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(user->inputMethodHints() & Qt::ImhNoPredictiveText);
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(dialog.windowTitle().isEmpty());
    QStringList labels;
    // findChildren also returns hidden labels, so a fresh dialog must have exactly these two
    // labels, in this order, and no others.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        labels.append(label->text());
    QCOMPARE(labels, (QStringList{"Username", "Password"}));
    QPushButton *login = dialog.findChild<QPushButton *>("login");
    QVERIFY(login);
    QCOMPARE(login->text(), QString("Login"));
    QVERIFY(login->isDefault());
    QCOMPARE(dialog.findChild<QPushButton *>("cancel")->text(), QString("Cancel"));
    QVERIFY(!user->accessibleName().isEmpty());
    QVERIFY(!password->accessibleName().isEmpty());
}

void TestLoginDialog::closing_data()
{
    // The key is stored as an int and cast back with Qt::Key in closing().
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("enter") << int(Qt::Key_Return) << true;
    QTest::newRow("escape") << int(Qt::Key_Escape) << false;
}

void TestLoginDialog::closing()
{
    QFETCH(int, key);
    QFETCH(bool, accepted);

    LoginDialog dialog;
    dialog.show();
    // Key clicks and focus reach the widgets only once the window is shown and exposed.
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *user = dialog.findChild<QLineEdit *>("username");
    auto *password = dialog.findChild<QLineEdit *>("password");
    QTest::keyClicks(user, "ann");
    QTest::keyClicks(password, "se cret");
    // While the dialog is open, the getter reads the field itself.
    QCOMPARE(dialog.getUsername(), QString("ann"));
    // Return fires the default Login button and accepts; Escape rejects.
    QTest::keyClick(password, Qt::Key(key));

    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    // Whatever closed the dialog, its fields are empty afterwards. Only on accept do the getters
    // keep the typed texts: after Enter they give "ann" and "se cret", after Escape both are
    // empty.
    QVERIFY(user->text().isEmpty());
    QVERIFY(password->text().isEmpty());
    QCOMPARE(dialog.getUsername(), accepted ? QString("ann") : QString());
    QCOMPARE(dialog.getPassword(), accepted ? QString("se cret") : QString());
    // clearFields() also empties what the getters return, not just the visible fields.
    dialog.clearFields();
    QVERIFY(dialog.getUsername().isEmpty());
    QVERIFY(dialog.getPassword().isEmpty());
}

void TestLoginDialog::opens_in_first_empty_field_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("focus");
    QTest::newRow("both empty") << QString() << QString() << "username";
    QTest::newRow("user name given") << "ann" << QString() << "password";
    // When no field is empty, the keyboard goes to the password field.
    QTest::newRow("both given") << "ann" << "se cret" << "password";
}

void TestLoginDialog::opens_in_first_empty_field()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, focus);

    // Left the last time with the keyboard on Cancel.
    LoginDialog dialog;
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // Focus is left on Cancel before rejecting, so the next show has to choose the focus itself
    // instead of restoring the last focused widget.
    dialog.findChild<QPushButton *>("cancel")->setFocus();
    dialog.reject();

    dialog.fill_fields(user, password);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QWidget *keyboard = dialog.focusWidget();
    QVERIFY(keyboard);
    QCOMPARE(keyboard->objectName(), focus);
    // What is typed goes there, and Return logs in.
    QTest::keyClicks(keyboard, "x");
    // Return logs in even while a line edit has focus, because Login is the default button. For
    // the "user name given" row, focus is on the password field, so the password ends up ending in
    // "x".
    QTest::keyClick(keyboard, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY((focus == "username" ? dialog.getUsername() : dialog.getPassword()).endsWith("x"));
}

void TestLoginDialog::both_fields_required_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("missing");  // the field that takes the keyboard; empty: accepted
    QTest::newRow("both empty") << QString() << QString() << "username";
    QTest::newRow("no password") << "ann" << QString() << "password";
    QTest::newRow("no user name") << QString() << "se cret" << "username";
    // A user name of blanks alone counts as missing, so the check trims it.
    QTest::newRow("blanks only") << "  " << "se cret" << "username";
    QTest::newRow("both given") << "ann" << "se cret" << QString();
}

void TestLoginDialog::both_fields_required()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(QString, missing);

    LoginDialog dialog;
    dialog.set_both_required(true);
    dialog.fill_fields(user, password);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    // This clicks Login directly instead of pressing Return, so the check does not depend on which
    // widget has focus.
    dialog.findChild<QPushButton *>("login")->click();
    if (missing.isEmpty()) {
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.getUsername(), user);
        QVERIFY(dialog.missing_message().isEmpty());
        return;
    }
    // Open still, with what was typed and a message; the keyboard in the
    // empty field.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.findChild<QLineEdit *>("username")->text(), user);
    QCOMPARE(dialog.findChild<QLineEdit *>("password")->text(), password);
    QCOMPARE(dialog.missing_message(),
             QString("Please type both your user name\nand your password, then press Login."));
    auto *message = dialog.findChild<QLabel *>("missing");
    QVERIFY(message && message->isVisible());
    // Seen whole, and above the buttons.
    QVERIFY(dialog.rect().contains(QRect(message->pos(), message->sizeHint())));
    // The login button's origin is mapped into the dialog's coordinates because the button may sit
    // inside another widget. The message's geometry is used as it is, so the test takes the dialog
    // to be the message's parent.
    QVERIFY(message->geometry().bottom()
            < dialog.findChild<QPushButton *>("login")->mapTo(&dialog, QPoint(0, 0)).y());
    QCOMPARE(dialog.focusWidget()->objectName(), missing);
    // Filled in, Return logs in and the message goes.
    QTest::keyClicks(dialog.focusWidget(), "x");
    QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    // This branch runs only for the "both empty" row. After "x" goes into the user name, the
    // password is still empty, so the dialog stays open and moves the keyboard to the password
    // field. Typing "y" there and pressing Return completes the login.
    if (user.trimmed().isEmpty() && password.isEmpty()) {
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.focusWidget()->objectName(), QString("password"));
        QTest::keyClicks(dialog.focusWidget(), "y");
        QTest::keyClick(dialog.focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.missing_message().isEmpty());
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestLoginDialog)
#include "test_login_dialog.moc"
