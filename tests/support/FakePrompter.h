#pragma once

#include "Prompter.h"

#include <QList>
#include <QPoint>
#include <QStringList>

#include <functional>

class QAction;

// Answers every prompt from queues the test fills, and records what was asked.
// An empty queue answers with the "cancel" value of the prompt (Cancel or the
// escape button, an empty path, an invalid colour, no font, no action,
// Rejected).
class FakePrompter : public Prompter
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

    // Answers, taken in order.
    QList<QMessageBox::StandardButton> buttons;
    QStringList paths;
    QStringList filters;      // the selected filter given back with each path
    // Answers of the several-files dialog; when empty, one path of `paths`.
    QList<QStringList> path_lists;
    QList<QColor> colors;
    QList<QFont> fonts;
    // Chooses a menu's action; by default none.
    std::function<QAction *(QMenu *)> choose_action;
    QList<int> dialog_results;
    // When set, answers each dialog instead of dialog_results (it may fill
    // the dialog's fields and accept or reject it).
    std::function<int(QDialog *)> answer_dialog;

    // What was asked.
    QList<Message> messages;
    QStringList captions;     // of file dialogs
    QStringList folders;      // the start folders of the one-file dialogs
    QStringList offered_filters; // the filter each one-file dialog pre-selected
    QStringList color_titles; // of colour dialogs
    QList<QColor> color_initials;
    QList<QMenu *> menus;     // menus shown (valid only during the call)
    QStringList menu_texts;   // the action texts of the last menu shown
    QPoint menu_at;           // where the program opens the last menu shown
    int dialogs = 0;

    QStringList message_texts() const;
};
