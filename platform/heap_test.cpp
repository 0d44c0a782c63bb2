#include "platform/heap.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

// The kept memory is given back once a quiet spell has lasted, once per spell; a request's start
// or end begins a new spell.
TEST(GiveBackIfQuiet, OncePerQuietSpell) {
  markBusy();
  const int64_t t = steadyMillis();
  EXPECT_FALSE(giveBackIfQuiet(t, 1000));         // not quiet long enough
  EXPECT_TRUE(giveBackIfQuiet(t + 1000, 1000));   // the spell has lasted
  EXPECT_FALSE(giveBackIfQuiet(t + 9000, 1000));  // already given back in this spell
  markBusy();
  const int64_t u = steadyMillis();
  EXPECT_FALSE(giveBackIfQuiet(u + 500, 1000));
  EXPECT_TRUE(giveBackIfQuiet(u + 1000, 1000));
}

}  // namespace
}  // namespace brinmar
