/*
 * Exercises the readers, the rounding and the dates on edge cases. Each row of the first table
 * drives both engNum and engNumIn, which shows where reading a whole cell and finding a number in
 * a label part ways. The date test sets the shared program clock and gives it an empty Time at the
 * end.
 */
#include "core/numbers.h"

#include <gtest/gtest.h>

#include "core/clock.h"
#include "core/state.h"

namespace brinmar {
namespace {

TEST(EngNumbers, ReadsNumbersAndNumbersInLabels) {
  using N = std::optional<double>;
  struct Case {
    const char* in;
    // `num` is the result expected of engNum, `in_` that of engNumIn.
    N num, in_;
  };
  const Case cases[] = {
      {"1 234,5", 1234.5, 1},  // the label's run stops at the blank
      {"1.234,5", 1234.5, 1234.5},
      {"1,234.5", 1234.5, 1234.5},
      {"1,234", 1.234, 1.234},  // a lone comma is a decimal comma
      {"1,234,567", std::nullopt, std::nullopt},
      {"+5", 5, 5},
      {"\xE2\x88\x92"
       "3",
       -3, -3},
      {"1e3", 1000, 1},
      {"", std::nullopt, std::nullopt},
      {"NaN", std::nullopt, std::nullopt},
      {"Inf", std::nullopt, std::nullopt},
      {"Trim -1.0 m", std::nullopt, -1},
      {"Trim +0.5 m", std::nullopt, 0.5},
      {"E.K.", std::nullopt, std::nullopt},
      {"-x5", std::nullopt, 5},  // a sign without a digit after it is skipped
      {"3.0.", std::nullopt, 3},
      {"Дифферент \xE2\x88\x92"
       "2 м",
       std::nullopt, -2},  // letters of several bytes skipped
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engNum(c.in), c.num) << c.in;
    EXPECT_EQ(engNumIn(c.in), c.in_) << c.in;
  }
}

TEST(EngNumbers, RoundsHalvesAwayFromZeroAndWritesShortText) {
  EXPECT_EQ(engRound(0, 2.5), 3);
  EXPECT_EQ(engRound(0, -2.5), -3);
  // 0.25 is exact in binary, so scaling gives a true half, 2.5, which rounds to 3.
  EXPECT_EQ(engRound(1, 0.25), 0.3);
  EXPECT_EQ(engRound(3, 12.34567), 12.346);
  EXPECT_EQ(engQ(3, 12.5), "12.5");
  EXPECT_EQ(engQ(1, 3), "3");
  EXPECT_EQ(engQ(2, 1234567.891), "1234567.89");
  EXPECT_EQ(engQ(6, 1e-6), "0.000001");  // never an exponent
  EXPECT_EQ(engQ(0, 1e20), "100000000000000000000");
  EXPECT_EQ(engQ(1, -0.01), "0");
}

TEST(EngNumbers, DatesAndDays) {
  EXPECT_EQ(engISO(" 2026-03-10 "), Time::fromCivil(2026, 3, 10));
  EXPECT_FALSE(engISO("2026-02-30"));
  EXPECT_FALSE(engISO("10.03.2026"));
  const Time t = Time::fromCivil(2026, 3, 10, 12);
  // 36 hours are exactly one and a half days, the halfway case in both directions.
  EXPECT_EQ(engDays(t.add(std::chrono::hours(36)), t), 2);
  EXPECT_EQ(engDays(t.add(std::chrono::hours(-36)), t), -2);
  EXPECT_EQ(engDays(t.add(std::chrono::hours(11)), t), 0);

  const std::unique_ptr<App> aMade = newBlankApp();
  App& a = *aMade;
  a.profile.tz = 120;
  // 23:30 UTC is 01:30 on the next day at +120 minutes and 22:30 on the same day at -60, so the
  // two offsets fall on either side of midnight.
  setClock(Time::fromCivil(2026, 3, 10, 23, 30));
  EXPECT_EQ(todayShip(a), Time::fromCivil(2026, 3, 11));
  a.profile.tz = -60;
  EXPECT_EQ(todayShip(a), Time::fromCivil(2026, 3, 10));
  setClock(Time{});
}

}  // namespace
}  // namespace brinmar
