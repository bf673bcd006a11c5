// The main window: construction in its fixed order, the first show, close,
// minimising, the preference window's placement, the message box and
// destruction.

#include "TextEdit.h"

#include "EnglishPagePort.h"
#include "ExamplesRepo.h"
#include "OPreferences.h"
#include "OSpeech.h"
#include "Prompter.h"
#include "ScreenPlacement.h"
#include "VocabularyLoader.h"
#include "WindowRules.h"
#include "WpLearning.h"

#include <QAction>
#include <QCloseEvent>
#include <QDebug>
#include <QDir>
#include <QShowEvent>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>

namespace {

// How long after the first show the window waits for its first frame (ms).
constexpr int kFirstFrameLatest = 1000;

} // namespace

TextEdit::TextEdit(const EditorServices &services, QWidget *parent)
    : QMainWindow(parent),
      services_(services),
      prefs_(services.prefs),
      speech_engine_(services.speech),
      prompter_(services.prompter),
      text_color_(Qt::black)
{
    small_screen_ = prefs_->is_small_screen() && prefs_->get_screen_diagonal() != 0.0;
    screen_orientation_ = prefs_->is_portrait() ? ScreenOrientation::Portrait : ScreenOrientation::Landscape;
    qDebug() << "TextEdit::TextEdit - entering constructor";

    setObjectName(QStringLiteral("theMainWindow"));
    setAccessibleName(QStringLiteral("Orvane Quillory"));
    build_actions_and_bars();
    build_editor();
    store_missing_reading_colors();
    show_starting_format();
    wire_document_actions();
    default_directory_ = documents_folder();
    fileNew();
    prepare_vocabulary();
    alloc_wp_progress_dialog();
    editing_mode_ = true;

    qDebug() << "TextEdit::TextEdit - exiting constructor";
}

void TextEdit::build_actions_and_bars()
{
    action_preferences_ = new QAction(tr("Preferences..."), this);
    action_preferences_->setObjectName(QStringLiteral("actionPreferences"));
    action_preferences_->setMenuRole(QAction::PreferencesRole);
    connect(action_preferences_, &QAction::triggered, this, &TextEdit::on_preferences);

    setToolButtonStyle(Qt::ToolButtonFollowStyle);
    setup_file_actions();
    setup_edit_actions();
    setup_text_actions();
    setup_description_actions();
    setup_topics_actions();
    setup_reading_actions();
    setup_format_actions();
    setup_round_buttons();
    if (!small_screen_)
        setup_account_and_help_menus();
}

void TextEdit::build_editor()
{
    editor_ = new CmTextEdit(services_, this);
    editor_->setObjectName(QStringLiteral("editor"));
    editor_->setAccessibleName(tr("Text"));
    connect(editor_, &QTextEdit::currentCharFormatChanged, this, &TextEdit::currentCharFormatChanged);
    connect(editor_, &QTextEdit::cursorPositionChanged, this, &TextEdit::cursorPositionChanged);
    setCentralWidget(editor_);
    editor_->setFocus(Qt::OtherFocusReason);
}

void TextEdit::store_missing_reading_colors()
{
    if (prefs_->get_word_highlighting_color().isEmpty()) {
        prefs_->set_word_highlighting_color(QStringLiteral("#FFFF00"));
        prefs_->sync();
    }
    if (prefs_->get_phrase_highlighting_color().isEmpty()) {
        prefs_->set_phrase_highlighting_color(QStringLiteral("#87CEEB"));
        prefs_->sync();
    }
}

void TextEdit::show_starting_format()
{
    // The tool bars show the starting font, colour and alignment with it.
    set_starting_font();
    set_current_file_name(QString());
}

QString TextEdit::documents_folder()
{
    // The file dialogs never start in the working directory.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !documents.isEmpty() && QDir(documents).exists() ? documents : QDir::homePath();
}

void TextEdit::prepare_vocabulary()
{
    // The topics layout now; the English word lists and the word descriptions
    // of the description and prediction windows load on a thread of their
    // own once the first frame is shown. A failure is logged and leaves fewer
    // words known or described.
    const bool no_stop = false;
    if (services_.learning)
        services_.learning->init(&no_stop, true);
    vocabulary_loader_ = new VocabularyLoader(
        services_.learning ? services_.learning->dictionary() : nullptr, services_.examples, this);
    connect(vocabulary_loader_, &VocabularyLoader::loaded, this, [this] {
        // Learned words the word lists know are learned no more.
        if (services_.learning)
            services_.learning->prune_learned_words();
        emit vocabularyLoaded();
    });
}

void TextEdit::paintEvent(QPaintEvent *event)
{
    QMainWindow::paintEvent(event);
    // The frame reaches the screen when this paint is over.
    if (!first_frame_shown_)
        QTimer::singleShot(0, this, &TextEdit::on_first_frame);
}

void TextEdit::on_first_frame()
{
    if (first_frame_shown_)
        return;
    first_frame_shown_ = true;
    emit firstFrameShown();
    // What the window's own frame does not show: the icon of the title bar
    // and the task bar (a 256-pixel image to decode), the word lists, the
    // prediction window.
    setWindowIcon(QIcon(QStringLiteral(":/OrvaneAppIcon.png")));
    vocabulary_loader_->start();
    prediction_typing();
}

bool TextEdit::vocabulary_loading() const
{
    return vocabulary_loader_ && vocabulary_loader_->is_running();
}

TextEdit::~TextEdit()
{
    prefs_->sync();
    // The function-key hook calls the window back: it goes first.
    platform_hook_.reset();
    delete voice_on_icon_;
    delete voice_off_icon_;
    delete predict_on_icon_;
    delete predict_off_icon_;
}

void TextEdit::showEvent(QShowEvent *event)
{
    qDebug() << "TextEdit::showEvent - entering";
    QMainWindow::showEvent(event);
    __atomic_store_n(&stop_loading_, 0, __ATOMIC_RELAXED);
    if (event->spontaneous() || first_show_done_)
        return;

    const QByteArray geometry = prefs_->get_main_window_geometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    else
        resize(780, 340);
    const QByteArray state = prefs_->get_main_window_state();
    if (!state.isEmpty())
        restoreState(state, 0);

    const bool all_configured = prefs_->get_english_dict_configured()
        && prefs_->get_voice_configured() && prefs_->get_credentials_configured();
    const FirstShowPlan plan = first_show_plan(
        all_configured, prefs_->get_word_prediction_configured(), platform_hook_ != nullptr);

    // Each deferred start runs once: the timers are single-shot.
    auto start_timer = [this](QTimer *&timer, const char *name, int interval,
                                void (TextEdit::*slot)()) {
        timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setSingleShot(true);
        timer->setInterval(interval);
        connect(timer, &QTimer::timeout, this, slot);
        timer->start();
    };
    if (plan.initial_configuration)
        start_timer(initial_config_timer_, "initial_config_timer", 10, &TextEdit::initial_configuration);
    start_timer(font_layout_timer_, "font_layout_timer", 50, &TextEdit::on_font_layout_and_color_timer);
    if (plan.prediction_start)
        start_timer(prediction_start_timer_, "prediction_start_timer", 400,
                    &TextEdit::on_word_prediction_start);
    if (plan.create_fkey_hook)
        create_fkey_hook();
    // A window that is never painted (shown minimised) starts them all the same.
    QTimer::singleShot(kFirstFrameLatest, this, &TextEdit::on_first_frame);

    first_show_done_ = true;
    qDebug() << "TextEdit::showEvent - exiting";
}

void TextEdit::closeEvent(QCloseEvent *event)
{
    const bool may_discard = force_close_ || maybe_save();
    const CloseOutcome outcome =
        close_outcome(force_close_, may_discard, editing_mode_, default_layout_restored_);
    if (!outcome.accept) {
        event->ignore();
        return;
    }
    event->accept();
    closing_ = true;
    save_window_layout();
}

void TextEdit::save_window_layout()
{
    if (!editing_mode_ || default_layout_restored_)
        return;
    prefs_->set_main_window_geometry(saveGeometry());
    prefs_->set_main_window_state(saveState(0));
}

void TextEdit::changeEvent(QEvent *event)
{
    // The prediction window goes and comes back with the window by itself.
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        event->ignore();
        editor_->hide_descriptions();
    }
    QMainWindow::changeEvent(event);
}

void TextEdit::hide_wp_progress_dialog()
{
    if (prediction_switch_)
        prediction_switch_->hide_progress_dialog();
}

void TextEdit::bring_to_front()
{
    setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowActive);
    showNormal();
    raise();
    activateWindow();
}

void TextEdit::show_message_box(const QString &text)
{
    show_detailed_message_box(text, QString());
}

void TextEdit::show_detailed_message_box(const QString &text, const QString &details)
{
    Prompter::Message message;
    message.text = text;
    message.details = details;
    message.sheet = true;
    editor_->hide_tool_windows();
    editor_->set_busy(true);
    prompter_->message(this, message);
    editor_->set_busy(false);
}

void TextEdit::on_descriptions()
{
    editor_->show_descriptions_for_cursor_word();
}

void TextEdit::on_preferences()
{
    emit preferences_opening();
    if (EnglishPagePort *page = english_page())
        page->load_dictionary_setting();
    if (!preferences_tabs_)
        return;
    const QRect frame = frameGeometry();
    const QRect available = available_area_at(frame.center(), this);
    const QSize size = preference_window_size(
        devicePixelRatioF(), available.isValid() ? available.size() : QSize(800, 600));
    if (size.isValid())
        preferences_tabs_->resize(size);
    place_window(preferences_tabs_, frame.topLeft(), available, this);
    preferences_tabs_->show();
    preferences_shown_ = true;
}

void TextEdit::on_learning()
{
    show_preferences_tab(PreferencesTab::Learning);
}

void TextEdit::on_topics()
{
    show_preferences_tab(PreferencesTab::Topics);
}

void TextEdit::show_preferences_tab(PreferencesTab tab)
{
    if (!preferences_tabs_)
        return;
    if (preferences_shown_)
        preferences_tabs_->activateWindow();
    else
        on_preferences();
    preferences_tabs_->setCurrentIndex(static_cast<int>(tab));
}
