/*
 * Checks the subject and address comparison, the matching of sent items to draft markings, what a
 * marking records, and the pre-arrival tasks with the pack stamp. The fixture's helpers put sent
 * items and task markings straight into the app's state, with all times on one day, so a case
 * reads as a few clock times around a marking at 10:00.
 */
#include "mailwork/confirm.h"

#include <gtest/gtest.h>

#include "bridge/mail_state.h"
#include "core/test_app.h"
#include "mailwork/mailwork_state.h"
#include "platform/files.h"
#include "reports/report.h"

namespace brinmar {
namespace {

Time at(const char* hm) { return *parseRFC3339(std::string("2026-05-08T") + hm + ":00Z"); }

TEST(ConfirmSent, SubjectsCompareWithoutPrefixesAndPunctuation) {
  EXPECT_EQ(normSubj("RE: Crew List"), normSubj("FW: crew-list!"));
  EXPECT_EQ(normSubj("RE[2]: Crew list"), "crew list");
  // A counter is part of the prefix just before the colon; here "[2]" stays behind and the result
  // is "2 crew list".
  EXPECT_NE(normSubj("RE: [2] Crew list"), "crew list");
  EXPECT_TRUE(addrOverlap("Olga <OLGA@x.example>; b@y", {" olga@x.example "}));
  // The empty entry must be skipped, since an empty string is found in any line.
  EXPECT_FALSE(addrOverlap("b@y", {"", "olga@x.example"}));
}

class ConfirmTest : public FreshAppTest {
 protected:
  void sent(const char* received, std::string subject, std::string to, std::string cc = {}) {
    mailOf(*a).cache.sent.push_back({.id = "s" + std::to_string(mailOf(*a).cache.sent.size()),
                                     .subject = subject,
                                     .to = to,
                                     .cc = cc,
                                     .received = at(received)});
  }
  TaskState mark(std::string subj, std::vector<std::string> to) {
    return {.state = "done", .at = at("10:00"), .via = "draft", .subj = subj, .to = to};
  }
};

TEST_F(ConfirmTest, SentItemsConfirmDraftMarkings) {
  mailworkOf(*a).tasks["early"] = mark("RE: Crew List", {"olga@x.example"});
  mailworkOf(*a).tasks["other"] = mark("RE: ETA", {"olga@x.example"});
  mailworkOf(*a).tasks["cc"] = mark("RE: Docs", {"olga@x.example"});
  mailworkOf(*a).tasks["nosubj"] = mark("", {});
  // No via: the user closed this one by hand, so it stays as it is although a sent item has its
  // subject.
  mailworkOf(*a).tasks["user"] = {.state = "done", .at = at("10:00"), .subj = "RE: Crew List"};
  // 15 minutes before the marking, past the 10 minutes allowed, so "early" has to take its time
  // from the 09:55 item.
  sent("09:45", "RE: Crew List", "olga@x.example");
  sent("09:50", "RE: ETA", "someone@else.example");
  sent("09:55", "FW: crew-list!", "Olga <olga@x.example>");
  // The recipient stands in the copy line alone, which is enough.
  sent("09:58", "Docs", "a@b.example", "olga@x.example");
  EXPECT_TRUE(confirmSent(*a));
  EXPECT_EQ(mailworkOf(*a).tasks["early"].via, "sent");
  EXPECT_EQ(mailworkOf(*a).tasks["early"].sentAt, at("09:55"));
  EXPECT_EQ(mailworkOf(*a).tasks["other"].via, "draft");
  EXPECT_EQ(mailworkOf(*a).tasks["cc"].via, "sent");
  EXPECT_EQ(mailworkOf(*a).tasks["nosubj"].via, "draft");
  EXPECT_EQ(mailworkOf(*a).tasks["user"].via, "");
  // The confirmed tasks now read "sent" and are passed over, so a second run changes nothing.
  EXPECT_FALSE(confirmSent(*a));
}

TEST_F(ConfirmTest, MarkingsKeepTheUsersWordAndTakeTheBareSubject) {
  mailOf(*a).cache.inbox.push_back(
      {.id = "m1", .subject = "Re: AW: Crew list", .senderAddr = "olga@x.example"});
  const std::string key = markAnswered(*a, "m1", "draft");
  ASSERT_FALSE(key.empty());
  // A run of prefixes is stored as a single "RE: ".
  EXPECT_EQ(mailworkOf(*a).tasks[key].subj, "RE: Crew list");
  EXPECT_EQ(mailworkOf(*a).tasks[key].to, std::vector<std::string>{"olga@x.example"});
  EXPECT_EQ(markAnswered(*a, "gone", "draft"), "");
  // A marking without via is the user's own: the call still returns the key but leaves via empty.
  mailworkOf(*a).tasks[key] = {.state = "done", .at = at("09:00")};
  EXPECT_EQ(markTaskAnswered(*a, key, "draft", "RE: x", {}), key);
  EXPECT_EQ(mailworkOf(*a).tasks[key].via, "");
  EXPECT_EQ(markTaskAnswered(*a, "", "draft", "", {}), "");
}

TEST_F(ConfirmTest, PrearrivalTasksAndThePack) {
  std::vector<Task> ts = {
      {.key = "a", .subject = "PREARRIVAL DOCS", .state = "open"},
      {.key = "b", .subject = "Docs", .phrase = "send the ship's particulars", .state = "open"},
      {.key = "c", .subject = "Crew list", .state = "done"},
      {.key = "d", .subject = "Crew list", .state = "snoozed"},
      {.key = "e", .subject = "Lunch", .state = "open"}};
  auto kept = prearrivalTasks(*a, ts);
  ASSERT_EQ(kept.size(), 2u);
  EXPECT_EQ(kept[0].key, "a");
  EXPECT_EQ(kept[1].key, "b");

  markPackSent(*a);  // no port call: nothing
  EXPECT_TRUE(reportsOf(*a).ports.empty());
  reportsOf(*a).ports.push_back({.id = "p", .port = "Singapore", .status = "planned"});
  markPackSent(*a);
  EXPECT_EQ(reportsOf(*a).ports[0].notices["pack"], "2026-05-08T06:00:00Z");
  setClock(at("08:30"));
  markPackSent(*a);
  EXPECT_EQ(packSentAt(&reportsOf(*a).ports[0]), at("08:30"));
  // A stamp that does not parse counts as no stamp.
  reportsOf(*a).ports[0].notices["pack"] = "yesterday";
  EXPECT_EQ(packSentAt(&reportsOf(*a).ports[0]), std::nullopt);
  EXPECT_EQ(packSentAt(nullptr), std::nullopt);
}

}  // namespace
}  // namespace brinmar
