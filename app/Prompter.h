#pragma once

#include <QColor>
#include <QFont>
#include <QMap>
#include <QMessageBox>
#include <QString>
#include <QStringList>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

// Every message box, file dialog, colour and font dialog and pop-up menu of
// the window code goes through a Prompter: the program shows them with the
// given texts and flags, tests answer them without a nested event loop.
class Prompter
{
public:
    struct Message
    {
        QString text;
        QString title;                 // empty: none of its own
        QString details;               // the box's detailed text; empty: none
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons = QMessageBox::Ok;
        QMessageBox::StandardButton default_button = QMessageBox::NoButton;
        bool sheet = false;            // window-modal sheet of the parent
        // Texts of their own for some of the buttons.
        QMap<QMessageBox::StandardButton, QString> button_texts;
    };

    virtual ~Prompter() = default;

    // Shows a modal message box; the button the user chose (Escape or closing
    // the box gives the escape button, or NoButton).
    virtual QMessageBox::StandardButton message(QWidget *parent, const Message &message) = 0;
    // File dialogs: the chosen path, or empty when cancelled. selected_filter
    // (may be null) passes the filter in and the chosen one out.
    virtual QString open_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selected_filter = nullptr) = 0;
    virtual QString save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                   const QString &filter, QString *selected_filter = nullptr) = 0;
    // Several existing files at once; empty when cancelled. Unless a prompter
    // offers more, the one file of open_file_name.
    virtual QStringList open_file_names(QWidget *parent, const QString &caption, const QString &dir,
                                        const QString &filter)
    {
        const QString path = open_file_name(parent, caption, dir, filter, nullptr);
        return path.isEmpty() ? QStringList() : QStringList{path};
    }
    // A colour, or an invalid colour when cancelled. A dialog with a title
    // of its own is Qt's own dialog, never the desktop's.
    virtual QColor color(QWidget *parent, const QColor &initial, const QString &title = QString()) = 0;
    // A font; *ok false when cancelled.
    virtual QFont font(QWidget *parent, const QFont &initial, bool *ok) = 0;
    // Runs a pop-up menu at a global position; the chosen action or null.
    virtual QAction *menu(QMenu *menu, const QPoint &global_position) = 0;
    // Runs a modal dialog; its result (QDialog::Accepted / Rejected).
    virtual int dialog(QDialog *dialog) = 0;

    // Shorthand for a message with only a text and an OK button.
    void inform(QWidget *parent, const QString &text)
    {
        Message m;
        m.text = text;
        message(parent, m);
    }
};

// The Prompter of the program: real dialogs and menus.
class WidgetPrompter : public Prompter
{
public:
    QMessageBox::StandardButton message(QWidget *parent, const Message &message) override;
    QString open_file_name(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter, QString *selected_filter) override;
    QString save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                           const QString &filter, QString *selected_filter) override;
    QStringList open_file_names(QWidget *parent, const QString &caption, const QString &dir,
                                const QString &filter) override;
    QColor color(QWidget *parent, const QColor &initial, const QString &title = QString()) override;
    QFont font(QWidget *parent, const QFont &initial, bool *ok) override;
    QAction *menu(QMenu *menu, const QPoint &global_position) override;
    int dialog(QDialog *dialog) override;
};
