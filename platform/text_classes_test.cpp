#include <gtest/gtest.h>

#include "platform/text.h"

namespace brinmar {
namespace {

TEST(TextClasses, CategoriesScriptsAndDecomposition) {
  EXPECT_TRUE(isLetter(U'ж') && isLetter(U'a') && isLetter(U'船'));
  EXPECT_FALSE(isLetter(U'3') || isLetter(U'-') || isLetter(U'³'));
  EXPECT_TRUE(isDecimalDigit(U'7'));
  EXPECT_FALSE(isDecimalDigit(U'³'));  // a number, but not a decimal digit
  EXPECT_TRUE(isNonspacingMark(U'\u0301'));
  EXPECT_FALSE(isNonspacingMark(U'e'));
  EXPECT_TRUE(isHan(U'船'));
  EXPECT_FALSE(isHan(U'a') || isHan(U'ж') || isHan(U'。'));
  EXPECT_EQ(nfd("é"), "e\u0301");
  EXPECT_EQ(nfc(nfd("ёж")), "ёж");
}

}  // namespace
}  // namespace brinmar
