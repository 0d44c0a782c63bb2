#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace brinmar {
namespace {

// The kept memory is given back once a quiet spell has lasted, once per spell; a request's start
// or end begins a new spell. The quiet hooks that live run at each give-back.
TEST(GiveBackIfQuiet, OncePerQuietSpell) {
  int drops = 0;
  std::optional<QuietHook> hook(std::in_place, [&drops] { ++drops; });
  markBusy();
  const int64_t t = steadyMillis();
  EXPECT_FALSE(giveBackIfQuiet(t, 1000));         // not quiet long enough
  EXPECT_TRUE(giveBackIfQuiet(t + 1000, 1000));   // the spell has lasted
  EXPECT_FALSE(giveBackIfQuiet(t + 9000, 1000));  // already given back in this spell
  EXPECT_EQ(drops, 1);
  hook.reset();
  markBusy();
  const int64_t u = steadyMillis();
  EXPECT_FALSE(giveBackIfQuiet(u + 500, 1000));
  EXPECT_TRUE(giveBackIfQuiet(u + 1000, 1000));
  EXPECT_EQ(drops, 1);  // a hook gone runs no more
}

// The code this test ran is dropped from the resident set and comes back on use; pages the
// process wrote (relocated pointers, data) are kept, or the calls below would fail.
TEST(DropCleanFilePages, CodeComesBackAndWrittenPagesStay) {
  EXPECT_GT(dropCleanFilePages(), 0u);
  const std::string s = std::to_string(42) + "ok";
  EXPECT_EQ(s, "42ok");
  EXPECT_GT(dropCleanFilePages(), 0u);  // the pages used since were faulted in again
}

// The process's anonymous resident memory, in KiB.
long anonKiB() {
  std::ifstream f("/proc/self/smaps_rollup");
  std::string key;
  long kb = 0;
  while (f >> key)
    if (key == "Anonymous:" && f >> kb) return kb;
  return -1;
}

// What a thread freed at the top of its own heap while freed memory is kept stays resident;
// trimOwnHeap gives it back.
TEST(TrimOwnHeap, GivesBackTheFreedTopOfAThreadHeap) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "the sanitizer's allocator keeps heaps of its own";
#endif
  keepFreedMemory();
  long kept = 0, trimmed = 0;
  std::thread([&] {
    std::vector<char*> blocks;
    blocks.reserve(1600);  // below the blocks: what lives above them would hold the top in place
    for (int i = 0; i < 1600; ++i) {  // 25 MiB in blocks a heap serves
      char* b = static_cast<char*>(std::malloc(16 << 10));
      for (int k = 0; k < (16 << 10); k += 4096) b[k] = 1;
      blocks.push_back(b);
    }
    for (char* b : blocks) std::free(b);
    kept = anonKiB();
    trimOwnHeap();
    trimmed = anonKiB();
  }).join();
  EXPECT_GT(kept - trimmed, 20 << 10) << kept << " KiB before, " << trimmed << " after";
}

}  // namespace
}  // namespace brinmar
