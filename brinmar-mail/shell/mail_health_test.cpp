/*
 * Checks the health reply's arithmetic, order and error form, then the names of strip folders and
 * the folder keys. The health tests build a Health by hand and need no mailbox, and the expected
 * figures follow from a wire size of 1.05 times the mail's size. Only the folder test touches the
 * data folder, which it first points at a temporary directory.
 */
#include "shell/mail_health.h"

#include <gtest/gtest.h>

#include "core/store.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

BigItem outboxMail(std::string id, int64_t size) {
  return BigItem{.id = std::move(id), .folder = "outbox", .subject = "Noon", .size = size};
}

TEST(HealthReply, LinkTimeAndCostOfTheOutbox) {
  struct Case {
    std::string name;
    LinkCost link;
    int64_t size;
    double seconds, cost;
    bool over;
  };
  // The first mail is 1,050,000 bytes on the wire, above 1024 KiB (1,048,576), and costs 1,050,000
  // / 1,048,576 × 10 = 10.0135. Without a usable speed the same bytes take 21 s at 400 kbit/s, or
  // 24.15 s with the factor 1.15.
  const Case cases[] = {
      // 1,050,000 wire bytes × 8 ÷ 2,000,000 × 1.15
      {"a megabyte", {2000, 1024, 10}, 1'000'000, 4.83, 10.0135, true},
      {"no link speed: 400 kbit/s", {0, 2048, 0}, 1'000'000, 24.15, 0, false},
      {"negative speed", {-5, 2048, 0}, 1'000'000, 24.15, 0, false},
      {"exactly at the limit", {2000, 1025, 0}, 999'600, 4.828, 0, false},  // 1,049,580 ≤ 1,049,600
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Health h{.outbox = {outboxMail("o1", c.size)}};
    const Json j = healthReply(h, c.link);
    ASSERT_EQ(j["outbox"].size(), 1u);
    const Json& e = j["outbox"][0];
    EXPECT_EQ(e["id"], "o1");
    EXPECT_EQ(e["folder"], "outbox");
    EXPECT_NEAR(e["seconds"].get<double>(), c.seconds, 0.005);
    EXPECT_NEAR(e["cost"].get<double>(), c.cost, 0.0001);
    EXPECT_EQ(e["over"], c.over);
    // Repeats the cast of the code under test, so both cut the fraction the same way.
    EXPECT_EQ(j["outboxBytes"], int64_t(double(c.size) * 1.05));
    EXPECT_FALSE(j.contains("err"));
  }
}

TEST(HealthReply, TotalsSortingAndFailures) {
  // 333 × 1.05 is 349.65 and counts as 349; 1000 gives 1050. The two 5-byte entries surround the
  // larger one to show that sorting moves y forward without swapping x and z.
  Health h{.outbox = {outboxMail("a", 333), outboxMail("b", 1000)},
           .largest = {{.id = "x", .size = 5}, {.id = "y", .size = 9}, {.id = "z", .size = 5}},
           .stores = {{.name = "Mailbox", .kind = "ost"}}};
  Json j = healthReply(h, {2000, 2048, 1});
  EXPECT_EQ(j["outboxBytes"], 349 + 1050);  // each cut to whole bytes before summing
  EXPECT_NEAR(j["outboxSeconds"].get<double>(), 1399.0 * 8 / 2'000'000 * 1.15, 1e-9);
  ASSERT_EQ(j["largest"].size(), 3u);
  EXPECT_EQ(j["largest"][0]["id"], "y");
  EXPECT_EQ(j["largest"][1]["id"], "x");  // equal sizes keep the bridge's order
  EXPECT_EQ(j["largest"][2]["id"], "z");
  EXPECT_EQ(j["stores"][0]["name"], "Mailbox");

  // File mode: the error beside empty lists and zero totals.
  j = healthReply(std::unexpected(BErr{.code = "file_mode"}), {2000, 2048, 1});
  // An error still yields a complete reply, so a reader of it finds the lists and totals without
  // first testing for `err`.
  EXPECT_EQ(j["err"], Json({{"code", "file_mode"}}));
  EXPECT_EQ(j["outbox"], Json::array());
  EXPECT_EQ(j["outboxBytes"], 0);
  EXPECT_EQ(j["outboxSeconds"], 0.0);
  EXPECT_EQ(j["largest"], Json::array());
  EXPECT_EQ(j["stores"], Json::array());
}

TEST(StripDir, DateAndSafeSubject) {
  // The time is late in the evening on purpose to the check: the folder must carry the civil day
  // given here, the 10th, and not a neighbouring one.
  const Time t = Time::fromCivil(2026, 3, 10, 23, 30, 0, 0, 360);
  // The colon and the slash each become an underscore, so the subject stays a single folder name.
  EXPECT_EQ(stripDir("/out/Saved attachments", t, "Re: crew list / Brinmar"),
            "/out/Saved attachments/2026-03-10 Re_ crew list _ Brinmar");
  EXPECT_EQ(stripDir("/out/Saved attachments", t, ""), "/out/Saved attachments/2026-03-10 draft");
  // The leading dots go and the slashes become underscores, so the path cannot climb out of /s.
  EXPECT_EQ(stripDir("/s", t, "../../etc"), "/s/2026-03-10 _.._etc");
}

TEST(FolderFor, KeysAndTheOutputFolderOtherwise) {
  TestDir dir("folders");
  // Must come before outDir and dataDir are asked, so that the expected paths and those from
  // folderFor rest on the same data folder.
  resetDataDirForTest(dir.path().string());
  const std::string out = outDir();
  EXPECT_EQ(folderFor("att", "/work/att", ""), "/work/att");
  EXPECT_EQ(folderFor("data", "", ""), dataDir());
  EXPECT_EQ(folderFor("docs", "", "/docs/root"), "/docs/root");
  EXPECT_EQ(folderFor("docs", "", ""), out);  // no documents module mounted
  EXPECT_EQ(folderFor("saved", "", ""), outSub("Saved attachments"));
  EXPECT_EQ(folderFor("drafts", "", ""), outSub("Drafts"));
  EXPECT_EQ(folderFor("backups", "", ""), subDir("backups"));
  // The call above has left the backups folder on disk, not just returned its name.
  EXPECT_TRUE(std::filesystem::is_directory(dataDir() + "/backups"));
  EXPECT_EQ(folderFor("out", "", ""), out);
  EXPECT_EQ(folderFor("", "", ""), out);
  // A key that looks like a path is just another unknown key.
  EXPECT_EQ(folderFor("../../etc", "", ""), out);
}

}  // namespace
}  // namespace brinmar
