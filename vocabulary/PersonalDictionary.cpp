#include "PersonalDictionary.h"

#include "Singleton.h"

#include "WordCompletionMap.h"

#include <QCoreApplication>
#include <QElapsedTimer>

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
    if (entered_.contains(word))
        return;
    entered_.insert(word);
    for (const QString &form : forms(word))
        ++words_[form];
}

void PersonalDictionary::remove_word(const QString &word)
{
    // Only what this word put in goes: a capitalised form the user added
    // as a word of its own stays.
    if (!entered_.remove(word))
        return;
    for (const QString &form : forms(word)) {
        auto it = words_.find(form);
        if (it != words_.end() && --it.value() <= 0)
            words_.erase(it);
    }
}

QStringList PersonalDictionary::forms(const QString &word)
{
    const QString upper = capitalised(word);
    return upper == word ? QStringList{word} : QStringList{word, upper};
}

void PersonalDictionary::push_to_prediction(WordCompletionMap *map) const
{
    if (!map)
        return;
    for (auto it = words_.cbegin(); it != words_.cend(); ++it)
        map->load_new_line_to_prediction(it.key() + QStringLiteral(" 5000"));
}

void delay_processing_events(int ms)
{
    // A monotonic clock: the wait does not depend on the time of day.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}
