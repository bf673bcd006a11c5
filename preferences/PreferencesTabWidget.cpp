#include "PreferencesTabWidget.h"

#include "AdvancedWidget.h"
#include "EnglishWidget.h"
#include "LearningWidget.h"
#include "SpeechWidget.h"
#include "TextEdit.h"
#include "TopicsWidget.h"
#include "WPConfWidget.h"

#include <QCloseEvent>

PreferencesTabWidget::PreferencesTabWidget(TextEdit *main_window)
    : QTabWidget(nullptr), main_window_(main_window)
{
    setObjectName(QStringLiteral("PreferencesTabWidget"));
    setAccessibleName(tr("Preferences"));
    setWindowTitle(tr("Preferences"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::CustomizeWindowHint
                   | Qt::WindowCloseButtonHint);
}

std::unique_ptr<PreferencesTabWidget> PreferencesTabWidget::build(TextEdit *main_window,
                                                                  const EditorServices &services)
{
    auto *english = new EnglishWidget(services, false);
    english->set_main_window(main_window);
    auto tabs = std::make_unique<PreferencesTabWidget>(main_window);
    tabs->english_ = english;
    tabs->speech_ = new SpeechWidget(services, false);
    tabs->speech_->set_main_window(main_window);
    tabs->advanced_ = new AdvancedWidget(services);
    tabs->advanced_->set_main_window(main_window);
    tabs->prediction_ = new WPConfWidget(services);
    tabs->prediction_->set_main_window(main_window);
    tabs->learning_ = new LearningWidget(services);
    tabs->learning_->set_main_window(main_window);
    tabs->topics_ = new TopicsWidget(services);
    tabs->topics_->set_main_window(main_window);

    tabs->addTab(tabs->speech_, tr("Speech"));
    english->set_tab_index(tabs->addTab(english, tr("English")));
    tabs->prediction_->set_tab_index(tabs->addTab(tabs->prediction_, tr("Prediction")));
    tabs->learning_->set_tab_index(tabs->addTab(tabs->learning_, tr("Learning")));
    tabs->topics_->set_tab_index(tabs->addTab(tabs->topics_, tr("Topics")));
    tabs->addTab(tabs->advanced_, tr("Advanced"));

    for (PreferencesPage *page : {static_cast<PreferencesPage *>(tabs->prediction_),
                                  static_cast<PreferencesPage *>(english),
                                  static_cast<PreferencesPage *>(tabs->learning_),
                                  static_cast<PreferencesPage *>(tabs->topics_)})
        connect(tabs.get(), &QTabWidget::currentChanged, page, &PreferencesPage::currentTabChanged);
    if (main_window) {
        connect(main_window, &TextEdit::preferences_opening, tabs->speech_,
                &SpeechWidget::load_voice_settings);
        main_window->set_preferences_tabs(tabs.get());
        main_window->set_english_page(english);
    }
    return tabs;
}

void PreferencesTabWidget::closeEvent(QCloseEvent *event)
{
    if (main_window_)
        main_window_->set_preferences_shown(false);
    QWidget::closeEvent(event);
}

void PreferencesTabWidget::hideEvent(QHideEvent *event)
{
    if (main_window_)
        main_window_->set_preferences_shown(false);
    QTabWidget::hideEvent(event);
}
