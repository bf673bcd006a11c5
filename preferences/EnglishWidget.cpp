/*
 * Builds the English preferences page: a dictionary-variant box, two description-window check
 * boxes and, outside the first run, a personal-dictionary editor. Variant box rows line up with
 * variant_codes(), and a choice stores that code. Outside the first run a choice also shows a
 * restart notice and emits dictionaryChosen. The personal words live in a text file under the
 * store's data directory. They are read once into word_list_ and the personal dictionary service.
 * Each addition is appended to the file, and each deletion rewrites it whole through QSaveFile.
 * personal_file_ is opened only around each read or write, and loaded_ records whether a reading
 * has succeeded.
 */
#include "EnglishWidget.h"

#include "OPreferences.h"
#include "OSpeech.h"
#include "PersonalDictionary.h"
#include "PersonalDictionaryFile.h"
#include "PrivateFiles.h"
#include "SpeechClient.h"
#include "WordCompletionMap.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSaveFile>
#include <QSignalBlocker>
#include <QStringListModel>

namespace {

// The longest word the page accepts, in characters.
constexpr int kMaxWordLength = 32;

// Appended to the data directory's absolute path; its Personal directory is created by
// make_private_dir before the file is opened.
const char *const kPersonalFile = "/Personal/personal-dict.txt";

// Shared by every path that fails to open or reopen the personal file.
QString open_error() { return QStringLiteral("Error when trying to open\nthe data at persistant storage."); }

} // namespace

// Same order as the variant box items, so index 5 is "US".
QStringList EnglishWidget::variant_codes()
{
    return {QStringLiteral("AU"), QStringLiteral("CA"), QStringLiteral("NZ"),
            QStringLiteral("ZA"), QStringLiteral("UK"), QStringLiteral("US")};
}

EnglishWidget::EnglishWidget(const EditorServices &services, bool first_run, QWidget *parent)
    : PreferencesPage(services, parent), first_run_(first_run)
{
    setObjectName(QStringLiteral("EnglishPreferences"));
    setAccessibleName(tr("English"));
    OPreferences *prefs = services_.prefs;

    grid_ = new QGridLayout;
    grid_->setHorizontalSpacing(10);

    variant_label_ = new QLabel(tr("English Dictionary:"), this);
    variant_label_->setObjectName(QStringLiteral("englishDictionaryLabel"));
    variant_box_ = new QComboBox(this);
    variant_box_->setObjectName(QStringLiteral("englishDictionary"));
    variant_box_->setAccessibleName(tr("English Dictionary"));
    variant_box_->addItems({tr("Australian English"), tr("Canadian English"),
                            tr("New Zealand English"), tr("South African English"),
                            tr("UK English"), tr("US English")});
    variant_label_->setBuddy(variant_box_);
    // The stored variant, or US English when none valid is stored.
    const int stored_index = variant_codes().indexOf(prefs->get_english_dictionary().toUpper());
    variant_box_->setCurrentIndex(stored_index >= 0 ? stored_index : 5);
    // Connected only now: building the page stores nothing.
    connect(variant_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &EnglishWidget::dictionary_selected);

    grid_->setRowMinimumHeight(0, 15);
    grid_->addWidget(variant_label_, 1, 0, Qt::AlignLeft);
    grid_->addWidget(variant_box_, 1, 1, Qt::AlignHCenter);
    grid_->setRowMinimumHeight(2, 10);
    // Creates two separators, on rows 3 and 8. separator_ is left pointing at the second, and the
    // description controls are built only on the pass for row 3.
    for (int row : {3, 8}) {
        separator_ = new QFrame(this);
        separator_->setObjectName(QStringLiteral("separator%1").arg(row));
        separator_->setFrameShape(QFrame::HLine);
        separator_->setFrameShadow(QFrame::Sunken);
        grid_->addWidget(separator_, row, 0, 1, 3);
        if (row == 3) {
            grid_->setRowMinimumHeight(4, 20);
            descriptions_label_ = new QLabel(tr(" Descriptions Window Settings:"), this);
            descriptions_label_->setObjectName(QStringLiteral("descriptionsLabel"));
            grid_->addWidget(descriptions_label_, 5, 0, Qt::AlignLeft);
            grid_->setRowMinimumHeight(6, 10);
            standalone_box_ = new QCheckBox(tr(" Standalone window"), this);
            standalone_box_->setObjectName(QStringLiteral("descriptionsStandalone"));
            standalone_box_->setAccessibleName(tr("Descriptions window standalone"));
            // Both boxes are checked before being connected, so showing the stored values writes
            // nothing.
            standalone_box_->setChecked(prefs->get_descriptions_standalone());
            mute_box_ = new QCheckBox(tr(" Don't speak aloud (mute)"), this);
            mute_box_->setObjectName(QStringLiteral("descriptionsMute"));
            mute_box_->setAccessibleName(tr("Descriptions window muted"));
            mute_box_->setChecked(prefs->get_descriptions_mute());
            grid_->addWidget(standalone_box_, 7, 0);
            grid_->addWidget(mute_box_, 7, 1);
            connect(standalone_box_, &QCheckBox::stateChanged, this,
                    &EnglishWidget::descriptions_standalone_checked);
            connect(mute_box_, &QCheckBox::stateChanged, this,
                    &EnglishWidget::descriptions_mute_checked);
        }
    }
    grid_->setRowMinimumHeight(9, 20);

    // On the first run no personal part is built, so word_field_, word_view_, selection_ and the
    // word buttons stay null. next_button_ is non-null only here, and dictionary_selected uses it
    // to tell the first run apart.
    if (first_run_) {
        first_run_prompt_ = new QLabel(tr("Select English Dictionary and press Next:"), this);
        first_run_prompt_->setObjectName(QStringLiteral("firstRunPrompt"));
        grid_->addWidget(first_run_prompt_, 10, 1);
        grid_->setRowMinimumHeight(11, 5);
        next_button_ = new QPushButton(tr("Next >>>"), this);
        next_button_->setObjectName(QStringLiteral("nextButton"));
        next_button_->setAccessibleName(tr("Next"));
        grid_->addWidget(next_button_, 12, 1);
        grid_->setRowMinimumHeight(13, 40);
        // Next closes the page widget itself.
        connect(next_button_, &QPushButton::clicked, this, &QWidget::close);
        // The first run starts from US English, whatever was stored.
        variant_box_->setCurrentIndex(5);
        prefs->set_english_dictionary(QStringLiteral("US"));
        prefs->sync();
    } else {
        build_personal_part();
    }
    setLayout(grid_);
}

EnglishWidget::~EnglishWidget()
{
    close_file();
}

void EnglishWidget::build_personal_part()
{
    personal_label_ = new QLabel(tr("Personal Dictionary:"), this);
    personal_label_->setObjectName(QStringLiteral("personalDictionaryLabel"));
    grid_->addWidget(personal_label_, 10, 0, Qt::AlignLeft);
    grid_->setRowMinimumHeight(11, 10);

    word_view_ = new QListView(this);
    word_view_->setObjectName(QStringLiteral("personalWords"));
    word_view_->setAccessibleName(tr("Personal Dictionary"));
    word_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    word_view_->setMaximumHeight(130);
    word_model_ = new QStringListModel(this);
    word_view_->setModel(word_model_);
    // The selection model exists only once the view has a model, so it is taken after setModel.
    selection_ = word_view_->selectionModel();
    personal_label_->setBuddy(word_view_);

    add_button_ = new QPushButton(tr("Add"), this);
    add_button_->setObjectName(QStringLiteral("addWord"));
    add_button_->setAccessibleName(tr("Add word"));
    word_field_ = new QLineEdit(this);
    word_field_->setObjectName(QStringLiteral("wordField"));
    word_field_->setAccessibleName(tr("Your word"));
    word_field_->setPlaceholderText(tr(" Enter your word"));
    // Predictive text is turned off, so input methods do not replace the typed word.
    word_field_->setInputMethodHints(inputMethodHints() | Qt::ImhNoPredictiveText);
    left_row_ = new QHBoxLayout;
    left_row_->addWidget(add_button_);
    left_row_->addWidget(word_field_);

    speak_button_ = new QPushButton(tr("Speak"), this);
    speak_button_->setObjectName(QStringLiteral("speakWord"));
    speak_button_->setAccessibleName(tr("Speak word"));
    delete_button_ = new QPushButton(tr("Delete"), this);
    delete_button_->setObjectName(QStringLiteral("deleteWord"));
    delete_button_->setAccessibleName(tr("Delete word"));
    // Enabled only while a list row is selected; see listViewSelectionChanged.
    delete_button_->setEnabled(false);
    right_row_ = new QHBoxLayout;
    right_row_->addWidget(speak_button_);
    right_row_->addWidget(delete_button_);

    grid_->addLayout(left_row_, 12, 0);
    grid_->addWidget(word_view_, 12, 1);
    grid_->addLayout(right_row_, 12, 2);
    grid_->setRowMinimumHeight(13, 10);

    // The words are loaded before the signals are connected. The focus goes to the field so typing
    // starts there.
    load_personal_dict();
    word_field_->setFocus(Qt::OtherFocusReason);
    connect(add_button_, &QPushButton::clicked, this, &EnglishWidget::add_word);
    // Return in the word field adds the word, as the Add button does.
    connect(word_field_, &QLineEdit::returnPressed, this, &EnglishWidget::add_word);
    connect(speak_button_, &QPushButton::clicked, this, &EnglishWidget::speak_word);
    connect(delete_button_, &QPushButton::clicked, this, &EnglishWidget::delete_word);
    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            &EnglishWidget::listViewSelectionChanged);
    connect(word_field_, &QLineEdit::selectionChanged, this, &EnglishWidget::lineEditSelectionChanged);
    // Built even when services_.speech is null; speak_word checks for that before speaking.
    speech_ = new SpeechClient(services_.speech, this);
}

// ---- The English variant and the description window ----------------------

void EnglishWidget::select_dictionary(const QString &code)
{
    // Case-insensitive through toUpper. An unknown code leaves the box as it is.
    const int index = variant_codes().indexOf(code.toUpper());
    if (index >= 0)
        variant_box_->setCurrentIndex(index);
}

void EnglishWidget::load_dictionary_setting()
{
    const QString code = services_.prefs->get_english_dictionary();
    if (!OPreferences::is_valid_english_code(code))
        return;
    // Showing what was chosen elsewhere (the first run) changes nothing
    // here: no restart notice.
    const QSignalBlocker blocker(variant_box_);
    select_dictionary(code);
}

void EnglishWidget::dictionary_selected(int index)
{
    const QStringList codes = variant_codes();
    // -1 arrives when the box is cleared and stores nothing.
    if (index < 0 || index >= codes.size())
        return;
    services_.prefs->set_english_dictionary(codes.at(index));
    services_.prefs->sync();
    // On the first run the choice is stored and synced, but no notice is shown and no signal is
    // emitted.
    if (next_button_)
        return;
    inform(restart_notice());
    emit dictionaryChosen();
}

// These two reach the file with the store's next synchronisation.
void EnglishWidget::descriptions_standalone_checked(int state)
{
    services_.prefs->set_descriptions_standalone(state != 0);
}

void EnglishWidget::descriptions_mute_checked(int state)
{
    services_.prefs->set_descriptions_mute(state != 0);
}

void EnglishWidget::page_shown()
{
    // A first-run page has no word field, so it neither takes focus nor emits.
    if (!word_field_)
        return;
    emit focusTaken();
    word_field_->setFocus(Qt::OtherFocusReason);
}

// ---- Selections ----------------------------------------------------------

void EnglishWidget::listViewSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // Selecting a list word drops any selection in the field, and the slot below does the reverse.
    // Together they keep at most one of the two selected, which decides what speak_word reads.
    const bool selected = selection_->hasSelection();
    if (selected)
        word_field_->deselect();
    delete_button_->setEnabled(selected);
}

void EnglishWidget::lineEditSelectionChanged()
{
    if (word_field_->hasSelectedText())
        selection_->clearSelection();
}

// ---- The personal dictionary ----------------------------------------------

bool EnglishWidget::validate_and_correct_word(QString &word)
{
    // Checks run in order: empty, longer than 32, then each character. The word is corrected in
    // place. Example: "don`t" becomes "don't". Any Latin-1 letter or digit passes, so "café" is
    // accepted because é is U+00E9.
    if (word.isEmpty()) {
        inform(QStringLiteral("Empty input.\nWrite your word in the text area\nand click Add."));
        return false;
    }
    // size() counts UTF-16 units and is taken after trimming by the caller but before any
    // replacement.
    if (word.size() > kMaxWordLength) {
        inform(QStringLiteral("The word is too long."));
        return false;
    }
    for (QChar &c : word) {
        if (c == QLatin1Char('`') || c == QChar(0x2019)) {
            c = QLatin1Char('\'');
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\r')
                   || c == QLatin1Char('\n')) {
            inform(QStringLiteral("Spaces, tabs, etc\n are not allowed"));
            return false;
        } else if (c.unicode() > 0xFF || (!c.isLetterOrNumber() && c != QLatin1Char('\''))) {
            inform(QStringLiteral("Only English letters and digits\nare allowed."));
            return false;
        }
    }
    return true;
}

bool EnglishWidget::personal_dict_open_or_create()
{
    // make_private_dir is treated as failing on any non-zero result. ReadWrite also creates the
    // file when it does not exist yet.
    const QDir dir(services_.prefs->data_dir());
    if (make_private_dir(dir.absoluteFilePath(QStringLiteral("Personal"))) != 0) {
        qCritical().noquote() << "VocabularyWidget::personal_dict_create - failed to create personal dict directory: \""
                                     + dir.absolutePath() + QLatin1Char('"');
        return false;
    }
    personal_path_ = dir.absolutePath() + QLatin1String(kPersonalFile);
    personal_file_ = std::make_unique<QFile>(personal_path_);
    if (personal_file_->open(QIODevice::ReadWrite))
        return true;
    // On failure both the file object and its path are dropped, so the next file_ready starts over
    // from here.
    personal_file_.reset();
    qCritical().noquote() << "VocabularyWidget::personal_dict_create - personal_file_->open failed for file: " + personal_path_;
    personal_path_.clear();
    return false;
}

int EnglishWidget::load_personal_dict()
{
    if (!personal_dict_open_or_create()) {
        qCritical() << "VocabularyWidget::load_personal_dict - personal_dict_open_or_create() failed";
        return -1;
    }
    QList<int> skipped;
    // Lines that read_words reports as skipped are only logged and never reach the list.
    const QStringList words = personal_dictionary_file::read_words(*personal_file_, &skipped);
    for (int line : qAsConst(skipped))
        qCritical().noquote() << QStringLiteral("VocabularyWidget::load_personal_dict - skipped line %1 of %2: longer than a word")
                                     .arg(line).arg(personal_path_);
    // Each word goes both to word_list_ and to the personal dictionary service when there is one.
    for (const QString &word : words) {
        word_list_.append(word);
        if (services_.personal)
            services_.personal->add_word(word);
    }
    // The file is closed again, and loaded_ is set only on this successful path.
    close_file();
    loaded_ = true;
    // Sorted once here. Later additions are put at the front, so the list stays unsorted until a
    // deletion rewrites the file sorted.
    word_list_.sort();
    show_word_list();
    if (word_field_)
        word_field_->setCursorPosition(0);
    // The whole personal dictionary is pushed to prediction once per successful load.
    if (services_.personal)
        services_.personal->push_to_prediction(services_.prediction_map);
    return 0;
}

bool EnglishWidget::file_ready()
{
    // Before the first successful reading the list knows nothing of the
    // file: it is read first, so that no later rewrite loses its words.
    if (!loaded_)
        return load_personal_dict() == 0;
    // After loading, a file object that still exists (even closed) is enough. append_word and
    // dump_string_list_to_file reopen it themselves.
    return personal_file_ || personal_dict_open_or_create();
}

bool EnglishWidget::append_word(const QString &word, const char *caller)
{
    // Unbuffered, so a failed write is known here and nothing of it is left
    // to be written when the file is closed.
    if (!personal_file_->open(QIODevice::Append | QIODevice::Unbuffered)) {
        // A failed open drops the object and path, as in personal_dict_open_or_create.
        personal_file_.reset();
        qCritical().noquote() << QLatin1String(caller)
                                     + QStringLiteral(" - personal_file_->open failed for file: ") + personal_path_;
        personal_path_.clear();
        inform(open_error());
        return false;
    }
    const QByteArray line = personal_dictionary_file::line_of(word);
    // The size is taken before writing, so a partly written line can be cut back to it.
    const qint64 old_size = personal_file_->size();
    const bool written = personal_file_->write(line) == line.size() && personal_file_->flush();
    // Part of a line would join the next word added to it.
    if (!written && !personal_file_->resize(old_size))
        qCritical().noquote() << QLatin1String(caller)
                                     + QStringLiteral(" - cannot take back a part-written line of ")
                                     + personal_path_;
    close_file();
    if (!written) {
        // The word itself stays out of the log.
        qCritical().noquote() << QLatin1String(caller)
                                     + QStringLiteral(" - personal_file_->write failed for a line of ")
                                     + QString::number(line.size()) + QStringLiteral(" bytes");
        inform(QStringLiteral("Error when trying to keep\nthe data at persistant storage."));
        return false;
    }
    // The word is put at the front rather than sorted in, and the view is refreshed from the list.
    word_list_.prepend(word);
    show_word_list();
    if (services_.personal)
        services_.personal->add_word(word);
    if (services_.prediction_map)
        services_.prediction_map->load_new_line_to_prediction(word + QStringLiteral(" 5000"));
    return true;
}

void EnglishWidget::add_word()
{
    // Trimmed, so only inner spaces reach the whitespace check.
    QString word = word_field_->text().trimmed();
    if (!validate_and_correct_word(word)) {
        qCritical() << "VocabularyWidget::add_word - validate_and_correct_word() failed for a word of"
                    << word.size() << "characters";
        return;
    }
    // A page that could not read its file tries again here, and says so when
    // it still cannot.
    if (!loaded_ && !file_ready()) {
        inform(open_error());
        return;
    }
    // Duplicates are checked against the personal dictionary service, not word_list_. Without that
    // service no duplicate is caught.
    if (services_.personal && services_.personal->contains(word)) {
        inform(QStringLiteral("Word \"") + word
               + QStringLiteral("\" is a duplicate.\n\nThe word is already in your Personal Dictionary."));
        return;
    }
    if (!ask(QStringLiteral("Do you really want to add the word\n") + word
             + QStringLiteral("\nto your Personal Dictionary?")))
        return;
    // Run again after the confirmation, so there is a file object for append_word even when the
    // check above was skipped.
    if (!file_ready()) {
        inform(open_error());
        return;
    }
    if (!append_word(word, "VocabularyWidget::add_word"))
        return;
    word_field_->clear();
    word_field_->setCursorPosition(0);
    word_field_->setFocus(Qt::OtherFocusReason);
    delete_button_->setEnabled(false);
}

// Unlike add_word, this path asks nothing, shows no message on failure and drops a duplicate
// silently.
void EnglishWidget::add_word_from_context_menu(const QString &word_given)
{
    QString word = word_given;
    if (!validate_and_correct_word(word)) {
        qCritical() << "VocabularyWidget::add_word_from_context_menu - validate_and_correct_word() failed for a word of"
                    << word.size() << "characters";
        return;
    }
    if (!file_ready()) {
        qCritical() << "VocabularyWidget::add_word_from_context_menu - personal_dict_open_or_create failed";
        return;
    }
    if (services_.personal && services_.personal->contains(word))
        return;
    append_word(word, "VocabularyWidget::add_word_from_context_menu");
}

void EnglishWidget::delete_word()
{
    if (!selection_->hasSelection())
        return;
    // The view's rows follow word_list_ because show_word_list sets the model from it, so the row
    // indexes the list directly.
    const int row = word_view_->currentIndex().row();
    if (row < 0 || row >= word_list_.size())
        return;
    const QString word = word_list_.at(row);
    if (word.isEmpty())
        return;
    if (!ask(QStringLiteral("Do you really want to remove the word\n") + word
             + QStringLiteral("\nfrom your Personal Dictionary?")))
        return;
    // Only the selected row is removed, even when the word appears more than once.
    word_list_.removeAt(row);
    show_word_list();
    // A word the file held twice stays in the dictionary while the list
    // still shows it.
    if (services_.personal && !word_list_.contains(word))
        services_.personal->remove_word(word);
    // The whole file is rewritten from the list after every deletion.
    dump_string_list_to_file();
    delete_button_->setEnabled(false);
}

void EnglishWidget::dump_string_list_to_file()
{
    // The file is written in sorted order.
    word_list_.sort();
    if (!file_ready()) {
        qCritical() << "VocabularyWidget::dump_string_list_to_file - personal_dict_open_or_create failed";
        return;
    }
    // Written beside the file and put in its place whole: a disk that fills
    // up part-way leaves the dictionary as it was. commit() misses a failure
    // of the last buffered write, so the data is flushed and checked first.
    close_file();
    QSaveFile file(personal_path_);
    if (!file.open(QIODevice::WriteOnly)) {
        // On failure the object and path are dropped, so the next file_ready rebuilds them.
        personal_file_.reset();
        qCritical().noquote() << "VocabularyWidget::dump_string_list_to_file - open failed for file: "
                                     + personal_path_;
        personal_path_.clear();
        inform(QStringLiteral("Error when trying to store\nthe data at persistant storage."));
        return;
    }
    QByteArray bytes;
    for (const QString &word : qAsConst(word_list_))
        bytes += personal_dictionary_file::line_of(word);
    // flush and commit are reached only when the earlier step succeeded. A QSaveFile destroyed
    // without a successful commit leaves the old file in place.
    if (file.write(bytes) != bytes.size() || !file.flush() || !file.commit()) {
        qCritical().noquote() << "VocabularyWidget::dump_string_list_to_file - writing "
                                     + QString::number(bytes.size()) + QStringLiteral(" bytes failed: ")
                                     + file.errorString();
        inform(QStringLiteral("Error writing the data."));
    }
}

void EnglishWidget::speak_word()
{
    // A selected list word takes priority over the field's text.
    const QString word = selection_->hasSelection()
        ? word_view_->currentIndex().data().toString()
        : word_field_->text();
    if (!speech_ || !services_.speech || word.isEmpty())
        return;
    // Anything still being spoken is stopped before the new word.
    services_.speech->stop();
    speech_->speak(word);
}

void EnglishWidget::show_word_list()
{
    // There is no model on the first-run page, so there is nothing to show.
    if (word_model_)
        word_model_->setStringList(word_list_);
}

void EnglishWidget::close_file()
{
    // Closes only an open file. The destructor calls this, and so do each read and write when they
    // finish.
    if (personal_file_ && personal_file_->isOpen())
        personal_file_->close();
}
