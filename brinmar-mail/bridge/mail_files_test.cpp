#include "bridge/mail_files.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "bridge/eml_write.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/files.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr std::string_view kMail =
    "From: Port Agent <agent@port.example>\r\nSubject: Berth\r\n"
    "Date: Tue, 03 Mar 2026 08:00:00 +0000\r\n\r\nBerth 4 at 0600.\r\n";
constexpr std::string_view kUndated = "From: a@b.example\r\nSubject: Undated\r\n\r\nText\r\n";

TEST(MailFileExt, LowerCasedFromTheLastDot) {
  struct Case {
    std::string_view name, ext, raw;
  };
  const Case cases[] = {
      {"Berth.EML", ".eml", ".eml"},
      {"a.b.Msg", ".msg", ".msg"},
      {"noext", "", ""},
      {"dir.x/name", "", ""},                          // the dot belongs to a folder
      {"dir.x\\name", "", ""},                         // also with a backslash
      {"mail.", ".", ""},                              // nothing after the dot
      {"m.abcdefghij", ".abcdefghij", ".abcdefghij"},  // ten characters are kept
      {"m.abcdefghijk", ".abcdefghijk", ""},           // eleven are not
      {"m.e-ml", ".e-ml", ""},
      {"m.ЕМЛ", ".ЕМЛ", ""},  // only ASCII letters and digits
      {"m.txt ", ".txt ", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(mailFileExt(c.name), c.ext);
    EXPECT_EQ(rawCopyExt(mailFileExt(c.name)), c.raw);
  }
}

TEST(ReadMailFile, IdSourceAndReceived) {
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto m = readMailFile("x.eml", kMail);
  ASSERT_TRUE(m) << m.error().text();
  EXPECT_EQ(m->id, "f:" + shortHash(kMail));
  EXPECT_EQ(m->source, "file");
  EXPECT_EQ(formatRFC3339(m->received), "2026-03-03T08:00:00Z");
  auto u = readMailFile("noext", kUndated);
  ASSERT_TRUE(u);
  EXPECT_EQ(formatRFC3339(u->received), "2026-03-10T12:00:00Z");    // the import time
  EXPECT_EQ(readMailFile("x.MSG", kMail).error().code, "msg_bad");  // .msg reader by extension
  EXPECT_EQ(readMailFile("x.eml", "").error().code, "eml_bad");     // nothing to read
  setClock(Time{});
}

class MailUploadTest : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(files); }
  // Every file name in the folder.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(files)) out.push_back(e.path().filename());
    std::sort(out.begin(), out.end());
    return out;
  }
  TestDir dir{"upload"};
  std::string files = (dir.path() / "files").string();
};

TEST_F(MailUploadTest, KeepsReadableFilesUnderTheirHashAndNamesTheRest) {
  const std::string h = shortHash(kMail), u = shortHash(kUndated);
  {
    MailUpload up(files);
    up.begin("Berth.EML");
    up.data(kMail.substr(0, 10));  // arrives in pieces
    up.data(kMail.substr(10));
    up.begin("");  // no file name: skipped
    up.data("ignored");
    up.begin("broken.eml");
    up.data("");  // an empty file: nothing to read
    up.begin("odd.e-ml");
    up.data(kUndated);
    up.end();
    ASSERT_EQ(up.kept.size(), 2u);
    EXPECT_EQ(up.kept[0].id, "f:" + h);
    EXPECT_EQ(up.kept[1].id, "f:" + u);
    EXPECT_THAT(up.bad, ElementsAre("broken.eml"));
  }
  // The odd extension is not kept; no temporary file stays behind.
  std::vector<std::string> want = {h + ".eml", u};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names(), want);
  EXPECT_EQ(readFile(files + "/" + h + ".eml").value_or(""), kMail);
  EXPECT_EQ(fs::status(files + "/" + u).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(MailUploadTest, CutsALongPartAtTheLimit) {
  const std::string body = std::string(kMail) + std::string(100, 'x');
  MailUpload up(files, kMail.size());
  up.begin("long.eml");
  up.data(body);
  up.end();
  ASSERT_EQ(up.kept.size(), 1u);
  EXPECT_EQ(up.kept[0].id, "f:" + shortHash(kMail));  // the id is of the cut content
  EXPECT_EQ(readFile(files + "/" + shortHash(kMail) + ".eml").value_or(""), kMail);
}

TEST_F(MailUploadTest, ARawCopyThatCannotBeWrittenGivesNoRecord) {
  setRenameRetryForTest(1, std::chrono::milliseconds(0));
  // A folder where the copy belongs: the rename cannot replace it.
  fs::create_directories(files + "/" + shortHash(kMail) + ".eml/x");
  MailUpload up(files);
  up.begin("Berth.eml");
  up.data(kMail);
  up.end();
  EXPECT_THAT(up.kept, IsEmpty());
  EXPECT_THAT(up.bad, ElementsAre("Berth.eml"));
  EXPECT_EQ(names(), std::vector<std::string>{shortHash(kMail) + ".eml"});  // no temporary left
  setRenameRetryForTest(30, std::chrono::milliseconds(100));

  fs::remove_all(files);  // the folder itself is gone
  MailUpload gone(files);
  gone.begin("Berth.eml");
  gone.data(kMail);
  gone.end();
  EXPECT_THAT(gone.kept, IsEmpty());
  EXPECT_THAT(gone.bad, ElementsAre("Berth.eml"));
}

// More files than one batch holds: the records and the refused names keep the upload's order
// across the batches, each kept file has its raw copy and no temporary file stays.
TEST_F(MailUploadTest, ManyFilesKeepTheirOrderAcrossBatches) {
  const size_t n = 2 * MailUpload::kUploadBatchFiles + 5;
  std::vector<std::string> wantIds, wantBad, wantNames;
  {
    MailUpload up(files);
    for (size_t i = 0; i < n; ++i) {
      const std::string name = fmt::format("m{:03}.eml", i);
      up.begin(name);
      if (i % 7 == 3) {
        wantBad.push_back(name);  // empty: nothing to read
        continue;
      }
      const std::string mail = fmt::format("Subject: {}\r\n\r\nText {}\r\n", i, i);
      up.data(mail);
      wantIds.push_back("f:" + shortHash(mail));
      wantNames.push_back(shortHash(mail) + ".eml");
    }
    up.end();
    std::vector<std::string> ids;
    for (const MailItem& m : up.kept) ids.push_back(m.id);
    EXPECT_EQ(ids, wantIds);
    EXPECT_EQ(up.bad, wantBad);
  }
  std::sort(wantNames.begin(), wantNames.end());
  EXPECT_EQ(names(), wantNames);
}

TEST_F(MailUploadTest, ABrokenOffPartLeavesNothing) {
  {
    MailUpload up(files);
    up.begin("a.eml");
    up.data(kMail);
    up.abort();
    EXPECT_THAT(up.kept, IsEmpty());
    EXPECT_THAT(up.bad, IsEmpty());
  }
  EXPECT_THAT(names(), IsEmpty());
  {
    // Given up with neither end nor abort: the finished file waiting goes too, unread.
    MailUpload up(files);
    up.begin("a.eml");
    up.data(kMail);
    up.begin("b.eml");
    up.data(kUndated);
  }
  EXPECT_THAT(names(), IsEmpty());
}

TEST(MailFiles, AddOnceRemoveAndList) {
  TestDir dir{"mailfiles"};
  resetDataDirForTest((dir.path() / "data").string());
  auto a = newApp();
  std::lock_guard lock(a->mu);
  const MailItem x{.id = "f:1", .subject = "x", .body = "text", .source = "file"};
  const MailItem y{.id = "f:2", .subject = "y", .source = "file"};
  EXPECT_EQ(addMailFiles(*a, {x, x, y}), 2);  // the same file twice in one request counts once
  EXPECT_EQ(addMailFiles(*a, {y}), 0);
  ASSERT_EQ(mailFileList(*a).size(), 2u);
  EXPECT_EQ(mailFileList(*a)[0].body, "");
  EXPECT_EQ(mailOf(*a).files[0].body, "text");  // the stored record keeps it
  ASSERT_TRUE(removeMailFiles(*a, "f:9"));
  EXPECT_EQ(mailOf(*a).files.size(), 2u);
  ASSERT_TRUE(removeMailFiles(*a, "f:1"));
  ASSERT_EQ(mailOf(*a).files.size(), 1u);
  EXPECT_EQ(mailOf(*a).files[0].id, "f:2");
  ASSERT_TRUE(removeMailFiles(*a, "*"));
  EXPECT_THAT(mailOf(*a).files, IsEmpty());
  EXPECT_EQ(readFile((dir.path() / "data/files.json").string()).value_or(""), "[]");
  resetDataDirForTest("");
}

}  // namespace
}  // namespace brinmar
