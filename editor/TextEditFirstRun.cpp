// First run and notices of the main window.

#include "TextEdit.h"

#include <QDebug>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>

void TextEdit::on_font_layout_and_color_timer()
{
    font_layout_timer_->stop();
    qDebug() << "TextEdit::on_font_layout_and_color_timer - entered";
    // Moving the cursor into the text and back makes the editor take up the
    // format at the start of the text.
    if (!editor_->document()->isEmpty()) {
        QTextCursor cursor = editor_->textCursor();
        cursor.setPosition(1);
        editor_->setTextCursor(cursor);
        cursor.setPosition(0);
        editor_->setTextCursor(cursor);
    }
    qDebug() << "TextEdit::on_font_layout_and_color_timer - exited";
}
