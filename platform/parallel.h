#pragma once
// Runs independent pieces of work on a few threads when there are enough of them to share.

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <thread>

namespace brinmar {

namespace detail {
// Runs body(ctx) on this thread and on up to `helpers` threads of a pool kept for the process,
// and returns once every pool thread that took part has returned. A pool thread that comes to
// the work after this thread has finished its own call never starts it, so body must loop until
// the work is done rather than count on the helpers.
void shareWork(size_t helpers, void (*body)(void*), void* ctx);
}  // namespace detail

// Runs fn(0) … fn(n - 1) on up to 8 threads when each would get at least `perThread` calls,
// else on this one; fn must only read what the calls share and write its own results.
template <class Fn>
void eachIndex(size_t n, const Fn& fn, size_t perThread = 64) {
  const size_t threads = std::min({size_t{std::max(1u, std::thread::hardware_concurrency())},
                                   size_t{8}, n / std::max(perThread, size_t{1})});
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  // Calls are taken 16 at a time, fewer when there are too few to share so.
  const size_t kBatch = std::min(size_t{16}, n / threads);
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t i; (i = next.fetch_add(kBatch)) < n;) {
      for (size_t j = i; j < std::min(i + kBatch, n); ++j) fn(j);
    }
  };
  detail::shareWork(
      threads - 1, [](void* w) { (*static_cast<decltype(work)*>(w))(); }, &work);
}

// A number never handed out before in this process, and never 0: it names one owner of what
// threads keep for it (a thread's block or cache), so nothing kept for an earlier owner, maybe
// at the same address, is taken for a later one. Safe on several threads at once.
uint64_t freshSerial();

}  // namespace brinmar
