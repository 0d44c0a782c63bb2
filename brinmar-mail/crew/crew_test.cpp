#include "crew/crew.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(CertDaysLeft, WholeDaysFromTheClocksDate) {
  const Time now = *parseRFC3339("2026-03-10T23:59:00Z");
  struct Case {
    std::string expires;
    std::optional<int> want;
  };
  const Case cases[] = {
      {"2026-04-24", 45},           {"2026-03-10", 0},
      {"2026-03-08", -2},           {"", std::nullopt},
      {"2026-02-30", std::nullopt},  // no such day
      {"10.03.2026", std::nullopt}, {"2026-3-10", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expires);
    EXPECT_EQ(daysLeft(Cert{.expires = c.expires}, now), c.want);
  }
  // The clock's date is taken in UTC, whatever zone the clock was frozen with.
  EXPECT_EQ(daysLeft(Cert{.expires = "2026-03-10"}, *parseRFC3339("2026-03-11T01:00:00+06:00")), 0);
}

}  // namespace
}  // namespace brinmar
