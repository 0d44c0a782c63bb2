/*
 * Checks how document titles become file names and how names already taken in a folder are
 * numbered. Cleaning is compared as plain text; the names are then given to uniquePath and the
 * files really written, since the byte limit of the file system shows only there. Tests that write
 * start from a fresh root and remove it at the end.
 */
#include "app/names.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "app/testroot.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

TEST(SafeName, MakesFileNamesSafe) {
  struct Case {
    std::string in, want;
  };
  // In the last row the cut at 90 characters falls in or just after the spaces and dots that
  // follow the 85 letters, and what is left of them at the end is trimmed, so 85 remain.
  const Case cases[] = {
      {"  CON.txt  ", "_CON.txt"},
      {"a/b:c?d", "a_b_c_d"},
      {"a//\\b", "a_b"},  // a run becomes one "_"
      {"....", "document"},
      {"", "document"},
      {"x\ty \n z", "x_y _ z"},  // controls are replaced before spaces collapse
      {"x\u00A0\u2003 y   z", "x y z"},
      {"lpt\u00B9", "_lpt\u00B9"},
      {"com10.txt", "com10.txt"},  // only one digit makes a device name
      {"console.doc", "console.doc"},
      {"Судовая роль.docx", "Судовая роль.docx"},
      {std::string(85, 'a') + "  . .  " + std::string(30, 'b'), std::string(85, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    EXPECT_EQ(safeName(c.in), c.want);
  }
  EXPECT_EQ(runeCount(safeName(std::string(60, 'x') + std::string(60, 'z'))), 90u);
  EXPECT_EQ(runeCount(safeName(std::string(120, 'j') + "ё")), 90u);
}

TEST(SafeName, LongNamesInWideScriptsCanBeCreated) {
  // 90 characters of three- or four-byte letters exceed the file system's 255-byte names.
  const std::string dir = freshTestRoot();
  std::string cjk, emoji;
  for (int i = 0; i < 100; ++i) {
    cjk += "\u8239";
    emoji += "\U0001F6A2";
  }
  for (const std::string& title : {cjk, emoji}) {
    SCOPED_TRACE(title);
    const std::string name = safeName(title + " - VESSEL");
    // The 100 letters alone pass the limit of 90, so nothing of " - VESSEL" may be left in the
    // name.
    EXPECT_TRUE(title.starts_with(name));
    for (int n = 1; n <= 2; ++n) {  // the second takes " (2)"
      auto p = uniquePath(dir, name + ".docx");
      ASSERT_TRUE(p);
      writeText(*p, "x");
      EXPECT_TRUE(fs::exists(*p)) << *p;
    }
  }
  fs::remove_all(dir);
}

TEST(UniquePath, NumbersTakenNamesAndNeverOverwrites) {
  const std::string dir = freshTestRoot();
  EXPECT_EQ(*uniquePath(dir, "Form.docx"), dir + "/Form.docx");
  writeText(dir + "/Form.docx", "x");
  writeText(dir + "/Form", "x");
  EXPECT_EQ(*uniquePath(dir, "Form.docx"), dir + "/Form (2).docx");
  // Without an extension the number goes at the very end.
  EXPECT_EQ(*uniquePath(dir, "Form"), dir + "/Form (2)");
  writeText(dir + "/full.txt", "x");
  // With the plain name, numbers 2 to 999 make 999 taken names; uniquePath then gives an error,
  // not a used path.
  for (int n = 2; n <= 999; ++n) writeText(fmt::format("{}/full ({}).txt", dir, n), "x");
  auto r = uniquePath(dir, "full.txt");
  ASSERT_FALSE(r);
  EXPECT_EQ(r.error().code, "write_fail");
  fs::remove_all(dir);
}

}  // namespace
}  // namespace brinmar::docs
