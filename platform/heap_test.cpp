#include "platform/heap.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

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

}  // namespace
}  // namespace brinmar
