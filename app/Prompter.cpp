/*
 * WidgetPrompter answers each Prompter request with the matching modal Qt dialog or menu, passing
 * the arguments on and returning what Qt gives back. Only message() builds its box itself,
 * applying every field of the Message before running it.
 */
#include "Prompter.h"

#include <QColorDialog>
#include <QFileDialog>
#include <QFontDialog>
#include <QMenu>
#include <QPushButton>

QMessageBox::StandardButton WidgetPrompter::message(QWidget *parent, const Message &message)
{
    QMessageBox box(message.icon, message.title, message.text, message.buttons, parent);
    if (message.sheet) {
        // Qt::Sheet together with window modality blocks only the parent window, not the whole
        // application.
        box.setWindowFlags(box.windowFlags() | Qt::Sheet);
        box.setWindowModality(Qt::WindowModal);
    }
    for (auto it = message.button_texts.begin(); it != message.button_texts.end(); ++it) {
        // box.button() is null for a button not among message.buttons, so texts for absent buttons
        // are skipped.
        if (QAbstractButton *button = box.button(it.key()))
            button->setText(it.value());
    }
    if (message.default_button != QMessageBox::NoButton)
        box.setDefaultButton(message.default_button);
    if (!message.details.isEmpty())
        box.setDetailedText(message.details);
    box.exec();
    // clickedButton() holds the button Escape or closing chose, so the result follows the header's
    // rule.
    return box.standardButton(box.clickedButton());
}

QString WidgetPrompter::open_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter, QString *selected_filter)
{
    return QFileDialog::getOpenFileName(parent, caption, dir, filter, selected_filter);
}

QStringList WidgetPrompter::open_file_names(QWidget *parent, const QString &caption, const QString &dir,
                                           const QString &filter)
{
    // Overrides the base's fallback of one file, so several can be picked.
    return QFileDialog::getOpenFileNames(parent, caption, dir, filter);
}

QString WidgetPrompter::save_file_name(QWidget *parent, const QString &caption, const QString &dir,
                                       const QString &filter, QString *selected_filter)
{
    return QFileDialog::getSaveFileName(parent, caption, dir, filter, selected_filter);
}

QColor WidgetPrompter::color(QWidget *parent, const QColor &initial, const QString &title)
{
    // An empty title keeps getColor's default title and lets the platform's own dialog show.
    if (!title.isEmpty())
        return QColorDialog::getColor(initial, parent, title, QColorDialog::DontUseNativeDialog);
    return QColorDialog::getColor(initial, parent);
}

QFont WidgetPrompter::font(QWidget *parent, const QFont &initial, bool *ok)
{
    return QFontDialog::getFont(ok, initial, parent);
}

QAction *WidgetPrompter::menu(QMenu *menu, const QPoint &global_position)
{
    return menu->exec(global_position);
}

int WidgetPrompter::dialog(QDialog *dialog)
{
    return dialog->exec();
}
