/*
 * Shows the descriptions of one word in a small stay-on-top window that never takes the keyboard,
 * and reads them aloud while the pointer is over it. update_for_word looks the word up in the
 * repository, and fill_labels fills a title and up to three description labels, wrapping long
 * texts with wrap_text. spoken_text builds a sentence from the visible labels; the window's own
 * event filter starts it on Enter and stops it on Leave. Hiding or closing tells the host editor
 * the window is gone and stops speech.
 */
#include "DescriptionsWindow.h"

#include "ExamplesRepo.h"
#include "OPreferences.h"
#include "SpeechClient.h"

#include <QCursor>
#include <QDebug>
#include <QEnterEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Descriptions longer than this many characters are wrapped at kWrapWidth.
constexpr int kWrapWidth = 40;
// When every description is shorter than this, the first label is padded with blanks to this many
// characters.
constexpr int kPadWidth = 20;

// Only texts longer than kWrapWidth + 1, that is 42 characters or more, are wrapped.
QString wrapped(QString text)
{
    if (text.size() > kWrapWidth + 1)
        wrap_text(text, kWrapWidth);
    return text;
}

// The character at p becomes a line break and a blank follows it, so the string grows by one: "ab
// cd" broken at 2 gives "ab\n cd".
void break_at(QString &s, int p)
{
    s[p] = QLatin1Char('\n');
    s.insert(p + 1, QLatin1Char(' '));
}

} // namespace

const QString DescriptionsWindow::kBlank = QStringLiteral(" ");
const QString DescriptionsWindow::kNoResults = QStringLiteral("No results were found");

// Makes at most two breaks and returns whether it made any. Widths of 16 or less, and texts no
// longer than the width, are left alone.
bool wrap_text(QString &s, int w)
{
    const int L = s.size();
    if (w <= 16 || L <= w)
        return false;
    bool broke = false;

    // First break: a blank near the width, looking up to 8 further when the
    // nearest is far back; else a comma, a full stop or a hyphen.
    int p = -1;
    int b = s.lastIndexOf(QLatin1Char(' '), w);
    int d = 0;
    // A blank more than 16 before the width is too far back, so the search moves 8 further. With w
    // 40, a blank at 20 triggers a search from 48 when the text is longer than 48.
    if (b > 0 && b < w - 16) {
        d = 8;
        if (w + 8 < L)
            b = s.lastIndexOf(QLatin1Char(' '), w + 8);
    }
    // The blank is taken only within 16 of the width it was searched from: 24 to 40 for w 40, or
    // 32 to 48 after the shift.
    if (b > 0 && w + d - 16 <= b && b <= w + d) {
        p = b;
    } else {
        for (const char c : {',', '.', '-'}) {
            const int q = s.lastIndexOf(QLatin1Char(c), w);
            if (q > 0 && w - 16 <= q && q <= w) {
                p = q;
                break;
            }
        }
    }
    if (p >= 0) {
        break_at(s, p);
        broke = true;
        // If what follows the first break fits within the width plus 5, one break is enough.
        if (L - p <= w + 5)
            return true;
    }

    // Second break: blanks only.
    const int t = p + w + 2;
    if (t >= L)
        return broke;
    b = s.lastIndexOf(QLatin1Char(' '), t);
    if (b > 0 && b < t - 16 && t + 8 < L)
        b = s.lastIndexOf(QLatin1Char(' '), t + 8);
    if (b > 0 && t - 16 <= b && b <= t) {
        break_at(s, b);
        broke = true;
    }
    return broke;
}

// Starts at the word's left edge, half a line below the caret, and keeps clear of the right edge.
// With desktop 1920, window 400 and margin 80, x 1500 leaves room -60 and becomes 1440, while x
// 1400 leaves 40 and moves back half a width to 1200.
QPoint descriptions_window_position(const QPoint &caret_corner, int line_height, int word_width,
                                    int window_width, int desktop_width, bool small_screen)
{
    int x = caret_corner.x() - word_width;
    const int y = caret_corner.y() + line_height / 2;
    const int margin = small_screen ? 50 : 80;
    if (x > desktop_width - margin)
        x = desktop_width - margin;
    const int room = desktop_width - window_width - margin - x;
    if (room < 0)
        x += room;
    else if (x < 0)
        x = margin;
    else if (room < 30)
        x -= (2 * window_width) / 3;
    else if (room < 100)
        x -= window_width / 2;
    return QPoint(x, y);
}

DescriptionsWindow::DescriptionsWindow(DescriptionsHost *editor, const ExamplesRepo *repo,
                                       OPreferences *prefs, OSpeech *speech, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowStaysOnTopHint
                          | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint),
      speech_(new SpeechClient(speech, this)),
      prefs_(prefs),
      repo_(repo),
      editor_(editor)
{
    setObjectName(QStringLiteral("descriptionsWindow"));
    setAccessibleName(tr("Descriptions"));
    setStyleSheet(QStringLiteral("background-color: rgb(231, 255, 235);"));
    // The user goes on typing in the editor while it shows, also after a
    // click on it (to hear it): it never takes the keyboard.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    installEventFilter(this);

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(3, 2, 2, 3);
    title_label_ = new QLabel(kBlank, this);
    title_label_->setObjectName(QStringLiteral("descriptionsTitle"));
    title_label_->setAccessibleName(tr("Word"));
    title_label_->setMargin(1);
    title_label_->setAlignment(Qt::AlignHCenter);
    title_label_->setStyleSheet(QStringLiteral(
        "background-color: rgb(231, 255, 225); font-size: 14pt; text-align: center"));
    layout_->addWidget(title_label_);
    for (int i = 0; i < 3; ++i) {
        QLabel *label = new QLabel(kBlank, this);
        label->setObjectName(QStringLiteral("description%1").arg(i + 1));
        label->setAccessibleName(tr("Description %1").arg(i + 1));
        label->setMargin(1);
        label->setStyleSheet(QStringLiteral(
            "background-color: rgb(221, 255, 225); font-size: 12pt; text-align: left"));
        label->hide();
        layout_->addWidget(label);
        description_labels_[i] = label;
    }
}

DescriptionsWindow::~DescriptionsWindow()
{
    // Only this window's own registration and speech.
    speech_->stop();
    speech_->release();
}

bool DescriptionsWindow::muted() const
{
    return prefs_ && prefs_->get_descriptions_mute();
}

bool DescriptionsWindow::is_speaking() const
{
    return speech_->speaking();
}

void DescriptionsWindow::update_for_word(const QString &word)
{
    bool possessive = false;
    QString stem;
    const Examples *found = repo_ ? find_descriptions(*repo_, word, &possessive, &stem) : nullptr;
    fill_labels(found, possessive, word, stem);
}

void DescriptionsWindow::fill_labels(const Examples *examples, bool possessive, const QString &word,
                                     const QString &stem)
{
    title_label_->setText(word);
    // Every label is reset first, so nothing of the previous word stays shown.
    for (QLabel *label : description_labels_) {
        label->setText(kBlank);
        label->hide();
    }
    QLabel *first = description_labels_[0];
    if (!examples) {
        first->setText(kNoResults);
        first->show();
        return;
    }
    // A possessive shows only "Belonging to" and its stem, or nothing at all when the stem is
    // empty.
    if (possessive) {
        if (!stem.isEmpty()) {
            first->setText(wrapped(QStringLiteral("Belonging to ") + stem));
            first->show();
        }
        return;
    }
    int longest = 0;
    // Each entry keeps its own label index, so a skipped empty entry leaves its label hidden.
    for (int i = 0; i < examples->count && i < Examples::kMax; ++i) {
        if (examples->texts[i].isEmpty() || examples->lengths[i] == 0)
            continue;
        description_labels_[i]->setText(wrapped(QString::fromUtf8(examples->texts[i])));
        description_labels_[i]->show();
        longest = qMax(longest, examples->lengths[i]);
    }
    // Short descriptions only: the window is not narrower than about twenty
    // characters.
    if (examples->count > 0 && longest < kPadWidth) {
        QString text = first->text();
        const int n = kPadWidth - text.size();
        if (n > 0 && text.endsWith(QLatin1Char('\n')))
            text.chop(1);
        if (n > 0)
            text += QString(n, QLatin1Char(' '));
        first->setText(text);
    }
}

QString DescriptionsWindow::spoken_text() const
{
    const QString word = title_label_->text();
    if (word.isEmpty() || word == kBlank)
        return QString();
    const QString first = description_labels_[0]->text();
    if (first == kNoResults)
        return QStringLiteral("For the word: ") + word + QLatin1Char(' ') + kNoResults;
    auto has_text = [this](int i) {
        const QString text = description_labels_[i]->text();
        return description_labels_[i]->isVisibleTo(this) && !text.isEmpty() && text != kBlank;
    };
    QString text = QStringLiteral("The meaning of ") + word + QStringLiteral(" is ") + first;
    if (has_text(1)) {
        text += QStringLiteral(" The second meaning is ") + description_labels_[1]->text();
        if (has_text(2))
            text += QStringLiteral(" The third meaning is ") + description_labels_[2]->text();
    }
    return text;
}

void DescriptionsWindow::speak_active_index_text()
{
    if (muted())
        return;
    const QString text = spoken_text();
    if (text.isEmpty() || text.startsWith(QLatin1Char(' '))) {
        qDebug() << "Descriptions_Window::speak_active_index_text - empty text";
        return;
    }
    if (speech_->speak(text) == -1)
        qCritical() << "Descriptions_Window::speak_active_index_text - failed set_speech_end_callback() or speak_text()";
}

void DescriptionsWindow::stop_speaking()
{
    if (!muted())
        speech_->stop();
}

void DescriptionsWindow::on_cursor_position_changed()
{
    if (editor_)
        editor_->hide_descriptions();
}

bool DescriptionsWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this) {
        if (event->type() == QEvent::Enter) {
            const auto *enter = dynamic_cast<QEnterEvent *>(event);
            // The point comes from the enter event when it is one, and otherwise from the cursor.
            // Speech starts only if the point lies inside the window.
            const QPoint global = enter ? enter->globalPos() : QCursor::pos();
            if (rect().contains(mapFromGlobal(global)))
                speak_active_index_text();
        } else if (event->type() == QEvent::Leave) {
            if (!rect().contains(mapFromGlobal(QCursor::pos())))
                stop_speaking();
        }
    }
    return false;
}

// Shared by hide and close, so either way the host learns the window is gone and speech stops.
void DescriptionsWindow::gone()
{
    if (editor_)
        editor_->set_descriptions_shown(false);
    stop_speaking();
}

void DescriptionsWindow::closeEvent(QCloseEvent *event)
{
    gone();
    QWidget::closeEvent(event);
}

void DescriptionsWindow::hideEvent(QHideEvent *event)
{
    gone();
    QWidget::hideEvent(event);
}
