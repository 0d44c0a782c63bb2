#include "platform/names.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/test_dir.h"
#include "platform/text.h"

namespace brinmar {
namespace {

TEST(RandomIDs, AreLowerHexOfTheirLength) {
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string id = newID(), tok = randomToken();
    EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{16}"));
    EXPECT_THAT(tok, ::testing::MatchesRegex("[0-9a-f]{48}"));
    seen.insert(id);
  }
  EXPECT_EQ(seen.size(), 50u);
}

TEST(SafeFileName, CutsAtCharactersAndBytesAndTakesTheCallersFallback) {
  struct Case {
    std::string in;
    size_t maxChars;
    std::string fallback, want;
  };
  const Case cases[] = {
      {"  CON.txt  ", 80, "draft", "_CON.txt"},
      {"...", 80, "draft", "draft"},
      {"", 90, "document", "document"},
      {"a\xff/b", 80, "draft", "a\uFFFD_b"},  // invalid bytes repaired before anything else
      {"aaaaa . bbb", 6, "draft", "aaaaa"},   // cut, then trimmed again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(safeFileName(c.in, c.maxChars, c.fallback), c.want);
  }
  // Past 200 bytes the name is cut between characters: two-byte letters keep 100 (200 bytes),
  // three-byte ones 66 (198 bytes), four-byte ones 50 (200 bytes).
  for (const auto& [letter, bytes] :
       {std::pair{"\u0416", 200u}, std::pair{"\u8239", 198u}, std::pair{"\U0001F6A2", 200u}}) {
    std::string title;
    for (int i = 0; i < 120; ++i) title += letter;
    const std::string name = safeFileName(title, 150, "x");
    EXPECT_EQ(name.size(), bytes) << letter;
    EXPECT_TRUE(validUTF8(name));
    EXPECT_TRUE(title.starts_with(name));
  }
}

TEST(FreePath, NumbersTakenNamesAndFailsWhenAllAreTaken) {
  TestDir dir("free");
  const std::string d = dir.path().string();
  EXPECT_EQ(*freePath(d + "/", "Form.docx"), d + "/Form.docx");
  std::ofstream(dir / "Form.docx") << "x";
  EXPECT_EQ(*freePath(d, "Form.docx"), d + "/Form (2).docx");
  EXPECT_EQ(numberedPath("", "a.b/c", 3), "a.b/c (3)");
  EXPECT_EQ(numberedPath(d, ".profile", 2), d + "/ (2).profile");
  std::ofstream(dir / "full") << "x";
  for (int n = 2; n <= 999; ++n) std::ofstream(dir / ("full (" + std::to_string(n) + ")")) << "x";
  const auto r = freePath(d, "full");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  EXPECT_EQ(r.error().detail, "no free file name for full");
}

}  // namespace
}  // namespace brinmar
