#include "RefusalLog.h"

#include "Clock.h"
#include "Protocol.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <chrono>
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

void RefusalLog::Period::count(int status, const QString &name, bool account, int kept)
{
    ++counted[status];
    if (name.isEmpty())
        return;
    if (!names.contains(name) && names.size() >= kept) {
        // A new name takes the place of the least counted one (of those
        // without account first), and its count as what it may have had
        // before: a name counted often enough stays whatever else comes,
        // and no made-up name pushes an account's out.
        const auto least = std::min_element(names.begin(), names.end(), [](const Name &a, const Name &b) {
            return a.account != b.account ? b.account : a.at_most < b.at_most;
        });
        if (least->account && !account)
            return;
        const int before = least->at_most;
        names.erase(least);
        names.insert(name, Name{before, before, account});
    }
    Name &counted_name = names[name];
    ++counted_name.at_most;
    counted_name.account = account;
}

bool RefusalLog::first(const QString &address, int status, qint64 now_ms, const QString &name, bool account)
{
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = periods_.find(address);
    if (it == periods_.end()) {
        if (periods_.size() >= kMaxAddresses) {
            if (others_.counted.isEmpty())
                others_.start_ms = now_ms;
            others_.count(status, name, account, kOthersNamesKept);
            return false;
        }
        periods_.insert(address, Period::from(now_ms));
        return true;
    }
    if (now_ms - it->start_ms >= kPeriodMs) {
        // Not yet summed by the thread.
        log_sum(address, *it, now_ms);
        *it = Period::from(now_ms);
        return true;
    }
    if (it->logged < in_full_) {
        ++it->logged;
        return true;
    }
    it->count(status, name, account, kNamesKept);
    return false;
}

void RefusalLog::log_sums(qint64 now_ms, bool all)
{
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = periods_.begin(); it != periods_.end();) {
        if (all || now_ms - it->start_ms >= kPeriodMs) {
            log_sum(it.key(), *it, now_ms);
            it = periods_.erase(it);
        } else {
            ++it;
        }
    }
    if (all || now_ms - others_.start_ms >= kPeriodMs) {
        log_sum(QStringLiteral("other addresses"), others_, now_ms);
        others_ = Period();
    }
}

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
    QString names;
    if (!period.names.isEmpty()) {
        // By how often each was surely counted, the most first.
        std::vector<std::pair<int, QString>> counts;
        for (auto it = period.names.cbegin(); it != period.names.cend(); ++it)
            counts.emplace_back(-(it->at_most - it->before), it.key());
        std::sort(counts.begin(), counts.end());
        QStringList most;
        for (size_t i = 0; i < counts.size() && i < size_t(kNamesLogged); ++i)
            most << log_text(counts[i].second, 64) + QStringLiteral(" x") + QString::number(-counts[i].first);
        names = QStringLiteral("; users most tried: ") + most.join(QStringLiteral(", "));
    }
    qDebug().noquote() << "SpellingServer - refused" << total << "more" << what_ << "from" << log_text(from)
                       << "in" << (now_ms - period.start_ms + 999) / 1000
                       << "s, not logged one by one:" << statuses.join(QStringLiteral(", ")) + names;
}
