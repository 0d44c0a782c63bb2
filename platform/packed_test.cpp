/*
 * Compares the files packed into the executable with their sources on disk. The helpers read a
 * source and apply the comment removal expected of the packing, so the checks compare whole
 * contents or single lines. Further tests cover paths that must not match and follow the font
 * links of a style sheet to their packed files.
 */
#include "platform/packed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace brinmar {
namespace {

// Reads in binary so that line ends compare exactly. A source that cannot be opened gives an empty
// string.
std::string sourceFile(const std::string& rel) {
  std::ifstream in(std::string(BRINMAR_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

// Gives one element more than there are line ends: "a\nb\n" becomes "a", "b" and "", so a missing
// final line end shows up as a different count.
std::vector<std::string> linesOf(std::string_view text) {
  std::vector<std::string> out;
  size_t at = 0;
  for (size_t nl; (nl = text.find('\n', at)) != std::string_view::npos; at = nl + 1)
    out.emplace_back(text.substr(at, nl - at));
  out.emplace_back(text.substr(at));
  return out;
}

// A style sheet with each /* … */ comment replaced by its line ends.
std::string withoutCssComments(std::string text) {
  for (size_t at; (at = text.find("/*")) != std::string::npos;) {
    const size_t end = text.find("*/", at);
    std::string ends;
    for (size_t i = at; i < end; ++i)
      if (text[i] == '\n') ends += '\n';
    text.replace(at, end + 2 - at, ends);
  }
  return text;
}

// The pages' scripts are packed line for line with each line that holds only a // comment left
// empty (a // inside a line stays), their style sheets line for line without their comments, the
// other files of the web folders byte for byte.
TEST(Packed, HoldsTheWebFoldersWithoutTheCommentsOfScriptsAndStyles) {
  for (const auto& [name, src] : {std::pair{"web/index.html", "brinmar-mail/web/index.html"},
                                  {"kit/page.html", "platform/web/page.html"},
                                  {"docs/ocr/ocr.html", "brinmar-docs/web/ocr/ocr.html"}}) {
    SCOPED_TRACE(name);
    const auto got = packedFile(name);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, sourceFile(src));
  }
  for (const auto& [name, src] : {std::pair{"kit/kit.css", "platform/web/kit.css"},
                                  {"web/style.css", "brinmar-mail/web/style.css"},
                                  {"docs/style.css", "brinmar-docs/web/style.css"}}) {
    SCOPED_TRACE(name);
    const auto got = packedFile(name);
    ASSERT_TRUE(got.has_value());
    const std::string want = sourceFile(src);
    // Without a comment in the source, the comparison below would not show that comments are
    // removed.
    ASSERT_NE(want.find("/*"), std::string::npos);
    EXPECT_EQ(*got, withoutCssComments(want));
  }
  for (const auto& [name, src] : {std::pair{"web/core.js", "brinmar-mail/web/core.js"},
                                  {"kit/kit.js", "platform/web/kit.js"},
                                  {"docs/help.js", "brinmar-docs/web/help.js"},
                                  {"docs/ocr/runner.js", "brinmar-docs/web/ocr/runner.js"}}) {
    SCOPED_TRACE(name);
    const auto got = packedFile(name);
    ASSERT_TRUE(got.has_value());
    const auto want = linesOf(sourceFile(src)), have = linesOf(*got);
    // Fatal, because the loop reads both lists by the same index.
    ASSERT_EQ(have.size(), want.size());
    int emptied = 0;
    for (size_t i = 0; i < want.size(); ++i) {
      const size_t code = want[i].find_first_not_of(" \t");
      // The npos test comes first, as compare() throws for a position past the end, which a blank
      // line would give.
      const bool comment = code != std::string::npos && want[i].compare(code, 2, "//") == 0;
      emptied += comment;
      EXPECT_EQ(have[i], comment ? "" : want[i]) << "line " << i + 1;
    }
    // At least one line must have been a comment, or the script would prove nothing about emptying
    // them.
    EXPECT_GT(emptied, 0);
  }
  const auto names = packedNames();
  // The lookup is a binary search, so a name out of order could not be found reliably.
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (std::string_view n : names) EXPECT_TRUE(packedFile(n).has_value()) << n;
}

TEST(Packed, FoldersAndUnknownPathsAreNoFiles) {
  struct Case {
    std::string_view path;
    bool file, dir;
  };
  const Case cases[] = {
      {"web", false, true},
      {"web/", false, false},
      {"web/core.js", true, false},
      {"web/core.j", false, false},    // a prefix of a name
      {"web/core.js/", false, false},
      {"/web/core.js", false, false},  // names carry no leading slash
      {"core.js", false, false},
      {"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(packedFile(c.path).has_value(), c.file);
    EXPECT_EQ(packedDir(c.path), c.dir);
  }
}

TEST(Packed, FontsNamedByTheStyleSheetArePacked) {
  const std::string css = sourceFile("platform/web/fonts.css");
  const std::string url = "url(fonts/";
  int found = 0;
  for (size_t at = css.find(url); at != std::string::npos; at = css.find(url, at + 1)) {
    const size_t end = css.find(')', at);
    // Skips the four characters of "url(" but keeps the folder: "url(fonts/a.woff2)" gives
    // "fonts/a.woff2".
    const std::string rel = css.substr(at + 4, end - at - 4);
    SCOPED_TRACE(rel);
    const auto f = packedFile("kit/" + rel);
    ASSERT_TRUE(f.has_value());
    // The signature that opens a WOFF2 file.
    EXPECT_EQ(f->substr(0, 4), "wOF2");
    ++found;
  }
  // Guards against a loop that matched no link and so checked nothing.
  EXPECT_GT(found, 0);
  EXPECT_TRUE(packedDir("kit/fonts/onest"));
}

}  // namespace
}  // namespace brinmar
