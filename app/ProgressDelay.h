#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

class QProgressDialog;

// Work that may end at once (a reply of a service on this computer, the
// prediction maps released) shows its progress only when it is still
// running after this long: a window that shows and goes within a blink
// helps nobody.
constexpr int kProgressDelayMs = 400;
// The progress value moves on by one this often (0 to 99, then 0 again).
constexpr int kProgressStepMs = 50;

// The learner's keyboard and mouse while the program works on something the
// learner waits for (prediction data loading or released, a reply of the
// spelling service, a sign-in):
// - the keys the learner types meanwhile, into whatever window of the
//   program has the keyboard, are held, and once the work ends they are
//   delivered in order where they were typed: to the text at its caret, or
//   to the main window's text when they went to a window gone meanwhile or
//   to the progress; none is lost, and a shortcut among them runs in its
//   turn then, not while the work runs;
// - the progress shows over the window once the work has gone on for
//   kProgressDelayMs, without taking the keyboard; it takes Escape (typed in
//   any window of the program) and a click on its Cancel, and never a
//   letter, a space or Return;
// - clicks and the wheel on the program's other windows do nothing while the
//   work runs, as under a modal dialog.
// A window the program shows meanwhile to ask or tell the learner something
// (a modal message box or dialog, a menu) gets its input as usual.
class DelayedProgress : public QObject
{
    Q_OBJECT
public:
    explicit DelayedProgress(QObject *parent = nullptr);
    ~DelayedProgress() override;

    // The work for `window` begins, or goes on after a question: the keys
    // are held from now on; the progress shows after the delay. Nothing
    // changes while the keys are held already.
    void start(QWidget *window);
    // The work ends, or waits for a question to the learner: the progress
    // hides, and the keys held are delivered once the caller's part is done
    // (from the event loop, before any key typed later). A start() before
    // then goes on holding them.
    void finish();

    // The window of the progress: its clicks pass, its keys go to the text.
    void set_progress_window(QWidget *window) { progress_window_ = window; }

    bool holding() const { return holding_; }
    bool shown() const { return shown_; }

    // Makes a progress dialog of the program one that never takes the
    // keyboard: not modal (this object keeps the input from the other
    // windows), shown without activating, its Cancel out of the tab chain.
    static void prepare_dialog(QProgressDialog *dialog);

signals:
    // The delay has passed with the work on: show the progress.
    void showProgress();
    // The progress value, every kProgressStepMs while it shows.
    void progressValue(int value);
    // The work ended or paused: hide the progress.
    void hideProgress();
    // Escape while the progress shows.
    void cancelRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct HeldKey
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        quint32 scan_code;
        quint32 virtual_key;
        quint32 native_modifiers;
        QString text;
        bool auto_repeat;
        ushort count;
        QPointer<QWidget> target; // where the key went as it was typed
    };

    void show_now();
    void step();
    void deliver();
    bool in_progress_window(const QObject *object) const;
    QWidget *text_widget() const;
    // Whether the learner's input is the program's other window's now.
    bool asked_meanwhile() const;

    QTimer delay_;
    QTimer step_;
    QPointer<QWidget> window_;
    QPointer<QWidget> progress_window_;
    QPointer<QWidget> modal_at_start_;
    QList<HeldKey> held_;
    bool holding_ = false;
    bool shown_ = false;
    bool ending_ = false; // finished; the keys wait for the event loop
    int value_ = 0;
};
