// What can take the keyboard from the learner, on a real X server (Xvfb)
// under a window manager (openbox, QUILLORY_TEST_WM=openbox) or under none:
// the dialogs, message boxes and progress of the program (also those that
// show and go at once), the prediction window clicked, the suggestion menu
// and its list of meanings, reading aloud and reading mode, the
// descriptions window, and the function keys pressed in another
// application. After each (while reading, as it reads), the learner clicks
// in the text and types, through the X server (xdotool, XTEST) as a person
// does: the keys land at the caret, the text is exactly what was typed, and
// the main window is Qt's focus window. The real main window with the real
// dialogs, menus and message boxes, its prediction switch over small maps
// of the test's own, the real function-key hook on X11, and the real local
// spelling service on loopback, which answers within a blink.
#include "../prediction/PredictionFixtures.h"
#include "../ranking/FakeTables.h"
#include "CmAction.h"
#include "CmTextEdit.h"
#include "DescriptionsWindow.h"
#include "DocumentMarks.h"
#include "ExamplesRepo.h"
#include "FKeyHelperApp.h"
#include "FKeyHook.h"
#include "FakeSpeechEngine.h"
#include "LocalSpellingService.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "PredictionSwitch.h"
#include "PredictionTyping.h"
#include "ProgressDelay.h"
#include "Prompter.h"
#include "ReadingController.h"
#include "TestServices.h"
#include "AudioSink.h"
#include "TextEdit.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"
#include "WindowActivation.h"
#include "WordFrame.h"
#include "WpWidget.h"
#include "WpWindow.h"
#include "X11FKeyPlatform.h"
#include "X11KeyboardReturn.h"
#include "X11Input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDeadlineTimer>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <atomic>
#include <csignal>
#include <functional>
#include <memory>

namespace {

const QByteArray kPassword = "correct horse";
const QString kText = QStringLiteral("My freind beleived the wrold was flat.");
// The longest wait for the program, for a loaded machine; each ends early.
const int kWait = 30000;
// How long the typed keys may take to arrive: a key the program lost never
// does.
const int kKeysWait = 8000;

bool click_on(const QWidget *widget)
{
    return x11_input::click(widget->mapToGlobal(widget->rect().center()));
}

bool type_text(const QString &text)
{
    return x11_input::type_text(text, kKeysWait);
}

// Where the editor shows the position `position` of its text, on the
// screen.
QPoint screen_point(const CmTextEdit *editor, int position)
{
    QTextCursor cursor(editor->document());
    cursor.setPosition(position);
    const QRect caret = editor->cursorRect(cursor);
    return editor->viewport()->mapToGlobal(caret.center());
}

// What the program shows and does while a row runs: when each progress
// dialog shows, and how long each piece of work that may show one lasts (the
// prediction switch busy, the correction button disabled for an exchange).
class WorkWatch : public QObject
{
public:
    WorkWatch() { clock_.start(); }

    void watch_switch(PredictionSwitch *prediction)
    {
        connect(prediction, &PredictionSwitch::busyChanged, this, [this](bool busy) {
            if (busy)
                started_ = clock_.elapsed();
            else
                spans_.append({started_, clock_.elapsed()});
        });
    }

    // A piece of work over before kProgressDelayMs showed no progress.
    QString quick_work_with_progress() const
    {
        for (const auto &span : spans_) {
            if (span.second - span.first >= kProgressDelayMs)
                continue;
            for (qint64 shown : shows_) {
                if (shown >= span.first && shown <= span.second)
                    return QStringLiteral("a progress showed at %1 ms during work from %2 to %3 ms")
                        .arg(shown).arg(span.first).arg(span.second);
            }
        }
        return QString();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<QProgressDialog *>(watched))
            shows_.append(clock_.elapsed());
        if (event->type() == QEvent::EnabledChange
            && watched->objectName() == QLatin1String("correction_button")) {
            if (!static_cast<QWidget *>(watched)->isEnabled())
                started_ = clock_.elapsed();
            else
                spans_.append({started_, clock_.elapsed()});
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer clock_;
    qint64 started_ = 0;
    QList<QPair<qint64, qint64>> spans_;
    QList<qint64> shows_;
};

// The learner's part in what the program shows and waits on (a dialog, a
// message box, a menu: the program runs it until it closes, and the test's
// own code waits under it): each step acts once its window is there, in
// turn, from within that wait. A step whose window never comes, or whose
// keys never reach the program, is noted as trouble and ends the steps; the
// window the program waits on is closed then, so the row goes on to fail
// rather than wait for ever.
class Learner : public QObject
{
public:
    Learner()
    {
        timer_.setInterval(20);
        connect(&timer_, &QTimer::timeout, this, &Learner::poll);
    }

    // `act` runs once `ready` gives a window; it returns false when the
    // learner's keys or clicks did not reach the program.
    void then(const QString &what, std::function<QWidget *()> ready, std::function<bool(QWidget *)> act)
    {
        steps_.append({what, std::move(ready), std::move(act)});
        if (!timer_.isActive()) {
            deadline_.setRemainingTime(kWait);
            timer_.start();
        }
    }

    bool done() const { return steps_.isEmpty() && !busy_; }
    QString trouble() const { return trouble_; }

private:
    struct Step
    {
        QString what;
        std::function<QWidget *()> ready;
        std::function<bool(QWidget *)> act;
    };

    void poll()
    {
        if (busy_)
            return;
        if (steps_.isEmpty()) {
            timer_.stop();
            return;
        }
        QWidget *window = steps_.first().ready();
        if (!window) {
            if (deadline_.hasExpired())
                give_up(steps_.first().what + QStringLiteral(": no such window with the keyboard"));
            return;
        }
        const Step step = steps_.takeFirst();
        busy_ = true;
        if (!step.act(window))
            give_up(step.what + QStringLiteral(": the keys never reached the program"));
        busy_ = false;
        deadline_.setRemainingTime(kWait);
    }

    void give_up(const QString &trouble)
    {
        trouble_ = trouble;
        steps_.clear();
        if (QWidget *popup = QApplication::activePopupWidget())
            popup->close();
        if (QWidget *modal = QApplication::activeModalWidget())
            modal->close();
    }

    QTimer timer_;
    QDeadlineTimer deadline_;
    QList<Step> steps_;
    bool busy_ = false;
    QString trouble_;
};

// The visible window of type T that has the keyboard (Qt's focus window).
template <class T>
QWidget *with_keyboard()
{
    const QWindow *focus = QGuiApplication::focusWindow();
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<T *>(window) && window->isVisible() && focus && window->windowHandle() == focus)
            return window;
    }
    return nullptr;
}

// The menu open on the screen (it takes the keys while it is open).
QWidget *open_menu()
{
    auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
    return menu && menu->windowHandle() && menu->windowHandle()->isExposed() ? menu : nullptr;
}

// The list of meanings open in a row of the suggestion menu.
QWidget *open_meanings()
{
    for (QWidget *widget : QApplication::allWidgets()) {
        auto *meanings = qobject_cast<DescriptionsComboBox *>(widget);
        if (meanings && meanings->view()->isVisible())
            return meanings->view();
    }
    return nullptr;
}

// The keys, each once the one before reached the program.
std::function<bool(QWidget *)> keys(const QStringList &keys)
{
    return [keys](QWidget *) { return x11_input::press_keys(keys, kKeysWait); };
}

} // namespace

// What took the keyboard before the learner clicks in the text and types.
enum class Taker {
    PredictionOn,          // the prediction button: the maps load behind a progress
    PredictionOff,         // the prediction button again: released at once
    PredictionOffSlowWm,   // the same while the window manager is slow
    ShownAndHidden,        // a progress of the program shown and hidden at once
    CorrectText,           // Correct Text: the service answers within a blink
    FKeyCorrection,        // text from another application's correction key
    FKeyReading,           // text from another application's reading key, read
    SignedIn,              // the sign-in dialog from the Account menu, then the welcome box
    SignedInWelcomeRead,   // the same on a new document: the welcome is read aloud
    SignInCancelled,       // the sign-in dialog cancelled, the close it asks for cancelled
    ServiceStopped,        // Correct Text with no service: the error box, closed with Escape
    PredictionClicked,     // a candidate of the prediction window chosen with the mouse
    MenuEscape,            // the suggestion menu from the keyboard, closed with Escape
    MenuSuggestionTaken,   // the suggestion menu from the keyboard, its first suggestion taken
    MenuMeanings,          // the list of meanings opened and closed in the suggestion menu
    ReadAloud,             // Read Aloud: the learner clicks and types while the text is read
    Descriptions,          // the descriptions window opened and clicked
    RealFKeyCorrection,    // the correction key pressed in another application
    RealFKeyReading,       // the reading key pressed there: reading mode, read aloud
    ReadingModePlay,       // in reading mode, Stop and then Play
    // Keys typed while a progress shows: they land in the text once the
    // work is over, and the work ends as the learner asked.
    TypedWhileLoading,     // the prediction button, the load slow
    TypedWhileCorrecting,  // Correct Text, the service slow to answer
    TypedWhileSigningIn,   // the sign-in, the service slow to answer
};
Q_DECLARE_METATYPE(Taker)

class TestKeysReachTheText : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void keys_reach_the_text_data();
    void keys_reach_the_text();

private:
    // Brings about what takes the keyboard, as the learner does.
    void take_keyboard(Taker taker);
    void switch_prediction(bool on, bool slow_wm = false);
    void correct_text();
    // Signs in from the Account menu (Alt+A, C) with the learner's steps
    // queued for the windows it brings.
    void sign_in(Learner &learner);
    // The suggestion menu of "freind" from the keyboard, with the keys
    // pressed in it.
    // The learner's further steps in the menu, if any, are in `then`.
    void suggestion_menu(const QStringList &keys_in_menu, Learner *then = nullptr);
    // The text selected in another application, which has the keyboard,
    // and `key` pressed there: the text comes into the editor.
    void press_in_other_application(const QString &key);
    // The text is being read (a word after the first is heard).
    void wait_for_reading();
    // Keys typed while the work of `taker` shows its progress.
    void type_during_work(Taker taker);
    QToolButton *tool_button(const char *action_name) const;

    QProcess wm_;
    bool openbox_ = false;
    // As the program has it: windows for the user take the keyboard.
    WindowActivator activator_;
    std::unique_ptr<KeyboardFocusPort> focus_port_;
    std::unique_ptr<LocalSpellingService> service_;
    QTemporaryDir maps_;
    QTemporaryDir meanings_;
    X11FKeyPlatform fkeys_;

    // The row's window and what it works on.
    std::unique_ptr<TestServices> env_;
    std::unique_ptr<OSpeech> speech_;
    WidgetPrompter prompter_;
    std::unique_ptr<WordCompletionMap> map_;
    std::unique_ptr<WpAlgo> algo_;
    ExamplesRepo descriptions_;
    TextEdit *window_ = nullptr;
    CmTextEdit *editor_ = nullptr;
    std::unique_ptr<FKeyHelperApp> other_;
    // The prediction engine's initialisation waits while this is set.
    std::atomic<bool> hold_load_{false};
};

void TestKeysReachTheText::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qRegisterMetaType<FKeyHook::CopyOutcome>();
    focus_port_ = X11KeyboardReturn::for_platform();
    activator_.set_focus_port(focus_port_.get());
    qApp->installEventFilter(&activator_);
    QVERIFY(maps_.isValid());
    QVERIFY(fixtures::write_map_sources(maps_.path()));
    // Two meanings of the first suggestion for "freind": its row in the
    // suggestion menu has a list of them.
    QVERIFY(meanings_.isValid());
    QFile meanings(meanings_.filePath(QStringLiteral("descriptions.txt")));
    QVERIFY(meanings.open(QIODevice::WriteOnly));
    meanings.write("friend A person you know well and like.\n"
                   "friend Someone who supports a cause.\n");
    meanings.close();
    service_ = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
    QVERIFY(service_->make_certificate());
    QVERIFY(service_->add_user("ann", kPassword));
    QVERIFY2(service_->start({"--spelling-budget-ms", "60000", "--descriptions", meanings.fileName()}),
             qPrintable(service_->errors()));
    openbox_ = qgetenv("QUILLORY_TEST_WM") == "openbox";
    QVERIFY2(x11_input::start_window_manager(wm_), "openbox is missing (./scripts/setup installs it)");
}

void TestKeysReachTheText::cleanupTestCase()
{
    other_.reset();
    service_.reset();
    if (wm_.state() != QProcess::NotRunning)
        ::kill(pid_t(wm_.processId()), SIGCONT);
    x11_input::stop_window_manager(wm_);
}

void TestKeysReachTheText::keys_reach_the_text_data()
{
    QTest::addColumn<Taker>("taker");
    // The learner types without a click first: the keys go where the
    // learner's own caret is, whatever the reader does with the caret.
    QTest::addColumn<bool>("no_click");
    // The rows run as two tests, each well within its time on a loaded
    // machine: QUILLORY_TEST_PART 1 (the switch, the progress, the dialogs
    // and message boxes) or 2 (the windows, menus, reading and the keys of
    // another application); all of them when it is not set.
    const QByteArray part = qgetenv("QUILLORY_TEST_PART");
    const auto row = [&part](int in_part, const char *name, Taker taker, bool no_click = false) {
        if (part.isEmpty() || part.toInt() == in_part)
            QTest::newRow(name) << taker << no_click;
    };
    row(1, "prediction on", Taker::PredictionOn);
    row(1, "prediction off", Taker::PredictionOff);
    row(1, "prediction off, the window manager slow", Taker::PredictionOffSlowWm);
    row(1, "a progress shown and hidden at once", Taker::ShownAndHidden);
    row(1, "Correct Text, a quick reply", Taker::CorrectText);
    row(1, "correction key of another application", Taker::FKeyCorrection);
    row(1, "reading key of another application", Taker::FKeyReading);
    row(1, "sign-in, signed in, the welcome box closed", Taker::SignedIn);
    row(1, "sign-in on a new document, the welcome read", Taker::SignedInWelcomeRead);
    row(1, "sign-in on a new document, typed without a click while the welcome is read",
        Taker::SignedInWelcomeRead, true);
    row(1, "sign-in cancelled, the close cancelled", Taker::SignInCancelled);
    row(1, "error box with the service stopped, Escape", Taker::ServiceStopped);
    row(1, "prediction on, typed while it loads", Taker::TypedWhileLoading);
    row(1, "Correct Text, typed while the service is slow", Taker::TypedWhileCorrecting);
    row(1, "sign-in, typed while the service is slow", Taker::TypedWhileSigningIn);
    row(2, "prediction window, a candidate clicked", Taker::PredictionClicked);
    row(2, "prediction window, a candidate clicked, typed on", Taker::PredictionClicked, true);
    row(2, "suggestion menu from the keyboard, Escape", Taker::MenuEscape);
    row(2, "suggestion menu from the keyboard, suggestion taken", Taker::MenuSuggestionTaken);
    row(2, "suggestion menu, its meanings opened and closed", Taker::MenuMeanings);
    row(2, "Read Aloud, typed while reading", Taker::ReadAloud);
    row(2, "Read Aloud, typed while reading without a click", Taker::ReadAloud, true);
    row(2, "descriptions window opened and clicked", Taker::Descriptions);
    row(2, "descriptions window opened and clicked, typed on", Taker::Descriptions, true);
    row(2, "correction key pressed in another application", Taker::RealFKeyCorrection);
    row(2, "reading key pressed in another application, typed while reading", Taker::RealFKeyReading);
    row(2, "reading mode, Stop and Play, typed while reading", Taker::ReadingModePlay);
}

void TestKeysReachTheText::switch_prediction(bool on, bool slow_wm)
{
    auto *prediction = window_->findChild<PredictionSwitch *>();
    QVERIFY(prediction);
    QVERIFY(prediction->is_on() != on);
    auto *button = window_->findChild<QToolButton *>(QStringLiteral("word_prediction_button"));
    QVERIFY(button && button->isEnabled());
    QSignalSpy finished(prediction, &PredictionSwitch::finished);
    const pid_t wm = pid_t(wm_.processId());
    // A busy desktop: the window manager hears nothing for a second over the
    // click.
    if (slow_wm) {
        QCOMPARE(::kill(wm, SIGSTOP), 0);
        // The window manager takes no part in the click.
        QVERIFY(x11_input::move_pointer(button->mapToGlobal(button->rect().center())));
        QVERIFY(x11_input::xdotool({QStringLiteral("click"), QStringLiteral("1")}));
        QTest::qWait(1000);
        QCOMPARE(::kill(wm, SIGCONT), 0);
    } else {
        QVERIFY(click_on(button));
    }
    QTRY_VERIFY_WITH_TIMEOUT(!finished.isEmpty(), kWait);
    QCOMPARE(prediction->is_on(), on);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWait);
}

void TestKeysReachTheText::correct_text()
{
    auto *button = window_->findChild<QToolButton *>(QStringLiteral("correction_button"));
    QVERIFY(button);
    QVERIFY(click_on(button));
    QTRY_COMPARE_WITH_TIMEOUT(marked_words(editor_), (QStringList{"freind", "beleived", "wrold"}), kWait);
    QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWait);
}

QToolButton *TestKeysReachTheText::tool_button(const char *action_name) const
{
    auto *action = window_->findChild<QAction *>(QLatin1String(action_name));
    if (!action)
        return nullptr;
    for (QToolBar *bar : window_->findChildren<QToolBar *>()) {
        if (auto *button = qobject_cast<QToolButton *>(bar->widgetForAction(action)))
            return button;
    }
    return nullptr;
}

void TestKeysReachTheText::sign_in(Learner &learner)
{
    // The Account menu from the keyboard, then its entry.
    QVERIFY(x11_input::press_keys({QStringLiteral("alt+a")}, kKeysWait));
    QTRY_VERIFY_WITH_TIMEOUT(open_menu(), kWait);
    // The dialog runs until the learner closes it.
    QVERIFY(x11_input::press_keys({QStringLiteral("c")}, kKeysWait));
    QTRY_VERIFY_WITH_TIMEOUT(learner.done(), kWait);
    QVERIFY2(learner.trouble().isEmpty(), qPrintable(learner.trouble()));
    QVERIFY(!QApplication::activeModalWidget());
}

void TestKeysReachTheText::suggestion_menu(const QStringList &keys_in_menu, Learner *then)
{
    correct_text();
    if (QTest::currentTestFailed())
        return;
    // The caret inside the marked word with the keys (a click on a marked
    // word opens its menu), the pointer resting elsewhere.
    QVERIFY(x11_input::click(screen_point(editor_, 0)));
    QVERIFY(x11_input::press_keys(
        {QStringLiteral("ctrl+Right"), QStringLiteral("Right"), QStringLiteral("Right")}, kKeysWait));
    QTRY_COMPARE_WITH_TIMEOUT(editor_->textCursor().position(), kText.indexOf(QLatin1String("freind")) + 2,
                              kKeysWait);
    QVERIFY(x11_input::move_pointer(window_->frameGeometry().topRight() + QPoint(40, 40)));
    Learner learner;
    learner.then(QStringLiteral("the suggestion menu"), open_menu, keys(keys_in_menu));
    QVERIFY(x11_input::press_keys({QStringLiteral("shift+F10")}, kKeysWait));
    QTRY_VERIFY_WITH_TIMEOUT(learner.done() && (!then || then->done()), kWait);
    QVERIFY2(learner.trouble().isEmpty(), qPrintable(learner.trouble()));
    if (then)
        QVERIFY2(then->trouble().isEmpty(), qPrintable(then->trouble()));
    QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activePopupWidget(), kWait);
}

void TestKeysReachTheText::press_in_other_application(const QString &key)
{
    other_ = std::make_unique<FKeyHelperApp>(FKEY_HELPER_PATH);
    QVERIFY(other_->start(kText));
    const QString id = other_->window();
    // As the learner gives it the keyboard: through the window manager when
    // there is one.
    if (openbox_)
        QVERIFY(x11_input::xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), id}));
    else
        QVERIFY(other_->focus());
    QTRY_VERIFY_WITH_TIMEOUT(!QGuiApplication::focusWindow(), kWait);
    auto *hook = qobject_cast<FKeyHook *>(dynamic_cast<QObject *>(window_->platform_hook()));
    QVERIFY(hook);
    QSignalSpy copied(hook, &FKeyHook::copyFinished);
    QVERIFY(FKeyHelperApp::key(key));
    QTRY_VERIFY_WITH_TIMEOUT(!copied.isEmpty(), kWait);
    QCOMPARE(copied.first().first().value<FKeyHook::CopyOutcome>(), FKeyHook::CopyOutcome::Delivered);
    QCOMPARE(editor_->toPlainText(), kText);
}

namespace {

// The progress of the program shown, if any.
QWidget *shown_progress()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (qobject_cast<QProgressDialog *>(window) && window->isVisible())
            return window;
    }
    return nullptr;
}

// Letters, a space and Return.
const QStringList kTypedKeys = {"a", "b", "space", "c", "d", "Return"};
const QString kTyped = QStringLiteral("ab cd\n");

} // namespace

void TestKeysReachTheText::type_during_work(Taker taker)
{
    // Where the keys land: the learner's caret.
    const int caret = taker == Taker::TypedWhileLoading ? kText.size() : 0;
    QVERIFY(x11_input::click(screen_point(editor_, caret)));
    QTRY_COMPARE_WITH_TIMEOUT(editor_->textCursor().position(), caret, kKeysWait);
    // They land at the caret once the work is over: a correction leaves it
    // at the end of the text it corrected.
    const int landing = taker == Taker::TypedWhileCorrecting ? kText.size() : caret;
    const QString expected = kText.left(landing) + kTyped + kText.mid(landing);
    // The keys, once the progress shows; then the work goes on to its end.
    Learner learner;
    bool held = false;
    const auto type_then_release = [&](QWidget *progress) {
        const bool typed = x11_input::press_keys(kTypedKeys, kKeysWait);
        held = editor_->toPlainText() == kText && progress->isVisible();
        hold_load_ = false;
        service_->pause(false);
        return typed;
    };
    auto *prediction = window_->findChild<PredictionSwitch *>();
    QVERIFY(prediction);
    QSignalSpy switched(prediction, &PredictionSwitch::finished);
    switch (taker) {
    case Taker::TypedWhileLoading: {
        hold_load_ = true;
        learner.then(QStringLiteral("the loading progress"), shown_progress, type_then_release);
        auto *button = window_->findChild<QToolButton *>(QStringLiteral("word_prediction_button"));
        QVERIFY(button);
        QVERIFY(click_on(button));
        QTRY_VERIFY_WITH_TIMEOUT(learner.done(), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(!switched.isEmpty(), kWait);
        // Space and Return pressed no Cancel: prediction is on, and the
        // button says so.
        QVERIFY(prediction->is_on());
        QTRY_COMPARE_WITH_TIMEOUT(button->accessibleDescription(), QStringLiteral("Word Prediction is on"),
                                  kWait);
        break;
    }
    case Taker::TypedWhileCorrecting: {
        QVERIFY(service_->pause(true));
        learner.then(QStringLiteral("the correction progress"), shown_progress, type_then_release);
        auto *button = window_->findChild<QToolButton *>(QStringLiteral("correction_button"));
        QVERIFY(button);
        QVERIFY(click_on(button));
        QTRY_VERIFY_WITH_TIMEOUT(learner.done(), kWait);
        // The correction went through: its words are marked.
        QTRY_COMPARE_WITH_TIMEOUT(marked_words(editor_), (QStringList{"freind", "beleived", "wrold"}), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWait);
        break;
    }
    case Taker::TypedWhileSigningIn: {
        learner.then(QStringLiteral("the sign-in dialog"), with_keyboard<QDialog>, [this](QWidget *) {
            const bool typed = type_text(QStringLiteral("ann"))
                               && x11_input::press_keys({QStringLiteral("Tab")}, kKeysWait)
                               && type_text(QString::fromLatin1(kPassword));
            // Slow from here on.
            return service_->pause(true) && typed
                   && x11_input::press_keys({QStringLiteral("Return")}, kKeysWait);
        });
        learner.then(QStringLiteral("the sign-in progress"), shown_progress, type_then_release);
        learner.then(QStringLiteral("the welcome box"), with_keyboard<QMessageBox>,
                     keys({QStringLiteral("Return")}));
        sign_in(learner);
        QCOMPARE(env_->prefs->get_username(), QStringLiteral("ann"));
        break;
    }
    default:
        QFAIL("not a row of keys typed during work");
    }
    hold_load_ = false;
    service_->pause(false);
    QVERIFY2(learner.trouble().isEmpty(), qPrintable(learner.trouble()));
    QVERIFY2(held, "the keys reached the text while the work was on");
    QTRY_COMPARE_WITH_TIMEOUT(editor_->toPlainText(), expected, kKeysWait);
    QCOMPARE(editor_->textCursor().position(), landing + kTyped.size());
    QTRY_VERIFY_WITH_TIMEOUT(!shown_progress(), kWait);
}

void TestKeysReachTheText::wait_for_reading()
{
    ReadingController *reading = window_->reading_controller();
    QTRY_VERIFY_WITH_TIMEOUT(reading->highlighted_word().selectionStart() > 0, kWait);
    QVERIFY(reading->reading());
}

void TestKeysReachTheText::take_keyboard(Taker taker)
{
    switch (taker) {
    case Taker::PredictionOn:
        switch_prediction(true);
        break;
    case Taker::PredictionOff:
    case Taker::PredictionOffSlowWm:
    case Taker::PredictionClicked:
        switch_prediction(true);
        if (QTest::currentTestFailed())
            return;
        // The learner types a little with prediction on.
        QVERIFY(x11_input::click(screen_point(editor_, kText.size())));
        QVERIFY(type_text(QStringLiteral(" The ca")));
        QTRY_COMPARE_WITH_TIMEOUT(editor_->toPlainText(), kText + QStringLiteral(" The ca"), kKeysWait);
        if (taker != Taker::PredictionClicked) {
            switch_prediction(false, taker == Taker::PredictionOffSlowWm);
            break;
        }
        {
            // The first candidate, chosen with the mouse.
            auto *candidates = window_->findChild<WpWindow *>();
            QVERIFY(candidates && candidates->widget());
            QVERIFY(QTest::qWaitForWindowExposed(candidates, kWait));
            WpWidget *rows = candidates->widget();
            QTRY_COMPARE_WITH_TIMEOUT(rows->row_text(0), QStringLiteral("car"), kWait);
            QVERIFY(x11_input::click(rows->frame(0)->mapToGlobal(rows->frame(0)->rect().center())));
            QTRY_VERIFY_WITH_TIMEOUT(editor_->toPlainText().startsWith(kText + QStringLiteral(" The car")),
                                     kWait);
        }
        break;
    case Taker::ShownAndHidden: {
        // As work that ends right after the progress showed: the dialog is
        // hidden before the window manager gave it the keyboard, which it
        // may do afterwards. Again and again.
        QProgressDialog *dialog = window_->findChild<PredictionSwitch *>()->progress_dialog();
        for (int round = 0; round < 4; ++round) {
            dialog->show();
            QCoreApplication::processEvents();
            dialog->hide();
            QTest::qWait(500);
        }
        break;
    }
    case Taker::CorrectText:
    case Taker::ServiceStopped: {
        QVERIFY(x11_input::click(screen_point(editor_, 0)));
        if (taker == Taker::CorrectText) {
            correct_text();
            break;
        }
        Learner learner;
        learner.then(QStringLiteral("the error box"), with_keyboard<QMessageBox>,
                     keys({QStringLiteral("Escape")}));
        auto *button = window_->findChild<QToolButton *>(QStringLiteral("correction_button"));
        QVERIFY(button);
        QVERIFY(click_on(button));
        QTRY_VERIFY_WITH_TIMEOUT(learner.done(), kWait);
        QVERIFY2(learner.trouble().isEmpty(), qPrintable(learner.trouble()));
        QTRY_VERIFY_WITH_TIMEOUT(button->isEnabled(), kWait);
        QVERIFY(marked_words(editor_).isEmpty());
        break;
    }
    case Taker::FKeyCorrection:
    case Taker::FKeyReading: {
        const bool spelling = taker == Taker::FKeyCorrection;
        // As the function-key integration hands the text in.
        editor_->document()->setModified(false);
        TextEdit::fkey_text_callback(kText, window_, QString(), spelling, false);
        if (spelling) {
            QTRY_COMPARE_WITH_TIMEOUT(marked_words(editor_), (QStringList{"freind", "beleived", "wrold"}),
                                      kWait);
        } else {
            QVERIFY(!window_->is_editing_mode());
            ReadingController *reading = window_->reading_controller();
            QTRY_VERIFY_WITH_TIMEOUT(!reading->highlighted_word().selectedText().isEmpty(), kWait);
            // Back to writing with the mode button.
            auto *mode = window_->findChild<QToolButton *>(QStringLiteral("editing_mode_button"));
            QVERIFY(mode);
            QVERIFY(click_on(mode));
            QTRY_VERIFY_WITH_TIMEOUT(window_->is_editing_mode(), kWait);
        }
        break;
    }
    case Taker::SignedIn:
    case Taker::SignedInWelcomeRead: {
        Learner learner;
        learner.then(QStringLiteral("the sign-in dialog"), with_keyboard<QDialog>, [](QWidget *) {
            return type_text(QStringLiteral("ann"))
                   && x11_input::press_keys({QStringLiteral("Tab")}, kKeysWait)
                   && type_text(QString::fromLatin1(kPassword))
                   && x11_input::press_keys({QStringLiteral("Return")}, kKeysWait);
        });
        if (taker == Taker::SignedIn) {
            // The welcome over the learner's own text, in a box.
            learner.then(QStringLiteral("the welcome box"), with_keyboard<QMessageBox>,
                         keys({QStringLiteral("Return")}));
        }
        sign_in(learner);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(env_->prefs->get_username(), QStringLiteral("ann"));
        if (taker == Taker::SignedInWelcomeRead) {
            QTRY_VERIFY_WITH_TIMEOUT(editor_->toPlainText().startsWith(QLatin1String("Welcome to Orvane.")),
                                     kWait);
            wait_for_reading();
        } else {
            QCOMPARE(editor_->toPlainText(), kText);
        }
        break;
    }
    case Taker::SignInCancelled: {
        // No credentials close the window, unless the learner keeps the
        // modified text: Cancel in the question.
        editor_->document()->setModified(true);
        Learner learner;
        learner.then(QStringLiteral("the sign-in dialog"), with_keyboard<QDialog>,
                     keys({QStringLiteral("Escape")}));
        learner.then(QStringLiteral("the save question"), with_keyboard<QMessageBox>,
                     keys({QStringLiteral("Escape")}));
        sign_in(learner);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(window_->isVisible());
        QCOMPARE(editor_->toPlainText(), kText);
        break;
    }
    case Taker::MenuEscape:
        suggestion_menu({QStringLiteral("Escape")});
        QCOMPARE(editor_->toPlainText(), kText);
        QVERIFY(marked_words(editor_).contains(QStringLiteral("freind")));
        break;
    case Taker::MenuSuggestionTaken:
        suggestion_menu({QStringLiteral("Return")});
        QCOMPARE(editor_->toPlainText(),
                 QString(kText).replace(QLatin1String("freind"), QLatin1String("friend")));
        break;
    case Taker::MenuMeanings: {
        // The first row, framed, has two meanings: Right opens their list,
        // Escape closes it, and Escape again the menu.
        Learner learner;
        learner.then(QStringLiteral("the list of meanings"), open_meanings, keys({QStringLiteral("Escape")}));
        learner.then(QStringLiteral("the menu, the list closed"), [] {
            return open_meanings() ? nullptr : open_menu();
        }, keys({QStringLiteral("Escape")}));
        suggestion_menu({QStringLiteral("Right")}, &learner);
        QCOMPARE(editor_->toPlainText(), kText);
        QVERIFY(marked_words(editor_).contains(QStringLiteral("freind")));
        break;
    }
    case Taker::ReadAloud: {
        QVERIFY(x11_input::click(screen_point(editor_, 0)));
        auto *button = window_->findChild<QToolButton *>(QStringLiteral("voice_button"));
        QVERIFY(button);
        QVERIFY(click_on(button));
        wait_for_reading();
        break;
    }
    case Taker::Descriptions: {
        // The caret in "flat", then the Descriptions button.
        QVERIFY(x11_input::click(screen_point(editor_, kText.indexOf(QLatin1String("flat")) + 2)));
        QToolButton *button = tool_button("actionDescriptions");
        QVERIFY(button);
        QVERIFY(click_on(button));
        auto *descriptions = window_->findChild<DescriptionsWindow *>();
        QVERIFY(descriptions);
        QVERIFY(QTest::qWaitForWindowExposed(descriptions, kWait));
        QCOMPARE(descriptions->title_label()->text(), QStringLiteral("flat"));
        // The learner clicks on it (it reads its meanings aloud meanwhile).
        QVERIFY(click_on(descriptions->title_label()));
        QVERIFY(descriptions->isVisible());
        break;
    }
    case Taker::TypedWhileLoading:
    case Taker::TypedWhileCorrecting:
    case Taker::TypedWhileSigningIn:
        type_during_work(taker);
        break;
    case Taker::RealFKeyCorrection:
        press_in_other_application(QStringLiteral("F6"));
        QTRY_COMPARE_WITH_TIMEOUT(marked_words(editor_), (QStringList{"freind", "beleived", "wrold"}), kWait);
        QVERIFY(window_->is_editing_mode());
        break;
    case Taker::RealFKeyReading:
    case Taker::ReadingModePlay:
        press_in_other_application(QStringLiteral("F2"));
        if (QTest::currentTestFailed())
            return;
        QVERIFY(!window_->is_editing_mode());
        wait_for_reading();
        if (taker == Taker::ReadingModePlay) {
            QToolButton *stop = tool_button("actionReadingStop");
            QToolButton *play = tool_button("actionReadingPlay");
            QVERIFY(stop && play);
            QVERIFY(click_on(stop));
            QTRY_VERIFY_WITH_TIMEOUT(!window_->reading_controller()->reading(), kWait);
            QVERIFY(click_on(play));
            wait_for_reading();
        }
        break;
    }
}

void TestKeysReachTheText::keys_reach_the_text()
{
    QFETCH(Taker, taker);
    QFETCH(bool, no_click);
    if (taker == Taker::PredictionOffSlowWm && !openbox_)
        QSKIP("no window manager to slow");

    TestServices::Options options(15.6);
    options.settings = {{"WordPrediction/Configured", "no"}};
    env_ = std::make_unique<TestServices>(options);
    QVERIFY(env_->ok());
    const bool signs_in = taker == Taker::SignedIn || taker == Taker::SignedInWelcomeRead
                          || taker == Taker::SignInCancelled || taker == Taker::TypedWhileSigningIn;
    if (!signs_in) {
        env_->prefs->set_username(QStringLiteral("ann"));
        env_->prefs->set_password(QString::fromLatin1(kPassword));
    }
    env_->prefs->set_descriptions_standalone(false);
    env_->use_spelling_service(*service_);
    ConnectionConfig config = service_->config();
    if (taker == Taker::ServiceStopped)
        QVERIFY(LocalSpellingService::point_at_a_closed_port(config));
    // The real dialogs, message boxes and menus.
    env_->services.prompter = &prompter_;
    env_->spelling = std::make_unique<ConnectionManager>(nullptr, env_->prefs.get(), &prompter_, config);
    env_->services.spelling = env_->spelling.get();
    // The real function keys on the X server.
    if (taker == Taker::RealFKeyCorrection || taker == Taker::RealFKeyReading
        || taker == Taker::ReadingModePlay) {
        env_->prefs->set_f_key_spelling(QStringLiteral("F6"));
        env_->prefs->set_f_key_reading(QStringLiteral("F2"));
        env_->services.fkeys = &fkeys_;
    }
    // Speech slow enough to be caught reading: half a second a character.
    FakeSpeechEngine::Options voice;
    voice.samples_per_unit = 8000;
    speech_ = std::make_unique<OSpeech>(std::make_unique<FakeSpeechEngine>(voice), silent_audio_sinks(1.0));
    QCOMPARE(speech_->init_with_configuration(QString(), QString()), 0);
    env_->services.speech = speech_.get();
    // The prediction maps and a ranking engine over tables of the test's
    // own.
    map_ = std::make_unique<WordCompletionMap>();
    map_->set_source_dir(maps_.path());
    QTemporaryDir copies;
    map_->set_copy_dir(copies.path());
    auto tables = std::make_unique<FakeTables>();
    tables->gen.insert(QStringLiteral("ca"), FakeTables::list({{"car", 90}, {"cat", 80}}));
    tables->se.insert(QStringLiteral("ca"), FakeTables::list({{"car", 90}, {"cat", 80}}));
    algo_ = std::make_unique<WpAlgo>(std::move(tables));
    env_->services.prediction_map = map_.get();
    env_->services.wp_algo = algo_.get();
    Examples flat;
    const QByteArray meaning = "Level and smooth.\n";
    flat.add_example(meaning.constData(), meaning.size());
    descriptions_.add_examples("flat", flat);
    env_->services.examples = &descriptions_;

    TextEdit window(env_->services);
    window_ = &window;
    window.set_program_title(QStringLiteral("Orvane Quillory 4"));
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    window.setGeometry(QRect(available.topLeft() + QPoint(60, 60), QSize(900, 560)));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QVERIFY(QTest::qWaitForWindowActive(&window, kWait));
    editor_ = window.editor();
    QTRY_VERIFY_WITH_TIMEOUT(editor_->typing() != nullptr, kWait);
    QTRY_VERIFY_WITH_TIMEOUT(!window.vocabulary_loading(), kWait);
    auto *prediction = window.findChild<PredictionSwitch *>();
    QVERIFY(prediction);
    prediction->set_memory_probe([] { return quint64(4096) << 20; });
    prediction->set_engine_init([this](const char *stop) {
        while (hold_load_ && !(stop && __atomic_load_n(stop, __ATOMIC_RELAXED)))
            QThread::msleep(5);
        return algo_->init(stop);
    });
    WorkWatch work;
    work.watch_switch(prediction);
    qApp->installEventFilter(&work);
    if (taker != Taker::SignedInWelcomeRead)
        editor_->setPlainText(kText);
    editor_->document()->setModified(false);
    if (openbox_)
        QTRY_VERIFY_WITH_TIMEOUT(window.windowHandle()->frameMargins().top() > 5, kWait);

    take_keyboard(taker);
    if (QTest::currentTestFailed()) {
        editor_->document()->setModified(false);
        window_ = nullptr;
        editor_ = nullptr;
        other_.reset();
        return;
    }

    // The learner clicks after the first word and types, or types at once
    // where the learner's own caret is: at the start of the text read
    // aloud, at the end of the welcome.
    const QString before = editor_->toPlainText();
    int at = before.indexOf(QLatin1Char(' '));
    if (no_click) {
        at = taker == Taker::ReadAloud ? 0
             : taker == Taker::SignedInWelcomeRead ? before.size()
                                                    : editor_->textCursor().position();
    } else {
        QVERIFY(x11_input::click(screen_point(editor_, at)));
        QTRY_COMPARE_WITH_TIMEOUT(editor_->textCursor().position(), at, kKeysWait);
    }
    QVERIFY(type_text(QStringLiteral("XYZ")));
    const QString expected = before.left(at) + QStringLiteral("XYZ") + before.mid(at);
    QTRY_COMPARE_WITH_TIMEOUT(editor_->toPlainText(), expected, kKeysWait);
    QCOMPARE(editor_->textCursor().position(), at + 3);
    QCOMPARE(QGuiApplication::focusWindow(), window.windowHandle());
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(editor_));
    // A progress that would have come and gone within a blink never
    // showed.
    const QString quick = work.quick_work_with_progress();
    QVERIFY2(quick.isEmpty(), qPrintable(quick));

    editor_->document()->setModified(false);
    if (ReadingController *reading = window.reading_controller(); reading && reading->reading())
        window.on_reading_stop();
    window_ = nullptr;
    editor_ = nullptr;
    other_.reset();
}

QTEST_MAIN(TestKeysReachTheText)
#include "test_keys_reach_the_text.moc"
