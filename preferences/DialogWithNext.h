#pragma once

#include "EditorServices.h"

#include <QDialog>
#include <QString>

class QCheckBox;
class QGridLayout;
class QLabel;
class QPushButton;
class QToolButton;

// A small first-run page: up to three centred lines of text and a
// "Next >>>" button. With the apply part it also shows the Apply button's
// picture and a "Don't show me this again." box, and its button reads "OK".
// The owner runs it with exec().
class DialogWithNext : public QDialog
{
    Q_OBJECT
public:
    DialogWithNext(const EditorServices &services, bool with_apply, const QString &first,
                   const QString &second, const QString &third, QWidget *parent);

    QLabel *first_label() const { return first_label_; }
    QLabel *second_label() const { return second_label_; }
    QLabel *third_label() const { return third_label_; }
    QCheckBox *dont_show_box() const { return dont_show_box_; }
    QPushButton *next_button() const { return next_button_; }

public slots:
    // Silences what is being spoken, then closes the page.
    void on_next();
    // Stores whether the apply notice is understood (not written to the file
    // here: the next synchronisation takes it along).
    void dont_show(int state);

private:
    EditorServices services_;
    QGridLayout *layout_ = nullptr;
    QLabel *first_label_ = nullptr;
    QLabel *second_label_ = nullptr;
    QLabel *third_label_ = nullptr;
    QToolButton *apply_button_ = nullptr;
    QCheckBox *dont_show_box_ = nullptr;
    QPushButton *next_button_ = nullptr;
};
