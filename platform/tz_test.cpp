#include "platform/tz.h"

#include <gtest/gtest.h>

#include "platform/test_env.h"

namespace brinmar {
namespace {

TEST(LiveLocal, NoticesAZoneChangeAfterAtMostThirtySeconds) {
  auto t = std::chrono::steady_clock::time_point{} + std::chrono::hours(1);
  setZoneClock([&] { return t; });
  EnvGuard env;
  env.set("TZ", "UTC0");
  EXPECT_EQ(localOffsetMin(), 0);

  env.set("TZ", "<+0530>-5:30");  // the user picks another zone
  t += std::chrono::seconds(29);
  EXPECT_EQ(localOffsetMin(), 0);  // still the cached answer
  t += std::chrono::seconds(1);
  const LocalZone z = liveLocal();
  EXPECT_EQ(z.offsetMin, 330);
  EXPECT_EQ(z.abbr, "+0530");

  env.set("TZ", "<-0330>3:30");  // west of UTC, truncated toward zero
  t += std::chrono::seconds(31);
  EXPECT_EQ(localOffsetMin(), -210);
  setZoneClock(nullptr);
}

}  // namespace
}  // namespace brinmar
