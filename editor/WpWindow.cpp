#include "WpWindow.h"

#include "ExamplesWidget.h"
#include "ScreenPlacement.h"
#include "WpWidget.h"

#include <QFontMetrics>
#include <QKeyEvent>

WpWindow::WpWindow(QWidget *main_window)
    // A tool window's decorations: a title and a close button, nothing to
    // maximise or minimise it with.
    : QMainWindow(main_window, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                                   | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("wpWindow"));
    setAccessibleName(tr("Word prediction"));
    setWindowTitle(tr("Word Prediction"));
    // Typing goes on in the editor while the window is shown, and after a
    // candidate is clicked: the window never takes the keyboard (a click
    // would give it to the window, and the next keys would be lost there).
    setAttribute(Qt::WA_ShowWithoutActivating);
    setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    setFocusPolicy(Qt::NoFocus);
    // Some window managers (openbox) give a utility window, which Qt::Tool
    // asks for, every button of a main window.
    offer_no_minimise_or_maximise(this);
}

int WpWindow::title_width() const
{
    // Window managers draw the title in a bold face of about the program's
    // size, between the window's icon and its close button, each about as
    // wide as the title bar is high.
    QFont bold = font();
    bold.setBold(true);
    const QFontMetrics metrics(bold);
    const int bar = metrics.height() + 8;
    return metrics.horizontalAdvance(windowTitle()) + 3 * bar;
}

void WpWindow::set_widget(WpWidget *widget)
{
    widget_ = widget;
    setCentralWidget(widget);
}

void WpWindow::show()
{
    if (widget_)
        widget_->reset_indices();
    QMainWindow::show();
}

void WpWindow::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange || event->type() == QEvent::WindowTitleChange)
        setMinimumWidth(title_width());
    QMainWindow::changeEvent(event);
}

void WpWindow::keyPressEvent(QKeyEvent *event)
{
    const int n = candidate_for_function_key(event->key(), event->modifiers());
    if (n >= 0 && widget_) {
        widget_->choose_candidate(n);
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void WpWindow::moveEvent(QMoveEvent *event)
{
    if (widget_)
        widget_->on_window_moved();
    QMainWindow::moveEvent(event);
}

void WpWindow::closeEvent(QCloseEvent *event)
{
    on_closed_or_hidden();
    QMainWindow::closeEvent(event);
}

void WpWindow::hideEvent(QHideEvent *event)
{
    // Not when the window manager takes it away with the minimised main
    // window: the editor hides it itself then, keeping its candidates.
    if (!event->spontaneous())
        on_closed_or_hidden();
    QMainWindow::hideEvent(event);
}

void WpWindow::on_closed_or_hidden()
{
    emit windowHidden();
    if (widget_)
        widget_->on_window_hidden();
}
