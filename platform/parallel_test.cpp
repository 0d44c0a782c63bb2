#include "platform/parallel.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <stdexcept>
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

// A call that throws on the calling thread comes out of eachIndex only once every call started
// has returned; no index runs twice, and calls not yet started are skipped.
TEST(EachIndex, AThrowOnTheCallerWaitsForTheCallsStarted) {
  for (int round = 0; round < 20; ++round) {
    constexpr size_t kN = 4000;
    const std::thread::id caller = std::this_thread::get_id();
    std::vector<std::atomic<int>> hits(kN);
    std::atomic<int> inside{0};
    std::atomic<bool> thrown{false};
    bool caught = false;
    try {
      eachIndex(
          kN,
          [&](size_t i) {
            inside.fetch_add(1);
            hits[i].fetch_add(1);
            if (std::this_thread::get_id() == caller && !thrown.exchange(true)) {
              inside.fetch_sub(1);
              throw std::runtime_error("call");
            }
            volatile size_t spin = 0;
            for (size_t k = 0; k < 2000; ++k) spin = spin + k;
            inside.fetch_sub(1);
          },
          8);
    } catch (const std::runtime_error&) {
      caught = true;
      EXPECT_EQ(inside.load(), 0) << "a call still running after the throw came out";
    }
    EXPECT_EQ(caught, thrown.load());
    for (size_t i = 0; i < kN; ++i) ASSERT_LE(hits[i].load(), 1) << i;
  }
}

// A pool thread held up inside one call holds up no other: the rest of its range is worked by
// the threads still running while it waits for every other call to finish. (Looped until a
// pool thread comes to a call: on a busy machine the caller may do a whole loop alone.)
TEST(EachIndex, AThreadHeldUpMidRangeHoldsOnlyItsCall) {
  constexpr size_t kN = 3000;
  const std::thread::id caller = std::this_thread::get_id();
  std::atomic<bool> held{false};
  for (int round = 0; round < 50 && !held.load(); ++round) {
    std::atomic<size_t> finished{0};
    std::atomic<bool> othersFinished{true};
    eachIndex(
        kN,
        [&](size_t) {
          if (std::this_thread::get_id() != caller && !held.exchange(true)) {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (finished.load() < kN - 1 && std::chrono::steady_clock::now() < deadline)
              std::this_thread::yield();
            othersFinished = finished.load() == kN - 1;
          }
          volatile size_t spin = 0;
          for (size_t k = 0; k < 500; ++k) spin = spin + k;
          finished.fetch_add(1);
        },
        8);
    EXPECT_EQ(finished.load(), kN);
    EXPECT_TRUE(othersFinished.load()) << "calls waited behind the held-up one";
  }
}

// Results reach take in order, each once, one call at a time, and no call is worked more than
// the window (at least one a thread) ahead of the last one handed over.
TEST(EachInOrder, HandsOverInOrderWithinTheWindow) {
  for (const size_t n : {size_t{0}, size_t{1}, size_t{7}, size_t{2000}}) {
    for (const size_t threads : {size_t{1}, size_t{3}, size_t{8}}) {
      for (const size_t window : {size_t{1}, size_t{4}, size_t{32}}) {
        std::atomic<size_t> handed{0};
        std::atomic<int> inTake{0};
        std::atomic<bool> ahead{false}, overlap{false};
        std::vector<size_t> got;
        eachInOrder(
            n,
            [&](size_t i) {
              if (i >= handed.load() + std::max(window, threads)) ahead = true;
              return std::vector<size_t>(1 + i % 3, i);  // a value that owns memory
            },
            [&](size_t i, std::vector<size_t>&& v) {
              if (inTake.fetch_add(1) != 0) overlap = true;
              if (v == std::vector<size_t>(1 + i % 3, i)) got.push_back(i);
              handed.fetch_add(1);
              inTake.fetch_sub(1);
            },
            threads, window);
        const std::string at = fmt::format("n {} threads {} window {}", n, threads, window);
        ASSERT_EQ(got.size(), n) << at;
        for (size_t i = 0; i < n; ++i) ASSERT_EQ(got[i], i) << at;
        EXPECT_FALSE(ahead.load()) << at;
        EXPECT_FALSE(overlap.load()) << at;
      }
    }
  }
}

// Started from inside another loop's calls, and from several threads at once, each loop hands
// over all of its own results in order.
TEST(EachInOrder, InsideOtherLoopsAndSideBySide) {
  constexpr size_t kOuter = 16, kInner = 300;
  std::vector<std::vector<size_t>> seen(3 * kOuter);
  auto loop = [&](size_t caller) {
    eachIndex(
        kOuter,
        [&](size_t o) {
          std::vector<size_t>& mine = seen[caller * kOuter + o];
          eachInOrder(
              kInner, [](size_t i) { return i * 7; },
              [&](size_t i, size_t v) {
                if (v == i * 7) mine.push_back(i);
              });
        },
        2);
  };
  std::vector<std::jthread> callers;
  for (size_t t = 0; t < 3; ++t) callers.emplace_back(loop, t);
  callers.clear();
  for (const std::vector<size_t>& mine : seen) {
    ASSERT_EQ(mine.size(), kInner);
    for (size_t i = 0; i < kInner; ++i) ASSERT_EQ(mine[i], i);
  }
}

// A call that throws ends the loop as it would end a plain one: the results before it are
// handed over in order, none after it, and the exception comes out. Also when take throws.
TEST(EachInOrder, AThrowingCallEndsTheLoopAfterTheResultsBeforeIt) {
  for (const size_t threads : {size_t{1}, size_t{4}, size_t{8}}) {
    for (const bool inTake : {false, true}) {
      std::vector<size_t> got;
      const auto run = [&] {
        eachInOrder(
            size_t{500},
            [&](size_t i) {
              if (!inTake && i == 137) throw std::runtime_error("work");
              return i;
            },
            [&](size_t i, size_t v) {
              if (inTake && i == 137) throw std::runtime_error("take");
              got.push_back(v);
            },
            threads, 8);
      };
      EXPECT_THROW(run(), std::runtime_error) << threads << " " << inTake;
      ASSERT_EQ(got.size(), 137u) << threads << " " << inTake;
      for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], i);
    }
  }
}

}  // namespace
}  // namespace brinmar
