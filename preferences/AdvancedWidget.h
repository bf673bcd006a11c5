#pragma once

#include "PreferencesPage.h"

#include <QColor>

class OPreferences;
class QCheckBox;
class QComboBox;
class QFontComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;

// The "Advanced" page: the editor's font, the function keys and the default layout.
// Also the background colours of the text area and of the region under
// correction and the encrypted connection. Fonts, keys and the layout take
// effect at the next start, the text-area colour at once.
class AdvancedWidget : public PreferencesPage
{
    Q_OBJECT
public:
    AdvancedWidget(const EditorServices &services, QWidget *parent = nullptr);

    // The function keys the boxes offer: index 0 "Disabled", then "F2" to
    // "F8". -1 / empty for anything else.
    static int fkey_index(const QString &name);
    static QString fkey_name(int index);

    QFontComboBox *font_box() const { return font_box_; }
    QComboBox *size_box() const { return size_box_; }
    QToolButton *text_color_button() const { return text_color_button_; }
    QToolButton *spell_color_button() const { return spell_color_button_; }
    QColor text_area_color() const { return text_area_color_; }
    QColor spell_area_color() const { return spell_area_color_; }
    QCheckBox *encryption_box() const { return encryption_box_; }
    QPushButton *layout_button() const { return layout_button_; }
    QComboBox *correction_key_box() const { return correction_key_.box; }
    QComboBox *reading_key_box() const { return reading_key_.box; }

signals:
    // The text area's colour was chosen and stored ("#RRGGBB").
    void textBackgroundColorChosen(const QString &name);
    // The default window layout was restored: the window stores its layout
    // no more in this run.
    void defaultLayoutRestored();

public slots:
    void encrypted_selected(int state);
    void on_font_changes(const QString &family);
    void on_fontsize_changes(const QString &size);
    void backgroundTextColorDialog();
    void spellAreaColorDialog();
    void restore_default_layout();
    void fkey_spelling_selected(int index);
    void fkey_reading_selected(int index);

private:
    // One function-key box: its setting, the index last stored, and whether
    // it is being put back after a refused choice.
    struct KeyBox
    {
        QComboBox *box = nullptr;
        int index = -1;
        bool reverting = false;
    };
    // Construction: the controls and their layout, the stored settings put
    // on them, then the controls connected to what they change.
    void build_controls();
    void load_settings();
    void connect_controls();
    QComboBox *key_box(const char *object_name, const QString &accessible_name);
    // A key chosen in `own`: refused (and put back) when `other` has it.
    void fkey_selected(KeyBox &own, const KeyBox &other, int index, const QString &in_use_message,
                       void (OPreferences::*store)(const QString &));
    // The colour picked in the page's colour dialog; invalid when cancelled.
    QColor pick_color(const QColor &current);

    OPreferences *settings_ = nullptr;
    QGridLayout *grid_ = nullptr;
    QLabel *font_label_ = nullptr;
    QFontComboBox *font_box_ = nullptr;
    QLabel *size_label_ = nullptr;
    QComboBox *size_box_ = nullptr;
    QHBoxLayout *text_color_row_ = nullptr;
    QLabel *text_color_label_ = nullptr;
    QToolButton *text_color_button_ = nullptr;
    QColor text_area_color_;
    QHBoxLayout *spell_color_row_ = nullptr;
    QLabel *spell_color_label_ = nullptr;
    QToolButton *spell_color_button_ = nullptr;
    QColor spell_area_color_;
    QCheckBox *encryption_box_ = nullptr;
    QPushButton *layout_button_ = nullptr;
    QLabel *correction_key_label_ = nullptr;
    QHBoxLayout *correction_key_row_ = nullptr;
    KeyBox correction_key_;
    QLabel *reading_key_label_ = nullptr;
    QHBoxLayout *reading_key_row_ = nullptr;
    KeyBox reading_key_;
};
