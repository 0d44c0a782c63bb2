/*
 * Pins down the attachment record and the link arithmetic with literal values: the JSON form of
 * the record, the choice between the file and its compressed copy, the kind taken from a name, and
 * wire size, time and cost. The tests share no state and touch no files, so the paths in them are
 * plain strings.
 */
#include "mailwork/attach.h"

#include <gtest/gtest.h>

namespace brinmar {
namespace {

// Besides the paths, origName and watchSz are set on the full record and missing from the expected
// text, so neither reaches the page. done and ver are written even as false and 0, as the bare
// record shows.
TEST(AttFile, JsonLeavesOutEmptyMembersAndEveryPath) {
  AttFile bare{
      .id = "0123456789abcdef", .name = "a.txt", .size = 5, .path = "/w/a.txt", .kind = "doc"};
  EXPECT_EQ(
      Json(bare).dump(),
      R"({"id":"0123456789abcdef","name":"a.txt","size":5,"kind":"doc","done":false,"ver":0})");

  AttFile full = bare;
  full.outName = "a.txt.zip";
  full.outSize = 3;
  full.outPath = "/w/out/a.txt.zip";
  full.action = "zip";
  full.note = "x";
  full.done = true;
  full.certId = "c1";
  full.orig = "/w/backup/a.txt";
  full.origName = "b.txt";
  full.edited = true;
  full.quality = 60;
  full.maxSide = -1;
  full.pages = 2;
  full.watch = "pdf";
  full.watchSz = 9;
  full.docId = "d1";
  full.gen = true;
  full.pickedAt = "2026-03-05T10:00:00Z";
  full.ver = 3;
  EXPECT_EQ(Json(full).dump(),
            R"({"id":"0123456789abcdef","name":"a.txt","size":5,"outName":"a.txt.zip",)"
            R"("outSize":3,"action":"zip","note":"x","kind":"doc","done":true,"certId":"c1",)"
            R"("edited":true,"quality":60,"maxSide":-1,"pages":2,"watch":"pdf","docId":"d1",)"
            R"("gen":true,"pickedAt":"2026-03-05T10:00:00Z","ver":3})");
}

TEST(AttFile, SendsTheCompressedCopyOnlyWhenItIsSmaller) {
  struct Case {
    std::string outPath;
    int64_t outSize;
    bool out;
  };
  // The comparison is strict and needs a path: 40 of 100 bytes sends the copy, 100 of 100 sends
  // the file.
  const Case cases[] = {
      {"/o/a.jpg", 40, true},
      {"/o/a.jpg", 100, false},  // not smaller than the file
      {"/o/a.jpg", 0, false},
      {"", 40, false},  // undone: the path went, the size may linger
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.outPath + " " + std::to_string(c.outSize));
    AttFile f{.name = "a.png",
              .size = 100,
              .path = "/w/a.png",
              .outName = "a.jpg",
              .outSize = c.outSize,
              .outPath = c.outPath};
    EXPECT_EQ(f.sendSize(), c.out ? 40 : 100);
    EXPECT_EQ(f.sendName(), c.out ? "a.jpg" : "a.png");
    EXPECT_EQ(f.sendPath(), c.out ? "/o/a.jpg" : "/w/a.png");
  }
}

TEST(KindOf, ByLowerCasedLastExtension) {
  // Both slashes end a folder name, so the dot in "dir.v2\file" starts no extension, and a
  // numbered part such as ".001" counts as an archive.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"report.tar.gz", "archive"}, {"setup", "other"},
      {"scan.TIFF", "image"},       {"log.001", "archive"},
      {"Photo.JPG", "image"},       {"a.heic", "image"},
      {"form.docx", "doc"},         {"s.pdf", "pdf"},
      {"movie.mp4", "other"},       {"dir.v2\\file", "other"},
      {"C:\\x\\notes.txt", "doc"},  {"", "other"},
  };
  for (const auto& [name, kind] : cases) EXPECT_EQ(kindOf(name), kind) << name;
}

TEST(LinkBudget, WireTimeAndCost) {
  EXPECT_EQ(linkWire(0), 12'288);
  // 1'500'000 * 1.37 = 2'055'000, plus the 12'288 that even an empty mail costs.
  EXPECT_EQ(linkWire(1'500'000), 2'067'288);
  // 2'067'288 bytes * 8 / 400'000 = 41.3458 s, times 1.15 = 47.5476 s.
  EXPECT_NEAR(linkSeconds(2'067'288, 0), 47.5476, 1e-4);  // unknown speed: 400 kbit/s
  EXPECT_NEAR(linkSeconds(2'067'288, 400), 47.5476, 1e-4);
  EXPECT_NEAR(linkCost(1'048'576, 2.5), 2.5, 1e-12);
  EXPECT_EQ(linkCost(2'067'288, 0), 0);
}

}  // namespace
}  // namespace brinmar
