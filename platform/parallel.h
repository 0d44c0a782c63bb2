#pragma once
// Runs independent pieces of work on a few threads when there are enough of them to share.

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>
#include <vector>

namespace brinmar {

namespace detail {
// Runs body(ctx) on this thread and on up to `helpers` threads of a pool kept for the process,
// and returns once every pool thread that took part has returned. A pool thread that comes to
// the work after this thread has finished its own call never starts it, so body must loop until
// the work is done rather than count on the helpers.
void shareWork(size_t helpers, void (*body)(void*), void* ctx);

// Runs run(ctx, from, to) over ranges covering [0, n) once, on this thread and on up to
// `helpers` pool threads, and returns once every call has returned. Each thread takes ranges
// of at most `batch` indices (fewer as the end comes near) and works them an index at a time;
// a thread that runs out takes indices from the others' ranges, so a thread held up mid-range
// delays the loop by the one index it is inside. A pool thread touches ctx only for an index
// it took: one that comes late, or is held up before it takes one, is not waited for. When run
// throws on this thread, the indices no thread has taken are dropped, those taken are waited
// for, and the exception comes out.
void shareRanges(size_t n, size_t helpers, size_t batch, void (*run)(void*, size_t, size_t),
                 void* ctx);
}  // namespace detail

// Runs fn(0) … fn(n - 1) on up to 8 threads when each would get at least `perThread` calls,
// else on this one; fn must only read what the calls share and write its own results. When
// a call on this thread throws, the calls not yet started are skipped and the exception comes
// out once the started ones have returned.
template <class Fn>
void eachIndex(size_t n, const Fn& fn, size_t perThread = 64) {
  const size_t threads = std::min({size_t{std::max(1u, std::thread::hardware_concurrency())},
                                   size_t{8}, n / std::max(perThread, size_t{1})});
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) fn(i);
    return;
  }
  // Calls are taken at most 16 at a time, fewer when there are too few to share so.
  auto run = [&fn](size_t from, size_t to) {
    for (size_t i = from; i < to; ++i) fn(i);
  };
  detail::shareRanges(
      n, threads - 1, std::min(size_t{16}, n / threads),
      [](void* r, size_t from, size_t to) { (*static_cast<decltype(run)*>(r))(from, to); }, &run);
}

// Works work(0) … work(n - 1) on up to `threads` threads (at most 8) and hands each result to
// take(i, result) in order of i, one call at a time, on whichever of those threads finds it
// next. At most `window` results wait worked ahead of the one handed over, so what the calls
// hold at once is bounded by window + threads results whatever n is. work must only read what
// the calls share. As a plain loop would: when a call throws, the results before it are handed
// over, no later one is, and the exception comes out of eachInOrder.
template <class Work, class Take>
void eachInOrder(size_t n, const Work& work, const Take& take, size_t threads = 8,
                 size_t window = 32) {
  using T = std::invoke_result_t<const Work&, size_t>;
  threads =
      std::min({size_t{std::max(1u, std::thread::hardware_concurrency())}, size_t{8}, threads, n});
  if (threads <= 1) {
    for (size_t i = 0; i < n; ++i) take(i, work(i));
    return;
  }
  window = std::max(window, threads);
  struct Shared {
    std::mutex mu;
    std::condition_variable room;
    std::vector<std::optional<T>> slots;  // result i in slots[i % window]
    size_t next = 0, handed = 0;
    size_t stop = SIZE_MAX;  // the first call that threw: nothing from it on is handed over
    std::exception_ptr error;
    bool handing = false;
  } s;
  s.slots.resize(window);
  // Under the lock: a failure stops the loop at its call and wakes the threads waiting for room.
  const auto failed = [&](size_t at) {
    if (at < s.stop) {
      s.stop = at;
      s.error = std::current_exception();
    }
    s.next = n;
    s.room.notify_all();
  };
  auto run = [&] {
    std::unique_lock lock(s.mu);
    while (s.next < n) {
      const size_t i = s.next++;
      s.room.wait(lock, [&] { return i < s.handed + window || i >= s.stop; });
      if (i >= s.stop) break;
      lock.unlock();
      std::optional<T> r;
      try {
        r.emplace(work(i));
      } catch (...) {
        lock.lock();
        failed(i);
        break;
      }
      lock.lock();
      s.slots[i % window] = std::move(r);
      if (s.handing) continue;  // the thread handing over takes this one too
      s.handing = true;
      while (s.handed < std::min(n, s.stop) && s.slots[s.handed % window]) {
        std::optional<T>& slot = s.slots[s.handed % window];
        T v = std::move(*slot);
        slot.reset();
        const size_t at = s.handed;
        lock.unlock();
        try {
          take(at, std::move(v));
        } catch (...) {
          lock.lock();
          failed(at);
          break;
        }
        lock.lock();
        ++s.handed;
        s.room.notify_all();
      }
      s.handing = false;
    }
  };
  detail::shareWork(
      threads - 1, [](void* w) { (*static_cast<decltype(run)*>(w))(); }, &run);
  if (s.error) std::rethrow_exception(s.error);
}

// A number never handed out before in this process, and never 0: it names one owner of what
// threads keep for it (a thread's block or cache), so nothing kept for an earlier owner, maybe
// at the same address, is taken for a later one. Safe on several threads at once.
uint64_t freshSerial();

}  // namespace brinmar
