/*
 * Builds the Advanced preferences page, puts the stored values on its controls and writes each
 * later change back to the OPreferences store. Loading repairs empty or unusable values (font,
 * size, both function keys) and syncs them at once. Only after that are the controls connected, so
 * nothing shown during loading reaches a slot. Font, size and key changes sync and show a restart
 * notice, and the colour buttons go through the prompter's colour dialog. The two key boxes share
 * fkey_selected, which keeps them from holding the same key by putting a refused box back to its
 * last stored index.
 */
#include "AdvancedWidget.h"

#include "OPreferences.h"
#include "PageControls.h"
#include "Prompter.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontComboBox>
#include <QFontDatabase>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace {

// Each function-key box gets these names in this order, so a box row and a table position are the
// same number and fkey_index can be passed straight to setCurrentIndex.
const char *const kKeyNames[] = {"Disabled", "F2", "F3", "F4", "F5", "F6", "F7", "F8"};
// Derived from the table (8 entries here), so a name added above also reaches the boxes,
// fkey_index and fkey_name.
constexpr int kKeyCount = int(sizeof kKeyNames / sizeof kKeyNames[0]);

// Selects the exact (case-sensitive) text in a box; false when it lists no
// such item.
bool select_text(QComboBox *box, const QString &text)
{
    // Exact and case-sensitive, so a stored "arial" does not pick an item listed as "Arial".
    const int row = box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (row < 0)
        return false;
    box->setCurrentIndex(row);
    return true;
}

// Shows a setting in its box, or the default when the setting is empty; a
// default the box lists is stored.
void show_setting(QComboBox *box, OPreferences *settings, QString (OPreferences::*get)(),
                  void (OPreferences::*set)(const QString &), const QString &fallback)
{
    const QString stored = (settings->*get)();
    const QString shown = stored.isEmpty() ? fallback : stored;
    // Writes only when the setting was empty and the fallback is listed. Example: no stored size
    // and "12" in the box, so the box shows 12 and "12" is stored and synced. A stored value the
    // box lacks is left in the store untouched, and the box keeps whatever item it already showed.
    if (select_text(box, shown) && stored.isEmpty()) {
        (settings->*set)(shown);
        settings->sync();
    }
}

// The reading key a correction key leaves free by default.
QString default_reading_key(const QString &correction_key)
{
    // Example: correction "F2" gives "F3", and any other correction key, including the default
    // "F6", gives "F2", so the default never equals the correction key.
    return correction_key == QLatin1String("F2") ? QStringLiteral("F3") : QStringLiteral("F2");
}

} // namespace

// A linear scan with an exact, case-sensitive comparison, so "f2" gives -1.
int AdvancedWidget::fkey_index(const QString &name)
{
    for (int i = 0; i < kKeyCount; ++i) {
        if (name == QLatin1String(kKeyNames[i]))
            return i;
    }
    return -1;
}

QString AdvancedWidget::fkey_name(int index)
{
    // An out-of-range index, such as the -1 a box reports with nothing selected, gives an empty
    // string, which fkey_selected treats as nothing to store.
    return index >= 0 && index < kKeyCount ? QString::fromLatin1(kKeyNames[index]) : QString();
}

// settings_ is used throughout with no null check, so the services must carry a preferences store.
AdvancedWidget::AdvancedWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent), settings_(services.prefs)
{
    setObjectName(QStringLiteral("AdvancedPreferences"));
    setAccessibleName(tr("Advanced"));
    build_controls();
    load_settings();
    connect_controls();
}

void AdvancedWidget::build_controls()
{
    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(50);
    grid_->setVerticalSpacing(10);
    grid_->setColumnMinimumWidth(0, 25);

    font_label_ = named(new QLabel(tr("Default Text Font:"), this), "fontLabel", tr("Default Text Font"));
    font_box_ = named(new QFontComboBox(this), "fontBox", tr("Default Text Font"));
    size_label_ = named(new QLabel(tr("Default Text Font Size:"), this), "sizeLabel",
                        tr("Default Text Font Size"));
    size_box_ = named(new QComboBox(this), "sizeBox", tr("Default Text Font Size"));
    // Sizes below 8 are not offered. Because the first addItem selects row 0, a stored size that
    // is missing here leaves that first size showing.
    for (int size : QFontDatabase::standardSizes()) {
        if (size >= 8)
            size_box_->addItem(QString::number(size));
    }
    // Grid rows: 1 and 2 hold the font labels and boxes, 4 the colour rows, 6 the check box and
    // layout button, and 8 the key rows, with spacer rows 3, 5, 7 and 9 between them.
    grid_->addWidget(font_label_, 1, 0, Qt::AlignLeft);
    grid_->addWidget(size_label_, 1, 1, Qt::AlignLeft);
    grid_->addWidget(font_box_, 2, 0, Qt::AlignLeft);
    grid_->addWidget(size_box_, 2, 1, Qt::AlignLeft);
    grid_->setRowMinimumHeight(3, 60);

    // The two background colours.
    text_color_row_ = new QHBoxLayout;
    text_color_label_ = named(new QLabel(tr("Text Background Color:  "), this), "textColorLabel",
                              tr("Text Background Color"));
    text_color_button_ = named(new QToolButton(this), "textColorButton", tr("Text Background Color"));
    text_color_row_->addWidget(text_color_label_);
    text_color_row_->addWidget(text_color_button_);
    spell_color_row_ = new QHBoxLayout;
    spell_color_label_ = named(new QLabel(tr("Spelling Area Color:  "), this), "spellColorLabel",
                               tr("Spelling Area Color"));
    spell_color_button_ = named(new QToolButton(this), "spellColorButton", tr("Spelling Area Color"));
    spell_color_row_->addWidget(spell_color_label_);
    spell_color_row_->addWidget(spell_color_button_);
    grid_->addLayout(text_color_row_, 4, 0);
    grid_->addLayout(spell_color_row_, 4, 1);
    grid_->setRowMinimumHeight(5, 60);

    encryption_box_ = named(new QCheckBox(tr("Use encrypted connection"), this), "encryptionBox",
                            tr("Use encrypted connection"));
    layout_button_ = named(new QPushButton(tr("Restore the Default Layout"), this), "layoutButton",
                           tr("Restore the Default Layout"));
    grid_->addWidget(encryption_box_, 6, 0, Qt::AlignLeft);
    grid_->addWidget(layout_button_, 6, 1, Qt::AlignLeft);
    grid_->setRowMinimumHeight(7, 60);

    // The function keys.
    correction_key_label_ = named(new QLabel(tr("Text Correction Shortcut F-Key: "), this),
                                  "correctionKeyLabel", tr("Text Correction Shortcut F-Key"));
    correction_key_.box = key_box("correctionKeyBox", tr("Text Correction Shortcut F-Key"));
    reading_key_label_ = named(new QLabel(tr("Read Text Aloud Shortcut F-Key: "), this), "readingKeyLabel",
                               tr("Read Text Aloud Shortcut F-Key"));
    reading_key_.box = key_box("readingKeyBox", tr("Read Text Aloud Shortcut F-Key"));
    correction_key_row_ = new QHBoxLayout;
    correction_key_row_->addWidget(correction_key_label_);
    correction_key_row_->addWidget(correction_key_.box);
    reading_key_row_ = new QHBoxLayout;
    reading_key_row_->addWidget(reading_key_label_);
    reading_key_row_->addWidget(reading_key_.box);
    grid_->addLayout(correction_key_row_, 8, 0);
    grid_->addLayout(reading_key_row_, 8, 1);
    grid_->setRowMinimumHeight(9, 50);
    // The grid, and the row layouts added into it, become owned by the page from here on.
    setLayout(grid_);
}

void AdvancedWidget::load_settings()
{
    show_setting(font_box_, settings_, &OPreferences::get_edit_font, &OPreferences::set_edit_font,
                 QStringLiteral("Arial"));
    show_setting(size_box_, settings_, &OPreferences::get_edit_font_size, &OPreferences::set_edit_font_size,
                 QStringLiteral("12"));

    // Only the text area falls back to "white". The spell-area colour is taken exactly as stored,
    // with no fallback.
    QString text_color = settings_->get_text_area_background();
    if (text_color.isEmpty())
        text_color = QStringLiteral("white");
    text_area_color_.setNamedColor(text_color);
    text_color_button_->setIcon(color_swatch(text_area_color_));
    spell_area_color_.setNamedColor(settings_->get_spell_area_background());
    spell_color_button_->setIcon(color_swatch(spell_area_color_));

    // Set before connect_controls, so this emits no stateChanged that a slot would store.
    encryption_box_->setChecked(settings_->get_encrypted_connection());

    // An unknown stored key gives way to the default, and the reading key
    // never repeats the correction key.
    QString correction = settings_->get_f_key_spelling();
    // An empty value, or one is_valid_f_key rejects, becomes F6 and is written back at once, so
    // the store and the box agree from the start.
    if (correction.isEmpty() || !OPreferences::is_valid_f_key(correction)) {
        correction = QStringLiteral("F6");
        settings_->set_f_key_spelling(correction);
        settings_->sync();
    }
    // Recorded as the last stored index; fkey_selected puts the box back to it when a choice is
    // refused.
    correction_key_.index = fkey_index(correction);
    correction_key_.box->setCurrentIndex(correction_key_.index);
    QString reading = settings_->get_f_key_reading();
    const bool reading_valid = !reading.isEmpty() && OPreferences::is_valid_f_key(reading);
    // Both keys may be "Disabled". Any other shared key resets the reading key. Example:
    // correction F6 and reading F6 stores reading F2; correction F2 and reading F2 stores reading
    // F3.
    if (!reading_valid
        || (reading == correction && reading != QLatin1String("Disabled"))) {
        reading = default_reading_key(correction);
        settings_->set_f_key_reading(reading);
        settings_->sync();
    }
    reading_key_.index = fkey_index(reading);
    reading_key_.box->setCurrentIndex(reading_key_.index);
}

void AdvancedWidget::connect_controls()
{
    // After the settings are on the controls, so loading them stores and
    // shows nothing.
    connect(font_box_, &QComboBox::textActivated, this, &AdvancedWidget::on_font_changes);
    connect(size_box_, &QComboBox::textActivated, this, &AdvancedWidget::on_fontsize_changes);
    connect(text_color_button_, &QToolButton::clicked, this, &AdvancedWidget::backgroundTextColorDialog);
    connect(spell_color_button_, &QToolButton::clicked, this, &AdvancedWidget::spellAreaColorDialog);
    connect(encryption_box_, &QCheckBox::stateChanged, this, &AdvancedWidget::encrypted_selected);
    connect(layout_button_, &QPushButton::clicked, this, &AdvancedWidget::restore_default_layout);
    // QOverload selects the int form of currentIndexChanged. Unlike textActivated on the font
    // boxes, this signal also fires for setCurrentIndex called in code, which is why fkey_selected
    // needs the reverting flag.
    connect(correction_key_.box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AdvancedWidget::fkey_spelling_selected);
    connect(reading_key_.box, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &AdvancedWidget::fkey_reading_selected);
}

QComboBox *AdvancedWidget::key_box(const char *object_name, const QString &accessible_name)
{
    auto *box = named(new QComboBox(this), object_name, accessible_name);
    for (int i = 0; i < kKeyCount; ++i)
        box->addItem(fkey_name(i));
    // Limits the box's width to 70, which is enough for the key names.
    box->setMaximumWidth(70);
    return box;
}

void AdvancedWidget::encrypted_selected(int state)
{
    // Any non-zero state, partly checked included, counts as on. Nothing is synced here, so the
    // value reaches the file with the store's next sync.
    settings_->set_encrypted_connection(state != 0);
}

void AdvancedWidget::on_font_changes(const QString &family)
{
    // Synced at once, then the restart notice, because the font is read only at the next start.
    settings_->set_edit_font(family);
    settings_->sync();
    inform(restart_notice());
}

void AdvancedWidget::on_fontsize_changes(const QString &size)
{
    settings_->set_edit_font_size(size);
    settings_->sync();
    inform(restart_notice());
}

QColor AdvancedWidget::pick_color(const QColor &current)
{
    // Without a prompter this gives an invalid colour, which both colour slots treat as a
    // cancelled dialog: nothing changes and nothing is stored.
    if (!services_.prompter)
        return QColor();
    return services_.prompter->color(this, current, tr("Select Color"));
}

void AdvancedWidget::backgroundTextColorDialog()
{
    const QColor color = pick_color(text_area_color_);
    if (!color.isValid())
        return;
    // Upper-cased, e.g. "#ff8000" becomes "#FF8000", and the signal carries that form. The
    // spell-area colour below keeps QColor::name's lower case.
    const QString name = color.name().toUpper();
    text_area_color_.setNamedColor(name);
    text_color_button_->setIcon(color_swatch(text_area_color_));
    settings_->set_text_area_background(name);
    settings_->sync();
    emit textBackgroundColorChosen(name);
}

void AdvancedWidget::spellAreaColorDialog()
{
    const QColor color = pick_color(spell_area_color_);
    if (!color.isValid())
        return;
    const QString name = color.name();
    spell_area_color_.setNamedColor(name);
    spell_color_button_->setIcon(color_swatch(spell_area_color_));
    settings_->set_spell_area_background(name);
    settings_->sync();
}

void AdvancedWidget::restore_default_layout()
{
    // The layout is cleared and synced before the signal, so a receiver of defaultLayoutRestored
    // already finds the store emptied.
    settings_->clear_main_window_layout();
    settings_->sync();
    emit defaultLayoutRestored();
    inform(restart_notice_this());
}

void AdvancedWidget::fkey_selected(KeyBox &own, const KeyBox &other, int index,
                                   const QString &in_use_message,
                                   void (OPreferences::*store)(const QString &))
{
    // An index outside the key table, such as -1, stores nothing.
    const QString name = fkey_name(index);
    if (name.isEmpty())
        return;
    // Compared with the other box's current item, not its stored index.
    const QString other_name = fkey_name(other.box->currentIndex());
    // Example: reading shows F2 and the user picks F2 for correction. The message is shown,
    // reverting is set, and setCurrentIndex re-enters this method with the old index. That call
    // differs from the other key, so it clears the flag at the check below and returns without
    // storing anything.
    if (name == other_name && name != QLatin1String("Disabled")) {
        inform(in_use_message);
        if (own.index >= 0) {
            own.reverting = true;
            own.box->setCurrentIndex(own.index);
        }
        return;
    }
    // Set only around the put-back above. Without this check the old key would be stored again and
    // a second restart notice shown.
    if (own.reverting) {
        own.reverting = false;
        return;
    }
    (settings_->*store)(name);
    settings_->sync();
    inform(restart_notice());
    // Updated only after a successful store, so own.index always names the key last written.
    own.index = index;
}

// The correction box is own and the reading box is other; the reading slot below swaps the two and
// passes the other setter.
void AdvancedWidget::fkey_spelling_selected(int index)
{
    fkey_selected(correction_key_, reading_key_, index,
                  tr("This key is in use for Reading Text Aloud.\nPlease select another key."),
                  &OPreferences::set_f_key_spelling);
}

void AdvancedWidget::fkey_reading_selected(int index)
{
    fkey_selected(reading_key_, correction_key_, index,
                  tr("This key is in use for Text Correction.\nPlease select another key."),
                  &OPreferences::set_f_key_reading);
}
