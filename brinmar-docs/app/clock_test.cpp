/*
 * Freezes the clock at 12:00+03:00, expects the same instant back at offset 0, then unfreezes it
 * with a zero Time.
 */
#include "app/clock.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(Clock, FreezesAndRunsFreeAgain) {
  const Time at = *parseClock("2025-03-14T12:00+03:00");
  setClock(at.in(180));
  EXPECT_TRUE(clockIsFrozen());
  EXPECT_EQ(now(), at);
  EXPECT_EQ(now().offsetMin, 0);
  setClock(Time{});
  EXPECT_FALSE(clockIsFrozen());
  EXPECT_GT(now().unix(), at.unix());
}

}  // namespace
}  // namespace brinmar::docs
