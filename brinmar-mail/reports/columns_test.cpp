#include "reports/columns.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(IdentityKeys, NormalisedNumbersAndNames) {
  EXPECT_EQ(keyNorm("AB 123-45"), keyNorm("ab12345"));
  EXPECT_EQ(keyNorm("Ёлка №5"), "ёлка5");
  for (const char* empty : {"N/A", "TBA", "000000", "12-3", "нет", "Not applicable"})
    EXPECT_EQ(docKey(empty), "") << empty;
  EXPECT_EQ(docKey("P 1234"), "p1234");
  // A date in a number column gives no key, so two people's issue dates never join them.
  for (const char* date : {"2019-03-05", "05.03.2019", "05/Mar/2019", "2019-03-05 10:00"})
    EXPECT_EQ(docKey(date), "") << date;
  EXPECT_EQ(docKey("20190305"), "20190305");  // a bare number stays a number
  EXPECT_EQ(nameSetKey("Ivanov", "Petr Ilyich"), nameSetKey("PETR", "ilyich ivanov"));
  EXPECT_EQ(nameSetKey("", ""), "");
}

}  // namespace
}  // namespace brinmar
