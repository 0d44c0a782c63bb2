#include "reports/report.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(LatestOf, LatestTimeEarlierInListWinsTies) {
  const Time t1 = *parseRFC3339("2026-03-01T00:00:00Z"), t2 = *parseRFC3339("2026-03-02T00:00:00Z");
  const std::vector<Report> list = {{.id = "a", .type = "noon", .when = t1},
                                    {.id = "b", .type = "arrival", .when = t2},
                                    {.id = "c", .type = "departure", .when = t2},
                                    {.id = "d", .type = "noon", .when = t1}};
  EXPECT_EQ(latestOf(list, {"noon"})->id, "a");
  EXPECT_EQ(latestOf(list, {"departure", "arrival"})->id, "b");
  EXPECT_EQ(latestOf(list, {"nor"}), nullptr);
}

}  // namespace
}  // namespace brinmar
