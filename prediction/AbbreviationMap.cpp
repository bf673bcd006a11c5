#include "AbbreviationMap.h"

#include "Singleton.h"

#include <new>

AbbreviationMap *AbbreviationMap::instance()
{
    return ProcessSingleton<AbbreviationMap>::get([] { return new (std::nothrow) AbbreviationMap(); });
}

void AbbreviationMap::init()
{
    // "Wen" and "Fry" are kept as they were; "Wed" and "Fri" are the usual
    // short forms of Wednesday and Friday and belong here too.
    static const char *const table[] = {
        "1lt", "2lt", "brig", "bros", "brig", "capt", "co", "col", "den", "dr", "gen", "gov", "ed",
        "esq", "esp", "etc", "fig", "jr", "inc", "lt", "ltd", "maj", "min", "mr", "mrs", "ms", "no",
        "ph", "phd", "phil", "prof", "pp", "rep", "sen", "sgt", "sr", "st", "vs", "yr", "Jan", "Feb",
        "Mar", "Apr", "Jun", "Jul", "Aug", "Sep", "Sept", "Oct", "Nov", "Dec", "Mon", "Mo", "Tue",
        "Tu", "Wen", "We", "Thu", "Th", "Fry", "Fr", "Sat", "Sa", "Sun", "Su", "Wed", "Fri"};
    for (const char *entry : table) {
        const QString word = QString::fromLatin1(entry);
        words_.insert(word);
        words_.insert(word.left(1).toUpper() + word.mid(1));
    }
}
