/*
 * Runs the dictionary's init, and init of a fresh description repository, on a low-priority
 * QThread that polls a shared stop flag. When the thread finishes, the GUI thread moves a fully
 * loaded repository into the program's one and emits loaded(). The destructor sets the flag and
 * waits, so the thread has ended before the flag and the repository it uses are destroyed.
 */
#include "VocabularyLoader.h"

#include "EnglishDictionary.h"
#include "ExamplesRepo.h"

#include <QDebug>
#include <QThread>

VocabularyLoader::VocabularyLoader(EnglishDictionary *dictionary, ExamplesRepo *examples,
                                   QObject *parent)
    : QObject(parent), dictionary_(dictionary), examples_(examples)
{
}

VocabularyLoader::~VocabularyLoader()
{
    if (thread_) {
        __atomic_store_n(&stop_, true, __ATOMIC_RELAXED);
        thread_->wait();
        delete thread_;
    }
}

void VocabularyLoader::start()
{
    // A start while a load is running does nothing.
    if (thread_)
        return;
    // Descriptions that are already loaded are not read again; repo then stays null and the thread
    // skips them.
    if (examples_ && !examples_->is_loaded()) {
        loading_ = std::make_unique<ExamplesRepo>();
        loading_->set_source_dir(examples_->source_dir());
    }
    EnglishDictionary *dictionary = dictionary_;
    ExamplesRepo *repo = loading_.get();
    // The lambda captures plain pointers, not this.
    const bool *stop = &stop_;
    thread_ = QThread::create([dictionary, repo, stop] {
        if (dictionary && dictionary->init(stop) != 0)
            qCritical() << "VocabularyLoader - the English word lists did not load";
        if (repo && repo->init(stop) != 0)
            qCritical() << "VocabularyLoader - the word descriptions did not load";
    });
    thread_->setObjectName(QStringLiteral("VocabularyLoader"));
    connect(thread_, &QThread::finished, this, &VocabularyLoader::on_thread_finished);
    thread_->start(QThread::LowPriority);
}

void VocabularyLoader::on_thread_finished()
{
    // finished comes from the ending thread, so wait() makes sure it has returned before it is
    // deleted.
    thread_->wait();
    delete thread_;
    thread_ = nullptr;
    // Only a complete repository replaces the program's; a failed or stopped one is dropped.
    if (loading_ && loading_->is_loaded())
        examples_->take_loaded(std::move(*loading_));
    loading_.reset();
    emit loaded();
}
