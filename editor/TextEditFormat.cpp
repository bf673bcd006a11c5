// Character and paragraph formatting of the main window and the format
// controls that follow the text under the cursor. The formatting itself is in
// TextFormatting.

#include "TextEdit.h"

#include "OPreferences.h"
#include "Prompter.h"
#include "TextFormatting.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFontComboBox>
#include <QPixmap>
#include <QTextEdit>

// Forwards to the free function of TextFormatting, so every character format set below gets the
// same treatment: an empty selection widens to the character before the cursor, and the format for
// text typed next changes too.
void TextEdit::merge_format_on_selection(const QTextCharFormat &format)
{
    ::merge_format_on_selection(editor_, format);
}

void TextEdit::textBold()
{
    QTextCharFormat format;
    // The action's checked state is read after it has toggled, so checking it makes the text bold.
    // Only the weight is set, so merging keeps italic, family and size as they were.
    format.setFontWeight(action_bold_->isChecked() ? QFont::Bold : QFont::Normal);
    merge_format_on_selection(format);
}

void TextEdit::textItalic()
{
    QTextCharFormat format;
    format.setFontItalic(action_italic_->isChecked());
    merge_format_on_selection(format);
}

void TextEdit::textFamily(const QString &family)
{
    QTextCharFormat format;
    format.setFontFamily(family);
    merge_format_on_selection(format);
}

void TextEdit::textSize(const QString &point_size)
{
    // A size that is not a number, zero or negative changes nothing. For example, "12" gives 12
    // points, while "abc" or "0" returns early.
    bool ok = false;
    const qreal size = point_size.toDouble(&ok);
    if (!ok || size <= 0)
        return;
    QTextCharFormat format;
    format.setFontPointSize(size);
    merge_format_on_selection(format);
}

void TextEdit::textStyle(int style_index)
{
    // Index 0 takes the paragraph out of its list; any other index picks a list style through
    // list_style_for_index.
    apply_list_style(editor_->textCursor(), style_index);
}

void TextEdit::textAlign(QAction *action)
{
    // Nothing happens on a small screen, or while there is no alignment group.
    if (small_screen_ || !alignment_group_)
        return;
    // The action's place in the group picks the alignment: 0 left, 1 centre, 2 right, and any
    // other place justify. An action that is not in the group gives -1 and is ignored.
    const int index = alignment_group_->actions().indexOf(action);
    if (index >= 0)
        editor_->setAlignment(alignment_of_index(index));
}

void TextEdit::on_textColor()
{
    // An invalid colour from the prompter leaves the text and the colour icon as they were.
    const QColor color = prompter_->color(this, editor_->textColor());
    if (!color.isValid())
        return;
    QTextCharFormat format;
    format.setForeground(QBrush(color, Qt::SolidPattern));
    merge_format_on_selection(format);
    // The colour icon is updated here directly, from the chosen colour.
    color_changed(color);
}

void TextEdit::currentCharFormatChanged(const QTextCharFormat &format)
{
    font_changed(format.font());
    color_changed(format.foreground().color());
}

void TextEdit::cursorPositionChanged()
{
    check_alignment_action();
}

void TextEdit::font_changed(const QFont &font)
{
    if (combo_font_ && combo_size_) {
        // Matching is exact and case-sensitive. A family or size the combos do not list leaves
        // them at their previous entry. The size is compared as the whole number pointSize()
        // returns.
        const int family = combo_font_->findText(font.family(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (family >= 0)
            combo_font_->setCurrentIndex(family);
        const int size = combo_size_->findText(QString::number(font.pointSize()),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (size >= 0)
            combo_size_->setCurrentIndex(size);
    }
    // Any weight above Normal, such as DemiBold, counts as bold. Any style other than normal,
    // oblique included, counts as italic.
    action_bold_->setChecked(font.weight() > QFont::Normal);
    action_italic_->setChecked(font.style() != QFont::StyleNormal);
}

void TextEdit::color_changed(const QColor &color)
{
    // The colour is kept even when there is no colour action to show it.
    text_color_ = color;
    if (action_text_color_) {
        // The icon is an 18 by 18 swatch filled with the colour.
        QPixmap pixmap(18, 18);
        pixmap.fill(color);
        action_text_color_->setIcon(pixmap);
    }
}

void TextEdit::check_alignment_action()
{
    if (!alignment_group_)
        return;
    // alignment_index tests left first, so the action that gets checked follows its order.
    const int index = alignment_index(editor_->alignment());
    if (index >= 0)
        alignment_group_->actions().at(index)->setChecked(true);
}

void TextEdit::set_starting_font()
{
    QString family = prefs_->get_edit_font();
    // An empty preference falls back to Arial, and likewise to "12" below. The fallback is stored
    // only when the combo lists it. Otherwise it serves this run only, and the preference stays
    // empty.
    if (family.isEmpty()) {
        family = QStringLiteral("Arial");
        if (combo_font_ && combo_font_->findText(family, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            prefs_->set_edit_font(family);
            prefs_->sync();
        }
    }
    QString size = prefs_->get_edit_font_size();
    if (size.isEmpty()) {
        size = QStringLiteral("12");
        if (combo_size_ && combo_size_->findText(size, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
            prefs_->set_edit_font_size(size);
            prefs_->sync();
        }
    }
    bool ok = false;
    // A stored size that is not a positive whole number, such as "10.5" or "0", becomes 12 points.
    int points = size.toInt(&ok);
    if (!ok || points <= 0)
        points = 12;
    QFont font(family, points, QFont::Normal, false);
    editor_->setFont(font);
    // The document's default font is set as well as the widget's, so text without a font of its
    // own also takes it.
    editor_->document()->setDefaultFont(font);
    // The combos, bold and italic actions, colour icon and alignment action are then refreshed
    // from the editor's state.
    font_changed(editor_->font());
    color_changed(editor_->textColor());
    check_alignment_action();
}
