#pragma once
// How the process's heap gives memory back to the system.

#include <cstdint>
#include <functional>

namespace brinmar {

// Caps the heaps (glibc's arenas) the threads allocate from at kHeaps, as many as a parallel
// loop's threads: glibc makes up to eight per core, and malloc_trim gives back none of a thread
// heap's free top. Call first thing in main, before any thread starts.
void fewHeaps();
inline constexpr int kHeaps = 8;

// Keeps freed heap memory for the next request instead of handing it back at once: blocks up to
// 32 MiB come from the heap, and a heap's free top is given back only beyond 64 MiB. Call once,
// first thing in main.
void keepFreedMemory();

// How long the process is quiet before giveBackIfQuiet gives the kept memory back.
inline constexpr int64_t kQuietMs = 10000;

// The steady clock in milliseconds, as markBusy and giveBackIfQuiet count it.
int64_t steadyMillis();
// Notes that a request starts or ends now (the route wrapper of either part calls it). Any
// thread.
void markBusy();
// Once no request has started or ended for `quietMs` by `nowMs`, runs the quiet hooks, gives the
// free memory of every heap back to the system (malloc_trim) and drops the process's unwritten
// file pages (code and read-only data of the executable and its libraries, which come back from
// the page cache on use) from its resident set, once per quiet stretch; whether it did. Called
// by the main thread's idle tick, which already wakes every few seconds.
bool giveBackIfQuiet(int64_t nowMs, int64_t quietMs = kQuietMs);

// Gives the free top of the calling thread's heap back to the system, which malloc_trim leaves
// in place: for a thread that has just freed the temporaries of a large read.
void trimOwnHeap();

// While it lives, `drop` runs at each give-back, before the heap is trimmed, on the thread that
// gives back: it lets go of what is rebuilt on demand (a cache). It must not wait for a lock
// (try it, and keep the cache when it is taken).
class QuietHook {
 public:
  explicit QuietHook(std::function<void()> drop);
  ~QuietHook();
  QuietHook(const QuietHook&) = delete;
  QuietHook& operator=(const QuietHook&) = delete;

 private:
  uint64_t id_;
};

// Drops the process's resident file pages that it never wrote (see giveBackIfQuiet); the bytes
// dropped.
size_t dropCleanFilePages();

}  // namespace brinmar
