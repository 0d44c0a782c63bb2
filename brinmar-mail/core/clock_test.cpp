/*
 * Exercises freezing and releasing the shared clock, Go-style string quoting, and the labels and
 * offsets of fixed zones.
 */
#include "core/clock.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace brinmar {
namespace {

TEST(Clock, FreezesAndUnfreezes) {
  const Time t = *parseClock("2025-03-14T08:30:00+03:00");
  setClock(t);
  EXPECT_TRUE(clockIsFrozen());
  EXPECT_EQ(formatRFC3339(now()), "2025-03-14T08:30:00+03:00");  // keeps its zone
  // The clock outlives this test, so leaving it frozen would hand the same instant to later tests
  // in the process.
  setClock(Time{});
  EXPECT_FALSE(clockIsFrozen());
  EXPECT_GT(now(), t);
  EXPECT_EQ(now().offsetMin, 0);
}

TEST(QuoteGo, EscapesLikeGo) {
  EXPECT_EQ(quoteGo("a\"b\\c\n\x7f"), R"("a\"b\\c\n\x7f")");
  EXPECT_EQ(quoteGo("Судно\u00a0\u2028"), "\"Судно\\u00a0\\u2028\"");
  EXPECT_EQ(quoteGo("bad\xff"), R"("bad\xff")");
  EXPECT_EQ(quoteGo("\xEF\xBF\xBD"), "\"\xEF\xBF\xBD\"");  // a real U+FFFD is printable
}

TEST(TzLabel, WritesSignHoursAndMinutes) {
  const std::pair<int, std::string_view> cases[] = {
      {0, "UTC"},        {180, "UTC+3"},  {-360, "UTC-6"},  {330, "UTC+5:30"},
      {-30, "UTC-0:30"}, {840, "UTC+14"}, {-720, "UTC-12"}, {-570, "UTC-9:30"},
  };
  for (const auto& [min, want] : cases) {
    EXPECT_EQ(tzLabel(min), want) << min;
    EXPECT_EQ(tzLoc(min).name, want);
    EXPECT_EQ(tzLoc(min).offsetMin, min);
  }
}

}  // namespace
}  // namespace brinmar
