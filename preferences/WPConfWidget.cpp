/*
 * Builds the Prediction preferences page: five check boxes and a 1–8 combo box, each set from
 * OPreferences before any signal is connected. After that, each user change calls one slot that
 * writes the matching setting to the store. The mute box is the inverse of the stored speak
 * setting. Choosing a number of candidates also syncs the store at once, emits
 * candidatesNumberChosen and shows the restart notice; the stand-alone box shows that notice too.
 */
#include "WPConfWidget.h"

#include "OPreferences.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

WPConfWidget::WPConfWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent)
{
    setObjectName(QStringLiteral("PredictionPreferences"));
    setAccessibleName(tr("Prediction"));
    OPreferences *prefs = services_.prefs;

    layout_ = new QGridLayout;
    layout_->setHorizontalSpacing(20);
    layout_->setVerticalSpacing(10);
    // Column 1 holds nothing; its minimum width keeps column 0 (the stand-alone box and the number
    // row) apart from column 2 (the other four boxes).
    layout_->setColumnMinimumWidth(0, 50);
    layout_->setColumnMinimumWidth(1, 220);
    layout_->setColumnMinimumWidth(2, 50);

    standalone_box_ = check_box("standaloneWindow", tr("Standalone window"),
                                prefs->get_standalone_window());
    layout_->addWidget(standalone_box_, 0, 0, Qt::AlignLeft);
    mute_box_ = check_box("dontSpeakWords", tr("Don't speak aloud (mute)"),
                          !prefs->get_speak_words());
    layout_->addWidget(mute_box_, 0, 2, Qt::AlignLeft);
    phonetic_box_ = check_box("phoneticCreativeSpelling", tr("Phonetic/creative spelling"),
                              prefs->get_phonetic_creative_spelling());
    layout_->addWidget(phonetic_box_, 1, 2, Qt::AlignLeft);
    space_insert_box_ = check_box("insertSpace", tr("Insert space after word"),
                                  prefs->get_space_insert());
    layout_->addWidget(space_insert_box_, 2, 2, Qt::AlignLeft);
    predict_ahead_box_ = check_box("predictAhead", tr("Predict ahead"),
                                   prefs->get_predict_ahead());
    layout_->addWidget(predict_ahead_box_, 3, 2, Qt::AlignLeft);

    number_label_ = new QLabel(tr("Number of Words:"), this);
    number_label_->setObjectName(QStringLiteral("numberOfWordsLabel"));
    number_box_ = new QComboBox(this);
    number_box_->setObjectName(QStringLiteral("numberOfWords"));
    number_box_->setAccessibleName(tr("Number of Words"));
    number_box_->setMaximumWidth(70);
    // All eight are offered also on a small screen, where the store keeps at
    // most five.
    for (int n = 1; n <= 8; ++n)
        number_box_->addItem(QString::number(n));
    const int number = prefs->get_candidates_number();
    // A stored 3 selects index 2, which shows "3". Zero, a negative number or one above 8 leaves
    // the index the combo box took when its first item was added (0, "1"), and nothing is stored,
    // since no slot is connected yet.
    if (number > 0 && number <= number_box_->count())
        number_box_->setCurrentIndex(number - 1);
    number_label_->setBuddy(number_box_);
    number_row_ = new QHBoxLayout;
    number_row_->addWidget(number_label_, 0);
    number_row_->addWidget(number_box_, 1);
    layout_->addLayout(number_row_, 1, 0);

    // Connected after the boxes show the settings: building stores nothing.
    connect(standalone_box_, &QCheckBox::stateChanged, this, &WPConfWidget::standalone_selected);
    connect(mute_box_, &QCheckBox::stateChanged, this, &WPConfWidget::dont_speak_words_selected);
    connect(phonetic_box_, &QCheckBox::stateChanged, this,
            &WPConfWidget::phonetic_creative_spelling_selected);
    connect(predict_ahead_box_, &QCheckBox::stateChanged, this,
            &WPConfWidget::predict_ahead_selected);
    connect(space_insert_box_, &QCheckBox::stateChanged, this, &WPConfWidget::space_insert_selected);
    // QOverload picks the int overload of currentIndexChanged, so the slot gets a row index.
    connect(number_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &WPConfWidget::candidates_number_selected);
    setLayout(layout_);
}

QCheckBox *WPConfWidget::check_box(const char *object_name, const QString &text, bool checked)
{
    auto *box = new QCheckBox(text, this);
    box->setObjectName(QLatin1String(object_name));
    box->setAccessibleName(text);
    // Set before the connects below, so this stateChanged reaches no slot.
    box->setChecked(checked);
    return box;
}

// The check boxes store their setting; it reaches the file with the store's
// next synchronisation.
void WPConfWidget::standalone_selected(int state)
{
    // stateChanged passes a Qt::CheckState as an int: 0 is unchecked and 2 is checked, so any
    // nonzero value means on.
    services_.prefs->set_standalone_window(state != 0);
    inform(restart_notice());
}

void WPConfWidget::dont_speak_words_selected(int state)
{
    // Inverted: an unchecked mute box (0) stores speaking as on.
    services_.prefs->set_speak_words(state == 0);
}

void WPConfWidget::phonetic_creative_spelling_selected(int state)
{
    services_.prefs->set_phonetic_creative_spelling(state != 0);
}

void WPConfWidget::space_insert_selected(int state)
{
    services_.prefs->set_space_insert(state != 0);
}

void WPConfWidget::predict_ahead_selected(int state)
{
    services_.prefs->set_predict_ahead(state != 0);
}

void WPConfWidget::candidates_number_selected(int index)
{
    // The combo box reports -1 when it has no current item; nothing is stored then.
    if (index < 0)
        return;
    // The rows hold 1 to 8, so for example row 4 means five candidates.
    const int n = index + 1;
    // The store refuses numbers above its limit (five on a small screen);
    // the running prediction is told the chosen number all the same.
    services_.prefs->set_candidates_number(n);
    // Unlike the check boxes, this setting is synced to the file right away.
    services_.prefs->sync();
    emit candidatesNumberChosen(n);
    inform(restart_notice());
}
