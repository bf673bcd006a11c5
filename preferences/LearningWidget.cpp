/*
 * Backs the Learning preferences page, which teaches a learning service new words from the
 * editor's text or a file into a chosen topic. It also lists learned words so they can be spoken
 * or deleted. Construction initializes the service, builds the controls, fills them and only then
 * connects their signals; page_shown reloads the topics each time the page appears. Choosing a
 * topic fills words_, which the list model mirrors and from which deletions are made. Files that
 * are not .txt are converted into a new file under the home Documents folder before learning.
 */
#include "LearningWidget.h"

#include "EntrySpeaker.h"
#include "PageControls.h"
#include "Prompter.h"
#include "WpLearning.h"

#include <QComboBox>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

QString no_topic_message()
{
    return LearningWidget::tr("No topic was selected.\nSelect an existing topic or create\na new topic for learning.");
}

// Accepts only characters up to U+00FF that are letters or digits, plus space, underscore, hyphen
// and curly brackets: 'é' (U+00E9) passes as a letter, while 'ł' (U+0142) is refused by the first
// test.
bool is_accepted_topic_character(QChar c)
{
    if (c.unicode() > 0xFF)
        return false;
    return c.isLetterOrNumber() || c == QLatin1Char(' ') || c == QLatin1Char('_') || c == QLatin1Char('-')
        || c == QLatin1Char('{') || c == QLatin1Char('}');
}

// A path in dir for the file name that names no file yet: "notes.txt", else
// "notes (2).txt", "notes (3).txt", ... so a converted document never
// replaces a file of the user's.
QString unused_path(const QDir &dir, const QString &file_name)
{
    // lastIndexOf keeps earlier dots in the stem: "a.b.txt" gives stem "a.b" and suffix ".txt", so
    // the number goes just before the last extension.
    const int dot = file_name.lastIndexOf(QLatin1Char('.'));
    const QString stem = file_name.left(dot);
    const QString suffix = file_name.mid(dot);
    QString path = dir.absoluteFilePath(file_name);
    for (int n = 2; QFileInfo::exists(path); ++n)
        path = dir.absoluteFilePath(QStringLiteral("%1 (%2)%3").arg(stem).arg(n).arg(suffix));
    return path;
}

} // namespace

// Checks run in order (empty, length, then each character), and the first failure shows its
// message and returns false. The name is edited in place, so the caller keeps the form with
// apostrophes normalized.
bool validate_topic_name(Prompter *prompter, QWidget *page, QString &name)
{
    if (name.isEmpty()) {
        information_message_box(prompter, page,
                                LearningWidget::tr("Empty input.\nWrite your topic in the text area\nand click Add Topic."));
        return false;
    }
    // The limit is exclusive: a name of exactly kTopicNameLimit characters is refused.
    if (name.size() >= LearningWidget::kTopicNameLimit) {
        information_message_box(prompter, page,
                                LearningWidget::tr("The topic name is too long.\nUse less than 32 characters."));
        return false;
    }
    // A backtick or U+2019 is turned into an apostrophe first; the apostrophe then skips the
    // remaining tests, since is_accepted_topic_character would refuse it.
    for (QChar &c : name) {
        if (c == QLatin1Char('`') || c == QChar(0x2019))
            c = QLatin1Char('\'');
        if (c == QLatin1Char('\''))
            continue;
        // Tab, carriage return and line feed get their own message; the set test below would
        // refuse them as well.
        if (c == QLatin1Char('\t') || c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            information_message_box(prompter, page, LearningWidget::tr("Tabs, new-lines, etc. symbols\n are not allowed"));
            return false;
        }
        if (!is_accepted_topic_character(c)) {
            information_message_box(prompter, page,
                                    LearningWidget::tr("Only English letters, digits, space, undescore, hyphen and "
                                                       "curly brackets are allowed."));
            return false;
        }
    }
    return true;
}

// Settings are loaded before connect_controls, so filling the topic box cannot call topic_selected
// during construction.
LearningWidget::LearningWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent), learning_(services.learning)
{
    setObjectName(QStringLiteral("LearningPreferences"));
    setAccessibleName(tr("Learning"));
    init_learning();
    build_controls();
    load_settings();
    connect_controls();
}

// Puts the editor and file buttons down column 0, and the topic chooser and new-topic entry side
// by side in row 4. The word list and its buttons go in column 1. Rows 0, 3 and 5 hold nothing and
// serve as spacers through their minimum heights.
void LearningWidget::build_controls()
{
    auto *editor_row = new QHBoxLayout;
    editor_row->addWidget(new QLabel(tr("Learn from Orvane:"), this));
    learn_from_editor_button_ = icon_button(QStringLiteral("/orvane.png"), tr("Learn from Orvane"),
                                            QStringLiteral("learnFromEditorButton"), this);
    editor_row->addWidget(learn_from_editor_button_);

    auto *file_row = new QHBoxLayout;
    file_row->addWidget(new QLabel(tr("Learn from File:"), this));
    learn_from_file_button_ = icon_button(QStringLiteral("/fileopen.png"), tr("Learn from File"),
                                          QStringLiteral("learnFromFileButton"), this);
    file_row->addWidget(learn_from_file_button_);

    auto *topic_column = new QVBoxLayout;
    auto *topic_label = new QLabel(tr("Select Topic:"), this);
    topic_box_ = named(new QComboBox(this), "topicBox", tr("Select Topic"));
    topic_label->setBuddy(topic_box_);
    topic_column->addWidget(topic_label, 0, Qt::AlignTop);
    topic_column->addWidget(topic_box_, 0, Qt::AlignTop);

    auto *new_topic_column = new QVBoxLayout;
    auto *new_topic_label = new QLabel(tr("Add New Topic:"), this);
    new_topic_field_ = named(new QLineEdit(this), "newTopicField", tr("Add New Topic"));
    new_topic_field_->setPlaceholderText(tr(" Enter Topic Name"));
    new_topic_label->setBuddy(new_topic_field_);
    new_topic_button_ = icon_button(QStringLiteral("/plus.png"), tr("Create New Topic"),
                                    QStringLiteral("newTopicButton"), this);
    auto *new_topic_row = new QHBoxLayout;
    new_topic_row->addWidget(new_topic_field_);
    new_topic_row->addWidget(new_topic_button_);
    new_topic_column->addWidget(new_topic_label, 0, Qt::AlignTop);
    new_topic_column->addLayout(new_topic_row);
    new_topic_column->addStretch();

    auto *words_label = new QLabel(tr("Topic's New Words:"), this);
    word_view_ = named(new QListView(this), "wordsView", tr("Topic's New Words"));
    word_view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    words_label->setBuddy(word_view_);
    word_model_ = new QStringListModel(this);
    word_view_->setModel(word_model_);
    // Read after setModel, which gives the view a new selection model; one taken earlier would not
    // follow this list.
    selection_ = word_view_->selectionModel();

    // A child of the page, so its destructor stops pending and current speech when the page goes.
    speaker_ = new EntrySpeaker(services_.speech, this);
    speak_button_ = named(new QPushButton(tr("Speak"), this), "speakButton", tr("Speak"));
    // Both stay disabled until a word is selected; wordsListViewSelectionChanged and
    // clear_word_selection keep them in step.
    speak_button_->setEnabled(false);
    delete_button_ = named(new QPushButton(tr("Delete"), this), "deleteButton", tr("Delete"));
    delete_button_->setEnabled(false);
    auto *button_row = new QHBoxLayout;
    button_row->addWidget(speak_button_);
    button_row->addWidget(delete_button_);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(40);
    grid->setVerticalSpacing(10);
    for (int column = 0; column < 3; ++column)
        grid->setColumnMinimumWidth(column, 40);
    grid->setRowMinimumHeight(0, 15);
    grid->addLayout(editor_row, 1, 0);
    grid->addLayout(file_row, 2, 0);
    grid->setRowMinimumHeight(3, 10);
    grid->addLayout(topic_column, 4, 1, Qt::AlignTop);
    grid->addLayout(new_topic_column, 4, 2, Qt::AlignTop);
    grid->setRowMinimumHeight(5, 15);
    grid->addWidget(words_label, 6, 1, Qt::AlignHCenter);
    grid->addWidget(word_view_, 7, 1, Qt::AlignHCenter);
    grid->addLayout(button_row, 8, 1);
    setLayout(grid);
}

void LearningWidget::load_settings()
{
    // The topics, none chosen, and the learned words in order.
    if (learning_)
        topic_box_->addItems(learning_->get_list_of_topics());
    // Index -1 leaves the box showing nothing, so no topic counts as chosen until the user picks
    // one.
    topic_box_->setCurrentIndex(-1);
    if (learning_) {
        // Only this approved list is sorted; word lists later shown by topic_selected keep the
        // service's order.
        words_ = learning_->approved_list();
        if (words_.size() > 1)
            std::sort(words_.begin(), words_.end());
    }
    word_model_->setStringList(words_);
}

void LearningWidget::connect_controls()
{
    // After the topics are listed, so listing them chooses none.
    connect(topic_box_, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { topic_selected(topic_box_->itemText(index)); });
    connect(learn_from_editor_button_, &QToolButton::clicked, this, &LearningWidget::on_learn_from_orvane);
    connect(learn_from_file_button_, &QToolButton::clicked, this, &LearningWidget::on_learn_from_file);
    connect(new_topic_button_, &QToolButton::clicked, this, &LearningWidget::add_new_topic);
    connect(speak_button_, &QPushButton::clicked, this, &LearningWidget::speak_word);
    connect(delete_button_, &QPushButton::clicked, this, &LearningWidget::delete_learned_word);
    connect(selection_, &QItemSelectionModel::selectionChanged, this,
            &LearningWidget::wordsListViewSelectionChanged);
}

LearningWidget::~LearningWidget() = default;

// Created on demand by text_file_for; mkpath also succeeds when the folder already exists.
QString LearningWidget::converted_documents_dir()
{
    return QDir::home().absoluteFilePath(QStringLiteral("Documents"));
}

// Runs at construction and again each time the page is shown; without a learning service it does
// nothing.
void LearningWidget::init_learning()
{
    const bool no_stop = false;
    if (learning_)
        learning_->init(&no_stop, false);
}

// A failed topic load is reported, but the box is still rebuilt from what the service lists.
// Signals are blocked while the box is cleared and refilled, so no topic_selected fires. The word
// list is emptied because no topic is chosen.
void LearningWidget::page_shown()
{
    if (!learning_)
        return;
    init_learning();
    QString message;
    if (learning_->load_all_topics(message) == -1)
        inform(message);
    topic_box_->blockSignals(true);
    topic_box_->clear();
    topic_box_->addItems(learning_->get_list_of_topics());
    topic_box_->setCurrentIndex(-1);
    topic_box_->blockSignals(false);
    words_.clear();
    word_model_->setStringList(words_);
    clear_word_selection();
}

// An empty name, from index -1 or a cleared box, leaves the current list in place.
void LearningWidget::topic_selected(const QString &name)
{
    if (name.isEmpty() || !learning_)
        return;
    words_ = learning_->get_list_of_learned_words_for_topic(name);
    word_model_->setStringList(words_);
    clear_word_selection();
}

// The buttons are disabled directly, since clearSelection emits no selectionChanged when nothing
// was selected, as after a model reset.
void LearningWidget::clear_word_selection()
{
    selection_->clearSelection();
    speak_button_->setEnabled(false);
    delete_button_->setEnabled(false);
}

void LearningWidget::wordsListViewSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    const bool selected = selection_->hasSelection();
    speak_button_->setEnabled(selected);
    delete_button_->setEnabled(selected);
}

// The name is validated before the service is checked. On success the topic is added and made
// current, which loads its words through the index signal. Any message from the service is shown
// whether or not the add succeeded.
void LearningWidget::add_new_topic()
{
    QString name = new_topic_field_->text().trimmed();
    if (!validate_topic_name(services_.prompter, this, name)) {
        // The name is the user's: only its length is logged.
        qDebug() << "LearningWidget::add_new_topic - refused a topic name of" << name.size() << "characters";
        return;
    }
    if (!learning_)
        return;
    QString message;
    if (learning_->add_new_topic(name, message)) {
        topic_box_->addItem(name);
        const int index = topic_box_->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0)
            topic_box_->setCurrentIndex(index);
        // Cleared only on success, so a refused name stays in the field for editing.
        new_topic_field_->clear();
        clear_word_selection();
    }
    if (!message.isEmpty())
        inform(message);
}

// When the trimmed text is empty, it logs under caller and shows the no-topic message, so callers
// only test the result for emptiness.
QString LearningWidget::chosen_topic(const char *caller)
{
    const QString topic = topic_box_->currentText().trimmed();
    if (topic.isEmpty()) {
        qDebug().noquote() << QLatin1String(caller) + QStringLiteral(" - no topic was selected.");
        inform(no_topic_message());
    }
    return topic;
}

// Re-reads the topic so the new words appear, then shows the service's message followed by the
// note on loading the topic.
void LearningWidget::learned(const QString &topic, const QString &message)
{
    topic_selected(topic);
    inform(message + tr("To use the topic, load it at Topics screen.\nNew data will be used after "
                        "restarting Orvane."));
}

void LearningWidget::on_learn_from_orvane()
{
    const QString topic = chosen_topic("LearningWidget::on_learn_from_orvane");
    if (topic.isEmpty() || !editor_text_ || !learning_)
        return;
    QString message;
    // editor_text_ is called only after the topic and service checks pass; a -1 result shows the
    // message without refreshing the list.
    if (learning_->learn_from_editor_text_to_topic(topic, message, editor_text_()) == -1) {
        inform(message);
        return;
    }
    learned(topic, message);
}

void LearningWidget::on_learn_from_file()
{
    const QString topic = chosen_topic("LearningWidget::on_learn_from_file");
    if (topic.isEmpty() || !learning_ || !services_.prompter)
        return;
    const QString path = services_.prompter->open_file_name(this, tr("Import From a Text File"),
                                                            QString(), tr("TXT (*.txt)"));
    // A cancelled dialog gives an empty path and ends the action quietly.
    if (path.isEmpty())
        return;
    const QString file = text_file_for(path);
    // An empty result ends the action; the messages for these failures are shown inside
    // text_file_for.
    if (file.isEmpty())
        return;
    QString message;
    if (learning_->learn_from_file_to_topic(topic, message, file, false) == -1) {
        inform(message);
        return;
    }
    learned(topic, message);
}

// A path whose suffix is "txt" in any case ("A.TXT" too) is used as it is. Any other file is
// converted into a new file in the Documents folder, and that file's path is returned. When the
// folder cannot be made or the conversion does not complete, a message is shown and an empty
// string returned.
QString LearningWidget::text_file_for(const QString &path)
{
    if (QFileInfo(path).suffix().toLower() == QLatin1String("txt"))
        return path;
    const QString documents = converted_documents_dir();
    if (!QDir().mkpath(documents)) {
        qCritical().noquote() << "LearningWidget::on_learn_from_file - failed to create Documents directory: \""
                                     + documents + '"';
        inform(tr("Not enough administrative\npermissions for this user."));
        return QString();
    }
    // If the converted name is "report.txt" and that file exists, the output becomes "report
    // (2).txt".
    const QString output = unused_path(QDir(documents), converted_file_name(path));
    switch (run_text_converter(converter_, path, output)) {
    case ConversionResult::Converted:
        return output;
    case ConversionResult::NotStarted:
        inform(tr("System output error."));
        return QString();
    case ConversionResult::NotFinished:
    case ConversionResult::Failed:
        inform(tr("Output error."));
        return QString();
    }
    // Reached only for a value outside the listed results.
    return QString();
}

// Collects the selected words in the selection's order; the speaker drops any words still waiting
// from an earlier Speak.
void LearningWidget::speak_word()
{
    QStringList words;
    for (const QModelIndex &index : selection_->selectedIndexes())
        words.append(word_model_->data(index, Qt::DisplayRole).toString());
    speaker_->speak(words);
}

void LearningWidget::delete_learned_word()
{
    const QString topic = topic_box_->currentText();
    if (topic.isEmpty() || !selection_->hasSelection() || !learning_)
        return;
    // Rows are visited in ascending order, and each is shifted up by the number already removed.
    // Example: with rows 2 and 5 selected and row 2 removed, the second word now sits at row 4,
    // and 5 - 1 = 4 is used.
    const QModelIndexList indexes = sorted_by_row(selection_->selectedIndexes());
    int removed = 0;
    for (const QModelIndex &index : qAsConst(indexes)) {
        const int row = index.row() - removed;
        if (row < 0 || row >= words_.size() || words_.at(row).isEmpty())
            continue;
        const QString word = words_.at(row);
        // Each word is confirmed separately; a refused word stays and does not count as removed.
        if (!ask(tr("Do you really want to remove the word\n") + word + tr("\nfrom the topic?")))
            continue;
        words_.removeAt(row);
        ++removed;
        learning_->delete_learned_word(word, topic);
    }
    // The model is reset once, after the loop, so the indexes taken from it stay valid throughout
    // the loop.
    word_model_->setStringList(words_);
    clear_word_selection();
    // The topic is saved once, and only when at least one word was removed.
    if (removed > 0)
        learning_->save_topic(topic);
}
