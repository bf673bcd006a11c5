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
#include "WindowActivation.h"
#include "WpWindow.h"

#include <QLabel>
#include <QMenu>
#include <QMessageBox>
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

    QWidget *window(const QString &kind)
    {
        if (kind == QLatin1String("main window"))
            return &main;
        if (kind == QLatin1String("preferences"))
            return preferences.get();
        if (kind == QLatin1String("message box"))
            made = std::make_unique<QMessageBox>(QMessageBox::Warning, QString(), QStringLiteral("Saved?"),
                                                 QMessageBox::Ok, &main);
        else if (kind == QLatin1String("first-run page"))
            made = first_run.notice_page(false, QStringLiteral("Welcome"), QString(), QString(), &main);
        else if (kind == QLatin1String("first-run English page"))
            made = first_run.english_page(&main);
        else if (kind == QLatin1String("sign-in dialog"))
            made = std::make_unique<LoginDialog>(&main);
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

protected:
    void activate(QWidget *window) override
    {
        activated.append(window);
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
    QWidget *box = windows.window(QStringLiteral("message box"));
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

QTEST_MAIN(TestWindowActivation)
#include "test_window_activation.moc"
