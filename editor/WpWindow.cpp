#include "WpWindow.h"

#include "ExamplesWidget.h"
#include "WpWidget.h"

#include <QKeyEvent>

WpWindow::WpWindow(QWidget *main_window) : QMainWindow(main_window, Qt::Tool)
{
    setObjectName(QStringLiteral("wpWindow"));
    setAccessibleName(tr("Word prediction"));
    setWindowTitle(tr("Word Prediction"));
    // Typing goes on in the editor while the window is shown.
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
}

void WpWindow::set_widget(WpWidget *widget)
{
    widget_ = widget;
    setCentralWidget(widget);
}

void WpWindow::show()
{
    emit aboutToShow();
    if (widget_)
        widget_->reset_indices();
    QMainWindow::show();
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
    on_closed_or_hidden();
    QMainWindow::hideEvent(event);
}

void WpWindow::on_closed_or_hidden()
{
    emit windowHidden();
    if (widget_)
        widget_->on_window_hidden();
}
