/*
 * One row of the candidate list: a function-key label, the candidate word and a button that opens
 * the word's descriptions beside the row. The frame filters its own events: a press chooses the
 * row, entering activates it, and leaving hides the descriptions and stops speech. Activation and
 * choice reach the owner WpWidget by the row's index. set_text looks the word up in the
 * descriptions repository and fills the examples widget. The button turns on only while the row is
 * active and has descriptions.
 */
#include "WordFrame.h"

#include "ExamplesRepo.h"
#include "ExamplesWidget.h"
#include "ImageIcon.h"
#include "OPreferences.h"
#include "ScreenPlacement.h"
#include "WpWidget.h"

#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// A single space marks an empty row; set_text and the description button test for it.
const QString kBlank = QStringLiteral(" ");
const QColor kRowColor(221, 255, 215);

} // namespace

WordFrame::WordFrame(int index, WpWidget *owner, OPreferences *preferences,
                     const ExamplesRepo *descriptions)
    : index_(index), owner_(owner), descriptions_(descriptions), preferences_(preferences)
{
    setObjectName(QStringLiteral("frame%1").arg(index));
    setAccessibleName(tr("Candidate %1").arg(index + 1));
    setFrameStyle(QFrame::Box);
    setLineWidth(2);
    setFixedHeight(32);

    plain_palette_ = palette();
    plain_palette_.setColor(QPalette::Window, kRowColor);
    // The box line takes the row's colour, so it only shows when framed.
    plain_palette_.setColor(QPalette::WindowText, QColor(QStringLiteral("#DDFFD7")));
    // The active palette differs only in its black box line.
    active_palette_ = plain_palette_;
    active_palette_.setColor(QPalette::WindowText, Qt::black);
    setPalette(plain_palette_);
    setAutoFillBackground(true);

    key_label_ = new QLabel(QStringLiteral("F%1 ").arg(index + 1), this);
    key_label_->setObjectName(QStringLiteral("fLabel%1").arg(index));
    key_label_->setAccessibleName(tr("Key F%1").arg(index + 1));
    key_label_->setStyleSheet(QStringLiteral("font-size: 12pt; text-align: left;"));
    key_label_->setFixedWidth(24);

    word_label_ = new QLabel(kBlank, this);
    word_label_->setObjectName(QStringLiteral("suggLabel%1").arg(index));
    word_label_->setAccessibleName(tr("Candidate word %1").arg(index + 1));
    // Plain text keeps a candidate from being read as markup.
    word_label_->setTextFormat(Qt::PlainText);
    word_label_->setStyleSheet(QStringLiteral("font-size: 14pt; text-align: left;"));
    word_label_->setAutoFillBackground(true);
    {
        QPalette p = word_label_->palette();
        p.setColor(QPalette::Window, kRowColor);
        p.setColor(QPalette::WindowText, Qt::black);
        word_label_->setPalette(p);
    }

    description_button_ = new QPushButton(this);
    description_button_->setObjectName(QStringLiteral("descriptionButton%1").arg(index));
    description_button_->setAccessibleName(tr("Meanings of candidate %1").arg(index + 1));
    description_button_->setFlat(true);
    description_button_->setFixedWidth(24);
    description_button_->setIconSize(QSize(11, 11));
    // The button starts disabled; activate turns it on for a row that has descriptions.
    description_button_->setEnabled(false);
    // With no focus, a click on the button leaves keyboard focus where it was.
    description_button_->setFocusPolicy(Qt::NoFocus);
    connect(description_button_, &QPushButton::clicked, this,
            &WordFrame::on_description_button_clicked);

    layout_ = new QHBoxLayout(this);
    layout_->setObjectName(QStringLiteral("hLayout%1").arg(index));
    layout_->setContentsMargins(4, 0, 0, 2);
    layout_->addWidget(key_label_);
    layout_->addWidget(word_label_);
    layout_->addWidget(description_button_, 0, Qt::AlignRight);

    description_icon_ = image_icon(QStringLiteral(":/images/mac-4/navigate-side.png"));
    examples_widget_ = new ExamplesWidget(this);
    // A function key pressed in the examples widget chooses candidate n, which need not be this
    // row.
    connect(examples_widget_, &ExamplesWidget::functionKey, this, &WordFrame::choose_candidate);
    connect(examples_widget_, &ExamplesWidget::panelHidden, owner_, &WpWidget::stop_speech);

    // The frame watches its own events; see eventFilter.
    installEventFilter(this);
}

QString WordFrame::text() const
{
    return word_label_->text();
}

void WordFrame::set_text(const QString &text)
{
    word_label_->setText(text);
    // A blank row forgets its descriptions and possessive flag.
    if (text == kBlank) {
        examples_ = nullptr;
        possessive_ = false;
        examples_widget_->clear_labels();
        return;
    }
    if (find_descriptions(text))
        examples_widget_->show_descriptions(*examples_, possessive_, text);
    else
        examples_widget_->clear_labels();
}

bool WordFrame::find_descriptions(const QString &word)
{
    // possessive_ is reset before each lookup and set only by the lookup. An empty word, or a
    // frame without a repository, finds nothing.
    possessive_ = false;
    examples_ = descriptions_ && !word.isEmpty()
                    ? ::find_descriptions(*descriptions_, word, &possessive_)
                    : nullptr;
    return examples_ != nullptr;
}

void WordFrame::activate()
{
    // The owner is told on every call, even when the row is already active.
    owner_->prepare_activation(index_);
    // Palette and button change only when the state actually changes. A row without descriptions
    // keeps its button flat and disabled.
    if (!active_) {
        setPalette(active_palette_);
        if (examples_) {
            description_button_->setIcon(description_icon_);
            description_button_->setFlat(false);
            description_button_->setEnabled(true);
        }
    }
    active_ = true;
}

void WordFrame::deactivate()
{
    if (active_) {
        setPalette(plain_palette_);
        if (examples_) {
            description_button_->setIcon(QIcon());
            description_button_->setFlat(true);
            description_button_->setEnabled(false);
        }
    }
    active_ = false;
}

void WordFrame::choose()
{
    owner_->choose_candidate(index_);
    // After a choice the panels are hidden and the row drops its highlight.
    owner_->hide_panels();
    deactivate();
}

void WordFrame::choose_candidate(int n)
{
    owner_->choose_candidate(n);
}

void WordFrame::on_description_button_clicked()
{
    // A click on a row that is not active activates it first.
    if (!active_)
        activate();
    const QString word = text();
    // A blank or empty row, or a word without descriptions, opens nothing.
    if (word == kBlank || word.isEmpty() || !examples_)
        return;
    examples_widget_->adjustSize();
    const int w = examples_widget_->width();
    // The panel goes left only when the room on the right is narrower than the panel, the panel
    // fits left of the window, and the window is not standalone.
    const bool to_the_left = owner_->free_room() < w && w < owner_->window_x()
                             && !(preferences_ && preferences_->get_standalone_window());
    // Beside the row, on the side chosen above, but wholly on the screen.
    const QRect available = available_area_at(mapToGlobal(rect().center()), this);
    const auto place = [&] {
        const int x = to_the_left ? -examples_widget_->width() : width();
        place_window(examples_widget_, mapToGlobal(QPoint(x, 0)), available, nullptr);
    };
    // The panel is placed before show and again after it, since showing can change its size.
    place();
    examples_widget_->show();
    place();
    if (preferences_ && preferences_->get_speak_words())
        owner_->speak_text(examples_widget_->spoken_text(word));
}

bool WordFrame::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != this)
        return QFrame::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // A press or double click chooses the row and is consumed.
    case QEvent::MouseButtonDblClick:
        choose();
        return true;
    case QEvent::Enter:
        // Entering activates the row only when the reported position lies inside it.
        if (rect().contains(static_cast<QEnterEvent *>(event)->pos()))
            activate();
        break;
    case QEvent::Leave:
        // A Leave while the cursor is still over the frame, such as over a child, keeps the panel
        // open.
        if (!rect().contains(mapFromGlobal(QCursor::pos()))) {
            examples_widget_->hide();
            owner_->stop_speech();
        }
        break;
    case QEvent::Show:
        // Each show starts the row deactivated, and the event is consumed.
        deactivate();
        return true;
    default:
        break;
    }
    return QFrame::eventFilter(watched, event);
}
