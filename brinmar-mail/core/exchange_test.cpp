/*
 * Checks that export names hyphenate blanks, fall back to "draft", and hold underscores for slash
 * and colon.
 */
#include "core/exchange.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(ExportName, HyphensAndDraft) {
  EXPECT_EQ(exportName("Northern Tern"), "Brinmar-Mail-Northern-Tern.json");
  EXPECT_EQ(exportName(""), "Brinmar-Mail-draft.json");
  EXPECT_EQ(exportName("A/B: C"), "Brinmar-Mail-A_B_-C.json");
}

}  // namespace
}  // namespace brinmar
