#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "mbus/WatchSeries.h"

namespace {

using namespace tessera::mbus;
using ::testing::ElementsAre;

std::vector<double> times(const std::vector<WatchPoint>& points)
{
    std::vector<double> t;
    for (const WatchPoint& p : points)
        t.push_back(p.t);
    return t;
}

TEST(WatchSeries, AtTheBoundTheOlderHalfIsThinnedAndTheRecentPointsStayWhole)
{
    WatchSeries s(8);
    for (int i = 0; i < 8; ++i)
        EXPECT_FALSE(s.add({static_cast<double>(i), 0}));
    // The older half 0..3 keeps every second point.
    EXPECT_TRUE(s.add({8, 0}));
    EXPECT_THAT(times(s.points()), ElementsAre(0, 2, 4, 5, 6, 7, 8));

    WatchSeries bounded(100);
    for (int i = 0; i < 10'000; ++i) {
        bounded.add({static_cast<double>(i), static_cast<double>(i)});
        ASSERT_LE(bounded.points().size(), 100u);
    }
    const std::vector<WatchPoint>& p = bounded.points();
    EXPECT_EQ(p.front().t, 0); // reaches back to the start
    EXPECT_EQ(p.back().t, 9999);
    for (std::size_t i = 1; i < p.size(); ++i)
        ASSERT_LT(p[i - 1].t, p[i].t);
    // The newest points are all there.
    EXPECT_EQ(p[p.size() - 10].t, 9990);
}

TEST(WatchSeries, APlotKeepsEachBucketsLowestAndHighestPointInTimeOrder)
{
    std::vector<WatchPoint> few{{0, 1}, {1, 2}, {2, 3}};
    EXPECT_EQ(plot_points(few, 2), few);

    // Two buckets of five: a dip at t 3, a spike at t 6.
    std::vector<WatchPoint> many;
    for (int i = 0; i < 10; ++i)
        many.push_back({static_cast<double>(i), 5});
    many[3].v = -7;
    many[6].v = 40;
    const std::vector<WatchPoint> shown = plot_points(many, 2);
    ASSERT_LE(shown.size(), 4u);
    EXPECT_THAT(shown, ::testing::Contains(WatchPoint{3, -7}));
    EXPECT_THAT(shown, ::testing::Contains(WatchPoint{6, 40}));
    for (std::size_t i = 1; i < shown.size(); ++i)
        EXPECT_LT(shown[i - 1].t, shown[i].t);

    std::vector<WatchPoint> huge(100'000, WatchPoint{0, 1});
    EXPECT_LE(plot_points(huge, 1000).size(), 2000u);
}

TEST(WatchSeries, OnlyNumbersArePlotted)
{
    TVariable_MBus r;
    r.value_kind = kValueNumber;
    r.NumberStr = "-1.5E3";
    EXPECT_EQ(record_number(r), -1500.0);
    r.NumberStr = "12,5";
    EXPECT_EQ(record_number(r), std::nullopt);
    r.value_kind = kValueText;
    r.NumberStr = "1";
    EXPECT_EQ(record_number(r), std::nullopt);
}

} // namespace
