#pragma once

// The points a watch plots per record: bounded in number, older points
// thinned as new ones come, and cut down to what a plot can show.

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "mbus/Record.h"

namespace tessera::mbus {

// Most points kept per record.
inline constexpr std::size_t kMaxWatchPoints = 100'000;

struct WatchPoint {
    double t = 0; // milliseconds since the epoch
    double v = 0;
    bool operator==(const WatchPoint&) const = default;
};

// The number of a record with a numeric value, as the decoder scaled it.
std::optional<double> record_number(const TVariable_MBus& record);

class WatchSeries {
public:
    explicit WatchSeries(std::size_t max_points = kMaxWatchPoints);
    // Appends a point. At the bound the older half is thinned to every
    // second point (the first kept), so the series always reaches back to
    // its start and its recent points stay whole. True when that happened.
    bool add(WatchPoint p);
    const std::vector<WatchPoint>& points() const { return points_; }

private:
    std::size_t max_;
    std::vector<WatchPoint> points_;
};

// What a plot `buckets` wide shows of `points` (in time order): all of them
// when they are few, else per bucket of equal count its lowest and highest
// point in time order, so no peak is lost. At most 2 * buckets points.
std::vector<WatchPoint> plot_points(std::span<const WatchPoint> points, std::size_t buckets);

} // namespace tessera::mbus
