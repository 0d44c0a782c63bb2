#include "platform/flight.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <latch>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brinmar {
namespace {

// A making that has begun when it is let go, and the callers that asked after it began.
struct Blocked {
  std::latch begun{1};
  std::promise<void> release;
  std::shared_future<void> go = release.get_future().share();
};

// No caller gets a value made before it asked: not in turn, and not while an earlier making is
// still running when it asks; those callers get a later making's value.
TEST(Flight, EveryValueIsMadeAfterItsCallerAsked) {
  Flight<int> f;
  std::atomic<int> state = 1;
  const auto read = [&] { return state.load(); };
  EXPECT_EQ(*f.get(read), 1);
  state = 2;
  EXPECT_EQ(*f.get(read), 2);

  Blocked b;
  std::future<int> first = std::async(std::launch::async, [&] {
    return *f.get([&] {
      const int v = state.load();
      b.begun.count_down();
      b.go.wait();
      return v;
    });
  });
  b.begun.wait();
  state = 3;
  std::atomic<int> makes = 0;
  std::vector<std::future<int>> later;
  for (int i = 0; i < 8; ++i)
    later.push_back(std::async(std::launch::async, [&] {
      return *f.get([&] {
        ++makes;
        return state.load();
      });
    }));
  b.release.set_value();
  EXPECT_EQ(first.get(), 2);
  for (auto& l : later) EXPECT_EQ(l.get(), 3);
  EXPECT_GE(makes.load(), 1);
  EXPECT_LE(makes.load(), 8);
}

// A making that throws fails its own caller only: the callers waiting for it make the value.
TEST(Flight, AThrowReachesOnlyItsCaller) {
  Flight<int> f;
  EXPECT_THROW(f.get([]() -> int { throw std::runtime_error("no"); }), std::runtime_error);
  EXPECT_EQ(*f.get([] { return 5; }), 5);

  Blocked b;
  std::future<void> first = std::async(std::launch::async, [&] {
    (void)f.get([&]() -> int {
      b.begun.count_down();
      b.go.wait();
      throw std::runtime_error("no");
    });
  });
  b.begun.wait();
  std::vector<std::future<int>> later;
  for (int i = 0; i < 4; ++i)
    later.push_back(std::async(std::launch::async, [&] { return *f.get([] { return 7; }); }));
  b.release.set_value();
  EXPECT_THROW(first.get(), std::runtime_error);
  for (auto& l : later) EXPECT_EQ(l.get(), 7);
}

}  // namespace
}  // namespace brinmar
