#include "CmAction.h"

#include "ImageIcon.h"
#include "OPreferences.h"
#include "SpeechClient.h"

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QCursor>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QStandardItemModel>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QToolButton>
#include <QtDebug>

namespace {

const char kIconPath[] = ":/images/mac-4";
const double kLargeDiagonal = 14.1;

QIcon row_icon(const char *file)
{
    return image_icon(QLatin1String(kIconPath) + QLatin1String(file));
}

// The menu keeps the sizes of its rows until its style changes: it measures
// them again.
void remeasure_rows(QMenu *menu)
{
    QEvent changed(QEvent::StyleChange);
    QCoreApplication::sendEvent(menu, &changed);
}

} // namespace

ElidingButton::ElidingButton(const QString &text, QWidget *parent) : QPushButton(text, parent) {}

QString ElidingButton::elided_lines(const QString &text, const QFontMetrics &metrics, int width)
{
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        line = metrics.elidedText(line, Qt::ElideRight, std::max(0, width));
    return lines.join(QLatin1Char('\n'));
}

void ElidingButton::init_option(QStyleOptionButton &option)
{
    ensurePolished();
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    int width = contents.width();
    if (!option.icon.isNull())
        width -= option.iconSize.width() + 4;
    option.text = elided_lines(option.text, fontMetrics(), width);
}

QString ElidingButton::shown_text()
{
    QStyleOptionButton option;
    init_option(option);
    return option.text;
}

void ElidingButton::resizeEvent(QResizeEvent *event)
{
    QPushButton::resizeEvent(event);
    setToolTip(shown_text() != text() ? text() : QString());
}

void ElidingButton::paintEvent(QPaintEvent *)
{
    QStyleOptionButton option;
    init_option(option);
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_PushButton, option);
}

SuggestionButton::SuggestionButton(const QString &text, QWidget *parent) : ElidingButton(text, parent) {}

DescriptionsComboBox::DescriptionsComboBox(QWidget *parent) : QComboBox(parent)
{
    setObjectName(QStringLiteral("descCombo"));
    setAccessibleName(tr("Meanings"));
}

void DescriptionsComboBox::showPopup()
{
    view()->installEventFilter(this); // once: a filter installed again moves to the front
    QComboBox::showPopup();
}

void DescriptionsComboBox::hidePopup()
{
    QComboBox::hidePopup();
    emit list_closed();
}

namespace {

// The keys that close an open list of meanings: Escape, F4 and Alt+Down as
// Qt's drop-downs have them; Left and Alt+Up, back to the row the list opened
// from with Right or Alt+Down.
bool closes_list(const QKeyEvent *key)
{
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    switch (key->key()) {
    case Qt::Key_Escape:
    case Qt::Key_F4:
    case Qt::Key_Left:
        return modifiers == Qt::NoModifier;
    case Qt::Key_Up:
    case Qt::Key_Down:
        return modifiers == Qt::AltModifier;
    default:
        return false;
    }
}

} // namespace

bool DescriptionsComboBox::eventFilter(QObject *watched, QEvent *event)
{
    // The list closes on the key press itself. Closed earlier, as Qt's
    // drop-down closes it on the shortcut check before the press, the press
    // would go on to the menu below: Escape would close the menu too, and
    // Alt+Down open the list again.
    if (watched == view()
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)
        && closes_list(static_cast<QKeyEvent *>(event))) {
        if (event->type() == QEvent::ShortcutOverride)
            event->accept(); // no shortcut: the press comes to the list
        else
            hidePopup();
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

void DescriptionsComboBox::init_option(QStyleOptionComboBox &option)
{
    ensurePolished();
    initStyleOption(&option);
    const QRect field =
        style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
    // The label is drawn a pixel in from each side of the field.
    int width = field.width() - 2;
    if (!option.currentIcon.isNull())
        width -= option.iconSize.width() + 4;
    option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, std::max(0, width));
}

QString DescriptionsComboBox::shown_text()
{
    QStyleOptionComboBox option;
    init_option(option);
    return option.currentText;
}

void DescriptionsComboBox::resizeEvent(QResizeEvent *event)
{
    QComboBox::resizeEvent(event);
    setToolTip(shown_text() != currentText() ? currentText() : QString());
}

void DescriptionsComboBox::paintEvent(QPaintEvent *)
{
    QStyleOptionComboBox option;
    init_option(option);
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    painter.drawComplexControl(QStyle::CC_ComboBox, option);
    painter.drawControl(QStyle::CE_ComboBoxLabel, option);
}

void DescriptionsComboBox::make_items_unselectable()
{
    auto *items = qobject_cast<QStandardItemModel *>(model());
    if (!items)
        return;
    for (int row = 0; row < items->rowCount(); ++row) {
        if (QStandardItem *item = items->item(row, modelColumn()))
            item->setFlags(item->flags() & ~Qt::ItemIsSelectable);
    }
}

CmAction::CmAction(const QString &text, unsigned width, const QString &description,
                   bool show_description, QMenu *menu, const EditorServices &services)
    : QWidgetAction(menu), menu_(menu), speech_(new SpeechClient(services.speech, this))
{
    build_common(text, width, false, services);
    QHBoxLayout *layout = start_layout();
    // Without a description to show, no empty box beside the text.
    if (!show_description || description.isEmpty()) {
        layout->addWidget(suggestion_button_, 0, Qt::AlignLeft);
    } else {
        layout->addWidget(suggestion_button_);
        int breaks = 0;
        QPushButton *button = description_button(description, 35, "text-align: left", breaks);
        if (breaks > 0 && small_diagonal()) {
            button->setFixedHeight(34);
            frame_->setFixedHeight(38);
        }
        layout->addWidget(button);
    }
    finish(layout);
}

CmAction::CmAction(const QString &text, unsigned width, const QStringList &descriptions, QMenu *menu,
                   const EditorServices &services)
    : QWidgetAction(menu), menu_(menu), speech_(new SpeechClient(services.speech, this))
{
    build_common(text, width, true, services);
    QStringList meanings = descriptions;
    meanings.removeAll(QString());
    if (meanings.size() > 1 && (diagonal_ == 0.0 || diagonal_ >= kLargeDiagonal)) {
        auto *combo = new DescriptionsComboBox(frame_);
        combo->setStyleSheet(QStringLiteral("QComboBox { font-size: 10pt; text-align: left } "
                                            "QComboBox::down-arrow {image: url(")
                             + QLatin1String(kIconPath) + QStringLiteral("/navigate-down.png) }"));
        for (const QString &description : qAsConst(meanings)) {
            // The list is no wider than the screen: a meaning cut short in
            // it is whole in its tool tip.
            combo->addItem(description);
            combo->setItemData(combo->count() - 1, description, Qt::ToolTipRole);
        }
        combo->make_items_unselectable();
        connect(combo, &DescriptionsComboBox::list_closed, this, &CmAction::hold_frame);
        description_widget_ = combo;
        has_combo_ = true;
        limit_meaning_width();
    } else if (!meanings.isEmpty()) {
        // On a small screen only the first of several meanings is shown.
        int breaks = 0;
        description_button(meanings.first(), 50, "font-size: 10pt; text-align: left", breaks);
        if (breaks > 0 && small_diagonal())
            frame_->setFixedHeight(38);
    }
    // A word without a meaning ("The", "This") shows no empty box.
    QHBoxLayout *layout = start_layout();
    layout->addWidget(suggestion_button_, 0, description_widget_ ? Qt::Alignment() : Qt::AlignLeft);
    if (description_widget_)
        layout->addWidget(description_widget_);
    finish(layout);
}

QPushButton *CmAction::description_button(const QString &description, int break_width,
                                          const char *large_style, int &breaks)
{
    QString shown = description;
    breaks = 0;
    if (!shown.isEmpty() && small_diagonal()) {
        shown.prepend(QLatin1Char(' '));
        breaks = break_lines(shown, break_width);
    } else if (shown.length() > kMeaningLine) {
        shown.prepend(QLatin1Char(' '));
        breaks = break_lines(shown, kMeaningLine);
    }
    auto *button = new ElidingButton(shown, frame_);
    button->setObjectName(QStringLiteral("descButton"));
    button->setAccessibleName(tr("Meaning"));
    button->setStyleSheet(diagonal_ >= kLargeDiagonal ? QString::fromLatin1(large_style)
                                                      : QStringLiteral("font-size: 8pt; text-align: left"));
    description_widget_ = button;
    limit_meaning_width();
    if (breaks > 0 && !small_diagonal()) {
        // The row grows to the lines of its meaning.
        button->ensurePolished();
        const int lines = button->fontMetrics().lineSpacing() * (breaks + 1);
        button->setFixedHeight(lines + 8);
        frame_->setFixedHeight(std::max(frame_->height(), lines + 14));
    }
    return button;
}

void CmAction::limit_meaning_width()
{
    description_widget_->ensurePolished();
    const QFontMetrics metrics = description_widget_->fontMetrics();
    int line = metrics.averageCharWidth() * kMeaningLine;
    if (!has_combo_) {
        // A broken meaning shows its lines whole, but for the last, which
        // may run on and end in "…".
        const QStringList lines = static_cast<QPushButton *>(description_widget_)->text().split(QLatin1Char('\n'));
        for (int i = 0; i + 1 < lines.size(); ++i)
            line = std::max(line, metrics.horizontalAdvance(lines.at(i)));
    }
    // Room for the box's own margins, and a list's arrow.
    widest_meaning_ = line + 40;
    description_widget_->setMaximumWidth(widest_meaning_);
}

QHBoxLayout *CmAction::start_layout()
{
    auto *layout = new QHBoxLayout(frame_);
    layout->setContentsMargins(4, 2, 10, 2);
    layout->addWidget(voice_button_);
    if (small_diagonal())
        layout->addSpacing(18);
    return layout;
}

CmAction::~CmAction()
{
    // Only this row's own registration goes; another row or window keeps its.
    if (speaking_)
        speech_->stop();
    speech_->release();
}

bool CmAction::small_diagonal() const
{
    return diagonal_ != 0.0 && diagonal_ < kLargeDiagonal;
}

void CmAction::build_common(const QString &text, unsigned width, bool suggestion_row,
                            const EditorServices &services)
{
    if (services.prefs) {
        diagonal_ = services.prefs->get_screen_diagonal();
        small_screen_ = services.prefs->is_small_screen() && diagonal_ != 0.0;
    }
    setObjectName(suggestion_row ? QStringLiteral("suggestionRow") : QStringLiteral("menuRow"));

    normal_palette_.setColor(QPalette::All, QPalette::WindowText, QColor(QStringLiteral("#DDFFD7")));
    hover_palette_.setColor(QPalette::All, QPalette::WindowText, Qt::black);

    frame_ = new QFrame(menu_);
    frame_->setObjectName(QStringLiteral("suggestionFrame"));
    frame_->setFrameStyle(QFrame::Box | QFrame::Plain);
    frame_->setLineWidth(2);
    frame_->setPalette(normal_palette_);
    frame_->setFixedHeight(36);
    if (suggestion_row)
        frame_->setStyleSheet(QStringLiteral(".QFrame {background-color: rgb(221, 255, 215);}"));
    frame_->installEventFilter(this);

    voice_on_icon_ = row_icon("/voice-on.png");
    voice_off_icon_ = row_icon("/voice-off.png");

    voice_button_ = new QToolButton();
    voice_button_->setObjectName(QStringLiteral("voiceButton"));
    voice_button_->setAccessibleName(tr("Read aloud: %1").arg(text));
    voice_button_->setIcon(voice_on_icon_);
    if (small_diagonal()) {
        voice_button_->setMinimumSize(small_screen_ ? QSize(55, 25) : QSize(40, 25));
        voice_button_->setIconSize(QSize(21, 21));
    }
    connect(voice_button_, &QToolButton::clicked, this, &CmAction::voice_text);

    suggestion_button_ = new SuggestionButton(text, frame_);
    suggestion_button_->setStyleSheet(QStringLiteral("font-size: 10pt; text-align: center;"));
    suggestion_button_->setAccessibleName(text);
    if (!suggestion_row) {
        suggestion_button_->setObjectName(QStringLiteral("suggButton1"));
        text_button_width_ = int(width * 1.43);
    } else {
        suggestion_button_->setObjectName(QStringLiteral("suggButton"));
        text_button_width_ = std::max(int(width * 1.85 + 11), small_screen_ ? 60 : 75);
    }
    suggestion_button_->setFixedWidth(text_button_width_);
    setText(text);

    connect(speech_, &SpeechClient::finished, this, &CmAction::speech_ended);
    // The menu makes a row current from the keys too: it is framed as the
    // row under the pointer is.
    connect(this, &QAction::hovered, this, &CmAction::highlight_row);
}

void CmAction::finish(QHBoxLayout *layout)
{
    layout_ = layout;
    frame_->setLayout(layout);
    connect(suggestion_button_, &QPushButton::clicked, this, &QAction::trigger);
    setDefaultWidget(frame_);
}

int CmAction::fit_width(int width)
{
    // From the sizes the row was built with, so a second fitting to a wider
    // screen gives the room back.
    suggestion_button_->setFixedWidth(text_button_width_);
    if (description_widget_)
        description_widget_->setMaximumWidth(widest_meaning_);
    frame_->ensurePolished();
    int excess = frame_->sizeHint().width() - width;

    if (excess > 0 && description_widget_) {
        const int natural = std::min(description_widget_->sizeHint().width(), widest_meaning_);
        const int narrowed = std::max(kNarrowestMeaning, natural - excess);
        if (narrowed < natural) {
            description_widget_->setMaximumWidth(narrowed);
            excess -= natural - narrowed;
        }
    }
    if (excess > 0)
        suggestion_button_->setFixedWidth(std::max(kNarrowestText, text_button_width_ - excess));
    return frame_->sizeHint().width();
}

void CmAction::fit_menu(QMenu *menu, const QRect &available)
{
    QList<CmAction *> rows;
    int widest = 0;
    const QList<QAction *> actions = menu->actions();
    for (QAction *action : actions) {
        if (auto *row = qobject_cast<CmAction *>(action)) {
            rows.append(row);
            widest = std::max(widest, row->fit_width(QWIDGETSIZE_MAX));
        }
    }
    if (rows.isEmpty())
        return;
    remeasure_rows(menu);
    // What the menu adds to its widest row: its frame and margins.
    const int frame = std::max(0, menu->sizeHint().width() - widest);
    // The menu keeps this far from the screen's edges.
    const int edge = menu->style()->pixelMetric(QStyle::PM_MenuDesktopFrameWidth, nullptr, menu);
    for (CmAction *row : qAsConst(rows))
        row->fit_width(available.width() - 2 * edge - frame);
    remeasure_rows(menu);
}

int CmAction::break_lines(QString &text, int width)
{
    const int len = text.length();
    if (width <= 16 || len <= width)
        return 0;
    auto last_before = [&text](QChar c, int at) {
        return text.lastIndexOf(c, std::min(at, int(text.length()) - 1));
    };
    const QLatin1Char blank(' ');
    int breaks = 0;
    int first = -1;  // where the first line ends in the original text
    int from = 0;    // where the second break is searched from

    int b = last_before(blank, width);
    int low = width - 16;
    int high = width;
    if (b < width - 16 && width + 8 < len) {
        b = last_before(blank, width + 8);
        low = width - 8;
        high = width + 8;
    }
    if (b > 0 && b >= low && b <= high) {
        text[b] = QLatin1Char('\n');
        text.insert(b + 1, blank);
        first = b;
        from = b + 1;
    } else {
        for (const QChar mark : {QChar(','), QChar('.'), QChar('-')}) {
            const int p = last_before(mark, width);
            if (p > 0 && p >= width - 16 && p <= width) {
                // The mark stays: the line ends after it.
                text.insert(p + 1, QStringLiteral("\n "));
                first = p + 1;
                from = p + 2;
                break;
            }
        }
    }
    if (first >= 0) {
        breaks = 1;
        if (len - first <= width + 5)
            return breaks;
    }

    const int e = from + width + 1;
    if (e >= len)
        return breaks;
    const int c = last_before(blank, e);
    if (c > 0 && c >= e - 16) {
        text[c] = QLatin1Char('\n');
        text.insert(c + 1, blank);
        ++breaks;
    }
    return breaks;
}

void CmAction::spoken_text(QString &out) const
{
    out += suggestion_button_->text();
    if (!description_widget_)
        return;
    QString meanings;
    if (has_combo_) {
        const auto *combo = static_cast<const DescriptionsComboBox *>(description_widget_);
        for (int i = 0; i < combo->count(); ++i)
            meanings += combo->itemText(i) + QStringLiteral(". ");
    } else {
        meanings = static_cast<const QPushButton *>(description_widget_)->text();
    }
    if (!meanings.isEmpty())
        out += QStringLiteral(". The meaning is: ") + meanings;
}

void CmAction::voice_text()
{
    if (speaking_) {
        speech_->stop();
        voice_button_->setIcon(voice_on_icon_);
        speaking_ = false;
        return;
    }
    QString text;
    spoken_text(text);
    if (text.isEmpty()) {
        voice_button_->setIcon(voice_on_icon_);
        qDebug() << "CmAction::voice_text - empty text";
        return;
    }
    text.replace(QLatin1Char('-'), QLatin1Char(' '));
    if (speech_->service())
        speech_->service()->stop();
    reset_other_rows();
    if (speech_->speak(text) != 0) {
        voice_button_->setIcon(voice_on_icon_);
        qDebug() << "CmAction::voice_text - failed speak_text()";
        return;
    }
    speaking_ = true;
    voice_button_->setIcon(voice_off_icon_);
}

void CmAction::speech_ended()
{
    speaking_ = false;
    voice_button_->setIcon(voice_on_icon_);
}

void CmAction::reset_other_rows()
{
    const QList<QAction *> rows = menu_->actions();
    for (QAction *action : rows) {
        auto *row = qobject_cast<CmAction *>(action);
        if (row && row != this)
            row->speech_ended();
    }
}

void CmAction::highlight_row()
{
    const QList<QAction *> rows = menu_->actions();
    for (QAction *action : rows) {
        auto *row = qobject_cast<CmAction *>(action);
        if (row && row != this)
            row->unhighlight_row();
    }
    if (!hovered_) {
        frame_->setPalette(hover_palette_);
        hovered_ = true;
    }
    // Return chooses the framed row, whether the pointer or the keys framed
    // it.
    if (menu_->activeAction() != this)
        menu_->setActiveAction(this);
}

void CmAction::hold_frame()
{
    // The list's window went from under a resting pointer: the window
    // system tells the row now under it that the pointer entered, yet the
    // learner framed another row, which Return is to choose. While the
    // list was open over the pointer, the menu was told the pointer left
    // it and dropped its current row: the framed row is current again.
    const QList<QAction *> rows = menu_->actions();
    for (QAction *action : rows) {
        if (auto *row = qobject_cast<CmAction *>(action)) {
            row->holding_ = true;
            row->held_at_ = QCursor::pos();
            if (row->hovered_ && menu_->activeAction() != row)
                menu_->setActiveAction(row);
        }
    }
}

bool CmAction::pointer_rests()
{
    if (!holding_)
        return false;
    if (QCursor::pos() == held_at_)
        return true;
    const QList<QAction *> rows = menu_->actions();
    for (QAction *action : rows) {
        if (auto *row = qobject_cast<CmAction *>(action))
            row->holding_ = false;
    }
    return false;
}

void CmAction::unhighlight_row()
{
    if (hovered_) {
        frame_->setPalette(normal_palette_);
        hovered_ = false;
    }
}

bool CmAction::eventFilter(QObject *watched, QEvent *event)
{
    if (!watched->isWidgetType())
        return QWidgetAction::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::Show:
        // A menu opens with no row framed, whatever the pointer rests on:
        // only the pointer's own move frames the row under it.
        unhighlight_row();
        holding_ = true;
        held_at_ = QCursor::pos();
        return false;
    case QEvent::Enter:
    case QEvent::HoverEnter:
    case QEvent::HoverMove:
    case QEvent::MouseMove:
        // Only the pointer's own moves: a row repainted or uncovered under
        // a resting pointer does not take the frame from the row the keys
        // chose.
        if (!pointer_rests() && frame_->rect().contains(frame_->mapFromGlobal(QCursor::pos())))
            highlight_row();
        return false;
    default:
        return false;
    }
}
