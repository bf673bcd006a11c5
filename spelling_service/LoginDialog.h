#pragma once

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QLineEdit;

// Asks for a user name and a password; its owner decides what to do with
// them. The password is never shown. When the dialog closes its line edits
// are emptied: an accepted pair stays readable through getUsername and
// getPassword until the owner calls clearFields.
class LoginDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LoginDialog(QWidget *parent = nullptr);
    ~LoginDialog() override;

    QString getUsername() const;
    QString getPassword() const;
    // Forgets both texts, typed or accepted.
    void clearFields();
    // Puts a user name and a password in the fields (an account made on
    // this computer), for the user to confirm or change.
    void fill_fields(const QString &username, const QString &password);
    // With both required, Login on an empty field (or one of blanks only)
    // keeps the dialog open, with what was typed, and says what is missing.
    void set_both_required(bool required) { both_required_ = required; }
    // What the dialog says of a missing field; empty while it says nothing.
    QString missing_message() const;

    void done(int result) override;

protected:
    // The keyboard starts in the first empty field (the user name when it
    // is empty, else the password), so Return means Login.
    void showEvent(QShowEvent *event) override;

private:
    void createLayout();

    QLabel *username_label_ = nullptr;
    QLabel *password_label_ = nullptr;
    QLineEdit *username_edit_ = nullptr;
    QLineEdit *password_edit_ = nullptr;
    QDialogButtonBox *buttons_ = nullptr;
    QLabel *missing_label_ = nullptr;  // made when first needed
    bool both_required_ = false;
    QString accepted_username_;
    QString accepted_password_;
};
