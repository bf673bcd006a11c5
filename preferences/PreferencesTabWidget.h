#pragma once

#include "EditorServices.h"
#include "PreferencesTab.h"

#include <QTabWidget>

#include <memory>

class AdvancedWidget;
class EnglishWidget;
class LearningWidget;
class SpeechWidget;
class TextEdit;
class TopicsWidget;
class WPConfWidget;

// The preference window: a tool window (title bar and close button only,
// no parent) whose tabs are the six pages. Closing or hiding it tells the
// main window that the preferences are no longer shown.
class PreferencesTabWidget : public QTabWidget
{
    Q_OBJECT
public:
    explicit PreferencesTabWidget(TextEdit *main_window);

    // The tabs in their order.
    using Tab = PreferencesTab;

    SpeechWidget *speech_page() const { return speech_; }
    EnglishWidget *english_page() const { return english_; }
    WPConfWidget *prediction_page() const { return prediction_; }
    LearningWidget *learning_page() const { return learning_; }
    TopicsWidget *topics_page() const { return topics_; }
    AdvancedWidget *advanced_page() const { return advanced_; }

    // Builds the preference window and its pages for the main window, in
    // the order the pages expect, and hands it to the main window.
    static std::unique_ptr<PreferencesTabWidget> build(TextEdit *main_window,
                                                       const EditorServices &services);

    // Connects what a page emits to the window (build does it for every
    // page; the first-run speech page and the page tests alone).
    static void connect_page(SpeechWidget *page, TextEdit *window);
    static void connect_page(EnglishWidget *page, TextEdit *window);
    static void connect_page(WPConfWidget *page, TextEdit *window);
    static void connect_page(LearningWidget *page, TextEdit *window);
    static void connect_page(AdvancedWidget *page, TextEdit *window);

protected:
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    TextEdit *main_window_;
    // The English page took the keyboard from the main window's text since
    // this window was last hidden.
    bool text_focus_taken_ = false;
    SpeechWidget *speech_ = nullptr;
    EnglishWidget *english_ = nullptr;
    WPConfWidget *prediction_ = nullptr;
    LearningWidget *learning_ = nullptr;
    TopicsWidget *topics_ = nullptr;
    AdvancedWidget *advanced_ = nullptr;
};
