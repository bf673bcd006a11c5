// What can take the keyboard from the learner, on a real X server (Xvfb)
// under a window manager (openbox, QUILLORY_TEST_WM=openbox) or under none:
// the dialogs and progress of the program that show and go at once, and
// the function keys of other applications. After each, the
// learner clicks in the text and types, through the X server (xdotool,
// XTEST) as a person does: the keys land at the caret, the text is exactly
// what was typed, and the main window is Qt's focus window. The real main
// window, its prediction switch over small maps of the test's own, and the
// real local spelling service on loopback, which answers within a blink.
#include "../prediction/PredictionFixtures.h"
#include "../ranking/FakeTables.h"
#include "CmTextEdit.h"
#include "DocumentMarks.h"
#include "ExamplesRepo.h"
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
#include "X11Input.h"

#include <QApplication>
#include <QProcess>
#include <QProgressDialog>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

const QByteArray kPassword = "correct horse";
const QString kText = QStringLiteral("My freind beleived the wrold was flat.");
// The longest wait for the program, for a loaded machine; each ends early.
const int kWait = 30000;
// How long the typed keys may take to arrive: a key the program lost never
// does.
const int kKeysWait = 8000;

// Runs xdotool (XTEST): keys go to the window with the X input focus, the
// pointer where it is sent.
bool xdotool(const QStringList &arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(30000) || tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0) {
        qWarning().noquote() << "xdotool" << arguments.join(QLatin1Char(' ')) << "failed:"
                             << tool.readAllStandardError();
        return false;
    }
    return true;
}

// A click of the first button at a point of the screen.
bool click_at(const QPoint &global, int button = 1)
{
    return xdotool({QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                    QStringLiteral("click"), QString::number(button)});
}

bool click_on(const QWidget *widget)
{
    return click_at(widget->mapToGlobal(widget->rect().center()));
}

bool type_text(const QString &text)
{
    return xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("40"), text});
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

    QProcess wm_;
    bool openbox_ = false;
    // As the program has it: windows for the user take the keyboard.
    WindowActivator activator_;
    std::unique_ptr<LocalSpellingService> service_;
    QTemporaryDir maps_;

    // The row's window and what it works on.
    std::unique_ptr<TestServices> env_;
    std::unique_ptr<OSpeech> speech_;
    WidgetPrompter prompter_;
    std::unique_ptr<WordCompletionMap> map_;
    std::unique_ptr<WpAlgo> algo_;
    ExamplesRepo descriptions_;
    TextEdit *window_ = nullptr;
    CmTextEdit *editor_ = nullptr;
};

void TestKeysReachTheText::initTestCase()
{
    QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    qApp->installEventFilter(&activator_);
    QVERIFY(maps_.isValid());
    QVERIFY(fixtures::write_map_sources(maps_.path()));
    service_ = std::make_unique<LocalSpellingService>(SPELLING_SERVER_PATH);
    QVERIFY(service_->make_certificate());
    QVERIFY(service_->add_user("ann", kPassword));
    QVERIFY2(service_->start({"--spelling-budget-ms", "60000"}), qPrintable(service_->errors()));
    openbox_ = qgetenv("QUILLORY_TEST_WM") == "openbox";
    QVERIFY2(x11_input::start_window_manager(wm_), "openbox is missing (./scripts/setup installs it)");
}

void TestKeysReachTheText::cleanupTestCase()
{
    service_.reset();
    if (wm_.state() != QProcess::NotRunning)
        ::kill(pid_t(wm_.processId()), SIGCONT);
    x11_input::stop_window_manager(wm_);
}

void TestKeysReachTheText::keys_reach_the_text_data()
{
    QTest::addColumn<Taker>("taker");
    QTest::newRow("prediction on") << Taker::PredictionOn;
    QTest::newRow("prediction off") << Taker::PredictionOff;
    QTest::newRow("prediction off, the window manager slow") << Taker::PredictionOffSlowWm;
    QTest::newRow("a progress shown and hidden at once") << Taker::ShownAndHidden;
    QTest::newRow("Correct Text, a quick reply") << Taker::CorrectText;
    QTest::newRow("correction key of another application") << Taker::FKeyCorrection;
    QTest::newRow("reading key of another application") << Taker::FKeyReading;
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
    if (slow_wm)
        QCOMPARE(::kill(wm, SIGSTOP), 0);
    QVERIFY(click_on(button));
    if (slow_wm) {
        QTest::qWait(1000);
        QCOMPARE(::kill(wm, SIGCONT), 0);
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

void TestKeysReachTheText::take_keyboard(Taker taker)
{
    switch (taker) {
    case Taker::PredictionOn:
        switch_prediction(true);
        break;
    case Taker::PredictionOff:
    case Taker::PredictionOffSlowWm:
        switch_prediction(true);
        if (QTest::currentTestFailed())
            return;
        // The learner types a little with prediction on.
        QVERIFY(click_at(screen_point(editor_, kText.size())));
        QVERIFY(type_text(QStringLiteral(" The ca")));
        QTRY_COMPARE_WITH_TIMEOUT(editor_->toPlainText(), kText + QStringLiteral(" The ca"), kKeysWait);
        switch_prediction(false, taker == Taker::PredictionOffSlowWm);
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
        editor_->moveCursor(QTextCursor::Start);
        correct_text();
        break;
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
    }
}

void TestKeysReachTheText::keys_reach_the_text()
{
    QFETCH(Taker, taker);
    if (taker == Taker::PredictionOffSlowWm && !openbox_)
        QSKIP("no window manager to slow");

    TestServices::Options options(15.6);
    options.settings = {{"WordPrediction/Configured", "no"}};
    env_ = std::make_unique<TestServices>(options);
    QVERIFY(env_->ok());
    env_->prefs->set_username(QStringLiteral("ann"));
    env_->prefs->set_password(QString::fromLatin1(kPassword));
    env_->prefs->set_descriptions_standalone(false);
    env_->use_spelling_service(*service_);
    // The real dialogs, message boxes and menus.
    env_->services.prompter = &prompter_;
    env_->spelling = std::make_unique<ConnectionManager>(nullptr, env_->prefs.get(), &prompter_,
                                                         service_->config());
    env_->services.spelling = env_->spelling.get();
    // Speech slow enough to be caught reading: a tenth of a second a
    // character.
    FakeSpeechEngine::Options voice;
    voice.samples_per_unit = 1600;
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
    prediction->set_engine_init([this](const char *stop) { return algo_->init(stop); });
    WorkWatch work;
    work.watch_switch(prediction);
    qApp->installEventFilter(&work);
    editor_->setPlainText(kText);
    editor_->document()->setModified(false);
    if (openbox_)
        QTRY_VERIFY_WITH_TIMEOUT(window.windowHandle()->frameMargins().top() > 5, kWait);

    take_keyboard(taker);
    if (QTest::currentTestFailed())
        return;

    // The learner clicks after the first word and types.
    const QString before = editor_->toPlainText();
    const int at = before.indexOf(QLatin1Char(' '));
    QVERIFY(click_at(screen_point(editor_, at)));
    QTRY_COMPARE_WITH_TIMEOUT(editor_->textCursor().position(), at, kKeysWait);
    QVERIFY(type_text(QStringLiteral("XYZ")));
    const QString expected = before.left(at) + QStringLiteral("XYZ") + before.mid(at);
    QTRY_COMPARE_WITH_TIMEOUT(editor_->toPlainText(), expected, kKeysWait);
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
}

QTEST_MAIN(TestKeysReachTheText)
#include "test_keys_reach_the_text.moc"
