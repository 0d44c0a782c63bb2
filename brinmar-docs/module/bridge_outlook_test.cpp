#include "module/bridge_outlook.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "platform/outlook_sim.h"
#include "platform/test_dir.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using namespace std::chrono_literals;

const Time kNow = Time::fromCivil(2026, 3, 10, 12, 0, 0);

com::Date hoursAgo(int h) { return com::localDate(kNow.add(-std::chrono::hours(h))); }

com::SimItem mail(std::string id, com::Date received, std::vector<std::string> files) {
  com::SimItem it{.entryId = std::move(id),
                  .subject = "Arrival documents",
                  .senderName = "Port Agent",
                  .senderAddr = "agent@port.example",
                  .received = received,
                  .body = "Please fill in."};
  for (auto& f : files) it.attachments.push_back({.fileName = std::move(f), .data = "DATA"});
  return it;
}

com::SimStore store(std::string id, std::vector<com::SimItem> inbox) {
  com::SimStore st{.storeId = id, .displayName = id};
  st.folders[com::kFolderInbox] = {.entryId = id + "/inbox", .name = "Inbox", .items = inbox};
  return st;
}

std::vector<std::string> ids(const std::vector<MailItem>& items) {
  std::vector<std::string> out;
  for (const MailItem& m : items) out.push_back(m.id);
  return out;
}

std::vector<std::string> fileNames(const std::vector<std::string>& paths) {
  std::vector<std::string> out;
  for (const auto& p : paths) out.push_back(fs::path(p).filename().string());
  return out;
}

// A bridge over the simulated Outlook: no sleeps, a fixed clock, the limits asked recorded
// and, when `shortLimits` is set, shrunk to a few milliseconds.
class OutlookBridgeTest : public testing::Test {
 protected:
  void SetUp() override {
    setRetrySleepForTest([](milliseconds) {});
    start(com::SimMailbox{});
  }
  void TearDown() override {
    stop();
    setRetrySleepForTest(nullptr);
  }
  void stop() {
    if (sim) sim->releaseHangs();
    bridge.reset();
    if (sim) sim->uninstall();
  }
  void start(com::SimMailbox box, bool running = true) {
    stop();
    sim = com::OutlookSim::make(std::move(box), running);
    sim->install();
    OutlookHooks h{.sleep = [this](milliseconds d) { sleeps += static_cast<int>(d.count()); },
                   .now = [] { return kNow; },
                   .installed = [this] { return sim->installed(); },
                   .running = [this] { return sim->processRunning(); },
                   .exePath = [this] { return sim->exePath(); },
                   .start = [this](const std::string&) { return sim->launch(); },
                   .runner = {.limit = [this](milliseconds d) {
                     std::lock_guard lock(mu);
                     asked.push_back(d);
                     return shortLimits ? 5ms : d;
                   }}};
    bridge = std::make_unique<comBridge>(std::move(h));
  }
  // Holds the runner with a listing stuck in Outlook's Sort until `sim->release("Sort")`.
  std::future<Result<std::vector<MailItem>>> stuckListing() {
    sim->hang("Sort");
    auto f = std::async(std::launch::async, [this] { return bridge->RecentForms(1, 10); });
    EXPECT_TRUE(sim->waitHanging("Sort"));
    return f;
  }

  std::shared_ptr<com::OutlookSim> sim;
  std::unique_ptr<comBridge> bridge;
  std::atomic<int> sleeps{0};
  std::atomic<bool> shortLimits{false};
  std::mutex mu;
  std::vector<milliseconds> asked;
};

TEST_F(OutlookBridgeTest, ListsEachInboxOnceNewestFirstUntilTheFirstOlderMail) {
  com::SimItem undated = mail("undated", com::kNoneDate, {"crew.xlsx"});
  com::SimItem report = mail("report", hoursAgo(1), {"notice.pdf"});
  report.cls = 46;  // a delivery report, no mail item
  com::SimItem exchange = mail("exchange", hoursAgo(2), {"isps.docx"});
  exchange.senderType = "EX";
  exchange.senderAddr = "/O=PORT/CN=AGENT";
  exchange.senderSmtp = "agent@port.example";
  exchange.unread = true;
  exchange.recipients = {
      {.name = "Master", .address = "master@ship.example"},
      {.name = "Ops", .address = "ops@owner.example", .type = com::kRecipientCc}};
  com::SimItem unresolved = mail("unresolved", hoursAgo(3), {"fal1.pdf"});
  unresolved.senderType = "ex";
  unresolved.senderAddr = "/O=PORT/CN=OPS";
  com::SimItem noForm = mail("noform", hoursAgo(4), {"photo.jpg", "~$crew.xlsx"});
  com::SimItem old = mail("old", hoursAgo(30), {"old.docx"});
  com::SimItem older = mail("older", hoursAgo(50), {"older.docx"});
  com::SimItem other = mail("other", hoursAgo(5), {"stores.xls"});

  com::SimMailbox box;
  // Mixed order: the bridge sorts.
  box.stores.push_back(store("S1", {older, exchange, old, undated, unresolved, report, noForm}));
  box.stores.push_back(com::SimStore{.storeId = "S2", .sharedFrom = "S1"});
  box.stores.push_back(store("S3", {other}));
  start(box);

  auto r = bridge->RecentForms(1, 100);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(ids(*r), (std::vector<std::string>{"undated", "exchange", "unresolved", "other"}));
  EXPECT_EQ(r->at(0).store, "S1");
  EXPECT_TRUE(r->at(0).received.isZero());
  EXPECT_EQ(r->at(1).senderAddr, "agent@port.example");
  EXPECT_EQ(r->at(1).received, kNow.add(-2h));
  EXPECT_TRUE(r->at(1).unread);
  EXPECT_EQ(r->at(1).to, "Master");
  EXPECT_EQ(r->at(1).cc, "Ops");
  EXPECT_FALSE(r->at(0).unread);
  EXPECT_EQ(r->at(2).senderAddr, "/O=PORT/CN=OPS");  // no Exchange user: the entry's address
  EXPECT_EQ(r->at(3).store, "S3");
  EXPECT_EQ(r->at(3).senderName, "Port Agent");
  EXPECT_EQ(r->at(3).subject, "Arrival documents");
  // The scan of S1 ended at "old": "older" was never read.
  const auto calls = sim->calls();
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "ReceivedTime"), 6);

  auto capped = bridge->RecentForms(1, 2);
  ASSERT_TRUE(capped);
  EXPECT_EQ(ids(*capped), (std::vector<std::string>{"undated", "exchange"}));
  auto wide = bridge->RecentForms(3, 100);
  ASSERT_TRUE(wide);
  EXPECT_EQ(wide->size(), 6u);
}

TEST_F(OutlookBridgeTest, FormsAreAttachmentsByValueWithAFormName) {
  std::vector<std::string> names;
  for (int i = 1; i <= 32; ++i) names.push_back("form" + std::to_string(i) + ".pdf");
  com::SimItem many = mail("many", hoursAgo(1), names);
  com::SimItem mixed =
      mail("mixed", hoursAgo(2), {"crew.XLSX", "link.docx", "logo.png", "Crew.xlsx"});
  mixed.attachments[1].type = 4;  // attached by reference
  com::SimMailbox box;
  box.stores.push_back(store("S1", {many, mixed}));
  start(box);
  TestDir dir("olsave");

  auto r = bridge->RecentForms(1, 10);
  ASSERT_TRUE(r) << r.error().text();
  ASSERT_EQ(r->size(), 2u);
  EXPECT_EQ(r->at(0).attach.size(), 30u);
  EXPECT_EQ(r->at(0).forms.size(), 30u);
  EXPECT_EQ(r->at(1).attach,
            (std::vector<std::string>{"crew.XLSX", "link.docx", "logo.png", "Crew.xlsx"}));
  EXPECT_EQ(r->at(1).forms, (std::vector<std::string>{"crew.XLSX", "Crew.xlsx"}));

  auto all = bridge->SaveAttachments("many", "S1", {}, (dir / "all").string());
  ASSERT_TRUE(all) << all.error().text();
  EXPECT_EQ(all->size(), 32u);
  EXPECT_EQ(fs::path(all->back()).filename(), "form32.pdf");
  std::ifstream in(all->front());
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "DATA");

  struct Case {
    std::vector<std::string> names;
    std::vector<std::string> saved;
  } cases[] = {
      {{}, {"crew.XLSX", "Crew.xlsx"}},  // the link is never saved
      {{"Crew.xlsx"}, {"Crew.xlsx"}},    // names compare exactly
      {{"link.docx", "logo.png"}, {}},   // named, but no form attached by value
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path to = dir / ("c" + std::to_string(n++));
    auto saved = bridge->SaveAttachments("mixed", "", c.names, to.string());
    ASSERT_TRUE(saved) << saved.error().text();
    EXPECT_EQ(fileNames(*saved), c.saved);
  }
}

TEST_F(OutlookBridgeTest, SavedNamesAreSafeAndFree) {
  com::SimMailbox box;
  box.stores.push_back(
      store("S1", {mail("m", hoursAgo(1), {"..\\..\\evil.docx", "a.pdf", "a.pdf", "con:x?.doc"})}));
  start(box);
  TestDir dir("olsafe");
  auto saved = bridge->SaveAttachments("m", "S1", {}, dir.path().string());
  ASSERT_TRUE(saved) << saved.error().text();
  ASSERT_EQ(saved->size(), 4u);
  for (const auto& p : *saved) EXPECT_EQ(fs::path(p).parent_path(), dir.path()) << p;
  EXPECT_EQ(fileNames(*saved)[1], "a.pdf");
  EXPECT_EQ(fileNames(*saved)[2], "a (2).pdf");

  auto gone = bridge->SaveAttachments("nope", "S1", {}, dir.path().string());
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, "item_gone");
  EXPECT_EQ(gone.error().hr, "0x8004010F");
  std::ofstream(dir / "file") << "x";
  auto blocked = bridge->SaveAttachments("m", "S1", {}, (dir / "file" / "sub").string());
  ASSERT_FALSE(blocked);
  EXPECT_EQ(blocked.error().code, "write_fail");
}

TEST_F(OutlookBridgeTest, NewDraftIsSavedShownAndBroughtToTheFront) {
  com::SimMailbox box;
  box.stores.push_back(store("S1", {}));
  start(box);
  TestDir dir("oldraft");
  const std::string file = (dir / "crew list.xlsx").string();
  std::ofstream(file) << "XLSX";

  auto r = bridge->CreateDraft({.to = {"a@port.example", "b@port.example"},
                                .cc = {"ops@owner.example"},
                                .subject = "Documents",
                                .body = "Dear Sirs,\nattached.",
                                .attach = {file}});
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->mode, "outlook");
  EXPECT_TRUE(r->inserted);
  EXPECT_FALSE(r->reply);
  const auto drafts = sim->mailbox().stores[0].folders[com::kFolderDrafts].items;
  ASSERT_EQ(drafts.size(), 1u);
  const com::SimItem& d = drafts[0];
  EXPECT_EQ(d.subject, "Documents");
  EXPECT_EQ(d.body, "Dear Sirs,\r\nattached.");
  EXPECT_EQ(d.bodyFormat, 1);
  ASSERT_EQ(d.recipients.size(), 3u);
  EXPECT_EQ(d.recipients[1].address, "b@port.example");
  EXPECT_EQ(d.recipients[2].type, com::kRecipientCc);
  ASSERT_EQ(d.attachments.size(), 1u);
  EXPECT_EQ(d.attachments[0].data, "XLSX");
  EXPECT_EQ(sim->displayed(), std::vector<std::string>{d.entryId});
  EXPECT_EQ(sim->inspectorActivations(), 1);

  auto missing = bridge->CreateDraft({.subject = "x", .attach = {(dir / "gone.pdf").string()}});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "attach_missing");
  EXPECT_EQ(missing.error().detail, "gone.pdf");
  EXPECT_EQ(sim->displayed().size(), 1u);
}

TEST_F(OutlookBridgeTest, ReplyAllPlacesTheTextAsTheReplyAllows) {
  TestDir dir("olreply");
  const std::string file = (dir / "filled.docx").string();
  std::ofstream(file) << "DOCX";
  struct Case {
    const char* name;
    int format;
    std::string html;
    bool refuseWrites;
    bool inserted;
    std::string bodyStarts, htmlHas;
  } cases[] = {
      {"html", 2, "<html><body><p>Hi</p></body></html>", false, true, "",
       "<body><p class=MsoNormal>Line 1</p><p class=MsoNormal>Line 2</p><p "
       "class=MsoNormal>&nbsp;</p><hr>"},
      {"plain", 1, "", false, true, "Line 1\r\nLine 2\r\n\r\n\r\n-----Original", ""},
      {"rich text", 3, "", false, true, "Line 1\r\nLine 2\r\n\r\n", ""},
      {"empty html", 2, "", false, true, "Line 1\rLine 2\r\r", ""},
      {"writes refused", 1, "", true, true, "Line 1\rLine 2\r\r", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    com::SimItem m = mail("m", hoursAgo(1), {"crew.xlsx"});
    m.bodyFormat = c.format;
    m.html = c.html;
    m.recipients = {{.name = "Ops", .address = "ops@owner.example", .type = com::kRecipientCc}};
    com::SimMailbox box;
    box.stores.push_back(store("S1", {m}));
    start(box);
    sim->refuseBodyWrites(c.refuseWrites);

    auto r = bridge->ReplyAll("m", "S1", "Line 1\nLine 2", {file});
    ASSERT_TRUE(r) << r.error().text();
    EXPECT_EQ(r->mode, "outlook");
    EXPECT_TRUE(r->reply);
    EXPECT_EQ(r->inserted, c.inserted);
    const auto drafts = sim->mailbox().stores[0].folders[com::kFolderDrafts].items;
    ASSERT_EQ(drafts.size(), 1u);
    const com::SimItem& reply = drafts[0];
    EXPECT_EQ(reply.subject, "RE: Arrival documents");
    EXPECT_EQ(reply.recipients.size(), 2u);
    EXPECT_TRUE(reply.body.starts_with(c.bodyStarts)) << reply.body;
    EXPECT_NE(reply.html.find(c.htmlHas), std::string::npos) << reply.html;
    ASSERT_EQ(reply.attachments.size(), 1u);
    EXPECT_EQ(sim->displayed(), std::vector<std::string>{reply.entryId});
    EXPECT_EQ(sim->inspectorActivations(), 1);
  }

  auto gone = bridge->ReplyAll("nope", "S1", "x", {});
  ASSERT_FALSE(gone);
  EXPECT_EQ(gone.error().code, "item_gone");
  auto missing = bridge->ReplyAll("m", "S1", "x", {(dir / "gone.docx").string()});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, "attach_missing");
  EXPECT_EQ(sim->displayed().size(), 1u);  // neither shown nor saved
}

TEST_F(OutlookBridgeTest, ConnectingStartsOutlookAndRetriesTheObject) {
  com::SimMailbox box;
  box.stores.push_back(store("S1", {mail("m", hoursAgo(1), {"a.pdf"})}));
  start(box, false);
  sim->startSlowly(3);
  sim->failCall("CreateObject", com::ComError{.hr = com::kServerExecFailure}, 2);
  auto r = bridge->RecentForms(1, 10);
  ASSERT_TRUE(r) << r.error().text();
  EXPECT_EQ(r->size(), 1u);
  // Three looks of 500 ms, 3 s to settle, two failed creations of 3 s each.
  EXPECT_EQ(sleeps.load(), 3 * 500 + 3000 + 2 * 3000);

  start(box);
  sim->setInstalled(false);
  sleeps = 0;
  auto none = bridge->RecentForms(1, 10);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().code, "com_noclass");
  EXPECT_EQ(sleeps.load(), 0);

  start(box);
  sim->failCall("CreateObject", com::ComError{.hr = com::kServerExecFailure}, -1);
  auto exec = bridge->RecentForms(1, 10);
  ASSERT_FALSE(exec);
  EXPECT_EQ(exec.error().code, "com_exec");
  EXPECT_EQ(sleeps.load(), 20 * 3000);
}

TEST_F(OutlookBridgeTest, ReconnectsAfterOutlookWentAway) {
  com::SimMailbox box;
  box.stores.push_back(store("S1", {mail("m", hoursAgo(1), {"a.pdf"})}));
  start(box);
  ASSERT_TRUE(bridge->RecentForms(1, 10));

  // Closed between jobs: the next job finds the kept objects dead and connects anew.
  sim->close();
  auto again = bridge->RecentForms(1, 10);
  ASSERT_TRUE(again) << again.error().text();
  EXPECT_EQ(again->size(), 1u);
  EXPECT_EQ(sim->activations(), 2);

  // Gone during a listing: "com_gone", not a short list; the next job reconnects.
  auto stuck = stuckListing();
  sim->close();
  auto cut = stuck.get();
  ASSERT_FALSE(cut);
  EXPECT_EQ(cut.error().code, "com_gone");
  EXPECT_EQ(cut.error().hr, "0x800706BA");
  auto back = bridge->RecentForms(1, 10);
  ASSERT_TRUE(back) << back.error().text();
  EXPECT_EQ(back->size(), 1u);
  EXPECT_EQ(sim->activations(), 3);
}

TEST_F(OutlookBridgeTest, StatusLooksOnlyWhenAskedAndNeverStartsOutlook) {
  com::SimMailbox box;
  box.stores.push_back(store("S1", {}));
  start(box, false);
  BridgeStatus st = bridge->status(false);  // the first status looks
  EXPECT_EQ(st.mode, "outlook");
  EXPECT_TRUE(st.installed);
  EXPECT_FALSE(st.running);
  EXPECT_FALSE(st.connected);
  EXPECT_FALSE(st.err);
  EXPECT_EQ(sim->activations(), 0);

  start(box);
  st = bridge->status(false);
  EXPECT_TRUE(st.running);
  EXPECT_TRUE(st.connected);
  EXPECT_EQ(st.version, "16.0.0.17928");
  EXPECT_FALSE(st.mock);
  sim->close();
  EXPECT_TRUE(bridge->status(false).connected);  // the stored state
  st = bridge->status(true);
  EXPECT_FALSE(st.running);
  EXPECT_FALSE(st.connected);

  // Behind a long job the status reports the busy runner and leaves Outlook alone.
  start(box);
  auto stuck = stuckListing();
  shortLimits = true;
  sim->clearCalls();
  st = bridge->status(true);
  EXPECT_TRUE(st.running);
  EXPECT_FALSE(st.connected);
  ASSERT_TRUE(st.err);
  EXPECT_EQ(st.err->code, "com_busy_wait");
  EXPECT_TRUE(sim->calls().empty());
  shortLimits = false;
  sim->release("Sort");
  EXPECT_TRUE(stuck.get());
}

TEST_F(OutlookBridgeTest, CloseReleasesTheOutlookObjects) {
  com::SimMailbox box;
  box.stores.push_back(store("S1", {mail("m", hoursAgo(1), {"a.pdf"})}));
  start(box);
  ASSERT_TRUE(bridge->RecentForms(1, 10));
  EXPECT_EQ(sim->liveObjects(), 2);  // the application and its namespace
  {
    std::lock_guard lock(mu);
    asked.clear();
  }
  bridge->close();
  EXPECT_EQ(sim->liveObjects(), 0);
  {
    std::lock_guard lock(mu);
    EXPECT_EQ(asked, std::vector<milliseconds>{3s});
  }
  ASSERT_TRUE(bridge->RecentForms(1, 10));  // the runner stays
  EXPECT_EQ(sim->activations(), 2);

  // Behind a stuck job Close gives up after its limit and leaves the job alone.
  auto stuck = stuckListing();
  shortLimits = true;
  bridge->close();
  shortLimits = false;
  sim->release("Sort");
  EXPECT_TRUE(stuck.get());
  EXPECT_EQ(sim->liveObjects(), 2);
}

}  // namespace
}  // namespace brinmar::docs
