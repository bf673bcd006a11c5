#pragma once

// The figures of a set of timings (any unit) for a benchmark's last line.

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

class Timings
{
public:
    explicit Timings(std::vector<double> values) : values_(std::move(values))
    {
        std::sort(values_.begin(), values_.end());
    }

    std::size_t size() const { return values_.size(); }
    bool empty() const { return values_.empty(); }

    // The value at share q (0 to 1) of the sorted values, by nearest rank:
    // 0.5 is the median (the upper one of an even count), 1 the worst; -1
    // when there are no values.
    double quantile(double q) const
    {
        if (values_.empty())
            return -1;
        return values_[std::min(values_.size() - 1, std::size_t(q * double(values_.size())))];
    }
    double median() const { return quantile(0.5); }
    double worst() const { return values_.empty() ? -1 : values_.back(); }

private:
    std::vector<double> values_;
};
