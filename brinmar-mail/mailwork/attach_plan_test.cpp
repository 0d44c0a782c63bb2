/*
 * Checks how a set of files is packed into mails under a size limit, and how a file too big for
 * one mail is cut into parts. The plan tests share a fixture: they fill its set, run the planner
 * on it with a work folder inside a temporary one, then compare the layout, sizes and costs. A
 * working copy has to exist on disk just for a file that gets cut, so the others may be a bare
 * size. Cut files are also read back, joined and tested with libzip, 7-Zip and unzip. The last
 * test covers the join note and zip names, without the fixture.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <random>

#include "core/profile.h"
#include "mailwork/attach.h"
#include "mailwork/attdraft.h"
#include "mailwork/precheck.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// Bytes of one mail at 2048 KiB: the limit less the overhead, on the wire, less the room
// of the longest heading of the draft's list; a whole file has them beside its line
// ("- at.jpg (1.5 MB)"), a part beside its line and its join note.
constexpr int64_t kBudget2048 = 1'521'798 - 50;
// Exact for a six-character name like at.jpg: its line is 17 characters and a line end, 18 bytes
// in all. A longer name lowers this bound by its extra length.
constexpr int64_t kWhole2048 = kBudget2048 - 18;
// The budget less 278 bytes of line and join note, worked out for the joined name past.jpg.zip;
// another name length gives another part size.
constexpr int64_t kPart2048 = 1'521'470;

// The fixed seed gives the same bytes on each run. Noise does not deflate, so the size asked for
// is about the size that is cut.
std::string noise(size_t n, unsigned seed = 7) {
  std::mt19937 rng(seed);
  std::string s(n, '\0');
  for (char& c : s) c = char(rng());
  return s;
}

// Ids come from the position in the set, so after set.clear() the next file is f0 again and its
// cut replaces the parts folder of the f0 before it.
class PlanTest : public testing::Test {
 protected:
  // A file of the set whose working copy holds `data` (or, with no data, only a size).
  AttFile& add(const std::string& name, int64_t size, const std::string& data = {}) {
    AttFile f{.id = "f" + std::to_string(set.size()),
              .name = name,
              .size = size,
              .path = (dir / (name + std::to_string(set.size()))).string()};
    if (!data.empty()) {
      f.size = int64_t(data.size());
      EXPECT_TRUE(writeSync(f.path, data));
    }
    // The reference points into the vector: finish with it before the next add(), which may move
    // the elements.
    return set.emplace_back(std::move(f));
  }
  Result<Plan> plan(int limitKB = 2048, int kbps = 0, double tariff = 0) {
    return MakePlan(set, limitKB, kbps, (dir / "att").string(), tariff);
  }
  // Each mail's item names, "|" between mails.
  static std::string layout(const Plan& p) {
    std::string s;
    for (const PlanMail& m : p.mails) {
      if (!s.empty()) s += "|";
      for (size_t i = 0; i < m.items.size(); ++i) s += (i ? "," : "") + m.items[i].name;
    }
    return s;
  }

  TestDir dir{"plan"};
  std::vector<AttFile> set;
};

// Taken by size: B opens a mail, A would bring it to 1,600,000 and opens another, C goes back
// beside B for 1,500,000. The mails are then sent by their earliest file in the set, so A goes
// first.
TEST_F(PlanTest, FirstFitLargestFirstSentInSetOrder) {
  add("A", 400'000);
  add("B", 1'200'000);
  add("C", 300'000);
  auto p = plan();
  ASSERT_TRUE(p) << p.error().text();
  EXPECT_EQ(layout(*p), "A|B,C");
  ASSERT_EQ(p->mails.size(), 2u);
  EXPECT_EQ(p->mails[0].n, 1);
  EXPECT_EQ(p->mails[1].n, 2);
  EXPECT_EQ(p->mails[1].size, 1'500'000);
  EXPECT_EQ(p->mails[1].wire, 2'067'288);
  EXPECT_NEAR(p->mails[1].seconds, 47.5476, 1e-4);
  EXPECT_EQ(p->total, 1'900'000);
  EXPECT_EQ(p->wire, p->mails[0].wire + 2'067'288);
  EXPECT_TRUE(p->over);
  EXPECT_TRUE(p->split.empty());
  EXPECT_FALSE(fs::exists(dir / "att"));  // whole files write nothing

  // The JSON of a whole file leaves out its path, order and part fields.
  const Json mail = p->mails[0];
  EXPECT_EQ(mail["items"].dump(), R"([{"name":"A","size":400000,"file":"f0"}])");
  std::vector<std::string> keys;
  for (const auto& [k, v] : mail.items()) keys.push_back(k);
  EXPECT_EQ(keys, (std::vector<std::string>{"n", "items", "size", "wire", "seconds", "cost"}));
}

TEST_F(PlanTest, TotalsCompressionAndTheEmptySet) {
  auto empty = plan();
  ASSERT_TRUE(empty);
  EXPECT_EQ(Json(*empty).dump(),
            R"({"mails":[],"total":0,"wire":0,"seconds":0.0,"cost":0.0,"orig":0,"saved":0,)"
            R"("split":[],"limitKB":2048,"over":false})");
  // With no mails the wire sum is 0, but the over flag is taken from the wire size of the total,
  // which includes the overhead even for 0 bytes: more than 11,264 and at most 12,288.
  EXPECT_TRUE(plan(11)->over);  // not even the overhead fits
  EXPECT_FALSE(plan(12)->over);

  AttFile& photo = add("photo.png", 900'000);
  photo.outName = "photo.jpg";
  photo.outPath = "/out/photo.jpg";
  photo.outSize = 150'000;
  add("a.txt", 100);
  add("b.txt", 100);  // equal sizes keep their set order
  auto p = plan(2048, 0, 2.0);
  ASSERT_TRUE(p);
  EXPECT_EQ(layout(*p), "photo.jpg,a.txt,b.txt");
  EXPECT_EQ(p->mails[0].items[0].path, "/out/photo.jpg");
  EXPECT_EQ(p->orig, 900'200);
  EXPECT_EQ(p->total, 150'200);
  EXPECT_EQ(p->saved, 750'000);
  EXPECT_NEAR(p->cost, double(p->wire) / 1048576 * 2.0, 1e-9);
  // A speed of 0 counts as 400 kbit/s here, not as a division by zero.
  EXPECT_NEAR(p->mails[0].seconds, double(p->mails[0].wire) * 8 / 400'000 * 1.15, 1e-9);
  EXPECT_NEAR(plan(2048, 2000)->seconds, double(p->wire) * 8 / 2'000'000 * 1.15, 1e-9);
}

TEST_F(PlanTest, SplitsOnlyPastTheBudgetAndJoinsBack) {
  struct Case {
    std::string name;
    int limitKB;
    int64_t size;
    std::string layout;
  };
  // At 10 KiB the overhead exceeds the limit, so the 16,384-byte floor applies and text lines
  // count as nothing: 16,384 bytes go whole, one more makes parts of 16,384 and 1.
  const Case cases[] = {
      {"at.jpg", 2048, kWhole2048, "at.jpg"},
      {"past.jpg", 2048, kWhole2048 + 1, "past.jpg.zip.001|past.jpg.zip.002"},
      {"small.jpg", 10, 16'384, "small.jpg"},  // the floor of the budget, not below zero
      {"BIG.ZIP", 10, 16'385, "BIG.ZIP.001|BIG.ZIP.002"},  // cut as it is
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    set.clear();
    add(c.name, 0, noise(size_t(c.size)));
    auto p = plan(c.limitKB);
    ASSERT_TRUE(p) << p.error().text();
    EXPECT_EQ(layout(*p), c.layout);
    if (p->mails.size() < 2) {
      EXPECT_TRUE(p->split.empty());
      continue;
    }
    // The split list holds the name as sent, without the .zip added for packing.
    EXPECT_EQ(p->split, std::vector<std::string>{c.name});
    const PlanItem& first = p->mails[0].items[0];
    EXPECT_EQ(first.part, 1);
    EXPECT_EQ(first.parts, 2);
    EXPECT_EQ(first.joined, zipNameFor(c.name));
    EXPECT_EQ(first.size, c.limitKB == 10 ? 16'384 : kPart2048);
    if (c.name == "past.jpg")
      EXPECT_EQ(Json(first).dump(),
                R"({"name":"past.jpg.zip.001","size":1521470,"file":"f0","part":1,"parts":2,)"
                R"("joined":"past.jpg.zip"})");
    std::string joined;
    for (const PlanMail& m : p->mails) joined += *readFile(m.items[0].path);
    if (c.name == "BIG.ZIP") {
      EXPECT_TRUE(joined == *readFile(set[0].path));
      continue;
    }
    // Stored, not deflated: the format is compressed already.
    zip_error_t err;
    // The 0 leaves the buffer with `joined`, which must outlive the archive; st.name also belongs
    // to the archive, so it is read before zip_close.
    zip_source_t* src = zip_source_buffer_create(joined.data(), joined.size(), 0, &err);
    zip_t* z = zip_open_from_source(src, ZIP_RDONLY, &err);
    ASSERT_TRUE(z);
    zip_stat_t st;
    ASSERT_EQ(zip_stat_index(z, 0, 0, &st), 0);
    EXPECT_STREQ(st.name, c.name.c_str());
    EXPECT_EQ(st.comp_method, ZIP_CM_STORE);
    zip_close(z);
  }
}

// Each mail keeps room for the typed text and for the list and join note its draft adds:
// the pre-check of the typed text finds no planned mail over the limit, and no drafted
// mail is over it. Planned without that text, the pre-check finds some.
TEST_F(PlanTest, EveryMailLeavesRoomForItsText) {
  add("survey.pdf", 0, noise(3'500'000));
  add("crew.xlsx", 1'000'000);
  add("stores.txt", 500'000);
  const AttDraftReq req{.to = {"agent@port.example"},
                        .subject = "MV OCEAN STAR / Documents",
                        .body = std::string(60'000, 'x')};
  Profile prof = defaultProfile();
  prof.limitKB = 2048;
  // 25 + 20 + 60,000 + 20 = 60,065 bytes kept free in each mail.
  const int64_t own = int64_t(req.subject.size() + 20 + req.body.size() + 20);
  // The second pass, with no room kept, is the control: it must find a mail over the limit, or the
  // first pass would prove nothing.
  for (const int64_t text : {own, int64_t(0)}) {
    SCOPED_TRACE(text);
    auto p = MakePlan(set, 2048, 0, (dir / "att").string(), 0, text);
    ASSERT_TRUE(p) << p.error().text();
    ASSERT_GE(p->mails.size(), 3u);
    bool over = false;
    const int n = int(p->mails.size());
    for (int i = 1; i <= n; ++i) {
      const PlanMail& m = p->mails[size_t(i - 1)];
      const CheckOut out = precheckDraft(prof, "",
                                         {.to = req.to,
                                          .subject = req.subject,
                                          .body = req.body,
                                          .bytes = m.size,
                                          .files = int(m.items.size())});
      const bool mailOver = std::any_of(out.issues.begin(), out.issues.end(),
                                        [](const Issue& x) { return x.code == "pc.overLimit"; });
      over = over || mailOver;
      if (text == 0) continue;
      EXPECT_FALSE(mailOver) << i;
      // Measured again on the real draft, with its numbered subject, item list, join note and the
      // recipient's address.
      const std::string drafted =
          attDraftSubject(req.subject, i, n) + attDraftBody(req.body, m, i, n);
      EXPECT_LE(wireSize(m.size + int64_t(drafted.size() + req.to[0].size())), 2048 * 1024) << i;
    }
    EXPECT_EQ(over, text == 0);
  }
}

TEST_F(PlanTest, PartsPassSevenZipAndUnzipGivesTheFileBack) {
  std::string text;
  for (int i = 0; text.size() < 200'000; ++i) text += "VDR data " + std::to_string(i * 7919) + "\n";
  // 60,000 bytes that do not shrink fill more than three parts of 16,384.
  text += noise(60'000);  // so the archive still needs several parts
  add("vdr export.dat", 0, text);
  const std::string parts = (dir / "att" / "f0" / "parts").string();
  ASSERT_TRUE(makeDirs(parts, 0700));
  // No new part has this name, so it goes only because the folder is emptied before the cut; left
  // there, it could pass for a part.
  ASSERT_TRUE(writeSync(parts + "/stale.001", "from an older plan"));
  auto p = plan(10);
  ASSERT_TRUE(p) << p.error().text();
  ASSERT_GE(p->mails.size(), 3u);
  EXPECT_FALSE(fs::exists(parts + "/stale.001"));
  const std::string joined = (dir / "vdr export.dat.zip").string();
  std::string bytes;
  for (const PlanMail& m : p->mails) bytes += *readFile(m.items[0].path);
  ASSERT_TRUE(writeSync(joined, bytes));

  // 7-Zip gets the first part alone and finds the rest by their numbers in the same folder.
  auto seven = runOutput({"7zz", "t", parts + "/vdr export.dat.zip.001"}, 1 << 16);
  ASSERT_TRUE(seven) << seven.error().text();
  EXPECT_NE(seven->find("Everything is Ok"), std::string::npos) << *seven;
  auto back = runOutput({"unzip", "-p", joined, "vdr export.dat"}, 1 << 20);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_TRUE(*back == text);
}

// The note joins the third mail, 100 + 5,000 bytes, without changing that mail's place, which its
// part fixes.
TEST_F(PlanTest, AFileBesideTheLastPartAndOrderPastAThousandParts) {
  add("log.zip", 0, noise(2 * 16'384 + 100));  // parts of 16,384, 16,384 and 100 bytes
  add("note.txt", 5'000);                      // fits beside the last part only
  auto p = plan(10);
  ASSERT_TRUE(p);
  EXPECT_EQ(layout(*p), "log.zip.001|log.zip.002|log.zip.003,note.txt");

  set.clear();
  // Past 999 the number grows to four digits, and by name .1000 would sort before .101; the order
  // must come from the part number. The note fits beside no full part and gets mail 1,101.
  add("vdr.zip", 0, noise(1'100 * 16'384));  // 1,100 full parts
  add("note.txt", 5'000);
  p = plan(10);
  ASSERT_TRUE(p);
  ASSERT_EQ(p->mails.size(), 1'101u);
  for (size_t k = 0; k < 1'100; ++k) ASSERT_EQ(p->mails[k].items[0].part, int(k + 1)) << k;
  EXPECT_EQ(p->mails[1'099].items[0].name, "vdr.zip.1100");
  EXPECT_EQ(p->mails.back().items[0].name, "note.txt");  // after every part of the file before it
}

TEST_F(PlanTest, ASplitThatFailsMakesNoPlan) {
  // 20,000 is over the 16,384 floor, so a cut is tried. The source is checked before the work
  // folder is touched, which leaves the att path free for the plain file written below.
  add("gone.bin", 20'000);  // its working copy does not exist
  auto p = plan(10);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().code, "read_fail");

  set.clear();
  add("ok.bin", 0, noise(20'000));
  ASSERT_TRUE(writeSync((dir / "att").string(), "a file where the folder goes"));
  p = plan(10);
  ASSERT_FALSE(p);
  EXPECT_EQ(p.error().code, "write_fail");
}

TEST(JoinNote, ListsUpToSixPartsAndQuotesEveryName) {
  EXPECT_EQ(JoinNote("survey.pdf.zip", 3),
            "To join survey.pdf.zip (3 parts): save all parts in one folder and open "
            "survey.pdf.zip.001 with 7-Zip, or run: copy /b \"survey.pdf.zip.001\"+"
            "\"survey.pdf.zip.002\"+\"survey.pdf.zip.003\" \"survey.pdf.zip\"");
  EXPECT_NE(JoinNote("a.zip", 6)
                .find("copy /b \"a.zip.001\"+\"a.zip.002\"+\"a.zip.003\"+"
                      "\"a.zip.004\"+\"a.zip.005\"+\"a.zip.006\" \"a.zip\""),
            std::string::npos);
  // Seven is the first count that shortens the list to its first and last part.
  EXPECT_NE(JoinNote("a.zip", 7).find("copy /b \"a.zip.001\"+...+\"a.zip.007\" \"a.zip\""),
            std::string::npos);
  // Unquoted, the spaces would break up the name and the & would end the command.
  EXPECT_NE(JoinNote("R & D log.zip", 1).find("copy /b \"R & D log.zip.001\" \"R & D log.zip\""),
            std::string::npos);
  EXPECT_EQ(zipNameFor("survey.pdf"), "survey.pdf.zip");
  EXPECT_EQ(zipNameFor("Logs.ZiP"), "Logs.ZiP");
}

}  // namespace
}  // namespace brinmar
