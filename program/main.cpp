#include "AbbreviationMap.h"
#include "CommonWordSet.h"
#include "ConnectionManager.h"
#include "EditorServices.h"
#include "EnglishDictionary.h"
#include "ExamplesRepo.h"
#include "FKeyPlatformChoice.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "PersonalDictionary.h"
#include "FirstRunPageMaker.h"
#include "PreferencesTabWidget.h"
#include "Prompter.h"
#include "RuntimeLibrary.h"
#include "SharedIconStyle.h"
#include "Startup.h"
#include "TextEdit.h"
#include "WeekdayLog.h"
#include "WindowActivation.h"
#include "WordCompletionMap.h"
#include "WpAlgo.h"
#include "WpLearning.h"
#include "X11KeyboardReturn.h"

#include <QApplication>
#include <QDebug>
#include <QNetworkConfigurationManager>
#include <QNetworkProxyFactory>
#include <QScreen>
#include <QTextCodec>
#include <QTimer>

#include <cstdio>
#include <future>
#include <memory>

namespace {

// Messages logged while the process winds down go to the default output.
struct LogHandlerGuard
{
    ~LogHandlerGuard() { qInstallMessageHandler(nullptr); }
};

void read_network_configuration()
{
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const QNetworkConfigurationManager configurations;
    QT_WARNING_POP
}

// fontconfig reads its configuration, a few dozen XML files, when the first
// widget asks for a font. This has it read on a thread of its own while the
// application object, the settings and the services are made (Qt's call then
// finds it read); it uses the library Qt's platform plugin loads anyway.
void configure_fonts()
{
    RuntimeLibrary fontconfig("libfontconfig.so.1");
    int (*init)() = nullptr;  // FcInit: FcBool FcInit(void)
    if (!fontconfig.resolve(init, "FcInit")) {
        qDebug().noquote() << "configure_fonts - fontconfig is read on first use:" << fontconfig.error();
        return;
    }
    init();
}

void tell_benchmark(const char *line)
{
    std::printf("%s\n", line);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char *argv[])
{
    // The program behaves the same under a C locale.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("UTF-8"));

    // The program draws with the raster engine only. On X11, Qt would
    // otherwise load the OpenGL driver (a software one on most machines) to
    // choose the windows' visuals, which costs half a second or more before
    // the first frame.
    if (!qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION"))
        qputenv("QT_XCB_GL_INTEGRATION", "none");

    std::future<void> fonts_configured = std::async(std::launch::async, configure_fonts);

    const LogHandlerGuard handler_guard;
    QApplication app(argc, argv);
    // The user's style (or the one asked for with -style), with the tool
    // bars' extension icons made once instead of once a tool bar.
    QApplication::setStyle(new SharedIconStyle(QApplication::style()));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvane"));
    QCoreApplication::setAttribute(Qt::AA_UseHighDpiPixmaps);
    QCoreApplication::setOrganizationDomain(QStringLiteral("orvane.example"));
    QCoreApplication::setApplicationName(QStringLiteral("Quillory"));
    // Every window and dialog for the user takes the keyboard as it shows.
    WindowActivator activator;
    const std::unique_ptr<KeyboardFocusPort> focus_port = X11KeyboardReturn::for_platform();
    activator.set_focus_port(focus_port.get());
    app.installEventFilter(&activator);

    const QString data_dir =
        data_dir_from_arguments(QCoreApplication::arguments(), qEnvironmentVariable("USERNAME"));
    if (!data_dir.isEmpty())
        OPreferences::set_bundle_path(data_dir);

    const int weekday = WeekdayLog::weekday_of(QDate::currentDate());
    if (start_weekday_log(OPreferences::get_bundle_path(), weekday, process_log()) == 0)
        qInstallMessageHandler(log_message_handler);

    OPreferences *prefs = OPreferences::instance();
    if (!prefs || prefs->init() != 0) {
        qCritical() << "main() - prefs->init() failed";
        return -1;
    }

    OSpeech *speech = OSpeech::instance();
    if (!speech) {
        qCritical() << "main() - speech->init() failed";
        return -1;
    }

    QNetworkProxyFactory::setUseSystemConfiguration(true);

    // Qt reads the network configuration (its bearer plugins, over D-Bus)
    // when the first network access manager is made: a thread does that
    // while the window is built, and the spelling service client, one such
    // manager, is made after the window.
    std::future<void> network_configured = std::async(std::launch::async, read_network_configuration);

    WidgetPrompter prompter;
    std::unique_ptr<ConnectionManager> spelling;  // outlives the window
    EditorServices services;
    services.prefs = prefs;
    services.speech = speech;
    services.prompter = &prompter;
    // Vocabulary: learning and topics, and the word descriptions.
    services.learning = WpLearning::instance();
    services.examples = ExamplesRepo::instance();
    services.personal = PersonalDictionary::instance();
    // Word prediction.
    services.wp_algo = WpAlgo::instance();
    services.prediction_map = WordCompletionMap::instance();
    services.english = EnglishDictionary::instance();
    services.common_words = CommonWordSet::instance();
    services.abbreviations = AbbreviationMap::instance();
    // Function keys in other applications: X11 sessions only.
    const std::unique_ptr<FKeyPlatform> fkeys = choose_fkey_platform();
    services.fkeys = fkeys.get();

    // The first-run pages the window shows on a first start.
    FirstRunPageMaker first_run_pages(services);
    // Two threads reading the font configuration at once would each read
    // all of it: the window's first font waits for the one reading it.
    fonts_configured.wait();
    TextEdit window(services);
    window.set_first_run_pages(&first_run_pages);
    window.set_program_title(QStringLiteral("Orvane Quillory 4"));
    // The spelling service client; the window lends it its dialogs.
    network_configured.wait();
    spelling = std::make_unique<ConnectionManager>(nullptr, prefs, &prompter,
                                                   ConnectionConfig::from_preferences(
                                                       prefs, QProcessEnvironment::systemEnvironment()));
    window.set_spelling_client(spelling.get());

    // The start-up benchmark (bench/startup-bench) hears when the first frame
    // is on the screen and when what follows it has run; then the program ends.
    const bool benchmark = qEnvironmentVariableIsSet("QUILLORY_EXIT_AFTER_SHOW");
    if (benchmark)
        QObject::connect(&window, &TextEdit::firstFrameShown, [] { tell_benchmark("shown"); });
    // The speech engine starts on a thread once the first frame is shown:
    // espeak-ng brings some thirty sound libraries and reads every voice
    // file, work that slowed the window's own building when it ran beside
    // it. The service itself is then started on this thread, where all its
    // callers are. Until then the first-run steps wait (they speak and list
    // the voices) and the preference pages are not built; when speech cannot
    // start, the program ends with -1.
    window.set_speech_started(false);
    std::unique_ptr<PreferencesTabWidget> preferences;  // gone before the window
    const auto start_speech = [&] {
        if (speech->init(prefs) != 0) {
            qCritical() << "main() - speech->init() failed";
            QCoreApplication::exit(-1);
            return;
        }
        preferences = PreferencesTabWidget::build(&window, services);
        if (benchmark) {
            QTimer::singleShot(0, [] {
                tell_benchmark("ready");
                QCoreApplication::quit();
            });
        }
        window.set_speech_started(true);
    };
    std::future<void> engine_started;
    QObject::connect(&window, &TextEdit::firstFrameShown, &window, [&] {
        engine_started = std::async(std::launch::async, [&window, speech, start_speech] {
            speech->start_engine();
            QMetaObject::invokeMethod(&window, start_speech, Qt::QueuedConnection);
        });
    });

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QSize available = screen ? screen->availableGeometry().size() : QSize(800, 600);
    window.move(window_position(available, window.size()));
    window.show();
    window.resize(window_size(available, qApp->devicePixelRatio()));
    const int status = app.exec();
    // The speech engine outlives its start.
    if (engine_started.valid())
        engine_started.wait();
    return status;
}
