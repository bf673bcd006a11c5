/*
 * A login sheet, window-modal to its parent, that asks for a user name and a password. When
 * both_required_ is set, done() refuses an accept while either field is blank after trimming: it
 * shows a message above the buttons and keeps the dialog open. On closing, done() copies an
 * accepted pair out of the line edits and then empties the edits. The getters read the edits while
 * the dialog shows and the copied pair once it has closed. clearFields, which the destructor also
 * runs, overwrites the copies with zero characters before emptying them.
 */
#include "LoginDialog.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

LoginDialog::LoginDialog(QWidget *parent)
    : QDialog(parent, Qt::Sheet)
{
    setObjectName(QStringLiteral("LoginDialog"));
    setAccessibleName(tr("Login"));
    createLayout();
    setWindowFlags(Qt::Sheet);
    setWindowModality(Qt::WindowModal);
}

LoginDialog::~LoginDialog()
{
    clearFields();
}

void LoginDialog::createLayout()
{
    auto *grid = new QGridLayout(this);

    username_edit_ = new QLineEdit(this);
    username_edit_->setObjectName(QStringLiteral("username"));
    username_edit_->setInputMethodHints(Qt::ImhNoPredictiveText);

    password_edit_ = new QLineEdit(this);
    password_edit_->setObjectName(QStringLiteral("password"));
    password_edit_->setEchoMode(QLineEdit::Password);
    password_edit_->setInputMethodHints(Qt::ImhNoPredictiveText | Qt::ImhHiddenText
                                        | Qt::ImhSensitiveData | Qt::ImhNoAutoUppercase);

    username_label_ = new QLabel(tr("Username"), this);
    username_label_->setBuddy(username_edit_);
    password_label_ = new QLabel(tr("Password"), this);
    password_label_->setBuddy(password_edit_);
    username_edit_->setAccessibleName(tr("Username"));
    password_edit_->setAccessibleName(tr("Password"));

    buttons_ = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons_->setObjectName(QStringLiteral("buttons"));
    QPushButton *ok = buttons_->button(QDialogButtonBox::Ok);
    ok->setText(tr("Login"));
    ok->setObjectName(QStringLiteral("login"));
    ok->setAccessibleName(tr("Login"));
    ok->setDefault(true);
    QPushButton *cancel = buttons_->button(QDialogButtonBox::Cancel);
    cancel->setText(tr("Cancel"));
    cancel->setObjectName(QStringLiteral("cancel"));
    cancel->setAccessibleName(tr("Cancel"));
    connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

    grid->addWidget(username_label_, 0, 0);
    grid->addWidget(username_edit_, 0, 1);
    grid->addWidget(password_label_, 1, 0);
    grid->addWidget(password_edit_, 1, 1);
    grid->addWidget(buttons_, 2, 0, 1, 2);
}

QString LoginDialog::getUsername() const
{
    // While the dialog shows, this is the text being typed; after done() the edits are empty, so
    // it is the accepted copy, which is empty after a Cancel.
    return isVisible() ? username_edit_->text() : accepted_username_;
}

QString LoginDialog::getPassword() const
{
    return isVisible() ? password_edit_->text() : accepted_password_;
}

void LoginDialog::clearFields()
{
    username_edit_->clear();
    password_edit_->clear();
    accepted_username_.fill(QChar(0));
    accepted_username_.clear();
    accepted_password_.fill(QChar(0));
    accepted_password_.clear();
}

void LoginDialog::fill_fields(const QString &username, const QString &password)
{
    username_edit_->setText(username);
    password_edit_->setText(password);
}

void LoginDialog::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Focus goes to the password when a user name is already filled in, for example by
    // fill_fields, and otherwise to the user name.
    QLineEdit *first = username_edit_->text().isEmpty() ? username_edit_ : password_edit_;
    first->setFocus(Qt::OtherFocusReason);
}

QString LoginDialog::missing_message() const
{
    // Empty until a failed accept has shown the message, and again once done() has hidden it.
    return missing_label_ && !missing_label_->isHidden() ? missing_label_->text() : QString();
}

void LoginDialog::done(int result)
{
    QLineEdit *missing = nullptr;
    // Only an accept is checked, so Cancel closes even with empty fields; the user name is checked
    // first, so with both empty the focus goes there.
    if (result == QDialog::Accepted && both_required_) {
        if (username_edit_->text().trimmed().isEmpty())
            missing = username_edit_;
        else if (password_edit_->text().trimmed().isEmpty())
            missing = password_edit_;
    }
    if (missing) {
        // The label is made on the first refused accept only; later refusals reuse it, and the
        // buttons move from row 2 to row 3.
        if (!missing_label_) {
            missing_label_ = new QLabel(this);
            missing_label_->setObjectName(QStringLiteral("missing"));
            // Above the buttons, which move a row down.
            auto *grid = static_cast<QGridLayout *>(layout());
            grid->removeWidget(buttons_);
            grid->addWidget(missing_label_, 2, 0, 1, 2);
            grid->addWidget(buttons_, 3, 0, 1, 2);
        }
        missing_label_->setText(tr("Please type both your user name\nand your password, then press Login."));
        missing_label_->show();
        // The dialog grows to the message, whatever size it had.
        adjustSize();
        missing->setFocus(Qt::OtherFocusReason);
        // Returning before QDialog::done keeps the dialog open, with the typed texts left in
        // place.
        return;
    }
    if (missing_label_)
        missing_label_->hide();
    // The texts leave the widgets whatever closes the dialog; only an
    // accepted pair is kept for the owner to read.
    if (result == QDialog::Accepted) {
        accepted_username_ = username_edit_->text();
        accepted_password_ = password_edit_->text();
    } else {
        accepted_username_.clear();
        accepted_password_.clear();
    }
    // The edits are emptied only after the copy above, so getUsername and getPassword return the
    // copies once the dialog is hidden.
    username_edit_->clear();
    password_edit_->clear();
    QDialog::done(result);
}
