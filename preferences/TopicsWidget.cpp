/*
 * Implements the Topics preferences page, which keeps two sorted name lists: all_ (every topic the
 * learning object knows) and in_use_ (the loaded topics). Each list is mirrored into a
 * QStringListModel shown in its own list view. The lists, not the models, are where selected rows
 * are looked up, and each model is reset from its list after every change. Each selection handler
 * clears the other list's selection, and the buttons are enabled to match the list that has one.
 * Files to import pass check_topic_file before the learning object sees them. The page registers
 * itself as the learning object's topics page on construction and withdraws only that registration
 * on destruction.
 */
#include "TopicsWidget.h"

#include "EntrySpeaker.h"
#include "PageControls.h"
#include "Prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTextCodec>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Used only in the import dialog's filter; check_topic_file does not look at the file's extension.
const QString kTopicExtension = QStringLiteral(".ovtopic");

QString counted(int count)
{
    // 1 gives "1 topic.\n", while 0 and 2 give "0 topics.\n" and "2 topics.\n". The trailing
    // newline lets summaries be joined one after another.
    return QString::number(count) + (count > 1 ? TopicsWidget::tr(" topics.\n") : TopicsWidget::tr(" topic.\n"));
}

QStringList sorted(QStringList names)
{
    // QString's operator< compares by UTF-16 code units, so the order is case-sensitive: "Zoo"
    // sorts before "apple".
    if (names.size() > 1)
        std::sort(names.begin(), names.end());
    return names;
}

QListView *list_view(const char *name, const QString &accessible, QWidget *parent)
{
    auto *view = named(new QListView(parent), name, accessible);
    // No in-place editing, so a row's text cannot drift from the name held in all_ or in_use_.
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return view;
}

QPushButton *text_button(const QString &text, const char *name, QWidget *parent)
{
    auto *button = named(new QPushButton(text, parent), name, text);
    // Text buttons start disabled; the selection handlers enable them.
    button->setEnabled(false);
    return button;
}

// Spacer, label, button, spacer.
QVBoxLayout *arrow_column(QLabel *label, QToolButton *button, QWidget *parent)
{
    auto *column = new QVBoxLayout;
    // The first pass adds a spacer, the label and the button, and the second adds only a closing
    // spacer. Each spacer is at least 30 px tall.
    for (int i = 0; i < 2; ++i) {
        auto *spacer = new QWidget(parent);
        spacer->setMinimumHeight(30);
        if (i == 0) {
            column->addWidget(spacer);
            column->addWidget(label, 0, Qt::AlignHCenter);
            column->addWidget(button, 0, Qt::AlignHCenter);
        } else {
            column->addWidget(spacer);
        }
    }
    return column;
}

} // namespace

bool check_topic_file(const QString &path, QString &message)
{
    const QFileInfo info(path);
    const QString name = info.fileName();
    QFile file(path);
    // A directory or a missing path fails isFile before the open is tried; either case gives the
    // same message.
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        message = TopicsWidget::tr("Failed to read the file \"%1\".").arg(name);
        return false;
    }
    // The size is checked before readAll, so a file over kMaxTopicFileBytes (64 MiB) is never read
    // into memory.
    if (file.size() > TopicsWidget::kMaxTopicFileBytes) {
        message = TopicsWidget::tr("The file \"%1\" is too large for a topic file.").arg(name);
        return false;
    }
    const QByteArray bytes = file.readAll();
    QTextCodec::ConverterState state;
    // The converter state counts bytes that are not valid UTF-8 (invalidChars) and an incomplete
    // sequence left at the end (remainingChars).
    const QString text = QTextCodec::codecForName("UTF-8")->toUnicode(bytes.constData(), bytes.size(), &state);
    // A sequence cut at the end is no UTF-8 either.
    bool valid = state.invalidChars == 0 && state.remainingChars == 0 && !bytes.contains('\0');
    // Each non-blank line is trimmed, which also drops the '\r' of CRLF files, and parsed into a
    // throwaway TopicData. The first nonzero return from parse_topic_line rejects the whole file.
    if (valid) {
        TopicData scratch;
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty() && WpLearning::parse_topic_line(&scratch, trimmed) != 0) {
                valid = false;
                break;
            }
        }
    }
    // Bad encoding, a NUL byte and a bad line all give the same message.
    if (!valid) {
        message = TopicsWidget::tr("The file \"%1\" is not a topic file.\nNothing was imported from it.").arg(name);
        return false;
    }
    return true;
}

TopicsWidget::TopicsWidget(const EditorServices &services, QWidget *parent)
    : PreferencesPage(services, parent), learning_(services.learning)
{
    setObjectName(QStringLiteral("TopicsPreferences"));
    setAccessibleName(tr("Topics"));
    if (learning_) {
        const bool no_stop = false;
        learning_->init(&no_stop, false);
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(20);
    grid->setVerticalSpacing(10);

    auto *import_row = new QHBoxLayout;
    import_row->addWidget(new QLabel(tr("Import Topic:"), this));
    import_button_ = icon_button(QStringLiteral("/fileopen.png"), tr("Import Topic"),
                                 QStringLiteral("importButton"), this);
    import_row->addWidget(import_button_);

    auto *export_row = new QHBoxLayout;
    export_row->addWidget(new QLabel(tr("Export Topic:"), this));
    export_button_ = text_button(tr("to Desktop"), "exportButton", this);
    export_button_->setToolTip(tr("Export Topic"));
    export_button_->setAccessibleName(tr("Export Topic to Desktop"));
    export_row->addWidget(export_button_);

    auto *all_label = new QLabel(tr("All Topics:"), this);
    all_view_ = list_view("allTopicsView", tr("All Topics"), this);
    all_label->setBuddy(all_view_);
    if (learning_)
        all_ = sorted(learning_->get_list_of_topics());
    all_model_ = new QStringListModel(all_, this);
    all_view_->setModel(all_model_);
    // The selection model is taken after setModel, because setModel gives the view a new one.
    all_selection_ = all_view_->selectionModel();

    auto *in_use_label = new QLabel(tr("Topics In-Use:"), this);
    in_use_view_ = list_view("topicsInUseView", tr("Topics In-Use"), this);
    in_use_label->setBuddy(in_use_view_);
    // in_use_ is empty here; page_shown fills it from the learning object.
    in_use_model_ = new QStringListModel(in_use_, this);
    in_use_view_->setModel(in_use_model_);
    in_use_selection_ = in_use_view_->selectionModel();

    load_button_ = icon_button(QStringLiteral("/arrowright.png"), tr("Load Topics"),
                               QStringLiteral("loadButton"), this);
    load_button_->setEnabled(false);
    unload_button_ = icon_button(QStringLiteral("/arrowleft.png"), tr("Unload Topics"),
                                 QStringLiteral("unloadButton"), this);
    unload_button_->setEnabled(false);
    auto *middle = new QVBoxLayout;
    middle->addLayout(arrow_column(new QLabel(tr("Load"), this), load_button_, this));
    middle->addLayout(arrow_column(new QLabel(tr("Unload"), this), unload_button_, this));

    speaker_ = new EntrySpeaker(services_.speech, this);
    speak_button_ = text_button(tr("Speak"), "speakButton", this);
    delete_button_ = text_button(tr("Delete"), "deleteButton", this);

    // Column 0 holds all topics, column 2 the topics in use, and column 1 the load and unload
    // arrows. Rows 0, 4 and 8 carry only minimum heights for spacing.
    for (int column = 0; column < 3; ++column)
        grid->setColumnMinimumWidth(column, 40);
    grid->setRowMinimumHeight(0, 15);
    grid->addLayout(import_row, 1, 0);
    grid->addLayout(export_row, 3, 0);
    grid->setRowMinimumHeight(4, 35);
    grid->addWidget(all_label, 5, 0, Qt::AlignHCenter);
    grid->addWidget(in_use_label, 5, 2, Qt::AlignHCenter);
    grid->addWidget(all_view_, 6, 0, Qt::AlignHCenter);
    grid->addLayout(middle, 6, 1);
    grid->addWidget(in_use_view_, 6, 2, Qt::AlignHCenter);
    grid->addWidget(delete_button_, 7, 0, Qt::AlignHCenter);
    grid->addWidget(speak_button_, 7, 1, Qt::AlignHCenter);
    grid->setRowMinimumHeight(8, 10);
    setLayout(grid);

    connect(import_button_, &QToolButton::clicked, this, &TopicsWidget::on_import_topic);
    connect(export_button_, &QPushButton::clicked, this, &TopicsWidget::on_export_topic);
    connect(load_button_, &QToolButton::clicked, this, &TopicsWidget::on_load_topic);
    connect(unload_button_, &QToolButton::clicked, this, &TopicsWidget::on_unload_topic);
    connect(speak_button_, &QPushButton::clicked, this, &TopicsWidget::speak_topic);
    connect(delete_button_, &QPushButton::clicked, this, &TopicsWidget::delete_topic);
    connect(in_use_selection_, &QItemSelectionModel::selectionChanged, this,
            &TopicsWidget::topicsInUseListViewSelectionChanged);
    connect(all_selection_, &QItemSelectionModel::selectionChanged, this,
            &TopicsWidget::topicsAllListViewSelectionChanged);

    // Told when the Learning page creates a topic.
    if (learning_)
        learning_->set_topics_page(this);
}

TopicsWidget::~TopicsWidget()
{
    // The page clears the registration only if it is still the registered page, so a page
    // registered later is left in place.
    if (learning_ && learning_->topics_page() == this)
        learning_->set_topics_page(nullptr);
}

void TopicsWidget::refresh_topics_list()
{
    if (!learning_)
        return;
    // Only all_ is re-read here; in_use_ is left as it is.
    all_ = sorted(learning_->get_list_of_topics());
    all_model_->setStringList(all_);
}

void TopicsWidget::page_shown()
{
    if (!learning_)
        return;
    const bool no_stop = false;
    learning_->init(&no_stop, false);
    QString message;
    // A failed load shows its message, but the in-use list is still rebuilt below.
    if (learning_->load_all_topics(message) == -1)
        inform(message);
    // Both selections are cleared and the buttons disabled, so no button acts on rows of a list
    // just rebuilt.
    all_selection_->clearSelection();
    set_all_buttons_enabled(false);
    in_use_ = sorted(learning_->list_loaded_topics(true));
    in_use_model_->setStringList(in_use_);
    in_use_selection_->clearSelection();
    unload_button_->setEnabled(false);
}

void TopicsWidget::set_all_buttons_enabled(bool enabled)
{
    export_button_->setEnabled(enabled);
    load_button_->setEnabled(enabled);
    delete_button_->setEnabled(enabled);
    speak_button_->setEnabled(enabled);
}

void TopicsWidget::topicsAllListViewSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // Export, load, delete and speak follow whether the All list has a selection; unload belongs
    // to the other list and is turned off.
    set_all_buttons_enabled(all_selection_->hasSelection());
    in_use_selection_->clearSelection();
    unload_button_->setEnabled(false);
}

void TopicsWidget::topicsInUseListViewSelectionChanged(const QItemSelection &, const QItemSelection &)
{
    // An in-use selection enables only unload and speak; the actions that work on all topics are
    // turned off.
    const bool selected = in_use_selection_->hasSelection();
    unload_button_->setEnabled(selected);
    speak_button_->setEnabled(selected);
    all_selection_->clearSelection();
    export_button_->setEnabled(false);
    load_button_->setEnabled(false);
    delete_button_->setEnabled(false);
}

// Each selected row is looked up in names, which must be the list the view shows. Out-of-range
// rows and empty names are skipped. For example, rows 2 and 0 over ["a","b","c"] give ["c","a"].
QStringList TopicsWidget::selected_names(const QItemSelectionModel *selection, const QStringList &names)
{
    QStringList result;
    for (const QModelIndex &index : selection->selectedIndexes()) {
        if (index.row() >= 0 && index.row() < names.size() && !names.at(index.row()).isEmpty())
            result.append(names.at(index.row()));
    }
    return result;
}

void TopicsWidget::on_import_topic()
{
    // Without a prompter or a learning object, importing does nothing.
    if (!learning_ || !services_.prompter)
        return;
    const QStringList paths = services_.prompter->open_file_names(
        this, tr("Import Topic Files"), QString(),
        tr("Orvane topic files (*") + kTopicExtension + QLatin1Char(')'));
    if (paths.isEmpty())
        return;
    int imported = 0;
    QStringList refusals;
    for (const QString &path : paths) {
        if (path.isEmpty())
            continue;
        QString message;
        // The || order means import_topic sees a path only after check_topic_file accepts it.
        // Either failure leaves its message in refusals.
        if (!check_topic_file(path, message) || learning_->import_topic(path, message) == -1)
            refusals.append(message);
        else
            ++imported;
    }
    // One box: what was refused and why, then what was imported, if any.
    if (imported == 0) {
        // With nothing imported, the box shows only the refusals and the list is not refreshed;
        // with no refusals either, no box shows.
        if (!refusals.isEmpty())
            inform(refusals.join(QStringLiteral("\n\n")));
        return;
    }
    // For example, 2 imported and 1 refused gives "Successfully imported 2 topics.\nFailed to
    // import 1 topic.\n" plus the hint. The box then shows the refusal first, a blank line, and
    // this summary.
    QString summary = tr("Successfully imported ") + counted(imported);
    if (!refusals.isEmpty())
        summary += tr("Failed to import ") + counted(refusals.size());
    summary += tr("\nTo use the imported topic/s,\nplease select and load them below.\n\n"
                  "To review the imported topic/s,\nselect tab Learning.");
    refresh_topics_list();
    refusals.append(summary);
    inform(refusals.join(QStringLiteral("\n\n")));
}

void TopicsWidget::on_export_topic()
{
    // This check comes before the learning_ check, so the hint shows even without a learning
    // object.
    if (!all_selection_->hasSelection()) {
        inform(tr("No topics selected.\n\nSelect a topic to export."));
        return;
    }
    if (!learning_)
        return;
    int exported = 0;
    int failed = 0;
    for (const QString &name : selected_names(all_selection_, all_)) {
        QString message;
        // Each failure gets its own box before the summary. With 0 exported and 1 failed, the
        // summary has no Desktop line.
        if (learning_->export_topic(name, message) == -1) {
            ++failed;
            inform(message);
        } else {
            ++exported;
        }
    }
    QString summary = tr("Successfully exported ") + counted(exported);
    if (failed > 0)
        summary += tr("Failed to export ") + counted(failed);
    if (exported > 0)
        summary += tr("\nFind the exported topic/s,\nat your Desktop\n");
    inform(summary);
}

void TopicsWidget::on_load_topic()
{
    if (!learning_)
        return;
    QStringList loaded;
    for (const QString &name : selected_names(all_selection_, all_)) {
        QString message;
        // Only names that push_topic_to_use accepts reach in_use_; each refusal shows its own
        // message.
        if (learning_->push_topic_to_use(name, message) == -1)
            inform(message);
        else
            loaded.append(name);
    }
    all_selection_->clearSelection();
    set_all_buttons_enabled(false);
    if (!loaded.isEmpty()) {
        // The accepted names are merged into in_use_ and re-sorted rather than re-read from the
        // learning object.
        in_use_ = sorted(in_use_ + loaded);
        in_use_model_->setStringList(in_use_);
    }
}

void TopicsWidget::on_unload_topic()
{
    if (!in_use_selection_->hasSelection() || !learning_)
        return;
    const QModelIndexList indexes = sorted_by_row(in_use_selection_->selectedIndexes());
    int removed = 0;
    int unloaded = 0;
    for (const QModelIndex &index : qAsConst(indexes)) {
        // removed counts names already taken out of in_use_, which shifts later rows up; this
        // matches only when the indexes come in ascending row order. For example, rows 1 and 3 of
        // [a,b,c,d] take "b", then row 3−1=2, which is "d".
        const int row = index.row() - removed;
        if (row < 0 || row >= in_use_.size() || in_use_.at(row).isEmpty())
            continue;
        // The name leaves in_use_ whether or not remove_topic_from_use succeeds; a failure only
        // adds a message box.
        const QString name = in_use_.takeAt(row);
        ++removed;
        QString message;
        if (learning_->remove_topic_from_use(name, message) == -1)
            inform(message);
        else
            ++unloaded;
    }
    in_use_model_->setStringList(in_use_);
    // One restart notice covers all the topics unloaded.
    if (unloaded > 0)
        inform(restart_notice_this());
    in_use_selection_->clearSelection();
    unload_button_->setEnabled(false);
    speak_button_->setEnabled(false);
}

void TopicsWidget::delete_topic()
{
    if (!all_selection_->hasSelection() || !learning_)
        return;
    const QModelIndexList indexes = sorted_by_row(all_selection_->selectedIndexes());
    int removed = 0;
    for (const QModelIndex &index : qAsConst(indexes)) {
        // Here removed grows only when a topic is actually deleted. Rows skipped because the topic
        // is in use, declined or failed stay in all_ and do not shift later rows.
        const int row = index.row() - removed;
        if (row < 0 || row >= all_.size() || all_.at(row).isEmpty())
            continue;
        const QString name = all_.at(row);
        // A topic for which has_topic is true is skipped with a notice and never offered for
        // deletion.
        if (learning_->has_topic(name)) {
            inform(tr("The topic is in use\nFirst, unload the topic."));
            continue;
        }
        // The user confirms each topic separately; a "no" skips just that one.
        if (!ask(tr("Do you really want to remove the topic\n") + name
                 + tr("\nfrom your \"All Topics\" list?\n")))
            continue;
        if (learning_->delete_topic(name) == -1) {
            inform(tr("The topic \"%1\" could not be removed.").arg(name));
            continue;
        }
        all_.removeAt(row);
        ++removed;
    }
    // The model is reset once from all_ after the loop, so the list view does not change while the
    // questions are open.
    all_model_->setStringList(all_);
    all_selection_->clearSelection();
    export_button_->setEnabled(false);
    load_button_->setEnabled(false);
    delete_button_->setEnabled(false);
}

void TopicsWidget::speak_topic()
{
    // The All list's selection wins; otherwise the in-use selection is spoken. With neither, an
    // empty list goes to the speaker.
    speaker_->speak(all_selection_->hasSelection() ? selected_names(all_selection_, all_)
                                                   : selected_names(in_use_selection_, in_use_));
}
