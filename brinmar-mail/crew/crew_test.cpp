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

TEST(NormDate, CommonLayoutsDayFirst) {
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {" 3.4.2025 ", "2025-04-03"},
      {"03/04/2025", "2025-04-03"},  // numeric dates are day first
      {"Apr 3, 2025", "2025-04-03"},
      {"03.04.25", "2025-04-03"},
      {"03.04.70", "1970-04-03"},
      {"03.04.68", "2068-04-03"},
      {"12 MARCH  2024", "2024-03-12"},  // any case, a run of blanks
      {"5 sep 2026", "2026-09-05"},
      {"05-Mar-2026", "2026-03-05"},
      {"2026/03/05", "2026-03-05"},
      {"2024-02-29", "2024-02-29"},
      {"31.02.2025", "31.02.2025"},  // no such day
      {"2025-4-3", "2025-4-3"},      // not a layout
      {"next week", "next week"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(normDate(c.in), c.want);
  }
}

TEST(CertJSON, NewMembersAreLeftOutWhenEmptyAndOldFilesLoad) {
  Json j = Cert{.name = "IOPP", .noDate = true, .expRaw = "see attached"};
  EXPECT_EQ(j["noDate"], true);
  EXPECT_EQ(j["expRaw"], "see attached");
  EXPECT_FALSE(j.contains("survey"));
  const Cert old = Json::parse(R"({"id":"c1","name":"SMC","expires":"2027-01-31",
      "updated":"0001-01-01T00:00:00Z","permanent":false})")
                       .get<Cert>();
  EXPECT_EQ(old.expires, "2027-01-31");
  EXPECT_FALSE(old.noDate);
  EXPECT_FALSE(Json(old).contains("noDate"));
}

}  // namespace
}  // namespace brinmar
