#pragma once

#include "PreferencesPage.h"

class QCheckBox;
class QComboBox;
class QGridLayout;
class QHBoxLayout;
class QLabel;

// The "Prediction" page: how word prediction shows and inserts its
// candidates. Every change is stored at once; the stand-alone window and the
// number of candidates take full effect at the next start (the number is
// also emitted for the running prediction).
class WPConfWidget : public PreferencesPage
{
    Q_OBJECT
public:
    WPConfWidget(const EditorServices &services, QWidget *parent = nullptr);

signals:
    // A number of candidates was chosen (for the running prediction).
    void candidatesNumberChosen(int n);

public slots:
    void standalone_selected(int state);
    // The box shows muting; the setting it stores means speaking.
    void dont_speak_words_selected(int state);
    void phonetic_creative_spelling_selected(int state);
    void space_insert_selected(int state);
    void predict_ahead_selected(int state);
    // index is the combo box row: the number of candidates less one.
    void candidates_number_selected(int index);

private:
    QCheckBox *check_box(const char *object_name, const QString &text, bool checked);

    QGridLayout *layout_ = nullptr;
    QCheckBox *standalone_box_ = nullptr;
    QCheckBox *mute_box_ = nullptr;
    QCheckBox *phonetic_box_ = nullptr;
    QCheckBox *space_insert_box_ = nullptr;
    QCheckBox *predict_ahead_box_ = nullptr;
    QLabel *number_label_ = nullptr;
    QComboBox *number_box_ = nullptr;
    QHBoxLayout *number_row_ = nullptr;
};
