/*
 * Answers each prompt from queues the test fills beforehand and records what the program asked.
 * Each method first appends its arguments to the record lists, then takes the front of its answer
 * queue; when that queue is empty it gives the value that means the user declined.
 */
#include "FakePrompter.h"

#include <QAction>
#include <QMenu>

QMessageBox::StandardButton FakePrompter::message(QWidget *, const Message &message)
{
    messages.append(message);
    // A queued button wins even if the message does not offer it. With an empty queue, a message
    // offering Ok|Cancel answers Cancel, one offering only Ok answers Ok, and one offering neither
    // answers NoButton.
    if (!buttons.isEmpty())
        return buttons.takeFirst();
    if (message.buttons & QMessageBox::Cancel)
        return QMessageBox::Cancel;
    if (message.buttons & QMessageBox::Ok)
        return QMessageBox::Ok;
    return QMessageBox::NoButton;
}

QString FakePrompter::open_file_name(QWidget *, const QString &caption, const QString &dir,
                                     const QString &, QString *selected_filter)
{
    captions.append(caption);
    folders.append(dir);
    // The pre-selected filter is recorded before a queued one overwrites it.
    offered_filters.append(selected_filter ? *selected_filter : QString());
    // The filters queue is only taken from when the caller passes a filter pointer, so calls
    // without one leave it untouched.
    if (selected_filter && !filters.isEmpty())
        *selected_filter = filters.takeFirst();
    return paths.isEmpty() ? QString() : paths.takeFirst();
}

QStringList FakePrompter::open_file_names(QWidget *parent, const QString &caption, const QString &dir,
                                          const QString &filter)
{
    // With no queued list, the base class gives the answer, and no caption is recorded here.
    if (path_lists.isEmpty())
        return Prompter::open_file_names(parent, caption, dir, filter);
    captions.append(caption);
    return path_lists.takeFirst();
}

QString FakePrompter::save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                     const QString &filter, QString *selected_filter)
{
    // Shares every queue and record list with the open dialog.
    return open_file_name(parent, caption, dir, filter, selected_filter);
}

QColor FakePrompter::color(QWidget *, const QColor &initial, const QString &title)
{
    color_titles << title;
    color_initials << initial;
    return colors.isEmpty() ? QColor() : colors.takeFirst();
}

QFont FakePrompter::font(QWidget *, const QFont &initial, bool *ok)
{
    if (fonts.isEmpty()) {
        // Reports no choice and hands back the initial font, so the caller keeps what it had.
        if (ok)
            *ok = false;
        return initial;
    }
    if (ok)
        *ok = true;
    return fonts.takeFirst();
}

QAction *FakePrompter::menu(QMenu *menu, const QPoint &global_position)
{
    menus.append(menu);
    menu_at = global_position;
    // Cleared on each call, so only the texts of the last menu shown remain.
    menu_texts.clear();
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions)
        menu_texts.append(action->text());
    return choose_action ? choose_action(menu) : nullptr;
}

int FakePrompter::dialog(QDialog *dialog)
{
    ++dialogs;
    // When set, this callback takes precedence and dialog_results is not consumed.
    if (answer_dialog)
        return answer_dialog(dialog);
    return dialog_results.isEmpty() ? 0 : dialog_results.takeFirst();
}

QStringList FakePrompter::message_texts() const
{
    QStringList texts;
    for (const Message &m : messages)
        texts.append(m.text);
    return texts;
}
