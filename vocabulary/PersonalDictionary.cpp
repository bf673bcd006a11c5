#include "PersonalDictionary.h"

#include "Singleton.h"

#include "WordCompletionMap.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMutex>
#include <QMutexLocker>

#include <new>

namespace {

QString capitalised(const QString &word)
{
    if (word.isEmpty())
        return word;
    return word.left(1).toUpper() + word.mid(1);
}

} // namespace

PersonalDictionary *PersonalDictionary::instance()
{
    return ProcessSingleton<PersonalDictionary>::get([] { return new (std::nothrow) PersonalDictionary(); });
}

bool PersonalDictionary::contains(const QString &word) const
{
    return !word.isEmpty() && words_.contains(word);
}

void PersonalDictionary::add_word(const QString &word)
{
    words_.insert(word);
    words_.insert(capitalised(word));
}

void PersonalDictionary::remove_word(const QString &word)
{
    words_.remove(word);
    words_.remove(capitalised(word));
}

void PersonalDictionary::push_to_prediction(WordCompletionMap *map) const
{
    if (!map)
        return;
    for (const QString &word : words_)
        map->load_new_line_to_prediction(word + QStringLiteral(" 5000"));
}

void delay_processing_events(int ms)
{
    // A monotonic clock: the wait does not depend on the time of day.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
