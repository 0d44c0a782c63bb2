#include "platform/heap.h"

#include <malloc.h>

#include <atomic>
#include <chrono>

namespace brinmar {
namespace {

std::atomic<int64_t> lastBusy{0};  // steadyMillis of the last request's start or end
std::atomic<uint64_t> busySeq{0};  // starts and ends of requests so far
std::atomic<uint64_t> givenAt{~uint64_t{0}};  // the busySeq the memory was last given back at

}  // namespace

// With glibc's defaults, the tens of MB that opening a large form takes are trimmed from the heap
// or unmapped when it is freed, and every page of them is faulted in again by the next open.
void keepFreedMemory() {
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
}

int64_t steadyMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void markBusy() {
  lastBusy.store(steadyMillis());
  busySeq.fetch_add(1);
}

// What keepFreedMemory keeps is for the next large open of a busy spell; an idle process gives
// it back, so that it idles as small as it started.
bool giveBackIfQuiet(int64_t nowMs, int64_t quietMs) {
  const uint64_t seq = busySeq.load();
  if (nowMs - lastBusy.load() < quietMs || givenAt.exchange(seq) == seq) return false;
  malloc_trim(0);
  return true;
}

}  // namespace brinmar
