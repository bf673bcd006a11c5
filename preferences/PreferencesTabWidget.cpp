/*
 * Builds the preference window, its six pages and the wiring between them and the main window.
 * build() creates every page, adds them as tabs in a fixed order, stores the tab index of the four
 * pages that react to becoming the current tab, and connects currentChanged to them. With a main
 * window, the connect_page overloads forward what each page emits to it, and the main window is
 * handed the tab widget and the English page. Closing or hiding reports the window as no longer
 * shown, and hiding gives the keyboard back to the editor when the English page took it.
 */
#include "PreferencesTabWidget.h"

#include "AdvancedWidget.h"
#include "EnglishWidget.h"
#include "LearningWidget.h"
#include "SpeechWidget.h"
#include "TextEdit.h"
#include "TopicsWidget.h"
#include "WPConfWidget.h"

#include <QCloseEvent>
#include <QKeySequence>
#include <QShortcut>

// No parent, so the window is a top-level window of its own rather than part of the main window.
PreferencesTabWidget::PreferencesTabWidget(TextEdit *main_window)
    : QTabWidget(nullptr), main_window_(main_window)
{
    setObjectName(QStringLiteral("PreferencesTabWidget"));
    setAccessibleName(tr("Preferences"));
    setWindowTitle(tr("Preferences"));
    // With CustomizeWindowHint, only the hints listed are kept, so the title bar has a close
    // button and no minimise or maximise button.
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
    // Escape and Ctrl+W close the window from the keyboard, wherever the
    // focus is in it (the only way without a window manager's title bar).
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &QWidget::close);
    }
}

std::unique_ptr<PreferencesTabWidget> PreferencesTabWidget::build(TextEdit *main_window,
                                                                  const EditorServices &services)
{
    auto *english = new EnglishWidget(services, false);
    // The pages are created without parents; addTab reparents each one into the tab widget, which
    // then deletes them together with itself.
    auto tabs = std::make_unique<PreferencesTabWidget>(main_window);
    tabs->english_ = english;
    tabs->speech_ = new SpeechWidget(services, false);
    tabs->advanced_ = new AdvancedWidget(services);
    tabs->prediction_ = new WPConfWidget(services);
    tabs->learning_ = new LearningWidget(services);
    tabs->topics_ = new TopicsWidget(services);

    tabs->addTab(tabs->speech_, tr("Speech"));
    // addTab returns the new tab's index: Speech is 0, English 1, Prediction 2, Learning 3, Topics
    // 4 and Advanced 5. Speech and Advanced keep -1 and are not connected to currentChanged below.
    english->set_tab_index(tabs->addTab(english, tr("English")));
    tabs->prediction_->set_tab_index(tabs->addTab(tabs->prediction_, tr("Prediction")));
    tabs->learning_->set_tab_index(tabs->addTab(tabs->learning_, tr("Learning")));
    tabs->topics_->set_tab_index(tabs->addTab(tabs->topics_, tr("Topics")));
    tabs->addTab(tabs->advanced_, tr("Advanced"));

    // The casts give the initializer list a single element type, so that the four different page
    // classes can be looped over together.
    for (PreferencesPage *page : {static_cast<PreferencesPage *>(tabs->prediction_),
                                  static_cast<PreferencesPage *>(english),
                                  static_cast<PreferencesPage *>(tabs->learning_),
                                  static_cast<PreferencesPage *>(tabs->topics_)})
        connect(tabs.get(), &QTabWidget::currentChanged, page, &PreferencesPage::currentTabChanged);
    // Without a main window the pages are still built and tabbed, but nothing they emit reaches a
    // window and the window is given nothing.
    if (main_window) {
        connect_page(tabs->speech_, main_window);
        connect_page(english, main_window);
        PreferencesTabWidget *window = tabs.get();
        // focusTaken has a second receiver in connect_page, which clears the editor's focus; this
        // one only sets the flag that hideEvent reads to give the focus back.
        connect(english, &EnglishWidget::focusTaken, window, [window] { window->text_focus_taken_ = true; });
        connect_page(tabs->prediction_, main_window);
        connect_page(tabs->learning_, main_window);
        connect_page(tabs->advanced_, main_window);
        // The stored voice and rate are put on the Speech page each time the main window opens the
        // preferences, not only once at build time.
        connect(main_window, &TextEdit::preferences_opening, tabs->speech_,
                &SpeechWidget::load_voice_settings);
        main_window->set_preferences_tabs(tabs.get());
        main_window->set_english_page(english);
    }
    return tabs;
}

void PreferencesTabWidget::connect_page(SpeechWidget *page, TextEdit *window)
{
    connect(page, &SpeechWidget::wordHighlightColorChosen, window,
            &TextEdit::set_word_highlighting_color);
    connect(page, &SpeechWidget::phraseHighlightColorChosen, window,
            &TextEdit::set_phrase_highlighting_color);
}

void PreferencesTabWidget::connect_page(EnglishWidget *page, TextEdit *window)
{
    // Each dictionary choice runs both window calls, always in this order.
    connect(page, &EnglishWidget::dictionaryChosen, window, [window] {
        window->dictionary_selected();
        window->set_prediction_spelling_variant();
    });
    connect(page, &EnglishWidget::focusTaken, window, [window] { window->editor()->clearFocus(); });
}

void PreferencesTabWidget::connect_page(WPConfWidget *page, TextEdit *window)
{
    connect(page, &WPConfWidget::candidatesNumberChosen, window,
            &TextEdit::candidates_number_selected);
}

void PreferencesTabWidget::connect_page(LearningWidget *page, TextEdit *window)
{
    // The window outlives the page (main destroys the preferences first).
    page->set_editor_text([window] { return window->editor()->toPlainText(); });
}

void PreferencesTabWidget::connect_page(AdvancedWidget *page, TextEdit *window)
{
    connect(page, &AdvancedWidget::textBackgroundColorChosen, window,
            &TextEdit::apply_text_background_color);
    connect(page, &AdvancedWidget::defaultLayoutRestored, window,
            [window] { window->set_default_layout_restored(true); });
}

void PreferencesTabWidget::closeEvent(QCloseEvent *event)
{
    // Without a main window there is nobody to tell, and the close goes on as usual.
    if (main_window_)
        main_window_->set_preferences_shown(false);
    QWidget::closeEvent(event);
}

void PreferencesTabWidget::hideEvent(QHideEvent *event)
{
    if (main_window_) {
        main_window_->set_preferences_shown(false);
        // The English page took the keyboard from the text; it goes back
        // there, so that the next keys the user types are not lost. (Qt
        // may meanwhile have given the main window's focus to its first
        // widget, the style box, when a window manager activated it.)
        if (text_focus_taken_)
            main_window_->editor()->setFocus(Qt::OtherFocusReason);
        // Cleared on every hide, so the next hide gives focus back only if the English page takes
        // it again in between.
        text_focus_taken_ = false;
    }
    QTabWidget::hideEvent(event);
}
