/*
 * Tests a clock that can be frozen at an instant and the parser for the times it is given. One
 * test takes a clock from running to frozen and back for both zone modes. The other feeds a table
 * of texts to the parser and compares either the resulting UTC instant or the error detail.
 */
#include "platform/clock.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

// The instant is 08:30 at 180 minutes east, so the kUTC clock has to report 05:30Z for the same
// moment.
TEST(FrozenClock, KeepsTheGivenZoneOrOnlyUTC) {
  const Time at = Time::fromCivil(2025, 3, 14, 8, 30, 0, 0, 180);
  for (const auto& [zone, want] : {std::pair{FrozenClock::Zone::kKeep, "2025-03-14T08:30:00+03:00"},
                                   std::pair{FrozenClock::Zone::kUTC, "2025-03-14T05:30:00Z"}}) {
    FrozenClock c(zone);
    EXPECT_FALSE(c.isFrozen());
    c.set(at);
    EXPECT_TRUE(c.isFrozen());
    EXPECT_EQ(formatRFC3339(c.now()), want);
    c.set(Time{});
    EXPECT_FALSE(c.isFrozen());
    // Once unfrozen, now() reads the system clock, so this expects the machine's date to be later
    // than the frozen instant.
    EXPECT_GT(c.now(), at);
    EXPECT_EQ(c.now().offsetMin, 0);
  }
}

TEST(ParseClock, ReadsTheSixFormsAndRefusesOthers) {
  struct Case {
    std::string_view in, want;  // want: RFC 3339 in UTC, or the error detail
  };
  const Case cases[] = {
      {"2025-03-14T08:30:00+03:00", "2025-03-14T05:30:00Z"},
      {"2025-03-14T08:30:00.25Z", "2025-03-14T08:30:00.25Z"},
      {"2025-03-14T08:30:00,5Z", "2025-03-14T08:30:00.5Z"},
      {"2025-03-14t08:30:00z", "2025-03-14T08:30:00Z"},      // RFC 3339 letters in any case
      {"2025-03-14T8:30:00-01:30", "2025-03-14T10:00:00Z"},  // one-digit hour
      {"2025-03-14T12:00+03:00", "2025-03-14T09:00:00Z"},    // no seconds
      {"2025-03-14T12:00Z", "2025-03-14T12:00:00Z"},
      {"2025-03-14T12:00", "2025-03-14T12:00:00Z"},
      {"  2025-03-14 07:05 \n", "2025-03-14T07:05:00Z"},
      {" 2025-03-14 ", "2025-03-14T00:00:00Z"},
      {"2024-02-29", "2024-02-29T00:00:00Z"},
      {"14.03.2025", R"(bad time "14.03.2025")"},
      {"2025-02-29", R"(bad time "2025-02-29")"},
      {"2025-04-31", R"(bad time "2025-04-31")"},
      {"2025-03-14T24:00", R"(bad time "2025-03-14T24:00")"},
      {"2025-03-14T12:00:60Z", R"(bad time "2025-03-14T12:00:60Z")"},
      {"2025-03-14t12:00", R"(bad time "2025-03-14t12:00")"},
      {"2025-3-14", R"(bad time "2025-3-14")"},                    // month needs two digits
      {"2025-03-14T12:00.5", R"(bad time "2025-03-14T12:00.5")"},  // fraction needs seconds
      {"2025-03-14 12:00Z", R"(bad time "2025-03-14 12:00Z")"},
      {"say \"hi\"\t\\\x01", R"(bad time "say \"hi\"\t\\\x01")"},
      {"a\"b\n", R"(bad time "a\"b")"},
      {"", R"(bad time "")"},
  };
  // The parse result picks the branch, yet a wrong outcome still fails: an accepted text is
  // compared with the "bad time" detail, and a refused one with a date.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    const auto got = parseClock(c.in);
    if (got) {
      EXPECT_EQ(formatRFC3339(got->toUTC()), c.want);
    } else {
      EXPECT_EQ(got.error().code, "bad_request");
      EXPECT_EQ(got.error().detail, c.want);
    }
  }
  // The table compares in UTC, which hides the offset, so these two check that it is kept: 3 * 60
  // = 180 and -(60 + 30) = -90.
  EXPECT_EQ(parseClock("2025-03-14T08:30+03:00")->offsetMin, 180);
  EXPECT_EQ(parseClock("2025-03-14T08:30:00-01:30")->offsetMin, -90);
}

}  // namespace
}  // namespace brinmar
