// The keyboard given back on a real X server (Xvfb, no window manager):
// the program's activator, with the focus port the program installs, has
// the X server move its focus away from the window and back, so Qt hears
// that the window has the keyboard even when the server gave it that window
// already (asking for it again would bring no focus event at all).
#include "WindowActivation.h"
#include "X11KeyboardReturn.h"

#include <QAbstractEventDispatcher>
#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QWidget>
#include <QWindow>
#include <QtTest>

#include <xcb/xcb.h>

namespace {

// Counts the X server's focus-in events for one window.
class FocusInCount : public QAbstractNativeEventFilter
{
public:
    explicit FocusInCount(WId window) : window_(window)
    {
        QAbstractEventDispatcher::instance()->installNativeEventFilter(this);
    }
    ~FocusInCount() override { QAbstractEventDispatcher::instance()->removeNativeEventFilter(this); }

    bool nativeEventFilter(const QByteArray &type, void *message, long *) override
    {
        if (type != "xcb_generic_event_t")
            return false;
        const auto *event = static_cast<const xcb_generic_event_t *>(message);
        if ((event->response_type & 0x7f) == XCB_FOCUS_IN
            && static_cast<const xcb_focus_in_event_t *>(message)->event == window_)
            ++count;
        return false;
    }

    int count = 0;

private:
    WId window_;
};

class Activator : public WindowActivator
{
public:
    using WindowActivator::give_back;
};

} // namespace

class TestKeyboardReturnX11 : public QObject
{
    Q_OBJECT
private slots:
    void keyboard_given_back_through_the_x_server();
};

void TestKeyboardReturnX11::keyboard_given_back_through_the_x_server()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const std::unique_ptr<KeyboardFocusPort> port = X11KeyboardReturn::for_platform();
    QVERIFY(port);
    Activator activator;
    activator.set_focus_port(port.get());
    QWidget window;
    window.resize(300, 200);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window, 30000));
    FocusInCount focus_in(window.winId());
    activator.give_back(&window);
    QTRY_VERIFY_WITH_TIMEOUT(focus_in.count > 0, 30000);
    QCOMPARE(QGuiApplication::focusWindow(), window.windowHandle());
}

QTEST_MAIN(TestKeyboardReturnX11)
#include "test_keyboard_return_x11.moc"
