// Which windows take the keyboard as they show: the windows and dialogs the
// user acts on do, the ones beside the editor that only show something while
// the user types (prediction, descriptions, meanings) never do.
#include "DescriptionsWindow.h"
#include "ExamplesRepo.h"
#include "ExamplesWidget.h"
#include "FirstRunPageMaker.h"
#include "LoginDialog.h"
#include "PreferencesTabWidget.h"
#include "TestServices.h"
#include "TextEdit.h"
#include "WPConfWidget.h"
#include "WindowActivation.h"
#include "WpWindow.h"

#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QtTest>

#include <memory>

namespace {

// The main window with the preference window, and each other kind of window
// the program shows, made on demand.
struct Windows
{
    TestServices env;
    ExamplesRepo examples;
    TextEdit main{env.services};
    std::unique_ptr<PreferencesTabWidget> preferences = PreferencesTabWidget::build(&main, env.services);
    FirstRunPageMaker first_run{env.services};
    QWidget row;
    std::unique_ptr<QWidget> made;

    // A dialog is opened from the main window, or from the given one.
    QWidget *window(const QString &kind, QWidget *owner = nullptr)
    {
        if (kind == QLatin1String("main window"))
            return &main;
        if (kind == QLatin1String("preferences"))
            return preferences.get();
        QWidget *parent = owner ? owner : &main;
        if (kind == QLatin1String("message box"))
            made = std::make_unique<QMessageBox>(QMessageBox::Warning, QString(), QStringLiteral("Saved?"),
                                                 QMessageBox::Ok, parent);
        else if (kind == QLatin1String("first-run page"))
            made = first_run.notice_page(false, QStringLiteral("Welcome"), QString(), QString(), parent);
        else if (kind == QLatin1String("first-run English page"))
            made = first_run.english_page(parent);
        else if (kind == QLatin1String("file dialog"))
            made = std::make_unique<QFileDialog>(parent, QStringLiteral("Import Topic Files"));
        else if (kind == QLatin1String("sign-in dialog"))
            made = std::make_unique<LoginDialog>(parent);
        else if (kind == QLatin1String("prediction window"))
            made = std::make_unique<WpWindow>(&main);
        else if (kind == QLatin1String("descriptions window"))
            made = std::make_unique<DescriptionsWindow>(nullptr, &examples, env.prefs.get(), env.speech.get());
        else if (kind == QLatin1String("meanings panel"))
            made = std::make_unique<ExamplesWidget>(&row);
        else if (kind == QLatin1String("menu"))
            made = std::make_unique<QMenu>(&main);
        return made.get();
    }
};

// Records the windows it activates.
class RecordingActivator : public WindowActivator
{
public:
    QList<QWidget *> activated;
    // False: the requests are lost, as a window manager may ignore them.
    bool heard = true;

protected:
    void activate(QWidget *window) override
    {
        activated.append(window);
        if (heard)
            WindowActivator::activate(window);
    }
};

} // namespace

class TestWindowActivation : public QObject
{
    Q_OBJECT
private slots:
    void showing_a_window_data();
    void showing_a_window();
    void controls_and_shown_windows_are_left_alone();
    void closing_gives_the_keyboard_back();
    void window_manager_choice_data();
    void window_manager_choice();
    void click_on_a_blocked_window_data();
    void click_on_a_blocked_window();
    void window_no_dialog_blocks_keeps_the_keyboard();
    void dialog_hidden_before_it_had_the_keyboard_data();
    void dialog_hidden_before_it_had_the_keyboard();
};

void TestWindowActivation::showing_a_window_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("takes_keyboard");
    // Beside the editor: shown without being activated, by Qt or the window
    // manager.
    QTest::addColumn<bool>("beside_editor");
    QTest::newRow("main window") << "main window" << true << false;
    QTest::newRow("preference window") << "preferences" << true << false;
    QTest::newRow("message box") << "message box" << true << false;
    QTest::newRow("first-run page") << "first-run page" << true << false;
    QTest::newRow("first-run English page") << "first-run English page" << true << false;
    QTest::newRow("sign-in dialog") << "sign-in dialog" << true << false;
    QTest::newRow("prediction window") << "prediction window" << false << true;
    QTest::newRow("descriptions window") << "descriptions window" << false << true;
    QTest::newRow("meanings panel") << "meanings panel" << false << true;
    QTest::newRow("pop-up menu") << "menu" << false << false;
}

// The main window is shown, then the window of the row, as the program
// shows it.
void TestWindowActivation::showing_a_window()
{
    QFETCH(QString, kind);
    QFETCH(bool, takes_keyboard);
    QFETCH(bool, beside_editor);
    Windows windows;
    QVERIFY(windows.env.ok());
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    windows.main.show();
    QCOMPARE(activator.activated, QList<QWidget *>{&windows.main});

    QWidget *window = windows.window(kind);
    QVERIFY(window);
    QCOMPARE(WindowActivator::takes_keyboard(window), takes_keyboard);
    QCOMPARE(window->testAttribute(Qt::WA_ShowWithoutActivating), beside_editor);
    if (window == &windows.main)
        return;
    activator.activated.clear();
    if (kind == QLatin1String("preferences"))
        windows.main.on_preferences();
    else if (auto *menu = qobject_cast<QMenu *>(window))
        menu->popup(windows.main.geometry().center());
    else
        window->show();
    QVERIFY(window->isVisible());
    QCOMPARE(activator.activated, takes_keyboard ? QList<QWidget *>{window} : QList<QWidget *>());
}

void TestWindowActivation::controls_and_shown_windows_are_left_alone()
{
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    QMessageBox box(QMessageBox::Warning, QString(), QStringLiteral("Saved?"));
    box.show();
    QCOMPARE(activator.activated.size(), 1);
    // A control that shows inside a window is no window.
    auto *control = new QLabel(QStringLiteral("more"), &box);
    control->show();
    QVERIFY(!WindowActivator::takes_keyboard(control));
    QCOMPARE(activator.activated.size(), 1);
    // Showing a window that is already shown changes nothing.
    box.show();
    QCOMPARE(activator.activated.size(), 1);
    // Once the user closed it, the next showing counts.
    box.hide();
    box.show();
    QCOMPARE(activator.activated.size(), 2);
}

void TestWindowActivation::closing_gives_the_keyboard_back()
{
    Windows windows;
    QVERIFY(windows.env.ok());
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    windows.main.show();
    QVERIFY(QTest::qWaitForWindowActive(&windows.main));
    QWidget *preferences = windows.preferences.get();

    // Back to the window that had the keyboard when it showed (the
    // preference window has no owner).
    windows.main.on_preferences();
    QVERIFY(QTest::qWaitForWindowActive(preferences));
    activator.activated.clear();
    preferences->close();
    QCOMPARE(activator.activated, QList<QWidget *>{&windows.main});

    // That window closed first: back to the owner.
    QVERIFY(QTest::qWaitForWindowActive(&windows.main));
    windows.main.on_preferences();
    QVERIFY(QTest::qWaitForWindowActive(preferences));
    // Modeless, so that the user may go to another window meanwhile.
    QWidget *box = windows.window(QStringLiteral("message box"));
    box->setWindowModality(Qt::NonModal);
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box));
    preferences->hide();
    activator.activated.clear();
    box->hide();
    QCOMPARE(activator.activated, QList<QWidget *>{&windows.main});

    // The user went to another window meanwhile: it keeps the keyboard.
    QVERIFY(QTest::qWaitForWindowActive(&windows.main));
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box));
    windows.main.on_preferences();
    QVERIFY(QTest::qWaitForWindowActive(preferences));
    activator.activated.clear();
    box->hide();
    QVERIFY(activator.activated.isEmpty());

    // Nor does a minimised window come back.
    preferences->close();
    box->show();
    QVERIFY(QTest::qWaitForWindowActive(box));
    windows.main.showMinimized();
    activator.activated.clear();
    box->hide();
    QVERIFY(activator.activated.isEmpty());
}

namespace {

// Waits for the window to hold the keyboard. (QTest::qWaitForWindowActive
// counts a window as active while a dialog it owns is.)
bool becomes_active(const QWidget *window)
{
    return QTest::qWaitFor([window] { return QApplication::activeWindow() == window; });
}

// The main window shows, with the preference window if the dialog is opened
// from its Prediction page; then the dialog shows with the keyboard.
QWidget *show_dialog(Windows &windows, const QString &kind, const QString &owner, Qt::WindowModality modality)
{
    windows.main.show();
    if (!becomes_active(&windows.main))
        return nullptr;
    QWidget *parent = &windows.main;
    if (owner == QLatin1String("preferences")) {
        windows.main.on_preferences();
        if (!becomes_active(windows.preferences.get()))
            return nullptr;
        parent = windows.preferences->prediction_page();
    }
    QWidget *dialog = windows.window(kind, parent);
    dialog->setWindowModality(modality);
    dialog->show();
    return becomes_active(dialog) ? dialog : nullptr;
}

} // namespace

void TestWindowActivation::window_manager_choice_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<Qt::WindowModality>("modality");
    // The window the window manager hands the keyboard to as the dialog
    // closes.
    QTest::addColumn<QString>("chosen");
    // Whether the window manager heard the request for the owner first.
    QTest::addColumn<bool>("heard");
    // Whether the user, back in the owner, clicks the chosen window: then
    // that window is the user's choice, and keeps the keyboard.
    QTest::addColumn<bool>("user_clicks");
    QTest::newRow("notice on a preference page, request lost")
        << "message box"
        << "preferences" << Qt::WindowModal << "main window" << false << false;
    QTest::newRow("notice on a preference page, request heard first")
        << "message box"
        << "preferences" << Qt::WindowModal << "main window" << true << false;
    QTest::newRow("notice on a preference page, then the user clicks the main window")
        << "message box"
        << "preferences" << Qt::WindowModal << "main window" << true << true;
    QTest::newRow("file dialog of a preference page")
        << "file dialog"
        << "preferences" << Qt::ApplicationModal << "main window" << false << false;
    QTest::newRow("question of the main window, Preferences open")
        << "message box"
        << "main window" << Qt::ApplicationModal << "preferences" << false << false;
}

// A window manager hands the keyboard to a window of its own choice as a
// dialog closes (openbox: the last normal window, never the preference
// window): the window the dialog was opened from takes it back.
void TestWindowActivation::window_manager_choice()
{
    QFETCH(QString, kind);
    QFETCH(QString, owner);
    QFETCH(Qt::WindowModality, modality);
    QFETCH(QString, chosen);
    QFETCH(bool, heard);
    QFETCH(bool, user_clicks);
    Windows windows;
    QVERIFY(windows.env.ok());
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    if (owner == QLatin1String("main window")) {
        windows.main.show();
        QVERIFY(becomes_active(&windows.main));
        windows.main.on_preferences();
        QVERIFY(becomes_active(windows.preferences.get()));
        windows.main.activateWindow();
    }
    QWidget *dialog = show_dialog(windows, kind, owner, modality);
    QVERIFY(dialog);
    QWidget *back = windows.window(owner);
    QWidget *other = windows.window(chosen);

    activator.activated.clear();
    activator.heard = heard;
    dialog->hide();
    activator.heard = true;
    QCOMPARE(activator.activated, QList<QWidget *>{back});
    if (heard)
        QVERIFY(becomes_active(back));
    if (user_clicks) {
        QTest::mouseClick(other, Qt::LeftButton);
        other->activateWindow();
        QVERIFY(becomes_active(other));
        QCoreApplication::processEvents();
        QVERIFY(other->isActiveWindow());
        QCOMPARE(activator.activated, QList<QWidget *>{back});
        return;
    }
    other->activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return activator.activated.size() == 2; }));
    QVERIFY(becomes_active(back));
    QCOMPARE(activator.activated, (QList<QWidget *>{back, back}));
}

void TestWindowActivation::click_on_a_blocked_window_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("owner");
    QTest::addColumn<Qt::WindowModality>("modality");
    QTest::addColumn<QString>("clicked");
    QTest::newRow("save question, click on the main window")
        << "message box"
        << "main window" << Qt::ApplicationModal << "main window";
    QTest::newRow("first-run notice, click on the main window")
        << "first-run page"
        << "main window" << Qt::WindowModal << "main window";
    QTest::newRow("notice on a preference page, click on Preferences")
        << "message box"
        << "preferences" << Qt::WindowModal << "preferences";
    QTest::newRow("file dialog of a preference page, click on the main window")
        << "file dialog"
        << "preferences" << Qt::ApplicationModal << "main window";
}

// A click on a window that a modal dialog blocks activates it (the window
// system's doing, with a window manager or without), yet it takes no key:
// the dialog takes the keyboard back.
void TestWindowActivation::click_on_a_blocked_window()
{
    QFETCH(QString, kind);
    QFETCH(QString, owner);
    QFETCH(Qt::WindowModality, modality);
    QFETCH(QString, clicked);
    Windows windows;
    QVERIFY(windows.env.ok());
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    QWidget *dialog = show_dialog(windows, kind, owner, modality);
    QVERIFY(dialog);
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    QWidget *blocked = windows.window(clicked);

    activator.activated.clear();
    blocked->activateWindow();
    QVERIFY(QTest::qWaitFor([&] { return !activator.activated.isEmpty(); }));
    QVERIFY(becomes_active(dialog));
    QCOMPARE(activator.activated, QList<QWidget *>{dialog});
}

// A window-modal notice on a preference page blocks the preference window
// alone: the main window, clicked meanwhile, keeps the keyboard.
void TestWindowActivation::window_no_dialog_blocks_keeps_the_keyboard()
{
    Windows windows;
    QVERIFY(windows.env.ok());
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    QWidget *dialog =
        show_dialog(windows, QStringLiteral("message box"), QStringLiteral("preferences"), Qt::WindowModal);
    QVERIFY(dialog);
    activator.activated.clear();
    windows.main.activateWindow();
    QVERIFY(becomes_active(&windows.main));
    QCoreApplication::processEvents();
    QVERIFY(windows.main.isActiveWindow());
    QVERIFY(activator.activated.isEmpty());
}

void TestWindowActivation::dialog_hidden_before_it_had_the_keyboard_data()
{
    // The window that has the keyboard as the progress shows; the progress
    // is the main window's either way.
    QTest::addColumn<QString>("from");
    QTest::newRow("progress over the main window") << "main window";
    QTest::newRow("progress while the preference window has the keyboard") << "preferences";
}

// A progress shown and hidden at once (work that ended as it began), and
// only then given the keyboard by the window system, which asks for no
// other window afterwards: the window that had the keyboard gets it back.
// (The offscreen platform activates a shown window later, when its events
// are handled, as a window manager does.)
void TestWindowActivation::dialog_hidden_before_it_had_the_keyboard()
{
    QFETCH(QString, from);
    Windows windows;
    QVERIFY(windows.env.ok());
    RecordingActivator activator;
    qApp->installEventFilter(&activator);
    windows.main.show();
    QVERIFY(becomes_active(&windows.main));
    QWidget *back = windows.window(from);
    if (back != &windows.main) {
        windows.main.on_preferences();
        QVERIFY(becomes_active(back));
    }
    QProgressDialog progress(QStringLiteral("Loading..."), QStringLiteral("Cancel"), 0, 100, &windows.main);
    progress.setWindowModality(Qt::ApplicationModal);
    // Whether the window system gave it the keyboard once it was hidden.
    struct HiddenActivation : QObject
    {
        bool seen = false;
        bool eventFilter(QObject *watched, QEvent *event) override
        {
            if (event->type() == QEvent::WindowActivate && !static_cast<QWidget *>(watched)->isVisible())
                seen = true;
            return false;
        }
    } hidden_activation;
    progress.installEventFilter(&hidden_activation);

    activator.activated.clear();
    progress.show();
    progress.hide();
    QVERIFY(QTest::qWaitFor([&] { return hidden_activation.seen; }));
    QTRY_COMPARE(QApplication::activeWindow(), back);
    QCOMPARE(QGuiApplication::focusWindow(), back->windowHandle());
    QCOMPARE(activator.activated, (QList<QWidget *>{&progress, back}));
}

QTEST_MAIN(TestWindowActivation)
#include "test_window_activation.moc"
