/*
 * Checks webType against a table of names: mixed letter case, a dot in a directory name, an
 * extension known to mail alone, and no extension.
 */
#include "platform/mime.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

TEST(WebType, ReadsTheExtensionOfTheLastPathElement) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"favicon.ico", "image/vnd.microsoft.icon"},
      {"js/app.mjs", "text/javascript; charset=utf-8"},
      {"js/app.js", "text/javascript; charset=utf-8"},
      {"A/B.HTML", "text/html; charset=utf-8"},
      {"notes.txt", "text/plain; charset=utf-8"},
      {"fonts/x.woff2", "font/woff2"},
      {"report.xlsx", ""},  // an attachment type only
      {"dir.js/file", ""},
      {"README", ""},
  };
  // The name is printed on failure to tell the rows apart.
  for (const auto& [name, want] : cases) EXPECT_EQ(webType(name), want) << name;
}

}  // namespace
}  // namespace brinmar
