#pragma once

#include <QFrame>
#include <QIcon>
#include <QPalette>

class ExamplesRepo;
class ExamplesWidget;
struct Examples;
class OPreferences;
class QHBoxLayout;
class QLabel;
class QPushButton;
class WpWidget;

// One row of the prediction window: the function key that chooses it, the
// candidate word and a small button that opens the word's meanings. A row
// is framed while the pointer is over it.
class WordFrame : public QFrame
{
    Q_OBJECT
public:
    WordFrame(int index, WpWidget *owner, OPreferences *preferences,
              const ExamplesRepo *descriptions);

    // Shows a candidate; its meanings are looked up here, once per text.
    void set_text(const QString &text);
    QString text() const;

    void activate();
    void deactivate();
    bool is_active() const { return active_; }
    // Inserts this row's candidate.
    void choose();
    // Inserts candidate n (F1 to F8 in the meanings panel).
    void choose_candidate(int n);

    // Looks the word up: as it stands, with its first letter's case changed,
    // then (possessive) its stem without "'"/"'s" the same two ways.
    bool find_descriptions(const QString &word);
    bool has_meanings() const { return examples_ != nullptr; }
    bool is_possessive() const { return possessive_; }
    ExamplesWidget *examples_widget() const { return examples_widget_; }
    QPushButton *description_button() const { return description_button_; }

public slots:
    void on_description_button_clicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int index_;
    WpWidget *owner_;
    QLabel *key_label_;
    QLabel *word_label_;
    QPushButton *description_button_;
    QHBoxLayout *layout_;
    QIcon description_icon_;
    QPalette plain_palette_;
    QPalette active_palette_;
    bool active_ = false;
    const ExamplesRepo *descriptions_;
    const Examples *examples_ = nullptr; // owned by the repository
    bool possessive_ = false;
    ExamplesWidget *examples_widget_;
    OPreferences *preferences_;
};
