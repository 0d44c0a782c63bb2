#include "platform/parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace brinmar {
namespace {

// Every index runs exactly once, whatever the split: serial, a few batches, many.
TEST(EachIndex, RunsEveryIndexOnce) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{17}, size_t{130}, size_t{5000}}) {
    std::vector<std::atomic<int>> hits(n);
    eachIndex(
        n, [&](size_t i) { hits[i].fetch_add(1); }, 8);
    for (size_t i = 0; i < n; ++i) ASSERT_EQ(hits[i].load(), 1) << "n " << n << " index " << i;
  }
}

// Loops inside loops, and loops started from several threads at once, share the kept threads
// without losing or repeating work and without waiting on each other for ever.
TEST(EachIndex, NestedAndConcurrentLoops) {
  constexpr size_t kOuter = 64, kInner = 256;
  std::vector<std::atomic<int>> hits(kOuter * kInner);
  auto loop = [&] {
    eachIndex(
        kOuter,
        [&](size_t o) {
          eachIndex(
              kInner, [&](size_t i) { hits[o * kInner + i].fetch_add(1); }, 16);
        },
        4);
  };
  std::vector<std::jthread> callers;
  for (int t = 0; t < 3; ++t) callers.emplace_back(loop);
  callers.clear();  // joined
  for (size_t i = 0; i < hits.size(); ++i) ASSERT_EQ(hits[i].load(), 3) << i;
}

}  // namespace
}  // namespace brinmar
