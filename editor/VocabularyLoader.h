#pragma once

#include <QObject>

#include <memory>

class EnglishDictionary;
class ExamplesRepo;
class QThread;

// Loads the English word lists and the word descriptions on a thread of its
// own, so that the main window shows without waiting for them. The word
// lists are published by the dictionary itself (it answers "unknown" until
// then, and a learning run waits for them); the descriptions are read into a
// repository of the loader's and handed to the program's one on the GUI
// thread, after which loaded() is emitted.
class VocabularyLoader : public QObject
{
    Q_OBJECT
public:
    // Either may be null: nothing to load for it.
    VocabularyLoader(EnglishDictionary *dictionary, ExamplesRepo *examples, QObject *parent);
    // Stops a load still running and waits for its thread, which lets go
    // within a line of the file it reads: nothing of a stopped load is
    // published, and the data it only read stays where it was.
    ~VocabularyLoader() override;

    void start();
    bool is_running() const { return thread_ != nullptr; }

signals:
    void loaded();

private:
    void on_thread_finished();

    EnglishDictionary *dictionary_;
    ExamplesRepo *examples_;
    std::unique_ptr<ExamplesRepo> loading_;
    QThread *thread_ = nullptr;
    bool stop_ = false;  // read by the thread
};
