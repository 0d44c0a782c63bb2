#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <thread>

#include "bridge/outlook_fixture.h"
#include "platform/text.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;
using ::testing::ElementsAre;

// Two data files: the mailbox (with a meeting request, an item without a date
// and mails past the cut-off) and an archive; a third shares the first inbox.
com::SimMailbox readBox() {
  com::SimMailbox box;
  box.accounts = {{.name = "Master", .smtp = "master@ship.example", .type = 0},
                  {.name = "Gmail", .smtp = "ship@gmail.example", .type = 1},
                  {.name = "Odd", .smtp = "odd@x.example", .type = 9}};
  com::SimStore main{.storeId = "S1", .displayName = "Mailbox"};
  auto& inbox = main.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};
  com::SimItem m1 = simMail("m1", {2026, 3, 10, 9, 0, 0}, "Noon report");
  m1.senderName = "Office";
  m1.senderAddr = "/o=Fleet/cn=office";
  m1.senderType = "EX";
  m1.senderSmtp = "office@fleet.example";
  m1.body = "Line 1\r\nLine 2\r\n";
  m1.unread = true;
  m1.importance = 2;
  m1.recipients = {
      {.name = "Master",
       .address = "/o=Fleet/cn=master",
       .entryType = "EX",
       .smtp = "master@ship.example"},
      {.name = "ops@fleet.example", .address = "ops@fleet.example"},  // name equals address
      {.name = "Chief", .address = "chief@ship.example", .type = com::kRecipientCc},
      {.name = "Hidden", .address = "bcc@ship.example", .type = com::kRecipientBcc},
  };
  for (int i = 1; i <= 12; ++i) {
    m1.attachments.push_back({.fileName = "a" + std::to_string(i) + ".pdf", .data = "x"});
  }
  inbox.items.push_back(m1);
  inbox.items.push_back({.entryId = "mtg", .cls = 53, .received = {2026, 3, 9, 8, 0, 0}});
  inbox.items.push_back(simMail("nodate", com::kNoneDate));  // sorts first
  inbox.items.push_back(simMail("m2", {2026, 3, 5, 8, 0, 0}));
  inbox.items.push_back(simMail("old", {2026, 1, 2, 8, 0, 0}));
  inbox.items.push_back(simMail("older", {2025, 12, 1, 8, 0, 0}));
  auto& sent = main.folders[com::kFolderSent] = {.entryId = "F-SENT", .name = "Sent Items"};
  for (int d = 1; d <= 6; ++d) {
    com::SimItem s = simMail("s" + std::to_string(d), {2026, 3, d, 10, 0, 0});
    s.body = "sent body";
    sent.items.push_back(s);
  }
  sent.items.push_back({.entryId = "smtg", .cls = 53, .received = {2026, 3, 9, 10, 0, 0}});
  box.stores.push_back(std::move(main));

  com::SimStore archive{.storeId = "S2", .displayName = "Archive"};
  archive.folders[com::kFolderInbox] = {.entryId = "F-IN2", .name = "Inbox"};
  archive.folders[com::kFolderInbox].items.push_back(simMail("m4", {2026, 3, 8, 8, 0, 0}));
  box.stores.push_back(std::move(archive));

  com::SimStore shared{.storeId = "S3", .displayName = "Shared"};
  shared.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};  // the same folder
  shared.folders[com::kFolderInbox].items.push_back(simMail("dup", {2026, 3, 8, 8, 0, 0}));
  box.stores.push_back(std::move(shared));
  box.selection = {"m2"};
  return box;
}

std::vector<std::string> ids(const std::vector<MailItem>& v) {
  std::vector<std::string> out;
  for (const auto& m : v) out.push_back(m.id);
  return out;
}

class OutlookReadTest : public OutlookTest {
 protected:
  void SetUp() override { start(readBox()); }
};

TEST_F(OutlookReadTest, RecentReadsEveryDataFileNewestFirst) {
  auto got = bridge->Recent("inbox", 30, 0, true);
  ASSERT_TRUE(got) << got.error().text();
  // The meeting request is skipped; the dateless item neither shows nor ends
  // the folder; the first mail before the cut-off does; the shared folder counts once.
  EXPECT_THAT(ids(*got), ElementsAre("m1", "m2", "m4"));
  const MailItem& m = (*got)[0];
  EXPECT_EQ(m.store, "S1");
  EXPECT_EQ((*got)[2].store, "S2");
  EXPECT_EQ(m.folder, "inbox");
  EXPECT_EQ(m.subject, "Noon report");
  EXPECT_EQ(formatRFC3339(m.received), "2026-03-10T09:00:00Z");
  EXPECT_EQ(m.senderName, "Office");
  EXPECT_EQ(m.senderAddr, "office@fleet.example");
  EXPECT_EQ(m.to, "Master <master@ship.example>; ops@fleet.example");
  EXPECT_EQ(m.cc, "Chief <chief@ship.example>");
  EXPECT_EQ(m.body, "Line 1\nLine 2\n");
  EXPECT_FALSE(m.noBody);
  EXPECT_TRUE(m.unread);
  EXPECT_EQ(m.importance, 2);
  EXPECT_GT(m.size, 0);
  EXPECT_EQ(m.attach.size(), 10u);
  EXPECT_EQ(m.attach.back(), "a10.pdf");
  EXPECT_EQ(m.source, "outlook");
  EXPECT_EQ(bridge->Status(false).guard, "ok");
  EXPECT_EQ(sim->liveObjects(), 2);  // only the application and the namespace stay

  auto noBodies = bridge->Recent("inbox", 30, 0, false);
  ASSERT_TRUE(noBodies);
  EXPECT_EQ((*noBodies)[0].body, "");
  EXPECT_EQ((*noBodies)[0].senderAddr, "office@fleet.example");
}

TEST_F(OutlookReadTest, MaxCountsMailsPerFolder) {
  struct Case {
    std::string folder;
    int days, max;
    std::vector<std::string> want;
  };
  const Case cases[] = {
      {"sent", 60, 3, {"s6", "s5", "s4"}},  // the meeting request does not count
      {"sent", 60, 0, {"s6", "s5", "s4", "s3", "s2", "s1"}},
      {"sent", 7, 0, {"s6", "s5", "s4"}},  // 3 March 10:00 is before the cut-off at 12:00
      {"inbox", 30, 1, {"m1", "m4"}},      // one from each data file
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + std::to_string(c.max));
    auto got = bridge->Recent(c.folder, c.days, c.max, false);
    ASSERT_TRUE(got);
    EXPECT_EQ(ids(*got), c.want);
    if (c.folder == "sent") {
      EXPECT_EQ(got->front().body, "sent body");  // sent items always with bodies
      EXPECT_EQ(got->front().folder, "sent");
    }
  }
}

TEST_F(OutlookReadTest, RecipientsAndBodiesAreBounded) {
  sim->edit([](com::SimMailbox& box) {
    auto& m = box.stores[0].folders[com::kFolderInbox].items[0];
    m.recipients.clear();
    for (int i = 1; i <= 45; ++i) {
      m.recipients.push_back({.name = "", .address = "r" + std::to_string(i) + "@x.example"});
    }
    std::string body;
    for (int i = 0; i < 25000; ++i) body += "ж";
    m.body = body;
  });
  auto got = bridge->Recent("inbox", 30, 1, true);
  ASSERT_TRUE(got);
  const MailItem& m = (*got)[0];
  EXPECT_EQ(std::count(m.to.begin(), m.to.end(), ';'), 39);  // 40 entries
  EXPECT_TRUE(m.to.ends_with("r40@x.example"));
  EXPECT_EQ(runeCount(m.body), 20000u);
  EXPECT_EQ(m.body.size(), 40000u);
}

TEST_F(OutlookReadTest, DeniedProtectedReadsAreRemembered) {
  sim->denyProtected(true);  // the user answers "Deny"
  auto got = bridge->Recent("inbox", 30, 0, true);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->size(), 3u);
  for (const MailItem& m : *got) {
    EXPECT_TRUE(m.noBody);
    EXPECT_EQ(m.senderName, "");
    EXPECT_EQ(m.senderAddr, "");
    EXPECT_EQ(m.to, "");
    EXPECT_EQ(m.body, "");
  }
  EXPECT_EQ((*got)[0].subject, "Noon report");
  EXPECT_EQ((*got)[0].attach.size(), 10u);
  EXPECT_EQ(bridge->Status(false).guard, "denied");

  // Later scans ask no more, even when Outlook would now allow it.
  sim->denyProtected(false);
  sim->clearCalls();
  got = bridge->Recent("inbox", 30, 0, true);
  ASSERT_TRUE(got);
  EXPECT_TRUE((*got)[0].noBody);
  EXPECT_THAT(sim->calls(), ::testing::Not(::testing::Contains("SenderName")));

  // Selected reads whatever the guard says and leaves it alone.
  auto sel = bridge->Selected();
  ASSERT_TRUE(sel);
  EXPECT_EQ(sel->senderAddr, "agent@port.example");
  EXPECT_EQ(bridge->Status(false).guard, "denied");

  // The check's body read brings it back.
  EXPECT_EQ(bridge->Diag("readBody").status, "ok");
  got = bridge->Recent("inbox", 30, 0, true);
  ASSERT_TRUE(got);
  EXPECT_FALSE((*got)[0].noBody);
  EXPECT_EQ((*got)[0].body, "Line 1\nLine 2\n");
}

TEST_F(OutlookReadTest, SelectedTakesTheFrontMail) {
  struct Case {
    std::string name;
    std::function<void(com::SimMailbox&)> edit;
    std::string want;  // id, or the error code
  };
  const Case cases[] = {
      {"explorer selection", [](com::SimMailbox&) {}, "m2"},
      {"open inspector first", [](com::SimMailbox& b) { b.inspectorItem = "m1"; }, "m1"},
      {"calendar item", [](com::SimMailbox& b) { b.selection = {"mtg"}; }, "ol_nosel"},
      {"empty selection", [](com::SimMailbox& b) { b.selection.clear(); }, "ol_nosel"},
      {"no explorer", [](com::SimMailbox& b) { b.explorer = false; }, "ol_nosel"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    start(readBox());
    sim->edit(c.edit);
    auto got = bridge->Selected();
    if (c.want.starts_with("m")) {
      ASSERT_TRUE(got) << got.error().text();
      EXPECT_EQ(got->id, c.want);
      EXPECT_EQ(got->folder, "inbox");
      EXPECT_EQ(got->store, "S1");
      EXPECT_EQ(got->source, "outlook");
      EXPECT_FALSE(got->unread);  // not read
      EXPECT_EQ(got->size, 0);
      EXPECT_FALSE(got->body.empty());
    } else {
      ASSERT_FALSE(got);
      EXPECT_EQ(got.error().code, c.want);
    }
    EXPECT_EQ(bridge->Status(false).guard, "");
  }
}

TEST_F(OutlookReadTest, SelectedNeitherStartsOutlookNorFailsOnDenial) {
  sim->close();
  auto closed = bridge->Selected();
  ASSERT_FALSE(closed);
  EXPECT_EQ(closed.error().code, "com_notrunning");
  EXPECT_EQ(sim->activations(), 0);

  ASSERT_TRUE(sim->launch());
  sim->denyProtected(true);
  auto denied = bridge->Selected();
  ASSERT_TRUE(denied) << denied.error().text();
  EXPECT_TRUE(denied->noBody);
  EXPECT_EQ(denied->subject, "Mail");
  EXPECT_EQ(bridge->Status(false).guard, "");  // Selected never changes it
}

TEST_F(OutlookReadTest, StatusFromRegistryProcessAndOutlook) {
  sim->close();
  MailStatus closed = bridge->Status(false);
  EXPECT_EQ(sim->activations(), 0);  // no job without Outlook or start
  EXPECT_EQ(closed.mode, "outlook");
  EXPECT_TRUE(closed.installed);
  EXPECT_FALSE(closed.running);
  EXPECT_FALSE(closed.connected);
  EXPECT_EQ(closed.version, "16.0");
  EXPECT_EQ(closed.versionName, "Outlook 2016/2019/2021/365");
  EXPECT_FALSE(closed.err);
  Json j = closed;
  EXPECT_EQ(j["accounts"], Json::array());
  EXPECT_FALSE(j.contains("err"));

  MailStatus started = bridge->Status(true);
  EXPECT_TRUE(started.running);
  EXPECT_TRUE(started.connected);
  EXPECT_EQ(started.version, "16.0.0.17928");
  EXPECT_EQ(started.profile, "Outlook");
  ASSERT_TRUE(started.accounts);
  ASSERT_EQ(started.accounts->size(), 3u);
  EXPECT_EQ((*started.accounts)[0].type, "Exchange");
  EXPECT_EQ((*started.accounts)[1].type, "IMAP");
  EXPECT_EQ((*started.accounts)[2].type, "");
  EXPECT_FALSE(started.busy);
  EXPECT_FALSE(started.mock);

  sim->setInstalled(false);
  sim->close();
  MailStatus absent = bridge->Status(true);
  EXPECT_FALSE(absent.installed);
  ASSERT_TRUE(absent.err);
  EXPECT_EQ(absent.err->code, "com_notrunning");
}

TEST_F(OutlookReadTest, StatusWhileBusyAnswersFromTheLastOne) {
  // No status stored yet: the empty one, with only busy set.
  sim->hang("Sort");
  auto scan = std::async(std::launch::async, [&] { return bridge->Recent("inbox", 30, 0, false); });
  ASSERT_TRUE(sim->waitHanging("Sort"));
  clock += 2001;
  MailStatus s = bridge->Status(true);
  EXPECT_TRUE(s.busy);
  EXPECT_EQ(s.mode, "");
  EXPECT_FALSE(s.accounts);
  EXPECT_EQ(Json(s)["accounts"], Json());
  sim->release("Sort");
  ASSERT_TRUE(scan.get());

  MailStatus stored = bridge->Status(false);
  EXPECT_FALSE(stored.busy);
  sim->hang("Sort");
  scan = std::async(std::launch::async, [&] { return bridge->Recent("inbox", 30, 0, false); });
  ASSERT_TRUE(sim->waitHanging("Sort"));
  clock += 2001;
  sim->clearCalls();
  s = bridge->Status(true);
  EXPECT_TRUE(s.busy);
  EXPECT_TRUE(s.connected);
  EXPECT_EQ(s.version, "16.0.0.17928");
  EXPECT_TRUE(sim->calls().empty());  // nothing asked of Outlook
  sim->release("Sort");
  ASSERT_TRUE(scan.get());
}

TEST_F(OutlookReadTest, StatusThatCannotGetTheBridgeKeepsItsError) {
  limitMs = 50;
  sim->hang("Sort");
  auto scan = std::async(std::launch::async, [&] { return bridge->Recent("inbox", 30, 0, false); });
  ASSERT_TRUE(sim->waitHanging("Sort"));
  MailStatus s = bridge->Status(false);  // within the first 2 s: waits, then gives up
  ASSERT_TRUE(s.err);
  EXPECT_EQ(s.err->code, "com_busy_wait");
  clock += 2001;
  MailStatus later = bridge->Status(false);
  EXPECT_TRUE(later.busy);
  ASSERT_TRUE(later.err);
  EXPECT_EQ(later.err->code, "com_busy_wait");
  auto timedOut = scan.get();  // returns at its time-out while the job still hangs
  sim->release("Sort");
  ASSERT_FALSE(timedOut);
  EXPECT_EQ(timedOut.error().code, "com_timeout");
}

TEST_F(OutlookReadTest, RecentFailsOnlyAsAWhole) {
  sim->failCall("Attachments", com::ComError{.hr = com::kFail}, -1);
  sim->failCall("Sort", com::ComError{.hr = com::kFail}, -1);
  auto got = bridge->Recent("inbox", 30, 0, false);
  ASSERT_TRUE(got);
  EXPECT_EQ(got->size(), 3u);  // unsorted, without attachment names, still read
  EXPECT_TRUE((*got)[0].attach.empty());

  // Outlook closes half-way through the read: no partial list.
  sim->dieAfter(40);
  auto died = bridge->Recent("inbox", 30, 0, false);
  ASSERT_FALSE(died);
  EXPECT_EQ(died.error().code, "com_gone");
  auto again = bridge->Recent("inbox", 30, 0, false);  // started and connected anew
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->size(), 3u);

  sim->close();
  sim->setInstalled(false);
  auto none = bridge->Recent("inbox", 30, 0, false);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "com_notrunning");
}

}  // namespace
}  // namespace brinmar
