#include "core/timesaved.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

// A fresh state on its own data folder at 2026-05-08 06:00 UTC.
class TimeSavedTest : public testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(Time::fromCivil(2026, 5, 8, 6, 0));
    a = newApp();
  }
  void TearDown() override {
    setClock(Time{});
    resetDataDirForTest("");
  }

  TestDir dir{"timesaved"};
  std::unique_ptr<App> a;
};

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
