#pragma once

#include "PreferencesPage.h"
#include "WpLearning.h"

#include <QStringList>

class EntrySpeaker;
class QItemSelection;
class QItemSelectionModel;
class QListView;
class QPushButton;
class QStringListModel;
class QToolButton;

// Is the file one that may be imported as a topic: a readable file of at
// most kMaxTopicFileBytes of UTF-8 text whose every line is a topic line?
// Otherwise false with the message for the user.
bool check_topic_file(const QString &path, QString &message);

// The "Topics" page: the topics in use and all topics; import, export, load, unload, delete.
class TopicsWidget : public PreferencesPage, public TopicsPage
{
    Q_OBJECT
public:
    static constexpr qint64 kMaxTopicFileBytes = 64 * 1024 * 1024;

    TopicsWidget(const EditorServices &services, QWidget *parent = nullptr);
    ~TopicsWidget() override;

    // All topics read again from the learning object.
    void refresh_topics_list() override;

    QStringList all_topics() const { return all_; }
    QStringList topics_in_use() const { return in_use_; }
    EntrySpeaker *speaker() const { return speaker_; }

public slots:
    void on_import_topic();
    void on_export_topic();
    void on_load_topic();
    void on_unload_topic();
    void speak_topic();
    void delete_topic();
    void topicsInUseListViewSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);
    void topicsAllListViewSelectionChanged(const QItemSelection &selected, const QItemSelection &deselected);

protected:
    void page_shown() override;

private:
    void set_all_buttons_enabled(bool enabled);
    // The names of the selected rows, in the order of the selection.
    static QStringList selected_names(const QItemSelectionModel *selection, const QStringList &names);

    WpLearning *learning_;
    QToolButton *import_button_;
    QPushButton *export_button_;
    QListView *all_view_;
    QStringList all_;
    QStringListModel *all_model_;
    QItemSelectionModel *all_selection_;
    QListView *in_use_view_;
    QStringList in_use_;
    QStringListModel *in_use_model_;
    QItemSelectionModel *in_use_selection_;
    QToolButton *load_button_;
    QToolButton *unload_button_;
    QPushButton *speak_button_;
    QPushButton *delete_button_;
    EntrySpeaker *speaker_;
};
