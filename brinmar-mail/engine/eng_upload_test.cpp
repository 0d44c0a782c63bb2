#include "engine/eng_upload.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(EngReadTable, ChoosesTheSeparatorFromTheFirstSixteenLines) {
  using Rows = std::vector<std::vector<std::string>>;
  auto rows = engReadTable("TABLE.CSV",
                           "\xEF\xBB\xBF"
                           "a;b\r\n1,5;2\r\n");
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (Rows{{"a", "b"}, {"1,5", "2"}}));

  std::string late;
  for (int i = 0; i < 16; i++) late += "1,2\n";
  late += "3;4,5\n";  // line 17
  rows = engReadTable("t.txt", late);
  ASSERT_TRUE(rows);
  EXPECT_EQ(rows->back(), (std::vector<std::string>{"3;4", "5"}));

  rows = engReadTable("t.csv", "x\ty\n\"open,1\n");  // TAB; an open quote runs to the end
  ASSERT_TRUE(rows);
  EXPECT_EQ(*rows, (Rows{{"x", "y"}, {"open,1"}}));

  for (const char* name : {"t.xlsx", ""}) {
    rows = engReadTable(name, "a;b\n");  // to the workbook reader, which refuses text
    ASSERT_FALSE(rows) << name;
    EXPECT_EQ(rows.error().code, "table_bad");
  }
}

}  // namespace
}  // namespace brinmar
