/*
 * Checks the sample makers at small sizes byte by byte, then the whole set as GenSamples writes it
 * into a test folder. The second run over the same folder shows which files are kept and which are
 * made again. jpegSize reads the stored size from the JPEG's segments without decoding the
 * picture.
 */
#include "mailwork/attsample.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The pixel size of a baseline JPEG from its SOF0 segment; {0, 0} when none is found.
std::pair<int, int> jpegSize(std::string_view j) {
  // Starts behind the two-byte start marker; the bound keeps the reads up to i + 8 inside the
  // data.
  for (size_t i = 2; i + 9 < j.size();) {
    if (uint8_t(j[i]) != 0xFF) return {0, 0};
    const uint8_t m = uint8_t(j[i + 1]);
    const size_t len = size_t(uint8_t(j[i + 2])) << 8 | uint8_t(j[i + 3]);
    // The frame header stores the height before the width, so the later bytes come first in the
    // pair.
    if (m == 0xC0)
      return {int(uint8_t(j[i + 7])) << 8 | uint8_t(j[i + 8]),
              int(uint8_t(j[i + 5])) << 8 | uint8_t(j[i + 6])};
    // The length counts its own two bytes but not the two of the marker.
    i += 2 + len;
  }
  return {0, 0};
}

TEST(Samples, EngineLogRows) {
  const std::string log = sampleEngineLog();
  // 60,000 rows and the header line.
  EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 60001);
  const size_t first = log.find('\n') + 1;
  EXPECT_EQ(log.substr(first, log.find('\n', first) - first),
            "2026-10-01 00:00,88,72,330,26,1.100");
  const size_t second = log.find('\n', first) + 1;
  EXPECT_EQ(log.substr(second, 16), "2026-10-02 00:01");
  // Row 8 has 8 % 5 + 88 = 91, 8 % 7 + 72 = 73, 8 % 17 + 330 = 338, 8 % 3 + 26 = 28 and 0.08 +
  // 1.1.
  EXPECT_NE(log.find("\n2026-10-09 00:08,91,73,338,28,1.180\n"), std::string::npos);
}

TEST(Samples, SidewaysPhotoCarriesItsOrientation) {
  auto p = samplePhoto(30, 40, 11, 6);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->substr(0, 12), std::string("\xFF\xD8\xFF\xE1\x00\x22"
                                          "Exif\0\0",
                                          12));
  // The directory entry in little-endian order: tag 0x0112 (orientation), type 3 (short), count 1,
  // value 6.
  EXPECT_EQ(p->substr(22, 10), std::string("\x12\x01\x03\x00\x01\x00\x00\x00\x06\x00", 10));
  EXPECT_EQ(jpegSize(*p), std::make_pair(30, 40));
  auto plain = samplePhoto(30, 40, 11, 0);
  ASSERT_TRUE(plain);
  // The segment has a two-byte marker and 0x22 = 34 bytes, so after the start marker it ends at 2
  // + 2 + 34 = 38.
  EXPECT_EQ(p->substr(38), plain->substr(2));  // the same picture after the segment
}

TEST(Samples, WrittenOnceAndRemadeWhenEmpty) {
  TestDir dir("samples");
  // Neither of the two folders exists yet, so the parent has to be made as well.
  const std::string folder = (dir.path() / "work" / "samples").string();
  auto paths = GenSamples(folder);
  ASSERT_TRUE(paths) << paths.error().text();
  std::vector<std::string> names;
  for (const std::string& p : *paths) names.push_back(fs::path(p).filename().string());
  EXPECT_EQ(names, (std::vector<std::string>{"Hatch_No3_damage_01.jpg", "Hatch_No3_damage_02.jpg",
                                             "ECDIS_screenshot.png", "Engine_log_October.csv",
                                             "Class_survey_report.pdf", "VDR_data_export.bin"}));
  auto photo = readFile(paths->at(1));
  ASSERT_TRUE(photo);
  // The stored size, which the orientation does not swap.
  EXPECT_EQ(jpegSize(*photo), std::make_pair(3000, 4000));
  EXPECT_EQ(fs::file_size(paths->at(5)), 5242880u);
  auto pdf = readFile(paths->at(4));
  ASSERT_TRUE(pdf);
  EXPECT_TRUE(pdf->starts_with("%PDF-"));
  auto png = readFile(paths->at(2));
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(0, 8), "\x89PNG\r\n\x1a\n");

  // Another file's bytes are kept; an empty one is made again.
  ASSERT_TRUE(writeSync(paths->at(0), "edited"));
  // An empty file counts as missing, while the few bytes of "edited" above are enough to be kept.
  ASSERT_TRUE(writeSync(paths->at(3), ""));
  auto again = GenSamples(folder);
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, *paths);
  EXPECT_EQ(readFile(paths->at(0)).value_or(""), "edited");
  EXPECT_EQ(readFile(paths->at(3)).value_or(""), sampleEngineLog());
}

TEST(Samples, AFolderThatCannotBeMadeFails) {
  TestDir dir("samples");
  // A regular file stands where a parent folder is needed, so creating the folder must fail.
  ASSERT_TRUE(writeSync((dir.path() / "file").string(), "x"));
  EXPECT_FALSE(GenSamples((dir.path() / "file" / "samples").string()));
}

}  // namespace
}  // namespace brinmar
