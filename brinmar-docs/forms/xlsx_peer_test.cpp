#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>

#include "forms/xlsx.h"
#include "platform/process.h"

namespace brinmar::docs {
namespace {

// openpyxl's table of built-in formats and its serial dates, beside the reader's: a built-in
// format is a date format when openpyxl reads it as a date with a day, month or year part (its
// time-only formats are not), and serials from 61 on give the same calendar day.
TEST(XlsxPeer, BuiltinFormatsAndSerialsAgreeWithOpenpyxl) {
  if (::access("/usr/bin/python3", X_OK) != 0) GTEST_SKIP() << "no /usr/bin/python3";
  const std::string script = R"(
import re, sys
try:
    from openpyxl.styles.numbers import BUILTIN_FORMATS, is_date_format
    from openpyxl.utils.datetime import from_excel
except ImportError:
    sys.exit(3)
for i, code in sorted(BUILTIN_FORMATS.items()):
    bare = re.sub(r'"[^"]*"|\[[^\]]*\]|\\.', "", code).lower()
    print("f", i, int(is_date_format(code) and re.search("[dy]", bare) is not None))
for v in ("61", "62", "366", "10000.25", "43890", "43891", "45292", "45356.75", "2958465"):
    print("s", v, from_excel(float(v)).strftime("%d/%m/%Y"))
)";
  auto out = runOutput({"/usr/bin/python3", "-c", script}, 1 << 20, std::chrono::seconds(60));
  if (!out && out.error().detail.find("status 3") != std::string::npos)
    GTEST_SKIP() << "openpyxl is not installed";
  ASSERT_TRUE(out) << out.error().text();
  const XlsxDoc d;
  std::istringstream in(*out);
  int formats = 0, serials = 0;
  for (std::string kind, a, b; in >> kind >> a >> b;) {
    if (kind == "f") {
      ++formats;
      EXPECT_EQ(d.isDateFmt(std::stoi(a)), b == "1") << "format " << a;
    } else {
      ++serials;
      EXPECT_EQ(d.serialText(a, 14), b) << "serial " << a;
    }
  }
  EXPECT_GT(formats, 30);
  EXPECT_EQ(serials, 9);
}

}  // namespace
}  // namespace brinmar::docs
