#include "platform/packed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>

namespace brinmar {
namespace {

std::string sourceFile(const std::string& rel) {
  std::ifstream in(std::string(BRINMAR_SOURCE_DIR) + "/" + rel, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return std::move(out).str();
}

TEST(Packed, HoldsTheWebFolderByteForByte) {
  for (const char* name : {"index.html", "core.js"}) {
    SCOPED_TRACE(name);
    const auto got = packedFile(std::string("web/") + name);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, sourceFile(std::string("brinmar-mail/web/") + name));
  }
  for (const char* name : {"kit.js", "kit.css", "fonts.css"}) {
    SCOPED_TRACE(name);
    const auto got = packedFile(std::string("kit/") + name);
    ASSERT_TRUE(got.has_value());
    EXPECT_EQ(*got, sourceFile(std::string("platform/web/") + name));
  }
  const auto names = packedNames();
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
    const std::string rel = css.substr(at + 4, end - at - 4);
    SCOPED_TRACE(rel);
    const auto f = packedFile("kit/" + rel);
    ASSERT_TRUE(f.has_value());
    EXPECT_EQ(f->substr(0, 4), "wOF2");
    ++found;
  }
  EXPECT_GT(found, 0);
  EXPECT_TRUE(packedDir("kit/fonts/onest"));
}

}  // namespace
}  // namespace brinmar
