#include "mbus/WatchSeries.h"

#include <algorithm>
#include <charconv>

namespace tessera::mbus {

std::optional<double> record_number(const TVariable_MBus& record)
{
    if (record.value_kind != kValueNumber || record.NumberStr.empty())
        return std::nullopt;
    double v = 0;
    const char* end = record.NumberStr.data() + record.NumberStr.size();
    const auto [stop, ec] = std::from_chars(record.NumberStr.data(), end, v);
    if (ec != std::errc() || stop != end)
        return std::nullopt;
    return v;
}

WatchSeries::WatchSeries(std::size_t max_points) : max_(std::max<std::size_t>(max_points, 4)) {}

bool WatchSeries::add(WatchPoint p)
{
    bool thinned = false;
    if (points_.size() >= max_) {
        const std::size_t older = points_.size() / 2;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < older; i += 2)
            points_[kept++] = points_[i];
        points_.erase(points_.begin() + static_cast<std::ptrdiff_t>(kept),
                      points_.begin() + static_cast<std::ptrdiff_t>(older));
        thinned = true;
    }
    points_.push_back(p);
    return thinned;
}

std::vector<WatchPoint> plot_points(std::span<const WatchPoint> points, std::size_t buckets)
{
    if (buckets == 0 || points.size() <= 2 * buckets)
        return {points.begin(), points.end()};
    std::vector<WatchPoint> out;
    out.reserve(2 * buckets);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::size_t from = points.size() * b / buckets;
        const std::size_t to = points.size() * (b + 1) / buckets;
        const auto [low, high] = std::minmax_element(points.begin() + static_cast<std::ptrdiff_t>(from),
                                                     points.begin() + static_cast<std::ptrdiff_t>(to),
                                                     [](const WatchPoint& a, const WatchPoint& c) { return a.v < c.v; });
        if (low == high) {
            out.push_back(*low);
        } else if (low < high) {
            out.push_back(*low);
            out.push_back(*high);
        } else {
            out.push_back(*high);
            out.push_back(*low);
        }
    }
    return out;
}

} // namespace tessera::mbus
