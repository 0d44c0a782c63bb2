/*
 * Checks opening, reading and rewriting of packages with archives that makeZip builds in memory,
 * some of them then patched at fixed ZIP header offsets, and with Word fixtures from the test
 * data. Rewritten packages are opened again with openOOXML and compared entry by entry through
 * rawEntries, while libzipRead reads them a second time so that the writer is not judged by its
 * own reader alone. One test has LibreOffice convert them and skips itself where the programs it
 * needs are absent. The last test covers relationship targets.
 */
#include "forms/ooxml.h"

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zip.h>

#include <algorithm>
#include <fstream>
#include <sstream>

#include "forms/testfixture.h"
#include "forms/testzip.h"
#include "forms/xspan.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar::docs {
namespace {

// Contents of every entry, read back through libzip: an independent reader.
std::map<std::string, std::string> libzipRead(const std::string& bytes) {
  std::map<std::string, std::string> out;
  zip_error_t err;
  zip_error_init(&err);
  // The source borrows the bytes (the 0 leaves them with the caller), so they must outlive the
  // archive handle. ZIP_CHECKCONS has libzip refuse an archive whose local headers and directory
  // disagree.
  zip_source_t* src = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &err);
  zip_t* z = zip_open_from_source(src, ZIP_CHECKCONS, &err);
  if (!z) {
    // libzip takes the source over when the open succeeds and zip_discard then releases it; after
    // a failed open it still belongs to this function.
    zip_source_free(src);
    ADD_FAILURE() << "libzip cannot open: " << zip_error_strerror(&err);
    return out;
  }
  for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
    zip_stat_t st;
    zip_stat_index(z, i, 0, &st);
    zip_file_t* f = zip_fopen_index(z, i, 0);
    std::string data(st.size, '\0');
    EXPECT_EQ(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
    zip_fclose(f);
    out[st.name] = data;
  }
  zip_discard(z);
  return out;
}

TEST(Ooxml, OpensWithinTheLimitsAndNoFurther) {
  std::vector<TestPart> parts;
  // Parts named ".bin" are not unpacked at opening, so the entry count alone decides here: 5,000
  // pass and the 5,001st does not.
  for (int i = 0; i < 5000; ++i) parts.push_back({fmt::format("p/{}.bin", i), "x", true});
  EXPECT_TRUE(openOOXML(makeZip(parts)));
  parts.push_back({"p/last.bin", "x", true});
  auto tooMany = openOOXML(makeZip(parts));
  ASSERT_FALSE(tooMany);
  EXPECT_EQ(tooMany.error().code, "bad_file");
  EXPECT_EQ(tooMany.error().detail, "too many parts");

  // A deflated part that inflates to exactly the limit opens; one byte more does not,
  // however small the compressed entry.
  const std::string big(67'108'864, ' ');
  auto ok = openOOXML(makeZip({{"word/document.xml", big, false}}));
  ASSERT_TRUE(ok) << ok.error().text();
  EXPECT_EQ(ok->data["word/document.xml"].size(), big.size());
  auto bomb = openOOXML(makeZip({{"word/document.xml", big + " ", false}}));
  ASSERT_FALSE(bomb);
  EXPECT_EQ(bomb.error().text(), "bad_file: package too large");
  // The count is of bytes actually inflated, not of the size the directory declares.
  std::string lying = makeZip({{"word/document.xml", big + " ", false}});
  // With one entry, the last such signature is its central record, where offset 24 holds the
  // unpacked size, low byte first. 67,108,865 lies there as 01 00 00 04 and becomes 0a 00 00 00,
  // so the directory claims 10 bytes.
  const size_t cd = lying.rfind("PK\x01\x02");
  ASSERT_NE(cd, std::string::npos);
  lying[cd + 24] = 10;
  lying[cd + 25] = lying[cd + 26] = lying[cd + 27] = 0;
  auto lied = openOOXML(lying);
  ASSERT_FALSE(lied);
  EXPECT_EQ(lied.error().detail, "package too large");
  auto storedBig = openOOXML(makeZip({{"a.xml", big + " ", true}}));
  ASSERT_FALSE(storedBig);
  EXPECT_EQ(storedBig.error().detail, "package too large");
}

TEST(Ooxml, LifetimeLimitStopsLaterReads) {
  const std::string zip = makeZip({{"a.xml", std::string(40, 'a'), false},
                                   {"b.xml", std::string(50, 'b'), false},
                                   {"media/c.png", std::string(20, 'c'), false},
                                   {"media/d.png", std::string(10, 'd'), false}});
  // Opening unpacks a.xml and b.xml, 40 + 50 = 90 bytes, which passes 80. Under a limit of 100 the
  // same 90 fit and leave 10 for the media parts, which wait for a read.
  auto over = openOOXML(zip, {.total = 80});
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().detail, "package too large");
  auto pkg = openOOXML(zip, {.total = 100});
  ASSERT_TRUE(pkg);
  EXPECT_EQ(pkg->total, 90u);
  EXPECT_EQ(pkg->read("media/c.png"), "");  // 20 more would pass 100
  // The refused read before this added nothing to the total, so the 10 bytes left still take this
  // part.
  EXPECT_EQ(pkg->read("media/d.png"), std::string(10, 'd'));
  EXPECT_EQ(pkg->total, 100u);
  EXPECT_EQ(pkg->read("media/c.png"), "");
  EXPECT_EQ(pkg->read("a.xml"), std::string(40, 'a'));  // cached parts stay readable
}

TEST(Ooxml, LifetimeLimitAtItsRealSize) {
  // Four XML parts of 64 MiB reach 256 MiB exactly: the package opens, and then not one
  // more byte is unpacked.
  std::string zip;
  {
    // The inner block frees these 256 MiB of source strings before the package unpacks as much
    // again.
    std::vector<TestPart> parts;
    for (char c : std::string("abcd")) {
      parts.push_back({fmt::format("{}.xml", c), std::string(67'108'864, c), false});
    }
    parts.push_back({"media/e.png", "e", true});
    zip = makeZip(parts);
  }
  auto pkg = openOOXML(zip);
  ASSERT_TRUE(pkg) << pkg.error().text();
  EXPECT_EQ(pkg->total, 268'435'456u);
  EXPECT_EQ(pkg->read("media/e.png"), "");
  EXPECT_EQ(pkg->read("d.xml").size(), 67'108'864u);
}

TEST(Ooxml, ReadsPartsByExactName) {
  std::string zip = makeZip({{"word/Upper.XML", "<u/>", false},
                             {"_rels/.rels", "<r/>", false},
                             {"dup.xml", "first", false},
                             {"dUp.xml", "second", false},
                             {"word/media/image1.png", "png", true}});
  // libzip will not add the same name twice, so the second entry goes in as "dUp.xml" and is
  // renamed here, in its local header and in its central record. The length stays the same and the
  // checksum does not cover names, so the archive remains valid. The loop ends because a patched
  // name no longer matches.
  for (size_t at; (at = zip.find("dUp.xml")) != std::string::npos;) zip[at + 1] = 'u';
  auto pkg = openOOXML(zip);
  ASSERT_TRUE(pkg);
  EXPECT_FALSE(pkg->data.contains("word/Upper.XML"));  // not unpacked at open
  EXPECT_TRUE(pkg->data.contains("_rels/.rels"));
  EXPECT_FALSE(pkg->data.contains("word/media/image1.png"));
  EXPECT_EQ(pkg->read("word/Upper.XML"), "<u/>");
  EXPECT_EQ(pkg->read("word/upper.xml"), "");
  EXPECT_EQ(pkg->read("dup.xml"), "second");  // the later entry ends in the cache
  EXPECT_EQ(pkg->read("word/media/image1.png"), "png");
  EXPECT_EQ(pkg->read("missing"), "");
}

TEST(Ooxml, RejectsDamagedPackages) {
  const std::string good = makeZip({{"word/document.xml", std::string(300, 'w'), false}});
  // Counts back from the end of the archive. The end record is its last 22 bytes when there is no
  // archive comment, so 6 back is offset 16 of that record, the low byte of the central
  // directory's position.
  auto damaged = [&](size_t fromEnd, char c) {
    std::string b = good;
    b[b.size() - fromEnd] = c;
    return b;
  };
  // Offsets within the single entry: its data starts after a 30-byte header and the name.
  const size_t dataAt = 30 + std::string("word/document.xml").size();
  std::string badDeflate = good;
  // Deflate reads its block header from the low bits: 0xff sets the final-block bit and gives type
  // 3, which is reserved.
  badDeflate[dataAt] = char(0xff);  // an invalid block type
  std::string badCrc = good;
  badCrc[14] ^= 1;  // local CRC is not what is checked...
  const size_t cdAt = good.rfind("PK\x01\x02");
  badCrc[cdAt + 16] ^= 1;  // ...the central one is
  // Thirty bytes take away the whole 22-byte end record and the last 8 bytes of the directory
  // before it.
  std::string truncated = good.substr(0, good.size() - 30);
  // Beside other parts, an entry whose directory understates its size still reads in full
  // and fails its check.
  // So does one that overstates it; one whose data the directory cuts short ends early.
  const std::string two =
      makeZip({{"a.xml", std::string(300, 'a'), false}, {"b.xml", "b", false}});
  // The first central record belongs to a.xml, which was added first.
  const size_t cd2 = two.find("PK\x01\x02");
  auto sized = [&](size_t field, uint32_t v) {  // a.xml's central size field set to v
    std::string b = two;
    for (size_t i = 0; i < 4; ++i) b[cd2 + field + i] = char((v >> (8 * i)) & 0xff);
    return b;
  };
  const std::string short2 = sized(24, 10), long2 = sized(24, 400);
  // Offset 20 holds the compressed size. Its two low bytes are enough, as 300 equal letters
  // deflate to far less than 65,536 bytes; taking 2 off makes the data end inside the deflate
  // stream.
  const uint32_t packed = uint32_t(uint8_t(two[cd2 + 20])) | uint32_t(uint8_t(two[cd2 + 21])) << 8;
  const std::string cut2 = sized(20, packed - 2);
  struct Case {
    std::string name, bytes, detailHas;
  };
  const Case cases[] = {
      {"not a zip", "hello, this is no archive at all", "not a valid zip"},
      {"empty", "", "not a valid zip"},
      {"central directory moved", damaged(6, char(0x7f)), "not a valid zip"},
      {"bad deflate", badDeflate, "bad deflate data"},
      {"bad checksum", badCrc, "checksum error"},
      {"truncated", truncated, "not a valid zip"},
      {"size understated", short2, "checksum error in a.xml"},
      {"size overstated", long2, "checksum error in a.xml"},
      {"data cut short", cut2, "unexpected end of data in a.xml"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto pkg = openOOXML(c.bytes);
    ASSERT_FALSE(pkg);
    EXPECT_EQ(pkg.error().code, "bad_file");
    EXPECT_NE(pkg.error().detail.find(c.detailHas), std::string::npos) << pkg.error().detail;
  }
}

// Each entry's local header, data and data descriptor as they lie in the file.
std::vector<std::string> rawEntries(const Ooxml& p) {
  std::vector<std::string> out;
  // Central records are left out of the comparison because they hold the local header's offset,
  // which shifts when an entry before it changes size.
  for (const ZipEntry& f : p.files) out.push_back(p.bytes.substr(f.local, f.localEnd - f.local));
  return out;
}

TEST(Ooxml, WriteKeepsEveryOtherEntryByteForByte) {
  for (const char* name : {"arrival_form.docx", "arrival_form_lo.docx"}) {
    SCOPED_TRACE(name);
    auto pkg = openOOXML(fixture(name));
    ASSERT_TRUE(pkg) << pkg.error().text();
    ASSERT_GT(pkg->files.size(), 5u);

    // A replacement for a name the package lacks must neither add an entry nor fail, so this
    // result has to equal that of an empty write below.
    auto same = pkg->write({{"not/in/package.xml", "<x/>"}});
    ASSERT_TRUE(same);
    auto again = openOOXML(*same);
    ASSERT_TRUE(again);
    EXPECT_EQ(rawEntries(*again), rawEntries(*pkg));
    EXPECT_EQ(*same, *pkg->write({}));
    EXPECT_EQ(libzipRead(*same), libzipRead(pkg->bytes));

    const std::string doc = "<w:document>changed</w:document>";
    auto changed = pkg->write({{"word/document.xml", doc}});
    ASSERT_TRUE(changed);
    auto reread = openOOXML(*changed);
    ASSERT_TRUE(reread);
    // The loop below uses one index for both packages, so differing counts must stop the test
    // here.
    ASSERT_EQ(reread->files.size(), pkg->files.size());
    const auto before = rawEntries(*pkg), after = rawEntries(*reread);
    for (size_t i = 0; i < before.size(); ++i) {
      const ZipEntry& f = reread->files[i];
      EXPECT_EQ(f.name, pkg->files[i].name);  // order kept
      if (f.name == "word/document.xml") {
        EXPECT_EQ(f.method, 8);
        EXPECT_EQ(reread->data[f.name], doc);
      } else {
        EXPECT_EQ(after[i], before[i]) << f.name;
      }
    }
    auto contents = libzipRead(*changed);
    EXPECT_EQ(contents["word/document.xml"], doc);
    EXPECT_EQ(contents.size(), libzipRead(pkg->bytes).size());
  }
}

TEST(Ooxml, WriteLeavesOutOmittedEntries) {
  auto pkg = openOOXML(fixture("arrival_form_lo.docx"));
  ASSERT_TRUE(pkg) << pkg.error().text();
  const std::string gone = pkg->files[1].name, doc = "<w:document>x</w:document>";
  // The second entry is both replaced and omitted, and the omission has to win; the unknown name
  // in the omit set must change nothing. The entry count therefore drops by exactly one.
  auto out = pkg->write({{"word/document.xml", doc}, {gone, "<ignored/>"}}, {gone, "no/such"});
  ASSERT_TRUE(out) << out.error().text();
  auto reread = openOOXML(*out);
  ASSERT_TRUE(reread) << reread.error().text();
  ASSERT_EQ(reread->files.size(), pkg->files.size() - 1);
  auto contents = libzipRead(*out);
  EXPECT_EQ(contents.size(), pkg->files.size() - 1);
  EXPECT_FALSE(contents.contains(gone));
  EXPECT_EQ(contents["word/document.xml"], doc);
  for (const ZipEntry& f : reread->files) {
    if (f.name == "word/document.xml") continue;
    // Entries are matched by name because those after the omitted one have moved up a place.
    const auto was = std::ranges::find(pkg->files, f.name, &ZipEntry::name);
    ASSERT_NE(was, pkg->files.end());
    EXPECT_EQ(reread->bytes.substr(f.local, f.localEnd - f.local),
              pkg->bytes.substr(was->local, was->localEnd - was->local))
        << f.name;
  }
}

// The program's path on PATH, or empty.
std::string onPath(std::string_view prog) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(path ? path : "");
  for (std::string d; std::getline(dirs, d, ':');) {
    const std::string f = d + "/" + std::string(prog);
    // The first match in PATH order wins, as in a shell. Empty segments are skipped, so the
    // current directory is not searched through them, and an unset PATH finds nothing.
    if (!d.empty() && ::access(f.c_str(), X_OK) == 0) return f;
  }
  return {};
}

TEST(Ooxml, WrittenPackageOpensInLibreOffice) {
  const std::string soffice = onPath("soffice");
  if (soffice.empty()) GTEST_SKIP() << "soffice is not installed";
  const std::string pdftotext = onPath("pdftotext");
  if (pdftotext.empty()) GTEST_SKIP() << "pdftotext is not installed";
  for (const char* name : {"arrival_form.docx", "arrival_form_lo.docx"}) {
    SCOPED_TRACE(name);
    auto pkg = openOOXML(fixture(name));
    ASSERT_TRUE(pkg) << pkg.error().text();
    const std::string doc(pkg->read("word/document.xml"));
    // The phrase must stand unbroken in the XML, not split over runs, for the 14-byte edit below
    // to replace it whole.
    const size_t at = doc.find("Name of vessel");
    ASSERT_NE(at, std::string::npos);
    // A spliced edit, as the writer makes them: the replaced part is deflated anew.
    const std::string edited = applyEdits(doc, {{at, at + 14, "Name of ship Qwertyuiop"}});
    auto filled = pkg->write({{"word/document.xml", edited}});
    ASSERT_TRUE(filled) << filled.error().text();
    auto same = pkg->write({});
    ASSERT_TRUE(same) << same.error().text();

    TestDir dir("lo");
    ASSERT_FALSE(dir.path().empty());
    const std::string filledPath = dir / "filled.docx", samePath = dir / "same.docx";
    {
      // Each temporary stream closes at the end of its statement, so both files are complete on
      // disk before soffice starts.
      std::ofstream(filledPath, std::ios::binary) << *filled;
      std::ofstream(samePath, std::ios::binary) << *same;
    }
    // A profile inside the test directory keeps the conversion apart from the user's own settings
    // and from an office instance already running on them.
    auto conv = runOutput({soffice, "-env:UserInstallation=file://" + (dir / "profile").string(),
                           "--headless", "--norestore", "--convert-to", "pdf", "--outdir",
                           dir.path().string(), filledPath, samePath},
                          1 << 20, std::chrono::seconds(180));
    ASSERT_TRUE(conv) << conv.error().text();
    for (const char* stem : {"filled", "same"}) {
      SCOPED_TRACE(stem);
      const std::string pdf = dir / (std::string(stem) + ".pdf");
      auto text = runOutput({pdftotext, pdf, "-"}, 1 << 20, std::chrono::seconds(60));
      ASSERT_TRUE(text) << text.error().text();
      const bool isFilled = std::string_view(stem) == "filled";
      // The new text must show in the filled copy and be absent from the unchanged one. The second
      // check looks for text the edit did not touch, so a document that converts to blank pages
      // fails as well.
      EXPECT_EQ(text->find("Name of ship Qwertyuiop") != std::string::npos, isFilled);
      EXPECT_NE(text->find(isFilled ? "IMO number" : "Name of vessel"), std::string::npos);
    }
  }
}

TEST(RelMap, ResolvesTargetsAndSkipsExternal) {
  // The elements here are in namespace "x", and further down in none, so the relationships are
  // found by element name whatever the namespace.
  const std::string rels =
      R"(<?xml version="1.0"?><Relationships xmlns="x">)"
      R"(<Relationship Id="rId1" Target="/xl/worksheets/sheet1.xml"/>)"
      R"(<Relationship Id="rId2" Target="../media/image1.png"/>)"
      R"(<Relationship Id="rId3" Target="http://example.com/" TargetMode="External"/>)"
      R"(<Relationship Id="rId4" Target="./a//b/./c.xml"/>)"
      R"(<Relationship Id="rId4" Target="d.xml"/>)"
      R"(</Relationships>)";
  const auto m = relMap(rels, "xl/drawings");
  EXPECT_EQ(m.at("rId1"), "xl/worksheets/sheet1.xml");
  EXPECT_EQ(m.at("rId2"), "xl/media/image1.png");
  EXPECT_FALSE(m.contains("rId3"));
  EXPECT_EQ(m.at("rId4"), "xl/drawings/d.xml");  // a later id replaces an earlier one
  // At the package root there is no folder for ".." to climb out of, so it stays in the path,
  // whereas from "xl/drawings" it removes "drawings".
  EXPECT_EQ(relMap(rels, "").at("rId2"), "../media/image1.png");
  EXPECT_EQ(relMap(R"(<R><Relationship Id="a" Target="./x/../y.xml"/></R>)", "").at("a"), "y.xml");
  EXPECT_TRUE(relMap("", "word").empty());
  // An undefined entity makes the XML unreadable, which yields an empty map just as empty data
  // does.
  EXPECT_TRUE(relMap("<a>&bad;</a>", "word").empty());
}

}  // namespace
}  // namespace brinmar::docs
