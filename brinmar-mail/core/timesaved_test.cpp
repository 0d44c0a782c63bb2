#include "core/timesaved.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/test_app.h"

namespace brinmar {
namespace {

using TimeSavedTest = FreshAppTest;

TEST_F(TimeSavedTest, StatsAreCapped) {
  a->stats.assign(kStatsMax,
                  StatEvent{.t = Time::fromCivil(2026, 5, 1), .kind = "reply", .min = 3});
  a->stats.front().kind = "oldest";
  addStat(*a, "report.noon", 0, 15);
  ASSERT_EQ(a->stats.size(), kStatsMax);
  EXPECT_EQ(a->stats.front().kind, "reply");
  EXPECT_EQ(a->stats.back().kind, "report.noon");
  EXPECT_EQ(a->stats.back().t, now());

  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "stats.json"));
}

}  // namespace
}  // namespace brinmar
