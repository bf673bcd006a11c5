#include "RefusalLog.h"

#include "Clock.h"
#include "Protocol.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <chrono>
#include <tuple>
#include <utility>
#include <vector>

RefusalLog::RefusalLog(int in_full, const char *what) : in_full_(in_full), what_(what)
{
    thread_ = std::thread([this] {
        std::unique_lock<std::mutex> lock(mutex_);
        while (!stopping_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_; })) {
            lock.unlock();
            log_sums(monotonic_ms(), false);
            lock.lock();
        }
    });
}

RefusalLog::~RefusalLog()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stop_ = true;
    }
    stopping_.notify_all();
    thread_.join();
    log_sums(monotonic_ms(), true);
}

void RefusalLog::Period::count(int status, const QString &raw_name, bool guess, int kept)
{
    ++counted[status];
    if (raw_name.isEmpty())
        return;
    // Kept as the line will show it: a long name costs no more than a
    // short one.
    const QString name = log_name(raw_name, kNameBytes);
    Names &kept_names = guess ? guessed : names;
    if (!kept_names.contains(name) && kept_names.size() >= kept) {
        // A new name takes the place of the least counted one, and its
        // count as what it may have had before: a name counted often
        // enough stays whatever else comes. Of names counted alike, the
        // one surely counted least goes (a name seen twice outlasts one
        // that took over a count of one), then the first by name, so that
        // the sums never depend on the order of a hash.
        auto least = kept_names.begin();
        for (auto it = std::next(kept_names.begin()); it != kept_names.end(); ++it) {
            const auto rank = [](Names::const_iterator n) {
                return std::make_tuple(n->at_most, n->at_most - n->before);
            };
            if (rank(it) < rank(least) || (rank(it) == rank(least) && it.key() < least.key()))
                least = it;
        }
        const int before = least->at_most;
        kept_names.erase(least);
        kept_names.insert(name, Name{before, before});
    }
    ++kept_names[name].at_most;
}

bool RefusalLog::first(const QString &address, int status, qint64 now_ms, const QString &name, bool guess)
{
    Period over;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!note(address, status, now_ms, name, guess, over))
            return false;
    }
    // Written outside the lock every refusal takes.
    log_sum(address, over, now_ms);
    return true;
}

bool RefusalLog::note(const QString &address, int status, qint64 now_ms, const QString &name, bool guess,
                       Period &over)
{
    auto it = periods_.find(address);
    if (it == periods_.end()) {
        if (periods_.size() >= kMaxAddresses) {
            if (others_.counted.isEmpty())
                others_.start_ms = now_ms;
            others_.count(status, name, guess, kOthersNamesKept);
            return false;
        }
        periods_.insert(address, Period::from(now_ms));
        return true;
    }
    if (now_ms - it->start_ms >= kPeriodMs) {
        // Not yet summed by the thread.
        over = std::exchange(*it, Period::from(now_ms));
        return true;
    }
    // Only guesses have more lines in full: the other failures cost their
    // sender nothing, and a flood of them would fill the log.
    if (guess && it->logged < in_full_) {
        ++it->logged;
        return true;
    }
    it->count(status, name, guess, kNamesKept);
    return false;
}

void RefusalLog::log_sums(qint64 now_ms, bool all)
{
    // Taken out under the lock, written outside it.
    std::vector<std::pair<QString, Period>> over;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        for (auto it = periods_.begin(); it != periods_.end();) {
            if (all || now_ms - it->start_ms >= kPeriodMs) {
                over.emplace_back(it.key(), std::move(*it));
                it = periods_.erase(it);
            } else {
                ++it;
            }
        }
        if (all || now_ms - others_.start_ms >= kPeriodMs)
            over.emplace_back(QStringLiteral("other addresses"), std::exchange(others_, Period()));
    }
    for (const auto &period : over)
        log_sum(period.first, period.second, now_ms);
}

namespace {

// The names by how often each was surely counted, the most first, with
// their counts, as long as the line has room.
void add_names(QString &line, const char *label, const QHash<QString, int> &names)
{
    if (names.isEmpty())
        return;
    std::vector<std::pair<int, QString>> counts;
    for (auto it = names.cbegin(); it != names.cend(); ++it)
        counts.emplace_back(-it.value(), it.key());
    std::sort(counts.begin(), counts.end());
    QString list = QStringLiteral("; ") + QLatin1String(label) + QStringLiteral(": ");
    for (size_t i = 0; i < counts.size() && i < size_t(RefusalLog::kNamesLogged); ++i) {
        const QString entry = (i > 0 ? QStringLiteral(", ") : QString())
            + counts[i].second + QStringLiteral(" x")
            + QString::number(-counts[i].first);
        if ((line + list + entry).toUtf8().size() > RefusalLog::kLineBytes - 4) {
            list += QStringLiteral(" ...");
            break;
        }
        list += entry;
    }
    if ((line + list).toUtf8().size() <= RefusalLog::kLineBytes)
        line += list;
}

} // namespace

void RefusalLog::log_sum(const QString &from, const Period &period, qint64 now_ms) const
{
    int total = 0;
    QStringList statuses;
    for (auto it = period.counted.cbegin(); it != period.counted.cend(); ++it) {
        total += it.value();
        statuses << QStringLiteral("%1 x%2").arg(it.key()).arg(it.value());
    }
    if (total == 0)
        return;
    QString line = QStringLiteral("SpellingServer - refused %1 more %2 from %3 in %4 s, not logged one by one: %5")
                       .arg(total)
                       .arg(QLatin1String(what_), log_text(from, kNameBytes))
                       .arg((now_ms - period.start_ms + 999) / 1000)
                       .arg(statuses.join(QStringLiteral(", ")));
    const auto counted = [](const Period::Names &names) {
        QHash<QString, int> counts;
        for (auto it = names.cbegin(); it != names.cend(); ++it)
            counts.insert(it.key(), it->at_most - it->before);
        return counts;
    };
    add_names(line, "passwords guessed", counted(period.guessed));
    add_names(line, "users most tried", counted(period.names));
    qDebug().noquote() << line;
}
