#include "platform/net.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brinmar {
namespace {

// A source whose reads block until it is closed, as a stalled download does.
struct StalledSource {
  std::mutex mu;
  std::condition_variable cv;
  bool closed = false;
  int closes = 0;
  Body body() {
    return Body{[this](char*, size_t) -> Result<size_t> {
                  std::unique_lock lock(mu);
                  cv.wait(lock, [&] { return closed; });
                  return fail("net_closed");
                },
                [this] {
                  std::lock_guard lock(mu);
                  closed = true;
                  ++closes;
                  cv.notify_all();
                }};
  }
};

TEST(WithIdleTimeout, AStalledSourceGivesUp) {
  StalledSource src;
  Body b = withIdleTimeout(src.body(), std::chrono::milliseconds(5));
  char buf[16];
  const Result<size_t> r = b.read(buf, sizeof buf);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().code, "net_idle");
  EXPECT_FALSE(b.read(buf, sizeof buf).has_value());  // stays failed
  b.close();
  EXPECT_EQ(src.closes, 1);  // closed once, by the timer
}

TEST(WithIdleTimeout, ASteadySourceCompletesPastTheIdleTime) {
  // 40 pieces 6 ms apart last well beyond the 200 ms idle time; no gap comes near it.
  const std::string data(40, 'x');
  size_t pos = 0;
  bool closed = false;
  Body src{[&](char* buf, size_t) -> Result<size_t> {
             if (pos == data.size()) return size_t(0);
             std::this_thread::sleep_for(std::chrono::milliseconds(6));
             buf[0] = data[pos++];
             return size_t(1);
           },
           [&] { closed = true; }};
  Body b = withIdleTimeout(src, std::chrono::milliseconds(200));
  std::string got;
  char buf[8];
  for (;;) {
    const Result<size_t> r = b.read(buf, sizeof buf);
    ASSERT_TRUE(r.has_value()) << r.error().text();
    if (*r == 0) break;
    got.append(buf, *r);
  }
  EXPECT_EQ(got, data);
  EXPECT_FALSE(closed);
  b.close();
  EXPECT_TRUE(closed);
}

}  // namespace
}  // namespace brinmar
