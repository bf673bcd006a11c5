#pragma once

// Keys and clicks as a person sends them, through the X server (xdotool,
// XTEST): they go to whichever window holds the X focus, so a key that would
// reach a hidden dialog or another window does so here too. And the window
// manager a test runs under (QUILLORY_TEST_WM=openbox), started by the test.

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPoint>
#include <QProcess>
#include <QStringList>
#include <QWidget>
#include <QWindow>
#include <QtTest>

namespace x11_input {

inline bool on_x11()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

// Counts the key and button releases the program's windows get from the
// window system (each once, at its window), modifiers aside.
class ReleaseCount : public QObject
{
public:
    ReleaseCount() { QCoreApplication::instance()->installEventFilter(this); }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && watched->isWindowType())
            ++count;
        if (event->type() == QEvent::KeyRelease && watched->isWindowType()) {
            const auto *key = static_cast<QKeyEvent *>(event);
            switch (key->key()) {
            case Qt::Key_Shift:
            case Qt::Key_Control:
            case Qt::Key_Alt:
            case Qt::Key_Meta:
                break;
            default:
                if (!key->isAutoRepeat())
                    ++count;
            }
        }
        return false;
    }
    int count = 0;
};

inline bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(30000) && tool.exitStatus() == QProcess::NormalExit
           && tool.exitCode() == 0;
}

// Presses and releases each key in turn ("ctrl+End", "Escape", "X"), as
// xdotool names them, each once the program got the one before; false when
// a key never reached a window of the program.
inline bool press_keys(const QStringList &keys, int timeout = 60000)
{
    ReleaseCount released;
    for (const QString &key : keys) {
        const int before = released.count;
        if (!xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key}))
            return false;
        if (!QTest::qWaitFor([&] { return released.count > before; }, timeout))
            return false;
    }
    return true;
}

// Each character of text as its key ("XYZ": shift+X, shift+Y, shift+Z).
inline bool type_text(const QString &text, int timeout = 60000)
{
    QStringList keys;
    for (const QChar c : text) {
        if (c == QLatin1Char(' '))
            keys << QStringLiteral("space");
        else
            keys << QString(c);
    }
    return press_keys(keys, timeout);
}

// Moves the pointer to the global point, as a hand does (not a warp of the
// program's own), and waits until the program sees it there.
inline bool move_pointer(const QPoint &global, int timeout = 60000)
{
    if (!xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y())}))
        return false;
    return QTest::qWaitFor([&] { return QCursor::pos() == global; }, timeout);
}

// A click of button (1 left, 3 right) at the global point, once the
// program got it; false when it never reached a window of the program.
inline bool click(const QPoint &global, int button = 1, int timeout = 60000)
{
    if (!move_pointer(global))
        return false;
    ReleaseCount released;
    return xdotool({QStringLiteral("click"), QString::number(button)})
           && QTest::qWaitFor([&] { return released.count > 0; }, timeout);
}

// The window that holds the keyboard for the program.
inline bool keyboard_with(QWidget *window, int timeout = 60000)
{
    return QTest::qWaitFor(
        [&] { return QGuiApplication::focusWindow() == window->windowHandle(); }, timeout);
}

// The X server gives the keys to the window (its input focus): what a key
// sent now reaches, whatever the program has heard of it so far.
inline bool x_focus_on(const QWidget *window, int timeout = 60000)
{
    const QByteArray id = QByteArray::number(window->winId());
    return QTest::qWaitFor(
        [&] {
            QProcess tool;
            tool.start(QStringLiteral("xdotool"), {QStringLiteral("getwindowfocus"), QStringLiteral("-f")});
            return tool.waitForFinished(30000) && tool.readAllStandardOutput().trimmed() == id;
        },
        timeout);
}

// The window manager of QUILLORY_TEST_WM ("openbox"; none otherwise),
// running once it frames a window; false when it was asked for and does not.
inline bool start_window_manager(QProcess &wm)
{
    if (qgetenv("QUILLORY_TEST_WM") != "openbox")
        return true;
    wm.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    wm.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    if (!wm.waitForStarted(30000))
        return false;
    QWidget probe;
    probe.resize(100, 50);
    probe.show();
    if (!QTest::qWaitForWindowExposed(&probe, 30000))
        return false;
    return QTest::qWaitFor([&] { return probe.windowHandle()->frameMargins().top() > 5; }, 30000);
}

inline void stop_window_manager(QProcess &wm)
{
    if (wm.state() != QProcess::NotRunning) {
        wm.terminate();
        wm.waitForFinished(10000);
    }
}

} // namespace x11_input
