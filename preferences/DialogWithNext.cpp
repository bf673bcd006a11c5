/*
 * Lays out a first-run message dialog in one grid column. The text sits on rows 0, 2 and 4, the
 * optional apply picture and check box on rows 5 and 7, and the button on row 9, with
 * minimum-height spacer rows between them. Second and third labels, the apply picture and the
 * check box exist only when asked for; otherwise their pointers stay null. The button stops any
 * speech and closes the dialog. The check box writes the apply-understood flag to the preferences
 * store when the services carry one.
 */
#include "DialogWithNext.h"

#include "OPreferences.h"
#include "OSpeech.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

DialogWithNext::DialogWithNext(const EditorServices &services, bool with_apply,
                               const QString &first, const QString &second,
                               const QString &third, QWidget *parent)
    : QDialog(parent), services_(services)
{
    setObjectName(QStringLiteral("DialogWithNext"));
    layout_ = new QGridLayout;
    first_label_ = new QLabel(first, this);
    first_label_->setObjectName(QStringLiteral("firstText"));
    layout_->addWidget(first_label_, 0, 0, Qt::AlignHCenter);
    layout_->setRowMinimumHeight(1, 10);
    // Empty text creates no label, and second_label() or third_label() then returns null.
    if (!second.isEmpty()) {
        second_label_ = new QLabel(second, this);
        second_label_->setObjectName(QStringLiteral("secondText"));
        layout_->addWidget(second_label_, 2, 0, Qt::AlignHCenter);
        layout_->setRowMinimumHeight(3, 10);
    }
    if (!third.isEmpty()) {
        third_label_ = new QLabel(third, this);
        third_label_->setObjectName(QStringLiteral("thirdText"));
        layout_->addWidget(third_label_, 4, 0, Qt::AlignHCenter);
        layout_->setRowMinimumHeight(5, 10);
    }
    QString button_text = tr("Next >>>");
    // With the apply part the button reads "OK" instead of "Next >>>".
    if (with_apply) {
        apply_button_ = new QToolButton(this);
        apply_button_->setObjectName(QStringLiteral("applyPicture"));
        apply_button_->setAccessibleName(tr("Apply"));
        apply_button_->setIcon(QIcon(QStringLiteral(":/images/mac-4/apply.png")));
        apply_button_->setFixedSize(64, 64);
        apply_button_->setIconSize(QSize(64, 64));
        layout_->addWidget(apply_button_, 5, 0, Qt::AlignHCenter);
        layout_->setRowMinimumHeight(6, 15);
        dont_show_box_ = new QCheckBox(tr("Don't show me this again."), this);
        dont_show_box_->setObjectName(QStringLiteral("dontShowAgain"));
        layout_->addWidget(dont_show_box_, 7, 0, Qt::AlignLeft);
        connect(dont_show_box_, &QCheckBox::stateChanged, this, &DialogWithNext::dont_show);
        button_text = tr("OK");
    }
    layout_->setRowMinimumHeight(8, 15);
    next_button_ = new QPushButton(button_text, this);
    next_button_->setObjectName(QStringLiteral("nextButton"));
    layout_->addWidget(next_button_, 9, 0);
    connect(next_button_, &QPushButton::clicked, this, &DialogWithNext::on_next);
    // Being the default button, it is pressed by Return.
    next_button_->setDefault(true);
    setLayout(layout_);
}

void DialogWithNext::on_next()
{
    // The speech service is optional. When present it is stopped first, so nothing goes on
    // speaking after the dialog is gone.
    if (services_.speech)
        services_.speech->stop();
    close();
}

void DialogWithNext::dont_show(int state)
{
    // With no preferences store the choice is simply dropped.
    if (services_.prefs)
        services_.prefs->set_apply_understood(state != 0);
}
