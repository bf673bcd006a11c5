#pragma once

#include "CmTextEdit.h"
#include "EditorServices.h"
#include "PlatformHook.h"
#include "PredictionSwitch.h"
#include "PreferencesTab.h"

#include <QBrush>
#include <QColor>
#include <QMainWindow>
#include <QPointer>
#include <QString>
#include <QTextCharFormat>

#include <memory>

class OPreferences;
class OSpeech;
class Prompter;
class QAction;
class QActionGroup;
class QComboBox;
class QFontComboBox;
class QIcon;
class QMenu;
class QPrinter;
class PredictionTyping;
class QTabWidget;
class QTimer;
class QToolBar;
class QToolButton;
class ReadingController;
class ConnectionManager;
class EnglishPagePort;
class TextEditCorrection;

// The application's one main window: the editor widget in the middle, the
// menus, the classic tool bars and the round buttons around it, documents,
// printing, export and formatting. Its members are defined in one file per
// concern: TextEdit.cpp (construction, first show, close, destruction),
// TextEditActions.cpp (menus, tool bars, buttons), TextEditDocuments.cpp
// (new, open, save, export, print) and TextEditFormat.cpp (character and
// paragraph formatting); correction, reading aloud, the prediction switch and
// the first run add files of their own.
class TextEdit : public QMainWindow, public CmTextEditHost
{
    Q_OBJECT
public:
    explicit TextEdit(const EditorServices &services, QWidget *parent = nullptr);
    ~TextEdit() override;

    const EditorServices &services() const { return services_; }
    // The spelling service client, when it is made after the window (before
    // the window shows).
    void set_spelling_client(ConnectionManager *client) { services_.spelling = client; }
    CmTextEdit *editor() const { return editor_; }

    // The window's one modal message: the text alone, as a sheet.
    void show_message_box(const QString &text);
    // The same with a detailed text the user can unfold.
    void show_detailed_message_box(const QString &text, const QString &details);
    // Stores the geometry and the tool-bar state, in editing mode and unless
    // the default layout was restored since start.
    void save_window_layout();
    // Brings the window to the front (from another application's function
    // key): not minimised, raised and active.
    void bring_to_front();

    // The preference window, built by main after the window (it lives
    // longer than nothing that points at it: main destroys it first).
    void set_preferences_tabs(QTabWidget *tabs) { preferences_tabs_ = tabs; }
    QTabWidget *preferences_tabs() const { return preferences_tabs_; }
    // Cleared by the preference window when it closes or hides.
    void set_preferences_shown(bool shown) { preferences_shown_ = shown; }
    bool preferences_shown() const { return preferences_shown_; }

    // What the editor widget asks of the window.
    void hide_wp_progress_dialog() override;
    void set_hook_prediction_window(QWidget *window) override;
    void add_word_from_context_menu(const QString &word) override;

    // The next close goes without the save question. Declining credentials
    // does not use it: that close asks about a modified document.
    void set_force_close(bool on) { force_close_ = on; }
    // The Advanced page restored the default window layout: the layout is no
    // longer stored.
    void set_default_layout_restored(bool on) { default_layout_restored_ = on; }
    bool is_editing_mode() const { return editing_mode_; }
    bool is_closing() const { return closing_; }

    // Documents.
    void set_current_file_name(const QString &file_name);
    // The window's first title: the program's name, with the modified mark.
    void set_program_title(const QString &program);
    // False when the file does not exist or cannot be read or decoded; the
    // reason has then been shown.
    bool load_file(const QString &file_name);
    // True when the caller may discard the document (saved, or not wanted).
    bool maybe_save();
    QString current_file_name() const { return file_name_; }

    // Formatting.
    void merge_format_on_selection(const QTextCharFormat &format);
    void font_changed(const QFont &font);
    void color_changed(const QColor &color);

public slots:
    void on_preferences();
    void on_learning();
    void on_topics();
    void on_descriptions();

    // Menus and tool bars.
    void about();
    void clipboardDataChanged();
    void setCutEnabled(bool on);
    void setCopyEnabled(bool on);
    void setUndoEnabled(bool on);
    void setRedoEnabled(bool on);

    // Documents.
    void fileNew();
    void fileOpen();
    bool fileSave();
    bool fileSaveAs();
    void filePrint();
    void filePrintPreview();
    void filePrintPdf();
    void printPreview(QPrinter *printer);

    // Formatting.
    void textBold();
    void textItalic();
    void textFamily(const QString &family);
    void textSize(const QString &point_size);
    void textStyle(int style_index);
    void textAlign(QAction *action);
    void on_textColor();
    void currentCharFormatChanged(const QTextCharFormat &format);
    void cursorPositionChanged();

    // First show: brings the editor's format in step with the start of the text.
    void on_font_layout_and_color_timer();

signals:
    // The window's first frame is on the screen: what that frame did not
    // need starts now (the word lists, the preference pages).
    void firstFrameShown();

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Construction steps, in their order.
    void build_actions_and_bars();
    void build_editor();
    void store_missing_reading_colors();
    void show_starting_format();
    static QString documents_folder();
    void prepare_vocabulary();
    void on_first_frame();

    // Shows the preference window (placed when it was closed) on a tab.
    void show_preferences_tab(PreferencesTab tab);

    // Construction steps (TextEditActions.cpp).
    QIcon action_icon(const QString &theme_name, const QString &file_name) const;
    void setup_file_actions();
    void setup_edit_actions();
    void setup_text_actions();
    void setup_description_actions();
    void setup_topics_actions();
    void setup_reading_actions();
    void setup_format_actions();
    void setup_round_buttons();
    void setup_account_and_help_menus();
    void wire_document_actions();
    QToolButton *round_button(const char *object_name, const QIcon &icon, const QString &tool_tip);
    QToolBar *side_tool_bar(const char *object_name, const QString &title, Qt::ToolBarArea area,
                            QToolButton *button);

    // Documents (TextEditDocuments.cpp).
    bool confirm_replace(const QString &file_name);
    // Writes the document to the file; on success the file becomes the
    // document's and the document is unmodified, on failure neither changes.
    bool save_to(const QString &file_name);
    // The detailed text of a failed save or export: the file, the system's
    // reason and what became of the document.
    QString output_failure_details(const QString &path, const QString &reason,
                                   const QString &outcome) const;
    // Where the open, save and export dialogs start.
    QString dialog_folder() const;
    // Formatting (TextEditFormat.cpp).
    void set_starting_font();
    void check_alignment_action();

    EditorServices services_;

    // Settings and state.
    // Asks the prediction loader threads to stop: the prediction switch sets
    // it when a load is given up and clears it for the next load.
    char stop_loading_ = 0;
    OPreferences *prefs_ = nullptr;
    OSpeech *speech_engine_ = nullptr;
    Prompter *prompter_ = nullptr;
    bool small_screen_ = false;
    // The screen as the window lays itself out for it (the toolkit's own
    // orientation values).
    enum class ScreenOrientation { Portrait = 1, Landscape = 2, InvertedLandscape = 8 };
    ScreenOrientation screen_orientation_ = ScreenOrientation::Landscape;
    bool editing_mode_ = false;
    bool first_show_done_ = false;
    bool first_frame_shown_ = false;
    bool speech_started_ = true;
    bool initial_configuration_waiting_ = false;  // for the speech service
    bool force_close_ = false;
    bool closing_ = false;
    bool default_layout_restored_ = false;
    bool preferences_shown_ = false;

    CmTextEdit *editor_ = nullptr;
    QTabWidget *preferences_tabs_ = nullptr;

    QIcon *voice_on_icon_ = nullptr;
    QIcon *voice_off_icon_ = nullptr;
    QIcon *predict_on_icon_ = nullptr;
    QIcon *predict_off_icon_ = nullptr;

    // Deferred starts of the first show.
    QTimer *initial_config_timer_ = nullptr;
    QTimer *font_layout_timer_ = nullptr;
    QTimer *prediction_start_timer_ = nullptr;

    // Document state.
    QString file_name_;
    QString save_filter_;  // the filter picked in the last "Save as" dialog
    QString default_directory_;  // the documents folder, else home
    bool loaded_as_html_ = false;  // the format of a name that does not tell

    QColor text_color_;

    // Menus, tool bars, actions.
    const QString icon_path_ = QStringLiteral(":/images/mac-4");
    QMenu *file_menu_ = nullptr;
    QMenu *edit_menu_ = nullptr;
    QMenu *format_menu_ = nullptr;
    QMenu *account_menu_ = nullptr;
    QMenu *help_menu_ = nullptr;
    QToolBar *file_tool_bar_ = nullptr;
    QToolBar *edit_tool_bar_ = nullptr;
    QToolBar *text_tool_bar_ = nullptr;
    QToolBar *description_tool_bar_ = nullptr;
    QToolBar *topics_tool_bar_ = nullptr;
    QToolBar *reading_tool_bar_ = nullptr;
    QToolBar *format_tool_bar_ = nullptr;
    QToolBar *left_tool_bar_ = nullptr;
    QToolBar *left2_tool_bar_ = nullptr;
    QToolBar *editing_mode_tool_bar_ = nullptr;
    QToolBar *right_tool_bar_ = nullptr;
    QToolBar *right2_tool_bar_ = nullptr;
    QAction *action_new_ = nullptr;
    QAction *action_open_ = nullptr;
    QAction *action_save_ = nullptr;
    QAction *action_save_as_ = nullptr;
    QAction *action_print_ = nullptr;
    QAction *action_print_preview_ = nullptr;
    QAction *action_export_ = nullptr;
    QAction *action_quit_ = nullptr;
    QAction *action_undo_ = nullptr;
    QAction *action_redo_ = nullptr;
    QAction *action_cut_ = nullptr;
    QAction *action_copy_ = nullptr;
    QAction *action_paste_ = nullptr;
    QAction *action_bold_ = nullptr;
    QAction *action_italic_ = nullptr;
    QAction *action_align_left_ = nullptr;
    QAction *action_align_center_ = nullptr;
    QAction *action_align_right_ = nullptr;
    QAction *action_align_justify_ = nullptr;
    QActionGroup *alignment_group_ = nullptr;
    QAction *action_text_color_ = nullptr;
    QAction *action_preferences_ = nullptr;
    QAction *action_credentials_ = nullptr;
    QAction *action_about_ = nullptr;
    QAction *action_descriptions_ = nullptr;
    QAction *action_learning_ = nullptr;
    QAction *action_topics_ = nullptr;
    QAction *action_reading_backward_phrase_ = nullptr;
    QAction *action_reading_play_ = nullptr;
    QAction *action_reading_pause_ = nullptr;
    QAction *action_reading_forward_phrase_ = nullptr;
    QAction *action_reading_stop_ = nullptr;
    QAction *action_style_ = nullptr;  // the style combo box in its tool bar
    QComboBox *combo_style_ = nullptr;
    QFontComboBox *combo_font_ = nullptr;
    QComboBox *combo_size_ = nullptr;
    QToolButton *correction_button_ = nullptr;
    QToolButton *approve_button_ = nullptr;
    QToolButton *voice_button_ = nullptr;
    QToolButton *word_prediction_button_ = nullptr;
    QToolButton *editing_mode_button_ = nullptr;

    // --- Reading aloud (TextEditReading.cpp) ---
public:
    // Switches between the editing and the reading tool bars and menus (also
    // used by the function-key path).
    void to_reading_mode();
    void to_editing_mode();
    // The colours of the spoken word and phrase and of the text area (the
    // speech and advanced preference pages).
    void set_word_highlighting_color(const QString &name);
    void set_phrase_highlighting_color(const QString &name);
    void apply_text_background_color(const QString &name);
    // What reads the document aloud; made on first use.
    ReadingController *reading_controller();

public slots:
    void on_voice_text();
    void on_reading_play();
    void on_reading_pause();
    void on_reading_stop();
    void on_reading_backward_phrase();
    void on_reading_forward_phrase();
    void on_to_reading_mode();
    void on_to_editing_mode();

private:
    // The Read Aloud button offers to stop while a text is read.
    void show_speaking(bool speaking);
    // The checkable reading actions follow the reading's states.
    void show_reading_states();

    ReadingController *reading_ = nullptr;

    // ---- Correction (TextEditCorrection.cpp) ----
public:
    // The spelling service client and the correction, made on first use.
    TextEditCorrection *correction();
    ConnectionManager *connection_manager();
    // Signs in afresh with text as the request; the reply leaves the
    // document as it is and goes to on_reply_hints.
    void sign_in(const QString &text);
    void clear_error_marks();
    void set_correction_button_enabled(bool on);
public slots:
    void on_correct_text();
    void on_apply_approve();
private:
    TextEditCorrection *correction_ = nullptr; // a child of the window

    // --- Word prediction (TextEditPrediction.cpp) ---
public:
    // Tells the ranking engine the English variant of the settings.
    void set_prediction_spelling_variant();
    // A new number of candidates from the prediction page.
    void candidates_number_selected(int n);
public slots:
    // The prediction button and the prediction-start timer: switches word
    // prediction on or off.
    void on_word_prediction_start();

private:
    // The switch with its progress dialog, and the typing triggers of the
    // editor widget.
    void alloc_wp_progress_dialog();
    // The typing triggers and the prediction window, made on first use.
    PredictionTyping *prediction_typing();
    void on_word_prediction_switched(PredictionSwitch::Outcome outcome);

    PredictionSwitch *prediction_switch_ = nullptr;
    PredictionTyping *prediction_typing_ = nullptr;
    bool word_prediction_on_ = false;

    // Vocabulary: the word lists and descriptions load in the background.
public:
    bool vocabulary_loading() const;
signals:
    // The word lists and the word descriptions have loaded.
    void vocabularyLoaded();

private:
    class VocabularyLoader *vocabulary_loader_ = nullptr;

    // --- The English preference page (TextEditPreferencesEnglish.cpp) ---
public:
    // The English page chose another variant: the spelling service client
    // (when there is one) asks in it from now on.
    void dictionary_selected();
    // The page that shows the variant and keeps the personal dictionary
    // (a QObject; the window forgets it when it is destroyed).
    void set_english_page(EnglishPagePort *page);
private:
    EnglishPagePort *english_page() const;

    QPointer<QObject> english_page_object_;
    EnglishPagePort *english_page_ = nullptr;

    // --- Speech and Advanced pages ---
signals:
    // "Preferences..." is about to show the preference window: the pages
    // put their stored settings on their controls.
    void preferences_opening();

    // --- First run and notices (TextEditFirstRun.cpp) ---
public:
    // The first-run pages, made by the preferences (main hands them over).
    void set_first_run_pages(class FirstRunPages *pages) { first_run_pages_ = pages; }
    // Whether the speech service has started. main starts it after the first
    // frame: until then the first-run steps, which speak and list the
    // voices, wait, and they run when it has started. A window told nothing
    // takes the service as started.
    void set_speech_started(bool started);
    // After a reply of the spelling service: the welcome after new
    // credentials (the editor's text in a document not yet begun, else
    // spoken and shown in a message), else once per run the hint to apply
    // the corrections.
    void on_reply_hints();
public slots:
    // The first-run steps: dictionary, voice, credentials.
    void initial_configuration();
    // The credentials menu entry: asks for new service credentials.
    void presentLoginDialog();
private:
    // Runs a first-run page or dialog as a window-modal sheet.
    int run_first_run_dialog(QDialog *dialog);
    // Speaks a first-run text (with the product name respelled).
    void speak_notice(const QString &text);
    // Sends the welcome with the stored credentials; its reply brings the
    // welcome.
    void send_welcome();
    // The document is the one a start gives: empty, without a name, never
    // modified and without anything to undo or redo.
    bool is_untouched_document() const;

    class FirstRunPages *first_run_pages_ = nullptr;
    class SpeechClient *notice_voice_ = nullptr;
    class LoginDialog *login_dialog_ = nullptr;
    bool welcome_pending_ = false;
    bool apply_hint_pending_ = true;

    // --- Function keys in other applications (TextEditFKeys.cpp) ---
public:
    // Makes the function-key hook from the platform of the services and
    // gives it the configured keys (replacing an existing hook).
    void create_fkey_hook();
    PlatformHook *platform_hook() const { return platform_hook_.get(); }
    // The hook's callback: text copied from another application, to be
    // corrected (spelling) or read aloud; user_data is the window.
    static void fkey_text_callback(const QString &text, void *user_data, const QString &html,
                                   bool spelling, bool digit);
    // Puts the copied text into the editor and corrects it or reads it.
    void copy_text_and_spellcheck(const QString &text, const QString &html, bool reading);
    // The document holds text brought from another application (and not
    // saved under a name since).
    bool document_from_application() const { return document_from_application_; }
private:
    void close_spelling_progress();
    // Approve: the text goes back to the application it came from.
    void give_back_corrected_text(const QString &text);

    std::unique_ptr<PlatformHook> platform_hook_;
    bool document_from_application_ = false;
    QString application_text_;  // the text as it came
};
