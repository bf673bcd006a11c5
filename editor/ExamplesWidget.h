#pragma once

#include <QWidget>

struct Examples;

class QLabel;
class QVBoxLayout;

// The description panel of one prediction row: a small top-level window,
// child of its row, that shows up to three meanings of the row's word.
class ExamplesWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ExamplesWidget(QWidget *row);

    // Shows the meanings of word (or, when possessive, "Belonging to" its
    // stem) in the labels; unused labels are blanked and hidden.
    void show_descriptions(const Examples &examples, bool possessive, const QString &word);
    // Blanks and hides the three labels.
    void clear_labels();
    // What is spoken for the panel: "The meaning of <word> is ..." and the
    // second and third meanings; empty when the panel shows none.
    QString spoken_text(const QString &word) const;
    QString label_text(int i) const;
    bool label_shown(int i) const;

    // Puts a line feed into text near position p: at the last blank within
    // the 16 characters up to p, else after the last comma there, else
    // after the last full stop there; unchanged when none of them is found
    // or when p <= 16 or the text is not longer than p.
    static QString break_line(const QString &text, int p);

signals:
    // F1 to F8 (alone or with Shift) pressed in the panel: candidate n.
    void functionKey(int n);
    // The panel closed or was hidden.
    void panelHidden();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QLabel *labels_[3];
    QVBoxLayout *layout_;
};

// F1 to F8 with no modifier or with Shift alone: the candidate index 0 to 7;
// any other key or modifier: -1.
int candidate_for_function_key(int key, Qt::KeyboardModifiers modifiers);
