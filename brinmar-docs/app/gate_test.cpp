#include "app/gate.h"

#include <gtest/gtest.h>

namespace brinmar::docs {
namespace {

TEST(ExportedHelpers, AreThePlatformOnes) {
  EXPECT_EQ(RandomKey().size(), 43u);
  EXPECT_EQ(Nonce().size(), 24u);
  EXPECT_TRUE(RiskyToOpen("/x/Run.EXE. "));
  EXPECT_FALSE(RiskyToOpen("/x/report.PDF"));
  EXPECT_EQ(CheckOpenPath("/x/a.bat").error().code, "open_risky");
  EXPECT_EQ(CheckOpenFolder("rel").error().detail, "not a local path");
  EXPECT_TRUE(LocalHost("localhost:1", 1));
  EXPECT_EQ(CSVSafe("=1+1"), "'=1+1");
}

}  // namespace
}  // namespace brinmar::docs
