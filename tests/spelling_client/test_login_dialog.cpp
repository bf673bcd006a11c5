// The login dialog: what it shows, how it closes, and that the typed texts
// leave its fields whatever closes it.
#include <QtTest>

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "LoginDialog.h"

class TestLoginDialog : public QObject
{
    Q_OBJECT

private slots:
    void layout();
    void closing_data();
    void closing();
    void opens_in_first_empty_field_data();
    void opens_in_first_empty_field();
};

void TestLoginDialog::layout()
{
    LoginDialog dialog;
    auto *user = dialog.findChild<QLineEdit *>("username");
    auto *password = dialog.findChild<QLineEdit *>("password");
    QVERIFY(user && password);
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QVERIFY(user->inputMethodHints() & Qt::ImhNoPredictiveText);
    QCOMPARE(dialog.windowModality(), Qt::WindowModal);
    QVERIFY(dialog.windowTitle().isEmpty());
    QStringList labels;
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
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *user = dialog.findChild<QLineEdit *>("username");
    auto *password = dialog.findChild<QLineEdit *>("password");
    QTest::keyClicks(user, "ann");
    QTest::keyClicks(password, "se cret");
    QCOMPARE(dialog.getUsername(), QString("ann"));
    QTest::keyClick(password, Qt::Key(key));

    QCOMPARE(dialog.result(), accepted ? int(QDialog::Accepted) : int(QDialog::Rejected));
    QVERIFY(!dialog.isVisible());
    QVERIFY(user->text().isEmpty());
    QVERIFY(password->text().isEmpty());
    QCOMPARE(dialog.getUsername(), accepted ? QString("ann") : QString());
    QCOMPARE(dialog.getPassword(), accepted ? QString("se cret") : QString());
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
    QTest::keyClick(keyboard, Qt::Key_Return);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY((focus == "username" ? dialog.getUsername() : dialog.getPassword()).endsWith("x"));
}

QTEST_MAIN(TestLoginDialog)
#include "test_login_dialog.moc"
