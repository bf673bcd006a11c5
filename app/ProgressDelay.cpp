#include "ProgressDelay.h"

#include <QApplication>
#include <QDebug>
#include <QKeyEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QWidget>
#include <QWindow>

DelayedProgress::DelayedProgress(QObject *parent) : QObject(parent)
{
    delay_.setSingleShot(true);
    delay_.setTimerType(Qt::PreciseTimer);
    delay_.setInterval(kProgressDelayMs);
    connect(&delay_, &QTimer::timeout, this, &DelayedProgress::show_now);
    step_.setInterval(kProgressStepMs);
    connect(&step_, &QTimer::timeout, this, &DelayedProgress::step);
}

DelayedProgress::~DelayedProgress()
{
    if (holding_)
        qApp->removeEventFilter(this);
}

void DelayedProgress::prepare_dialog(QProgressDialog *dialog)
{
    // A modal window would have the keys typed into the main window dropped
    // by the toolkit before anybody sees them; the keyboard stays where the
    // learner has it, and this object holds the keys.
    dialog->setWindowModality(Qt::NonModal);
    dialog->setAttribute(Qt::WA_ShowWithoutActivating);
    dialog->setWindowFlag(Qt::WindowDoesNotAcceptFocus);
    const QList<QPushButton *> buttons = dialog->findChildren<QPushButton *>();
    for (QPushButton *button : buttons)
        button->setFocusPolicy(Qt::NoFocus);
}

void DelayedProgress::start(QWidget *window)
{
    if (window)
        window_ = window;
    if (holding_ && !ending_)
        return;
    if (!holding_) {
        holding_ = true;
        modal_at_start_ = QApplication::activeModalWidget();
        qApp->installEventFilter(this);
    }
    // Started again before the keys of the last part were delivered: they
    // wait for the end of this part.
    ending_ = false;
    value_ = 0;
    delay_.start();
}

void DelayedProgress::finish()
{
    delay_.stop();
    step_.stop();
    shown_ = false;
    value_ = 0;
    emit hideProgress();
    if (!holding_ || ending_)
        return;
    ending_ = true;
    // After the caller has done with the work's result (a reply applied to
    // the text), and before any key still on its way: those are held too.
    QTimer::singleShot(0, this, &DelayedProgress::deliver);
}

void DelayedProgress::show_now()
{
    if (!holding_ || ending_)
        return;
    shown_ = true;
    value_ = 0;
    emit showProgress();
    step_.start();
}

void DelayedProgress::step()
{
    value_ = (value_ + 1) % 100;
    emit progressValue(value_);
}

bool DelayedProgress::in_progress_window(const QObject *object) const
{
    if (!progress_window_ || !object)
        return false;
    if (object->isWindowType())
        return object == progress_window_->windowHandle();
    if (!object->isWidgetType())
        return false;
    return static_cast<const QWidget *>(object)->window() == progress_window_;
}

QWidget *DelayedProgress::text_widget() const
{
    if (!window_)
        return nullptr;
    return window_->focusWidget() ? window_->focusWidget() : window_.data();
}

bool DelayedProgress::asked_meanwhile() const
{
    QWidget *modal = QApplication::activeModalWidget();
    return (modal && modal != modal_at_start_ && modal != progress_window_)
           || QApplication::activePopupWidget();
}

bool DelayedProgress::eventFilter(QObject *watched, QEvent *event)
{
    if (!holding_)
        return false;
    switch (event->type()) {
    case QEvent::ShortcutOverride:
        // Taken as a key of the widget: no shortcut or menu runs now, and
        // the key comes as a key press, held below (delivered, it goes
        // through the shortcuts then).
        if (asked_meanwhile())
            return false;
        event->accept();
        return true;
    case QEvent::KeyPress: {
        // As the window system delivers it, to the window with the keyboard
        // (the releases go on: they type nothing).
        if (!watched->isWindowType() || !event->spontaneous() || asked_meanwhile())
            return false;
        const auto *key = static_cast<const QKeyEvent *>(event);
        if (key->key() == Qt::Key_Escape && shown_) {
            if (!key->isAutoRepeat())
                emit cancelRequested();
            return true;
        }
        QWidget *target = QApplication::focusWidget();
        if (in_progress_window(target))
            target = nullptr;
        held_.append({key->key(), key->modifiers(), key->nativeScanCode(), key->nativeVirtualKey(),
                      key->nativeModifiers(), key->text(), key->isAutoRepeat(), ushort(key->count()), target});
        return true;
    }
    // A release goes on, as a key's does: its press may have come before
    // the work began (the click that started it), and a press left without
    // its release keeps the pointer grabbed by that widget afterwards.
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        // Once the work has ended the pointer is the learner's again at
        // once; only the keys wait for their turn.
        return !ending_ && watched->isWindowType() && !in_progress_window(watched)
               && !asked_meanwhile();
    default:
        return false;
    }
}

void DelayedProgress::deliver()
{
    if (!ending_)
        return; // started again meanwhile
    ending_ = false;
    holding_ = false;
    qApp->removeEventFilter(this);
    const QList<HeldKey> keys = held_;
    held_.clear();
    for (const HeldKey &key : keys) {
        // A window gone or hidden meanwhile (the sign-in dialog): the text.
        QWidget *target = key.target;
        if (!target || !target->isVisible())
            target = text_widget();
        if (!target) {
            qWarning() << "DelayedProgress - no window for a key typed while the program worked";
            continue;
        }
        for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key.key, key.modifiers, key.scan_code, key.virtual_key,
                            key.native_modifiers, key.text, key.auto_repeat, key.count);
            QCoreApplication::sendEvent(target, &event);
        }
    }
}
