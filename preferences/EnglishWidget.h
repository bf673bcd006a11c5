#pragma once

#include "EnglishPagePort.h"
#include "PreferencesPage.h"

#include <QStringList>

#include <memory>

class QCheckBox;
class QComboBox;
class QFile;
class QFrame;
class QGridLayout;
class QHBoxLayout;
class QItemSelection;
class QItemSelectionModel;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStringListModel;
class SpeechClient;

// The "English" page: the English variant, the description window's
// switches and the personal dictionary with its file
// "Personal/personal-dict.txt" in the data directory (one word per line,
// CR LF, UTF-8). The page keeps the file, the word set of
// services.personal and the prediction store in step. In its first-run form
// it shows only the variant choice and a "Next >>>" button.
class EnglishWidget : public PreferencesPage, public EnglishPagePort
{
    Q_OBJECT
public:
    EnglishWidget(const EditorServices &services, bool first_run, QWidget *parent = nullptr);
    ~EnglishWidget() override;

    // The variant codes in the order of the box's items.
    static QStringList variant_codes();

    // Selects the variant of a code in any case ("uk" as "UK"); another
    // text changes nothing.
    void select_dictionary(const QString &code);
    // Selects the stored variant when it is a valid code.
    void load_dictionary_setting() override;
    // Whether the word may be stored; shows the reason when not. Turns a
    // backtick or a right single quotation mark into the apostrophe.
    bool validate_and_correct_word(QString &word);
    // The file object exists and is open for reading and writing.
    bool personal_dict_open_or_create();
    // Reads the file into the list, the word set and the prediction; 0 or -1.
    int load_personal_dict();
    // Rewrites the file, sorted, from the list; reports failures itself.
    void dump_string_list_to_file();
    // Adds a word of the editor without asking.
    void add_word_from_context_menu(const QString &word) override;

    QStringList word_list() const { return word_list_; }
    QString personal_path() const { return personal_path_; }

signals:
    // Another English variant was chosen and stored.
    void dictionaryChosen();
    // The page became the current tab and takes the keyboard focus.
    void focusTaken();

public slots:
    void dictionary_selected(int index);
    void descriptions_standalone_checked(int state);
    void descriptions_mute_checked(int state);
    void add_word();
    void speak_word();
    void delete_word();
    void listViewSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void lineEditSelectionChanged();

protected:
    void page_shown() override;

private:
    void build_personal_part();
    // The file is loaded and open-able for the next operation; false when
    // it cannot be (the failure is logged).
    bool file_ready();
    // Appends one word; false when the file could not be opened or written
    // (logged under `caller`, and shown).
    bool append_word(const QString &word, const char *caller);
    void show_word_list();
    void close_file();

    bool first_run_ = false;
    QGridLayout *grid_ = nullptr;
    QLabel *variant_label_ = nullptr;
    QComboBox *variant_box_ = nullptr;
    QFrame *separator_ = nullptr;
    QLabel *descriptions_label_ = nullptr;
    QCheckBox *standalone_box_ = nullptr;
    QCheckBox *mute_box_ = nullptr;
    QLabel *first_run_prompt_ = nullptr;
    QPushButton *next_button_ = nullptr;

    // The personal dictionary (normal form only).
    QLabel *personal_label_ = nullptr;
    QListView *word_view_ = nullptr;
    QStringList word_list_;
    QStringListModel *word_model_ = nullptr;
    QItemSelectionModel *selection_ = nullptr;
    QHBoxLayout *left_row_ = nullptr;
    QPushButton *add_button_ = nullptr;
    QLineEdit *word_field_ = nullptr;
    QHBoxLayout *right_row_ = nullptr;
    QPushButton *speak_button_ = nullptr;
    QPushButton *delete_button_ = nullptr;
    std::unique_ptr<QFile> personal_file_;
    QString personal_path_;
    // The list and the word set hold what the file held: set by the first
    // successful reading. Until then nothing rewrites the file.
    bool loaded_ = false;
    SpeechClient *speech_ = nullptr;
};
