/*
 * Checks that lowering leaves byte positions alone and that snippets are cut by characters while
 * phrases are given in bytes.
 */
#include "core/words.h"

#include <gtest/gtest.h>

#include "platform/text.h"

namespace brinmar {
namespace {

TEST(LowerKeep, KeepsEveryByteOffset) {
  const std::string in = "ABC Привет \xff\xfe İz Ω";
  const std::string out = lowerKeep(in);
  EXPECT_EQ(out.size(), in.size());
  // İ stays, as its lower case differs in encoded length; Ω and ω both take two bytes.
  EXPECT_EQ(out, "abc привет \xff\xfe İz ω");
}

TEST(Snippets, CollapseCutAndHighlight) {
  EXPECT_EQ(snippet(" a \n b\u00a0c ", 10), "a b c");
  const std::string s160(160, 'x');
  EXPECT_EQ(snippet(s160, 160), s160);
  EXPECT_EQ(snippet(s160 + "y", 160), s160 + "…");

  std::string body = "Deadline by 12 May. ";
  for (int i = 0; i < 40; i++) body += "word" + std::to_string(i) + " ";
  // Bytes 9 to 18 are "by 12 May", right after the nine bytes of "Deadline ".
  Snip sn = snippetHL(body, 9, 18, 60);
  EXPECT_EQ(sn.text.substr(0, 9), "Deadline ");
  EXPECT_EQ(sn.hlStart, 9);
  EXPECT_EQ(sn.hlEnd, 18);
  EXPECT_TRUE(sn.text.ends_with("…"));

  const size_t mid = body.find("word20");
  sn = snippetHL(body, long(mid), long(mid + 6), 60);
  EXPECT_TRUE(sn.text.starts_with("…word")) << sn.text;
  EXPECT_EQ(runeCount(sn.text.substr(0, sn.text.find("word20"))), size_t(sn.hlStart));
  // A negative start yields no highlight.
  EXPECT_EQ(snippetHL("abc", -1, 2, 10).hlEnd, 0);
  EXPECT_EQ(snippetHL("abc", 1, 9, 10).text, "abc");
}

}  // namespace
}  // namespace brinmar
