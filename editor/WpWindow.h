#pragma once

#include <QMainWindow>

class WpWidget;

// The prediction window: a tool window around the candidate rows. The editor
// places it beside the caret (or leaves it where the user put it, as a
// stand-alone window) and shows it with show().
class WpWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit WpWindow(QWidget *main_window);

    // Makes widget the central widget (the window owns it from then on).
    void set_widget(WpWidget *widget);
    WpWidget *widget() const { return widget_; }
    // The width that shows the window's title whole in a window manager's
    // title bar, beside its icon and close button.
    int title_width() const;

public slots:
    // Resets the framed and spoken rows and shows the window.
    void show();

signals:
    // The window closed or was hidden: nothing is shown, nothing was
    // predicted ahead any more.
    void windowHidden();

protected:
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void moveEvent(QMoveEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void on_closed_or_hidden();

    WpWidget *widget_ = nullptr;
};
