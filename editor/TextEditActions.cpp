// Menus, tool bars, actions and the round buttons of the main window, and the
// slots that keep the edit actions in step.

#include "TextEdit.h"

#include "ImageIcon.h"
#include "OPreferences.h"
#include "Prompter.h"
#include "ReadingController.h"
#include "WindowRules.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

namespace {

// Creates an action owned by parent, so it is deleted along with its parent. The object name lets
// style sheets and findChild find it. The priority decides whether a tool bar that shows text
// beside icons also shows this action's text: LowPriority actions show only the icon there.
QAction *make_action(QObject *parent, const QIcon &icon, const QString &text, const char *name,
                     QAction::Priority priority)
{
    auto *action = new QAction(icon, text, parent);
    action->setObjectName(QLatin1String(name));
    action->setPriority(priority);
    return action;
}

// Creates a tool bar whose object name is what QMainWindow::saveState and restoreState use to tell
// bars apart, so each name must be unique. If the title is empty, the object name is used as the
// accessible name instead, so screen readers always get some name.
QToolBar *make_tool_bar(QWidget *parent, const QString &title, const char *name)
{
    auto *bar = new QToolBar(title, parent);
    bar->setObjectName(QLatin1String(name));
    bar->setAccessibleName(title.isEmpty() ? QLatin1String(name) : title);
    return bar;
}

// Icon-only actions are named by their tool tip for screen readers.
void name_tool_button(QToolBar *bar, QAction *action)
{
    // widgetForAction returns null until the action has been added to the bar, so this must be
    // called after addAction; otherwise nothing is named.
    if (QWidget *button = bar->widgetForAction(action))
        button->setAccessibleName(action->toolTip());
}

} // namespace

// Prefers the icon theme's entry. If the theme has no icon by that name, it falls back to the
// bundled image at icon_path_ plus file_name. The two are joined directly, so file_name must begin
// with a slash, as in "/filenew.png".
QIcon TextEdit::action_icon(const QString &theme_name, const QString &file_name) const
{
    return QIcon::fromTheme(theme_name, image_icon(icon_path_ + file_name));
}

// Builds the File tool bar, and the File menu when the screen is not small. Open, Save, Print and
// similar actions each connect to their own slot. Save starts disabled; wire_document_actions
// later ties it to the document's modified state.
void TextEdit::setup_file_actions()
{
    file_tool_bar_ = make_tool_bar(this, tr("File Actions"), "tbFileActions");
    addToolBar(file_tool_bar_);
    // On a small screen file_menu_ is not created, and the branch below places the actions on the
    // window instead.
    if (!small_screen_)
        file_menu_ = menuBar()->addMenu(tr("&File"));

    action_new_ = make_action(this, action_icon(QStringLiteral("document-new"), QStringLiteral("/filenew.png")),
                              tr("&New File"), "actionNew", QAction::LowPriority);
    action_new_->setShortcut(QKeySequence::New);
    connect(action_new_, &QAction::triggered, this, &TextEdit::fileNew);

    action_open_ = make_action(this, action_icon(QStringLiteral("document-open"), QStringLiteral("/fileopen.png")),
                               tr("&Open File"), "actionOpen", QAction::NormalPriority);
    action_open_->setShortcut(QKeySequence::Open);
    connect(action_open_, &QAction::triggered, this, &TextEdit::fileOpen);

    action_save_ = make_action(this, action_icon(QStringLiteral("document-save"), QStringLiteral("/filesave.png")),
                               tr("&Save"), "actionSave", QAction::NormalPriority);
    action_save_->setShortcut(QKeySequence::Save);
    // Stays disabled until wire_document_actions copies the document's modified flag into it.
    action_save_->setEnabled(false);
    connect(action_save_, &QAction::triggered, this, &TextEdit::fileSave);

    action_save_as_ = make_action(this, QIcon(), tr("Save &As..."), "actionSaveAs", QAction::LowPriority);
    connect(action_save_as_, &QAction::triggered, this, &TextEdit::fileSaveAs);

    action_print_ = make_action(this, action_icon(QStringLiteral("document-print"), QStringLiteral("/fileprint.png")),
                                tr("&Print..."), "actionPrint", QAction::LowPriority);
    action_print_->setShortcut(QKeySequence::Print);
    connect(action_print_, &QAction::triggered, this, &TextEdit::filePrint);

    action_print_preview_ = make_action(this, action_icon(QStringLiteral("fileprint"), QStringLiteral("/fileprint.png")),
                                        tr("Print Preview..."), "actionPrintPreview",
                                        QAction::NormalPriority);
    connect(action_print_preview_, &QAction::triggered, this, &TextEdit::filePrintPreview);

    action_export_ = make_action(this, action_icon(QStringLiteral("exportpdf"), QStringLiteral("/export.png")),
                                 tr("&Export to DOC, ODT or PDF..."), "actionExport", QAction::LowPriority);
    // A fixed key chord, since there is no standard key sequence for exporting.
    action_export_->setShortcut(Qt::CTRL | Qt::Key_D);
    connect(action_export_, &QAction::triggered, this, &TextEdit::filePrintPdf);

    action_quit_ = make_action(this, QIcon(), tr("&Quit"), "actionQuit", QAction::NormalPriority);
    action_quit_->setShortcut(Qt::CTRL | Qt::Key_Q);
    // Quit goes through QWidget::close, so the window's normal close handling runs rather than the
    // application exiting at once.
    connect(action_quit_, &QAction::triggered, this, &QWidget::close);

    // Only these five actions appear on the tool bar; Save As, Print Preview and Quit are
    // reachable only from the menu or by shortcut.
    file_tool_bar_->addActions({action_new_, action_open_, action_save_, action_print_, action_export_});
    if (file_menu_) {
        file_menu_->addActions({action_new_, action_open_});
        file_menu_->addSeparator();
        file_menu_->addActions({action_save_, action_save_as_});
        file_menu_->addSeparator();
        file_menu_->addActions({action_print_, action_print_preview_, action_export_});
        file_menu_->addSeparator();
        file_menu_->addAction(action_quit_);
    } else {
        // Without menus the shortcuts still work through the window.
        addActions({action_save_as_, action_print_preview_, action_quit_});
    }
}

// Creates the Edit tool bar and menu with undo, redo, cut, copy and paste. These actions are
// linked to the editor only in wire_document_actions, which must therefore run after this method.
void TextEdit::setup_edit_actions()
{
    edit_tool_bar_ = make_tool_bar(this, tr("Edit Actions"), "tbEditActions");
    addToolBar(edit_tool_bar_);
    if (!small_screen_)
        edit_menu_ = menuBar()->addMenu(tr("&Edit"));

    action_undo_ = make_action(this, action_icon(QStringLiteral("edit-undo"), QStringLiteral("/editundo.png")),
                               tr("&Undo"), "actionUndo", QAction::NormalPriority);
    action_undo_->setShortcut(QKeySequence::Undo);
    action_redo_ = make_action(this, action_icon(QStringLiteral("edit-redo"), QStringLiteral("/editredo.png")),
                               tr("&Redo"), "actionRedo", QAction::LowPriority);
    // Ctrl+Shift+Z and Ctrl+Y both redo, whichever the platform offers:
    // learners know one or the other from other systems.
    QList<QKeySequence> redo_keys = QKeySequence::keyBindings(QKeySequence::Redo);
    // Adds each extra chord only if the platform list lacks it, so no binding appears twice. For
    // example, a platform list of [Ctrl+Y] becomes [Ctrl+Y, Ctrl+Shift+Z].
    for (const QKeySequence &key :
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)}) {
        if (!redo_keys.contains(key))
            redo_keys.append(key);
    }
    // With several shortcuts, the first one in the list is the one shown in the menu.
    action_redo_->setShortcuts(redo_keys);
    action_cut_ = make_action(this, action_icon(QStringLiteral("edit-cut"), QStringLiteral("/editcut.png")),
                              tr("Cu&t"), "actionCut", QAction::LowPriority);
    action_cut_->setShortcut(QKeySequence::Cut);
    action_copy_ = make_action(this, action_icon(QStringLiteral("edit-copy"), QStringLiteral("/editcopy.png")),
                               tr("Cop&y"), "actionCopy", QAction::LowPriority);
    action_copy_->setShortcut(QKeySequence::Copy);
    action_paste_ = make_action(this, action_icon(QStringLiteral("edit-paste"), QStringLiteral("/editpaste.png")),
                                tr("Past&e"), "actionPaste", QAction::LowPriority);
    action_paste_->setShortcut(QKeySequence::Paste);
    // If the clipboard has no MIME data, the pointer is null and Paste keeps its default enabled
    // state. Otherwise Paste is enabled only when the clipboard holds text; clipboardDataChanged
    // keeps this up to date later.
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        action_paste_->setEnabled(data->hasText());

    edit_tool_bar_->addActions({action_undo_, action_redo_, action_cut_, action_copy_, action_paste_});
    if (edit_menu_) {
        edit_menu_->addActions({action_undo_, action_redo_});
        edit_menu_->addSeparator();
        edit_menu_->addActions({action_cut_, action_copy_, action_paste_, action_preferences_});
    }
}

// Creates Bold and Italic on the text bar and the Format menu. On large screens it also creates
// the exclusive alignment group. On small screens it returns early, leaving alignment_group_ and
// the four alignment actions unset.
void TextEdit::setup_text_actions()
{
    // The bar is created on every screen size, but on a small screen it is not docked here;
    // setup_round_buttons may dock it on the left.
    text_tool_bar_ = make_tool_bar(this, tr("Text Actions"), "tbFormat");
    // On a small screen the bar goes to the left area with the side bars.
    if (!small_screen_)
        addToolBar(text_tool_bar_);
    // format_menu_ exists only on large screens; later methods check it before using it.
    if (!small_screen_)
        format_menu_ = menuBar()->addMenu(tr("F&ormat"));

    action_bold_ = make_action(this, action_icon(QStringLiteral("format-text-bold"), QStringLiteral("/textbold.png")),
                               tr("&Bold"), "actionBold", QAction::LowPriority);
    action_bold_->setShortcut(Qt::CTRL | Qt::Key_B);
    // Giving the action a bold font makes its menu entry render in bold, previewing the effect;
    // Italic does the same below.
    QFont bold;
    bold.setBold(true);
    action_bold_->setFont(bold);
    // Checkable, so it toggles and can show a checked state.
    action_bold_->setCheckable(true);
    connect(action_bold_, &QAction::triggered, this, &TextEdit::textBold);

    action_italic_ = make_action(this, action_icon(QStringLiteral("format-text-italic"), QStringLiteral("/textitalic.png")),
                                 tr("&Italic"), "actionItalic", QAction::LowPriority);
    action_italic_->setShortcut(Qt::CTRL | Qt::Key_I);
    QFont italic;
    italic.setItalic(true);
    action_italic_->setFont(italic);
    action_italic_->setCheckable(true);
    connect(action_italic_, &QAction::triggered, this, &TextEdit::textItalic);

    text_tool_bar_->addActions({action_bold_, action_italic_});
    if (format_menu_) {
        format_menu_->addActions({action_bold_, action_italic_});
        format_menu_->addSeparator();
    }
    if (small_screen_) {
        // Bold and Italic work by their shortcuts without a menu.
        return;
    }

    // QActionGroup is exclusive by default, so checking one alignment unchecks the other three.
    alignment_group_ = new QActionGroup(this);
    alignment_group_->setObjectName(QStringLiteral("alignmentGroup"));
    // Each action is parented to the group, which is what makes it a member of the group.
    auto align = [this](const char *theme, const char *file, const QString &text, const char *name,
                        QKeySequence shortcut) {
        QAction *action = make_action(alignment_group_, action_icon(QLatin1String(theme), QLatin1String(file)),
                                      text, name, QAction::LowPriority);
        action->setShortcut(shortcut);
        action->setCheckable(true);
        return action;
    };
    action_align_left_ = align("format-justify-left", "/textleft.png", tr("&Left"), "actionAlignLeft",
                               Qt::CTRL | Qt::Key_L);
    action_align_center_ = align("format-justify-center", "/textcenter.png", tr("C&enter"),
                                 "actionAlignCenter", Qt::CTRL | Qt::Key_E);
    action_align_right_ = align("format-justify-right", "/textright.png", tr("&Right"), "actionAlignRight",
                                Qt::CTRL | Qt::Key_R);
    action_align_justify_ = align("format-justify-fill", "/textjustify.png", tr("&Justify"),
                                  "actionAlignJustify", Qt::CTRL | Qt::Key_J);
    // A single connection serves all four alignments; textAlign receives the triggered action and
    // tells them apart by it.
    connect(alignment_group_, &QActionGroup::triggered, this, &TextEdit::textAlign);

    text_tool_bar_->addActions(alignment_group_->actions());
    // format_menu_ cannot be null here, because the small-screen case returned above.
    format_menu_->addActions(alignment_group_->actions());
    format_menu_->addSeparator();
}

// Adds an icon-only Descriptions button on a top-only tool bar. Its empty text means only the tool
// tip names it, and name_tool_button passes that name on to screen readers.
void TextEdit::setup_description_actions()
{
    description_tool_bar_ = make_tool_bar(this, tr("Description Actions"), "tbDescriptionActions");
    description_tool_bar_->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(description_tool_bar_);
    action_descriptions_ = make_action(this, action_icon(QStringLiteral("description"), QStringLiteral("/description.png")),
                                       QString(), "actionDescriptions", QAction::NormalPriority);
    action_descriptions_->setToolTip(tr("Descriptions"));
    connect(action_descriptions_, &QAction::triggered, this, &TextEdit::on_descriptions);
    description_tool_bar_->addAction(action_descriptions_);
    name_tool_button(description_tool_bar_, action_descriptions_);
}

// Adds two icon-only buttons, Learning and Topics, to a top-only bar, each named for screen
// readers from its tool tip.
void TextEdit::setup_topics_actions()
{
    topics_tool_bar_ = make_tool_bar(this, tr("Topics Actions"), "tbTopicsActions");
    topics_tool_bar_->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(topics_tool_bar_);
    action_learning_ = make_action(this, action_icon(QStringLiteral("learning"), QStringLiteral("/learning.png")),
                                   QString(), "actionLearning", QAction::NormalPriority);
    action_learning_->setToolTip(tr("Learning for Word-Prediction Topics"));
    connect(action_learning_, &QAction::triggered, this, &TextEdit::on_learning);
    action_topics_ = make_action(this, action_icon(QStringLiteral("topics"), QStringLiteral("/topics.png")),
                                 QString(), "actionTopics", QAction::NormalPriority);
    action_topics_->setToolTip(tr("Topics for Word-Prediction"));
    connect(action_topics_, &QAction::triggered, this, &TextEdit::on_topics);
    topics_tool_bar_->addActions({action_learning_, action_topics_});
    name_tool_button(topics_tool_bar_, action_learning_);
    name_tool_button(topics_tool_bar_, action_topics_);
    // Appends a separator to the Format menu when the menu exists; this method adds no menu
    // entries after it.
    if (format_menu_)
        format_menu_->addSeparator();
}

// Builds the checkable reading controls on a top-only bar that starts hidden.
void TextEdit::setup_reading_actions()
{
    reading_tool_bar_ = make_tool_bar(this, tr("Reading Actions"), "tbReadingActions");
    reading_tool_bar_->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(reading_tool_bar_);
    // The icon's theme name also gives its file name: "reading-play" uses the theme icon
    // "reading-play" and the fallback file "/reading-play.png". HighPriority keeps the text beside
    // the icon in text-beside-icon mode.
    auto reading = [this](const char *icon, const QString &text, const char *name,
                          void (TextEdit::*slot)()) {
        QAction *action = make_action(this, action_icon(QLatin1String(icon),
                                                        QLatin1Char('/') + QLatin1String(icon) + QLatin1String(".png")),
                                      text, name, QAction::HighPriority);
        action->setCheckable(true);
        connect(action, &QAction::triggered, this, slot);
        reading_tool_bar_->addAction(action);
        return action;
    };
    // Buttons appear in the order of these calls: backward, play, pause, forward, stop.
    action_reading_backward_phrase_ = reading("reading-backward-phrase", tr("&Reading-Backward-Phrase"),
                                              "actionReadingBackwardPhrase", &TextEdit::on_reading_backward_phrase);
    action_reading_play_ = reading("reading-play", tr("&Reading-Play"), "actionReadingPlay",
                                   &TextEdit::on_reading_play);
    action_reading_pause_ = reading("reading-pause", tr("&Reading-Pause"), "actionReadingPause",
                                    &TextEdit::on_reading_pause);
    action_reading_forward_phrase_ = reading("reading-forward-phrase", tr("&Reading-Forward-Phrase"),
                                             "actionReadingForwardPhrase", &TextEdit::on_reading_forward_phrase);
    action_reading_stop_ = reading("reading-stop", tr("&Reading-Stop"), "actionReadingStop",
                                   &TextEdit::on_reading_stop);
    reading_tool_bar_->hide();
}

// Adds the list-style, font, size and color controls on their own top row. Nothing is done on
// small screens, so combo_style_, combo_font_, combo_size_ and action_text_color_ stay unset
// there.
void TextEdit::setup_format_actions()
{
    if (small_screen_)
        return;
    // The break starts a new row, so this bar sits below the top bars added before it.
    addToolBarBreak(Qt::TopToolBarArea);
    format_tool_bar_ = make_tool_bar(this, tr("Format Actions"), "tbFormatActions");
    format_tool_bar_->setAllowedAreas(Qt::TopToolBarArea);
    addToolBar(format_tool_bar_);

    combo_style_ = new QComboBox(format_tool_bar_);
    combo_style_->setObjectName(QStringLiteral("comboStyle"));
    combo_style_->setAccessibleName(tr("List style"));
    // textStyle receives the activated item's index, so the item order here is what that index
    // refers to: 0 is Standard, 1 is a disc bullet list, 8 is upper-case Roman numbering.
    combo_style_->addItems({QStringLiteral("Standard"), QStringLiteral("Bullet List (Disc)"),
                            QStringLiteral("Bullet List (Circle)"), QStringLiteral("Bullet List (Square)"),
                            QStringLiteral("Ordered List (Decimal)"), QStringLiteral("Ordered List (Alpha lower)"),
                            QStringLiteral("Ordered List (Alpha upper)"),
                            QStringLiteral("Ordered List (Roman lower)"),
                            QStringLiteral("Ordered List (Roman upper)")});
    action_style_ = format_tool_bar_->addWidget(combo_style_);
    // QOverload picks the int form of activated, which has an overload in older Qt versions.
    connect(combo_style_, QOverload<int>::of(&QComboBox::activated), this, &TextEdit::textStyle);

    combo_font_ = new QFontComboBox(format_tool_bar_);
    combo_font_->setObjectName(QStringLiteral("comboFont"));
    combo_font_->setAccessibleName(tr("Font"));
    format_tool_bar_->addWidget(combo_font_);
    // textFamily is passed the chosen family name as text.
    connect(combo_font_, &QComboBox::textActivated, this, &TextEdit::textFamily);

    combo_size_ = new QComboBox(format_tool_bar_);
    combo_size_->setObjectName(QStringLiteral("comboSize"));
    combo_size_->setAccessibleName(tr("Font size"));
    combo_size_->setEditable(false);
    // Standard sizes below 8 are skipped; for example, 6 and 7 are left out, so the list starts at
    // 8.
    const QList<int> sizes = QFontDatabase::standardSizes();
    for (int size : sizes) {
        if (size >= 8)
            combo_size_->addItem(QString::number(size));
    }
    format_tool_bar_->addWidget(combo_size_);
    // textSize is passed the size as text, for example "12".
    connect(combo_size_, &QComboBox::textActivated, this, &TextEdit::textSize);

    action_text_color_ = make_action(this, QIcon(), tr("Font Color"),
                                     "actionTextColor", QAction::NormalPriority);
    connect(action_text_color_, &QAction::triggered, this, &TextEdit::on_textColor);
    // color_changed runs only after action_text_color_ exists, with the stored text_color_, so
    // anything it sets on that action takes effect from the start.
    color_changed(text_color_);
    format_tool_bar_->addAction(action_text_color_);
}

// Makes an icon-only round button owned by the window. The style sheet selector names the object,
// as in "QToolButton#voice_button", so the rounded border applies only to this button.
QToolButton *TextEdit::round_button(const char *object_name, const QIcon &icon, const QString &tool_tip)
{
    auto *button = new QToolButton(this);
    button->setObjectName(QLatin1String(object_name));
    button->setIcon(icon);
    // All five at the bars' icon size: the toolkit's default (24 px) would
    // make two of them a third the size of the others.
    button->setIconSize(QSize(70, 70));
    button->setToolTip(tool_tip);
    // The button has no text, so the tool tip also serves as its screen-reader name.
    button->setAccessibleName(tool_tip);
    button->setStyleSheet(
        QStringLiteral("QToolButton#%1 { border-style: solid; border-radius: 8.0px; border: 1.5px solid grey; }")
            .arg(QLatin1String(object_name)));
    return button;
}

// Wraps one button in a tool bar that can dock only on the left or right. The bar's icon size
// matches the button's, so the bar is sized to the large icon.
QToolBar *TextEdit::side_tool_bar(const char *object_name, const QString &title,
                                  Qt::ToolBarArea area, QToolButton *button)
{
    // The title names the bar in the tool bars' context menu.
    QToolBar *bar = make_tool_bar(this, title, object_name);
    bar->setAllowedAreas(Qt::LeftToolBarArea | Qt::RightToolBarArea);
    bar->setIconSize(QSize(70, 70));
    bar->setStyleSheet(
        QStringLiteral("QToolBar#%1 { margin: 0px; border: 0.25px outset grey; border-radius: 8.0px; }")
            .arg(QLatin1String(object_name)));
    bar->addWidget(button);
    // Each call adds the bar after those already in the area, so the order of calls sets the order
    // on screen.
    addToolBar(area, bar);
    return bar;
}

// Creates the five round buttons and their side bars, placed according to tool_bar_layout. That
// layout depends on screen size, portrait orientation and the left-only preference. The four voice
// and prediction icons are created on the heap only when their pointer is null, so a repeated call
// reuses them.
void TextEdit::setup_round_buttons()
{
    const ToolBarLayout layout = tool_bar_layout(small_screen_, screen_orientation_ == ScreenOrientation::Portrait,
                                                 prefs_->get_left_only_toolbar());
    if (!voice_on_icon_)
        voice_on_icon_ = new QIcon(image_icon(icon_path_ + QStringLiteral("/voice-on.png")));
    if (!voice_off_icon_)
        voice_off_icon_ = new QIcon(image_icon(icon_path_ + QStringLiteral("/voice-off.png")));
    if (!predict_off_icon_)
        predict_off_icon_ = new QIcon(image_icon(icon_path_ + QStringLiteral("/predict-off.png")));
    if (!predict_on_icon_)
        predict_on_icon_ = new QIcon(image_icon(icon_path_ + QStringLiteral("/predict-on.png")));

    correction_button_ = round_button("correction_button", image_icon(icon_path_ + QStringLiteral("/spellcheck.png")),
                                      tr("Correct Text"));
    correction_button_->setShortcut(Qt::CTRL | Qt::Key_G);
    connect(correction_button_, &QToolButton::clicked, this, &TextEdit::on_correct_text);
    approve_button_ = round_button("approve_button", image_icon(icon_path_ + QStringLiteral("/apply.png")),
                                   tr("Approve and Apply Corrections"));
    connect(approve_button_, &QToolButton::clicked, this, &TextEdit::on_apply_approve);
    // Voice and prediction start with their "on" icons; other slots can swap in the cached "off"
    // icons.
    voice_button_ = round_button("voice_button", *voice_on_icon_, tr("Read Aloud"));
    connect(voice_button_, &QToolButton::clicked, this, &TextEdit::on_voice_text);
    word_prediction_button_ = round_button("word_prediction_button", *predict_on_icon_,
                                           tr("Enable Word Prediction"));
    connect(word_prediction_button_, &QToolButton::clicked, this, &TextEdit::on_word_prediction_start);
    editing_mode_button_ = round_button("editing_mode_button",
                                        image_icon(icon_path_ + QStringLiteral("/editingmode.png")),
                                        QStringLiteral("To Editing Mode"));
    connect(editing_mode_button_, &QToolButton::clicked, this, &TextEdit::on_to_editing_mode);

    left_tool_bar_ = side_tool_bar("left_toolbar", tr("Read Aloud"), Qt::LeftToolBarArea, voice_button_);
    left2_tool_bar_ = side_tool_bar("left2_toolbar", tr("Word Prediction"), Qt::LeftToolBarArea,
                                    word_prediction_button_);
    editing_mode_tool_bar_ = side_tool_bar("tbEditingMode", tr("Editing Mode"), Qt::LeftToolBarArea,
                                           editing_mode_button_);
    // side_tool_bar limited this bar to the sides; this widens it to every area. The bar starts
    // hidden.
    editing_mode_tool_bar_->setAllowedAreas(Qt::AllToolBarAreas);
    editing_mode_tool_bar_->hide();
    // When the text bar is already managed by the window, addToolBar only moves it to the given
    // area. On a small screen this is where the bar first gets docked.
    if (layout.text_bar_area == Qt::LeftToolBarArea)
        addToolBar(Qt::LeftToolBarArea, text_tool_bar_);
    // Both right bars use the area chosen by the layout.
    right_tool_bar_ = side_tool_bar("right_toolbar", tr("Correct Text"), layout.right_bars_area,
                                    correction_button_);
    right2_tool_bar_ = side_tool_bar("right2_toolbar", tr("Approve"), layout.right_bars_area,
                                     approve_button_);
    if (!layout.text_bar_visible)
        text_tool_bar_->hide();
}

void TextEdit::setup_account_and_help_menus()
{
    account_menu_ = menuBar()->addMenu(tr("&Account"));
    action_credentials_ = make_action(this, QIcon(), tr("Set &Credentials..."), "actionCredentials",
                                      QAction::NormalPriority);
    connect(action_credentials_, &QAction::triggered, this, &TextEdit::presentLoginDialog);
    account_menu_->addAction(action_credentials_);

    help_menu_ = menuBar()->addMenu(tr("&Help"));
    action_about_ = make_action(this, QIcon(), tr("About"), "actionAbout", QAction::NormalPriority);
    connect(action_about_, &QAction::triggered, this, &TextEdit::about);
    help_menu_->addAction(action_about_);
}

// Links the edit and save actions to the editor and its document. The change signals fire only on
// transitions, so each state is also copied once right away. For example, a document already
// modified before this call still gets Save enabled.
void TextEdit::wire_document_actions()
{
    // editor_ and every action used below must already exist.
    QTextDocument *document = editor_->document();
    connect(document, &QTextDocument::modificationChanged, action_save_, &QAction::setEnabled);
    connect(document, &QTextDocument::modificationChanged, this, &QWidget::setWindowModified);
    connect(document, &QTextDocument::undoAvailable, action_undo_, &QAction::setEnabled);
    connect(document, &QTextDocument::redoAvailable, action_redo_, &QAction::setEnabled);
    setWindowModified(document->isModified());
    action_save_->setEnabled(document->isModified());
    action_undo_->setEnabled(document->isUndoAvailable());
    action_redo_->setEnabled(document->isRedoAvailable());

    connect(action_undo_, &QAction::triggered, editor_, &QTextEdit::undo);
    connect(action_redo_, &QAction::triggered, editor_, &QTextEdit::redo);
    connect(action_cut_, &QAction::triggered, editor_, &QTextEdit::cut);
    connect(action_copy_, &QAction::triggered, editor_, &QTextEdit::copy);
    // A lambda, so the caret can be handed back before pasting.
    connect(action_paste_, &QAction::triggered, this, [this] {
        // Pasted where the learner's caret is, not where the reader put it.
        if (reading_)
            reading_->give_caret_back();
        editor_->paste();
    });
    // Cut and Copy start off. copyAvailable turns them on when a selection appears and off when it
    // goes away.
    action_cut_->setEnabled(false);
    action_copy_->setEnabled(false);
    connect(editor_, &QTextEdit::copyAvailable, action_cut_, &QAction::setEnabled);
    connect(editor_, &QTextEdit::copyAvailable, action_copy_, &QAction::setEnabled);
    // Paste follows the clipboard from now on; setup_edit_actions did only the first check.
    connect(QApplication::clipboard(), &QClipboard::dataChanged, this, &TextEdit::clipboardDataChanged);
}

// Shows the program name, the version string from OPreferences and the Qt licence note through the
// prompter.
void TextEdit::about()
{
    Prompter::Message message;
    message.title = tr("About");
    message.text = tr("\"Orvane Quillory\", version %1.\n"
                      "This program uses the Qt toolkit, under the GNU Lesser General "
                      "Public License (LGPL) version 3.")
                       .arg(QLatin1String(OPreferences::kVersion));
    prompter_->message(this, message);
}

void TextEdit::clipboardDataChanged()
{
    // Same test as at setup: Paste is enabled only for text, and null MIME data leaves it
    // unchanged.
    if (const QMimeData *data = QApplication::clipboard()->mimeData())
        action_paste_->setEnabled(data->hasText());
}

// Sets the state directly; the editor's next copyAvailable signal overrides it.
void TextEdit::setCutEnabled(bool on)
{
    action_cut_->setEnabled(on);
}

void TextEdit::setCopyEnabled(bool on)
{
    action_copy_->setEnabled(on);
}

// The document's next undoAvailable signal overrides this value.
void TextEdit::setUndoEnabled(bool on)
{
    action_undo_->setEnabled(on);
}

// The document's next redoAvailable signal overrides this value.
void TextEdit::setRedoEnabled(bool on)
{
    action_redo_->setEnabled(on);
}
