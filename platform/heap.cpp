#include "platform/heap.h"

#include <malloc.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

namespace brinmar {
namespace {

std::atomic<int64_t> lastBusy{0};  // steadyMillis of the last request's start or end
std::atomic<uint64_t> busySeq{0};  // starts and ends of requests so far
std::atomic<uint64_t> givenAt{~uint64_t{0}};  // the busySeq the memory was last given back at

std::atomic<bool> keeping{false};  // keepFreedMemory was called
constexpr int kTrimKept = 64 << 20, kTrimIdle = 128 << 10;
std::mutex trimMu;  // leaf: the trim threshold while it is lowered for a give-back

std::mutex hookMu;  // leaf: the quiet hooks; held while they run, which only try their locks
std::map<uint64_t, std::function<void()>>& hooks() {
  static std::map<uint64_t, std::function<void()>> h;
  return h;
}
uint64_t nextHook = 0;

void runHooks() {
  std::lock_guard lock(hookMu);
  for (auto& [id, drop] : hooks()) drop();
}

}  // namespace

void fewHeaps() { mallopt(M_ARENA_MAX, kHeaps); }

// With glibc's defaults, the tens of MB that opening a large form takes are trimmed from the heap
// or unmapped when it is freed, and every page of them is faulted in again by the next open.
void keepFreedMemory() {
  std::lock_guard lock(trimMu);
  mallopt(M_MMAP_THRESHOLD, 32 << 20);
  mallopt(M_TRIM_THRESHOLD, kTrimKept);
  keeping = true;
}

// A thread heap's top is trimmed only by a free of at least 64 KiB that joins it, with the top
// past the trim threshold: one such block, freed with the threshold lowered.
void trimOwnHeap() {
  std::lock_guard lock(trimMu);
  mallopt(M_TRIM_THRESHOLD, kTrimIdle);
  void* volatile block = std::malloc(64 << 10);  // volatile: the pair is not optimized away
  std::free(block);
  if (keeping) mallopt(M_TRIM_THRESHOLD, kTrimKept);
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

QuietHook::QuietHook(std::function<void()> drop) {
  std::lock_guard lock(hookMu);
  id_ = nextHook++;
  hooks().emplace(id_, std::move(drop));
}

QuietHook::~QuietHook() {
  std::lock_guard lock(hookMu);
  hooks().erase(id_);
}

// A mapping is dropped only when it is backed by a file, not writable and holds no page of its
// own (a relocated or written page is anonymous and would be lost).
size_t dropCleanFilePages() {
  FILE* f = std::fopen("/proc/self/smaps", "re");
  if (!f) return 0;
  struct Span {
    uintptr_t from = 0, to = 0;
    bool candidate = false;
    size_t rss = 0, anon = 1;
  };
  size_t dropped = 0;
  auto drop = [&dropped](const Span& s) {
    if (!s.candidate || s.rss == 0 || s.anon != 0) return;
    if (::madvise(reinterpret_cast<void*>(s.from), s.to - s.from, MADV_DONTNEED) == 0)
      dropped += s.rss;
  };
  Span cur;
  char line[4096];
  while (std::fgets(line, sizeof line, f)) {
    unsigned long from = 0, to = 0;
    char perms[8] = {};
    int pathAt = 0;
    if (std::sscanf(line, "%lx-%lx %7s %*s %*s %*s %n", &from, &to, perms, &pathAt) >= 3 &&
        pathAt > 0) {
      drop(cur);
      cur = Span{.from = from,
                 .to = to,
                 .candidate = line[pathAt] == '/' && std::strchr(perms, 'w') == nullptr};
      continue;
    }
    size_t kb = 0;
    if (std::sscanf(line, "Rss: %zu kB", &kb) == 1) cur.rss = kb * 1024;
    if (std::sscanf(line, "Anonymous: %zu kB", &kb) == 1) cur.anon = kb;
  }
  drop(cur);
  std::fclose(f);
  return dropped;
}

// What keepFreedMemory keeps is for the next large open of a busy spell; an idle process gives
// it back, so that it idles as small as it started.
bool giveBackIfQuiet(int64_t nowMs, int64_t quietMs) {
  const uint64_t seq = busySeq.load();
  if (nowMs - lastBusy.load() < quietMs || givenAt.exchange(seq) == seq) return false;
  // While the hooks free their caches a thread heap's free top is trimmed as it grows, which
  // malloc_trim would leave in place.
  {
    std::lock_guard lock(trimMu);
    mallopt(M_TRIM_THRESHOLD, kTrimIdle);
    runHooks();
    malloc_trim(0);
    if (keeping) mallopt(M_TRIM_THRESHOLD, kTrimKept);
  }
  (void)dropCleanFilePages();  // what was dropped comes back from the page cache on use
  return true;
}

}  // namespace brinmar
