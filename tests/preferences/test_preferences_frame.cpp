// The preference window's frame: the tabs and their pages, the shown flag of
// the main window, the first-run page with its Next button, and the two
// message boxes every page uses.
#include "AdvancedWidget.h"
#include "DialogWithNext.h"
#include "OPreferences.h"
#include "PreferencesPage.h"
#include "PreferencesTabWidget.h"
#include "ReadingController.h"
#include "SpeechWidget.h"
#include "TestServices.h"
#include "TextEdit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QtTest>

namespace {

// Counts the times it became the current tab.
class CountingPage : public PreferencesPage
{
public:
    using PreferencesPage::PreferencesPage;
    int shown = 0;
    bool ask_question(const QString &text) { return ask(text); }

protected:
    void page_shown() override { ++shown; }
};

} // namespace

class TestPreferencesFrame : public QObject
{
    Q_OBJECT
private slots:
    void tabs_in_order();
    void page_signals_reach_the_window();
    void closing_clears_the_shown_flag();
    void keyboard_closes_the_window_data();
    void keyboard_closes_the_window();
    void page_reacts_only_to_its_own_tab();
    void dialog_with_next_rows_data();
    void dialog_with_next_rows();
    void dont_show_again_is_stored();
    void question_box_answers();
};

// Checks that the window built by build holds six tabs in this fixed order. Only pages 1 to 4 are
// checked for their stored index, because index 0 is identified by its object name instead.
void TestPreferencesFrame::tabs_in_order()
{
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    // build returns the owning pointer, and the window hands the same object back from
    // preferences_tabs, as the first comparison checks.
    const auto tabs = PreferencesTabWidget::build(&window, env.services);
    QCOMPARE(window.preferences_tabs(), tabs.get());
    const QStringList labels = {"Speech", "English", "Prediction", "Learning", "Topics", "Advanced"};
    QCOMPARE(tabs->count(), labels.size());
    for (int i = 0; i < labels.size(); ++i)
        QCOMPARE(tabs->tabText(i), labels.at(i));
    // With no parent the tab widget is a top-level window of its own; the two flags make it a tool
    // window that has a close button.
    QVERIFY(!tabs->parentWidget());
    QVERIFY(tabs->windowFlags().testFlag(Qt::Tool));
    QVERIFY(tabs->windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(tabs->widget(0)->objectName(), QStringLiteral("SpeechPreferences"));
    // The pages that react to tab changes know their own index.
    for (int index : {1, 2, 3, 4}) {
        // qobject_cast yields null when the widget is not a PreferencesPage, and the next check
        // turns that into a test failure rather than a crash.
        auto *page = qobject_cast<PreferencesPage *>(tabs->widget(index));
        QVERIFY(page);
        QCOMPARE(page->tab_index(), index);
    }
}

// The connections that build makes must carry page signals to the window without the preferences
// ever being shown.
void TestPreferencesFrame::page_signals_reach_the_window()
{
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    const auto tabs = PreferencesTabWidget::build(&window, env.services);
    // "#123456" must arrive on the reading controller as red 0x12, green 0x34, blue 0x56.
    emit tabs->speech_page()->wordHighlightColorChosen(QStringLiteral("#123456"));
    QCOMPARE(window.reading_controller()->word_highlighting_color(), QColor(0x12, 0x34, 0x56));
    // After the default layout is restored the window stores its layout no more.
    emit tabs->advanced_page()->defaultLayoutRestored();
    // The save runs after defaultLayoutRestored, so a stored geometry that is still empty shows
    // the save wrote nothing.
    window.save_window_layout();
    QVERIFY(env.prefs->get_main_window_geometry().isEmpty());
}

// preferences_shown must follow the tab widget's visibility. It has to drop on close and on hide
// alike, not only rise with on_preferences and on_topics.
void TestPreferencesFrame::closing_clears_the_shown_flag()
{
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    const auto tabs = PreferencesTabWidget::build(&window, env.services);
    QVERIFY(!window.preferences_shown());
    window.on_preferences();
    QVERIFY(tabs->isVisible());
    QVERIFY(window.preferences_shown());
    tabs->close();
    QVERIFY(!window.preferences_shown());

    // The topics command opens the window afresh on the Topics tab.
    window.on_topics();
    QVERIFY(tabs->isVisible());
    QVERIFY(window.preferences_shown());
    // Tab::Topics is cast to int because currentIndex returns an int, so the enum values must
    // match the tab positions.
    QCOMPARE(tabs->currentIndex(), int(PreferencesTabWidget::Tab::Topics));
    tabs->hide();
    QVERIFY(!window.preferences_shown());
}

void TestPreferencesFrame::keyboard_closes_the_window_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("focus");  // the control that has the focus
    // An empty focus name means the tab bar itself, since it is fetched through tabBar() rather
    // than looked up by name.
    QTest::newRow("escape, tab bar") << int(Qt::Key_Escape) << int(Qt::NoModifier) << QString();
    QTest::newRow("escape, word field") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "wordField";
    QTest::newRow("escape, dictionary box") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "englishDictionary";
    // Only the Escape rows vary the focused control; Ctrl+W is tried with the text field holding
    // the focus.
    QTest::newRow("ctrl+w, word field") << int(Qt::Key_W) << int(Qt::ControlModifier) << "wordField";
}

void TestPreferencesFrame::keyboard_closes_the_window()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, focus);
    TestServices env;
    QVERIFY(env.ok());
    TextEdit window(env.services);
    const auto tabs = PreferencesTabWidget::build(&window, env.services);
    window.on_preferences();
    tabs->setCurrentIndex(int(PreferencesTabWidget::Tab::English));
    tabs->activateWindow();
    // qWaitForWindowActive returns false if activation never comes, so the test fails instead of
    // sending keys to an inactive window.
    QVERIFY(QTest::qWaitForWindowActive(tabs.get()));
    QWidget *target = focus.isEmpty() ? static_cast<QWidget *>(tabs->tabBar())
                                      : tabs->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QVERIFY(!tabs->isVisible());
    QVERIFY(!window.preferences_shown());
    // The page itself is still in place for the next opening.
    QVERIFY(tabs->widget(int(PreferencesTabWidget::Tab::English))->isVisibleTo(tabs.get()));
    // The prompter records every message box, so an empty list means closing asked and reported
    // nothing.
    QVERIFY(env.prompter.messages.isEmpty());
}

void TestPreferencesFrame::page_reacts_only_to_its_own_tab()
{
    TestServices env;
    QVERIFY(env.ok());
    CountingPage page(env.services, nullptr);
    // Before set_tab_index the page has no index of its own, so even index 2 must not count as its
    // tab.
    page.currentTabChanged(2);
    QCOMPARE(page.shown, 0);  // no index stored yet
    page.set_tab_index(2);
    // Neither -1 (the value QTabWidget reports when no tab is current) nor another tab's index may
    // trigger page_shown.
    page.currentTabChanged(-1);
    page.currentTabChanged(3);
    QCOMPARE(page.shown, 0);
    page.currentTabChanged(2);
    QCOMPARE(page.shown, 1);
}

void TestPreferencesFrame::dialog_with_next_rows_data()
{
    QTest::addColumn<bool>("with_apply");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("third");
    QTest::addColumn<QString>("button");
    QTest::newRow("three texts") << false << "two" << "three" << "Next >>>";
    // An empty second or third text means that label is not created at all, as the label count
    // below shows.
    QTest::newRow("no second text") << false << "" << "three" << "Next >>>";
    QTest::newRow("no third text") << false << "two" << "" << "Next >>>";
    // With with_apply the button reads OK instead of "Next >>>", and a don't-show-again box is
    // added.
    QTest::newRow("apply notice") << true << "by clicking the Apply button:" << "" << "OK";
}

void TestPreferencesFrame::dialog_with_next_rows()
{
    QFETCH(bool, with_apply);
    QFETCH(QString, second);
    QFETCH(QString, third);
    QFETCH(QString, button);
    TestServices env;
    QVERIFY(env.ok());
    DialogWithNext page(env.services, with_apply, QStringLiteral("one"), second, third, nullptr);
    QCOMPARE(page.first_label()->text(), QStringLiteral("one"));
    QCOMPARE(page.second_label() != nullptr, !second.isEmpty());
    QCOMPARE(page.third_label() != nullptr, !third.isEmpty());
    // This counts every QLabel child, so the dialog may hold no other labels. For the "no second
    // text" row the expected count is 1 + 0 + 1 = 2.
    QCOMPARE(page.findChildren<QLabel *>().size(),
             1 + int(!second.isEmpty()) + int(!third.isEmpty()));
    QCOMPARE(page.next_button()->text(), button);
    QVERIFY(page.next_button()->isDefault());
    QCOMPARE(page.dont_show_box() != nullptr, with_apply);

    page.show();
    QVERIFY(page.isVisible());
    // Clicking the default button hides the dialog; no separate accept call is needed.
    page.next_button()->click();
    QVERIFY(!page.isVisible());
}

// Each toggle of the box writes the apply-understood preference at once, in both directions,
// without the dialog being closed or accepted.
void TestPreferencesFrame::dont_show_again_is_stored()
{
    TestServices env;
    QVERIFY(env.ok());
    DialogWithNext page(env.services, true, QStringLiteral("Correct your text and apply the corrections\n"),
                        QStringLiteral("by clicking the Apply button:"), QString(), nullptr);
    QVERIFY(!env.prefs->get_apply_understood());
    page.dont_show_box()->setChecked(true);
    QVERIFY(env.prefs->get_apply_understood());
    page.dont_show_box()->setChecked(false);
    QVERIFY(!env.prefs->get_apply_understood());
}

void TestPreferencesFrame::question_box_answers()
{
    TestServices env;
    QVERIFY(env.ok());
    CountingPage page(env.services, nullptr);
    // The prompter answers each question with the next queued button: Yes, then No, and then
    // nothing, because the queue is empty by the third call.
    env.prompter.buttons = {QMessageBox::Yes, QMessageBox::No};
    QVERIFY(page.ask_question(QStringLiteral("Delete?")));
    QVERIFY(!page.ask_question(QStringLiteral("Delete?")));
    QVERIFY(!page.ask_question(QStringLiteral("Delete?")));  // Escape: no answer queued
    QCOMPARE(env.prompter.messages.size(), 3);
    const Prompter::Message &asked = env.prompter.messages.first();
    // Only the first recorded message is inspected. ask must offer Yes and No with Yes as the
    // default, show the box as a sheet and give it no title.
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.default_button, QMessageBox::Yes);
    QVERIFY(asked.sheet);
    QVERIFY(asked.title.isEmpty());
}

// QTEST_MAIN supplies a main that creates the application object the widgets need. The moc include
// is required because the Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(TestPreferencesFrame)
#include "test_preferences_frame.moc"
