/*
 * Fills a small stay-on-top panel with up to three plain-text meanings and reads them back for
 * speech. show_descriptions first blanks every label, then fills labels from the first onward,
 * wrapping long text through broken_lines and break_line. spoken_text stops at the first label
 * that shows nothing. F1 to F8 pressed in the panel are passed on as a candidate index and hide
 * the panel, and hiding or closing the panel emits panelHidden.
 */
#include "ExamplesWidget.h"

#include "ExamplesRepo.h"
#include "SpellingTokens.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// An unused label holds a lone blank rather than an empty string, and shows_text counts that blank
// as no text.
const QString kBlank = QStringLiteral(" ");

// Line breaks for a text of this length: at 36 when longer than 37, at 72
// when longer than 73, and so on up to `breaks` positions.
QString broken_lines(QString text, int breaks)
{
    // Each break is looked for near 36 times i, in the text as the earlier breaks left it, and a
    // break after a comma adds a character. An 80-character text with two breaks gets one near 36
    // and one near 72, while a 60-character text gets only the first, since 60 is not above 73.
    for (int i = 1; i <= breaks; ++i) {
        const int at = 36 * i;
        if (text.size() > at + 1)
            text = ExamplesWidget::break_line(text, at);
    }
    return text;
}

bool shows_text(const QLabel *label)
{
    return !label->isHidden() && !label->text().isEmpty() && label->text() != kBlank;
}

} // namespace

int candidate_for_function_key(int key, Qt::KeyboardModifiers modifiers)
{
    // The function keys have consecutive Qt::Key values, so F1 gives 0 and F8 gives 7.
    if (key < Qt::Key_F1 || key > Qt::Key_F8)
        return -1;
    // The whole modifier set is compared, so Ctrl+Shift gives -1 even though Shift is in it.
    if (modifiers != Qt::NoModifier && modifiers != Qt::ShiftModifier)
        return -1;
    return key - Qt::Key_F1;
}

ExamplesWidget::ExamplesWidget(QWidget *row)
    : QWidget(row, Qt::Window | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint)
{
    setObjectName(QStringLiteral("examplesWidget"));
    setAccessibleName(tr("Meanings"));
    setStyleSheet(QStringLiteral("background-color: #DDFFD7;"));
    // Shown beside the prediction window: the keyboard stays with the editor.
    setAttribute(Qt::WA_ShowWithoutActivating);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(9, 2, 2, 6);
    for (int i = 0; i < 3; ++i) {
        labels_[i] = new QLabel(kBlank, this);
        labels_[i]->setObjectName(QStringLiteral("meaningLabel%1").arg(i));
        labels_[i]->setAccessibleName(tr("Meaning %1").arg(i + 1));
        // Meanings are shown as they stand, never read as rich text.
        labels_[i]->setTextFormat(Qt::PlainText);
        labels_[i]->setMargin(1);
        labels_[i]->hide();
        layout_->addWidget(labels_[i]);
    }
}

QString ExamplesWidget::label_text(int i) const
{
    return i >= 0 && i < 3 ? labels_[i]->text() : QString();
}

bool ExamplesWidget::label_shown(int i) const
{
    return i >= 0 && i < 3 && !labels_[i]->isHidden();
}

void ExamplesWidget::clear_labels()
{
    for (QLabel *label : labels_) {
        label->setText(kBlank);
        label->hide();
    }
}

void ExamplesWidget::show_descriptions(const Examples &examples, bool possessive,
                                       const QString &word)
{
    clear_labels();
    int used = 0;
    if (possessive) {
        const QString stem = possessive_stem(word);
        if (!stem.isEmpty()) {
            labels_[0]->setText(broken_lines(tr("Belonging to ") + stem, 2));
            labels_[0]->show();
            used = 1;
        }
    } else {
        int longest = 0;
        // The count is kept between 0 and Examples::kMax, so a negative count shows nothing.
        const int count = qBound(0, examples.count, Examples::kMax);
        for (int i = 0; i < count; ++i) {
            longest = qMax(longest, examples.lengths[i]);
            // longest also counts the entries skipped here for having no text.
            if (examples.texts[i].isEmpty() || examples.lengths[i] == 0)
                continue;
            labels_[used]->setText(broken_lines(QString::fromUtf8(examples.texts[i]), 5));
            labels_[used]->show();
            ++used;
        }
        // When every length is under 20, the first label loses a trailing line feed and is padded
        // with blanks to 20 characters, so a 5-character meaning gets 15 blanks; leftJustified
        // never cuts a longer text.
        if (used > 0 && longest < 20) {
            QString first = labels_[0]->text();
            if (first.endsWith(QLatin1Char('\n')))
                first.chop(1);
            labels_[0]->setText(first.leftJustified(20, QLatin1Char(' ')));
        }
    }
    for (int i = used; i < 3; ++i) {
        labels_[i]->setText(kBlank);
        labels_[i]->hide();
    }
}

QString ExamplesWidget::spoken_text(const QString &word) const
{
    if (!shows_text(labels_[0]))
        return QString();
    QString text = tr("The meaning of ") + word + tr(" is ") + labels_[0]->text();
    if (shows_text(labels_[1])) {
        text += tr(" The second meaning is ") + labels_[1]->text();
        if (shows_text(labels_[2]))
            text += tr(" The third meaning is ") + labels_[2]->text();
    }
    return text;
}

// With p = 36 the search covers 20 to 36. A blank at 30 becomes the line feed and the length stays
// the same; with no blank there but a comma at 25, a line feed goes in at 26 and the text grows by
// one.
QString ExamplesWidget::break_line(const QString &text, int p)
{
    if (p <= 16 || text.size() <= p)
        return text;
    const int from = p - 16;
    QString out = text;
    const int blank = out.lastIndexOf(QLatin1Char(' '), p);
    if (blank >= from) {
        out[blank] = QLatin1Char('\n');
        return out;
    }
    // A comma or a full stop stays: the line ends after it.
    for (const QChar mark : {QLatin1Char(','), QLatin1Char('.')}) {
        const int at = out.lastIndexOf(mark, p);
        if (at >= from) {
            out.insert(at + 1, QLatin1Char('\n'));
            return out;
        }
    }
    return out;
}

void ExamplesWidget::keyPressEvent(QKeyEvent *event)
{
    // The hide() below emits panelHidden through hideEvent, after functionKey.
    const int n = candidate_for_function_key(event->key(), event->modifiers());
    if (n < 0) {
        QWidget::keyPressEvent(event);
        return;
    }
    emit functionKey(n);
    hide();
    event->accept();
}

void ExamplesWidget::closeEvent(QCloseEvent *event)
{
    emit panelHidden();
    QWidget::closeEvent(event);
}

void ExamplesWidget::hideEvent(QHideEvent *event)
{
    emit panelHidden();
    QWidget::hideEvent(event);
}
