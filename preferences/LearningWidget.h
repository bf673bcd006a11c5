#pragma once

#include "PreferencesPage.h"
#include "TextConverter.h"

#include <QStringList>

#include <functional>

class EntrySpeaker;
class QComboBox;
class QItemSelection;
class QItemSelectionModel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;
class QToolButton;

// May the name be used for a new topic? Refusals are told on the page
// (through its prompter); a backtick or a right single quote in the name
// becomes an apostrophe.
bool validate_topic_name(Prompter *prompter, QWidget *page, QString &name);

// The "Learning" page: learning words into topics from the editor's text or a file.
class LearningWidget : public PreferencesPage
{
    Q_OBJECT
public:
    // Topic names must be shorter than this.
    static constexpr int kTopicNameLimit = 32;

    LearningWidget(const EditorServices &services, QWidget *parent = nullptr);
    ~LearningWidget() override;

    // Where "learn from the editor" takes its text from (the frame sets it).
    void set_editor_text(std::function<QString()> text) { editor_text_ = std::move(text); }
    // The program that turns other documents into plain text.
    void set_text_converter(const TextConverter &converter) { converter_ = converter; }
    // Where converted documents are written: "Documents" in the home folder.
    static QString converted_documents_dir();

    QComboBox *topic_box() const { return topic_box_; }
    QStringList words() const { return words_; }
    EntrySpeaker *speaker() const { return speaker_; }

public slots:
    void on_learn_from_orvane();
    void on_learn_from_file();
    void topic_selected(const QString &name);
    void add_new_topic();
    void speak_word();
    void delete_learned_word();
    void wordsListViewSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    void page_shown() override;

private:
    std::function<QString()> editor_text_;
    // The chosen topic, or empty after telling the user to choose one.
    QString chosen_topic(const char *caller);
    // The plain text of a chosen file: the file itself, or its converted
    // copy; empty after a message.
    QString text_file_for(const QString &path);
    void learned(const QString &topic, const QString &message);
    void clear_word_selection();
    void init_learning();
    // Construction: the controls and their layout, the topics and learned
    // words put on them, then the controls connected to what they do.
    void build_controls();
    void load_settings();
    void connect_controls();

    WpLearning *learning_;
    TextConverter converter_;
    QToolButton *learn_from_editor_button_;
    QToolButton *learn_from_file_button_;
    QComboBox *topic_box_;
    QLineEdit *new_topic_field_;
    QToolButton *new_topic_button_;
    QListView *word_view_;
    QStringList words_;
    QStringListModel *word_model_;
    QItemSelectionModel *selection_;
    QPushButton *speak_button_;
    QPushButton *delete_button_;
    EntrySpeaker *speaker_;
};
