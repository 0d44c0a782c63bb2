#include "pdf/pdffonts.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/heap.h"
#include "platform/packed.h"
#include "platform/test_dir.h"
#include "platform/test_log.h"

namespace brinmar::docs {
namespace {

TEST(PDFFonts, InstallsRobotoOnceAndLoadsIt) {
  TestDir dir("pdffonts");
  LogCapture log;
  preparePDFFonts(dir.path().string());
  EXPECT_TRUE(log.take().empty());
  const std::string path = (dir / "pdffonts/Roboto-Regular.ttf").string();
  auto installed = readFile(path);
  ASSERT_TRUE(installed);
  EXPECT_EQ(*installed, packedFile("pdffonts/Roboto-Regular.ttf").value_or("none"));
  EXPECT_EQ(pdfFontDir(), (dir / "pdffonts").string());

  auto font = pdfUserFont("Roboto-Regular");
  ASSERT_TRUE(font);
  EXPECT_EQ(font->program, *installed);
  EXPECT_EQ(font->unitsPerEm, 2048);
  EXPECT_GT(font->ascent, 0);
  EXPECT_LT(font->descent, 0);
  for (char32_t c : std::u32string(U"Москва Ёж AZaz09"))
    EXPECT_NE(font->glyph(c), 0) << uint32_t(c);
  EXPECT_EQ(font->glyph(U'\U0001F600'), 0);  // no emoji
  EXPECT_NEAR(font->width(font->glyph(U' ')), 247.6, 0.5);
  EXPECT_EQ(pdfUserFont("Roboto-Bold"), nullptr);

  // A file in place is kept as it is: a damaged one is only logged.
  ASSERT_TRUE(writeSync(path, "not a font"));
  preparePDFFonts(dir.path().string());
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("pdf fonts: load: Roboto-Regular.ttf: ")) << lines[0];
  EXPECT_EQ(readFile(path).value_or(""), "not a font");
}

TEST(PDFFonts, AnIdleProcessLetsThemGoAndLoadsThemAgainOnUse) {
  TestDir dir("pdffonts");
  preparePDFFonts(dir.path().string());
  const auto before = pdfUserFont("Roboto-Regular");
  ASSERT_TRUE(before);
  markBusy();
  ASSERT_TRUE(giveBackIfQuiet(steadyMillis() + kQuietMs));
  const auto after = pdfUserFont("Roboto-Regular");
  ASSERT_TRUE(after);
  EXPECT_NE(after.get(), before.get());  // loaded again, while the one held stays whole
  EXPECT_EQ(after->program, before->program);
  EXPECT_EQ(after->cmap, before->cmap);
}

TEST(PDFFonts, FolderFailureOnlyLogs) {
  TestDir dir("pdffonts");
  ASSERT_TRUE(writeSync((dir / "pdffonts").string(), "a file in the way"));
  LogCapture log;
  preparePDFFonts(dir.path().string());
  auto lines = log.take();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].starts_with("pdf fonts: ")) << lines[0];
  EXPECT_FALSE(lines[0].starts_with("pdf fonts: load")) << lines[0];
}

TEST(PDFFonts, DamagedTrueTypeFails) {
  const std::string roboto(packedFile("pdffonts/Roboto-Regular.ttf").value_or(""));
  ASSERT_FALSE(roboto.empty());
  struct Case {
    std::string name, bytes;
  } cases[] = {
      {"empty", ""},
      {"other format", "OTTO" + roboto.substr(4)},
      {"cut in its table list", roboto.substr(0, 40)},
      {"cut after the tables' start", roboto.substr(0, 4096)},
  };
  for (const Case& c : cases) {
    auto f = parseTrueType("x", c.bytes);
    ASSERT_FALSE(f) << c.name;
    EXPECT_EQ(f.error().code, "bad_file") << c.name;
  }
  EXPECT_TRUE(parseTrueType("x", roboto));
}

}  // namespace
}  // namespace brinmar::docs
