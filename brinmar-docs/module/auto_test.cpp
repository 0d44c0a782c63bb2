#include "module/auto.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <thread>

#include "app/testbridge.h"
#include "app/testdoc.h"
#include "forms/testzip.h"
#include "module/autocards.h"
#include "platform/log.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;
using std::chrono::hours;
using std::chrono::minutes;
using std::chrono::seconds;

constexpr std::string_view kAgent = "ops@sinagency.example";

// A Word package whose body is the given paragraphs and tables.
std::string wordOf(const std::string& body) {
  return makeDocx(
      R"(<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
      "<w:body>" +
      body + "</w:body></w:document>");
}

std::string para(const std::string& text) {
  return "<w:p><w:r><w:t>" + text + "</w:t></w:r></w:p>";
}

std::string crewTable() {
  auto cell = [](const std::string& t) { return "<w:tc>" + para(t) + "</w:tc>"; };
  std::string rows =
      "<w:tr>" + cell("No.") + cell("Family name") + cell("Given names") + cell("Rank") + "</w:tr>";
  for (int i = 1; i <= 3; ++i)
    rows += "<w:tr>" + cell(std::to_string(i)) + cell("") + cell("") + cell("") + "</w:tr>";
  return "<w:tbl>" + rows + "</w:tbl>";
}

class AutoTest : public DocTest {
 protected:
  void SetUp() override {
    DocTest::SetUp();
    MailSnap snap;
    snap.rest["groups"] = Json::parse(
        R"([{"id":"g-agt","kind":"agent","emails":["Ops@SinAgency.example","sinagent@gmail.com"]}])");
    a.ship.mail = std::move(snap);
    auto b = std::make_unique<FakeBridge>();
    bridge = b.get();
    bridge->stat.running = true;
    bridge->lock = &a.mu;
    a.bridge = std::move(b);
    setLogSink([this](std::string_view m) { logs.emplace_back(m); });
  }
  void TearDown() override {
    setLogSink(nullptr);
    DocTest::TearDown();
  }

  MailItem mail(std::string id, std::string from, std::string subject,
                std::vector<std::string> forms = {"form.docx"}) {
    return MailItem{.id = std::move(id),
                    .subject = std::move(subject),
                    .senderName = "Sender",
                    .senderAddr = std::move(from),
                    .cc = "ops@owner.example",
                    .received = now().add(minutes(-30)),
                    .forms = std::move(forms)};
  }
  std::string seen(const std::string& id) {
    std::lock_guard lock(a.mu);
    auto& s = autoSt(a).seen;
    return s.contains(id) ? s.at(id).result : "";
  }
  Json stored() { return Json::parse(readText(root + "/Data/auto.json")); }

  // Whether every folder the attachments were saved into is a "bkx-auto-" folder, now gone.
  bool autoDirsGone() const {
    for (const std::string& d : bridge->saveDirs)
      if (!fs::path(d).filename().string().starts_with("bkx-auto-") || fs::exists(d)) return false;
    return true;
  }

  FakeBridge* bridge = nullptr;
  std::vector<std::string> logs;
};

TEST_F(AutoTest, StateIsMadeOnFirstUseAndReadsBackItsShape) {
  const Time t0 = now();
  {
    std::lock_guard lock(a.mu);
    autoState& s = autoSt(a);
    EXPECT_TRUE(s.on);
    EXPECT_EQ(s.window, "3d");
    EXPECT_EQ(s.onAt, t0);
  }
  Json j = stored();
  EXPECT_EQ(j["on"], true);
  EXPECT_EQ(j["window"], "3d");
  EXPECT_FALSE(j.contains("lastErr"));

  // An unknown window reads "3d", a zero onAt reads now; a card keeps its members and leaves
  // out the empty ones, docs always written.
  writeText(root + "/Data/auto.json",
            R"({"on":false,"window":"week","onAt":"0001-01-01T00:00:00Z",
                "cards":[{"mailId":"m1","subject":"S","from":"f@x","agent":true,
                          "received":"2025-03-14T08:00:00Z","at":"2025-03-14T09:00:00Z",
                          "batch":"b","docs":[],"status":"new"}],
                "seen":{"m1":{"at":"2025-03-14T09:00:00Z","result":"forms"}}})");
  setClock(t0.add(hours(1)));
  App b;
  autoState& s = autoSt(b);
  EXPECT_FALSE(s.on);
  EXPECT_EQ(s.window, "3d");
  EXPECT_EQ(s.onAt, t0.add(hours(1)));
  ASSERT_EQ(s.cards.size(), 1u);
  EXPECT_TRUE(s.cards[0].agent);
  EXPECT_EQ(s.seen.at("m1").result, "forms");
  Json card = s.cards[0];
  EXPECT_EQ(
      card.dump(),
      R"({"mailId":"m1","subject":"S","from":"f@x","agent":true,"received":"2025-03-14T08:00:00Z","at":"2025-03-14T09:00:00Z","batch":"b","docs":[],"status":"new"})");
  EXPECT_EQ(Json(AutoResult{.checked = 2, .newMail = 1}).dump(),
            R"({"checked":2,"new":1,"skipped":0})");
}

TEST_F(AutoTest, WindowAndSwitching) {
  const Time t = now();
  struct Case {
    std::string window;
    Time onAt;
    Time wantFrom;
    int wantDays;
  } cases[] = {
      {"since", t.add(hours(-10)), t.add(hours(-10)), 1},
      {"3d", t.add(hours(-10)), t.add(hours(-72)), 4},
      {"since", t.add(hours(-100)), t.add(hours(-72)), 4},  // at most three days back
  };
  for (const Case& c : cases) {
    {
      std::lock_guard lock(a.mu);
      autoState& s = autoSt(a);
      s.window = c.window;
      s.onAt = c.onAt;
      EXPECT_EQ(cutoff(s, t), c.wantFrom) << c.window;
    }
    bridge->recentDays.clear();
    (void)autoRun(a, true);
    EXPECT_EQ(bridge->recentDays, std::vector<int>{c.wantDays}) << c.window;
  }

  std::lock_guard lock(a.mu);
  ASSERT_TRUE(setAuto(a, false, "bogus"));
  EXPECT_FALSE(autoSt(a).on);
  EXPECT_EQ(autoSt(a).window, "since");  // others are ignored
  setClock(t.add(hours(2)));
  ASSERT_TRUE(setAuto(a, true, "3d"));
  EXPECT_EQ(autoSt(a).onAt, t.add(hours(2)));
  ASSERT_TRUE(setAuto(a, true, "since"));
  EXPECT_EQ(autoSt(a).onAt, t.add(hours(2)));  // already on: kept
  EXPECT_EQ(stored()["window"], "since");
}

TEST_F(AutoTest, PassesAreSpacedSingleAndOnlyWhenOutlookRuns) {
  EXPECT_EQ(Json(autoRun(a, false)).dump(), R"({"checked":0,"new":0,"skipped":0})");
  ASSERT_EQ(bridge->recentDays.size(), 1u);
  const Time first = now();

  setClock(first.add(seconds(60)));
  (void)autoRun(a, false);
  EXPECT_EQ(bridge->recentDays.size(), 1u);  // the bridge is not touched
  {
    std::lock_guard lock(a.mu);
    EXPECT_EQ(autoSt(a).lastRun, first);
  }
  (void)autoRun(a, true);
  EXPECT_EQ(bridge->recentDays.size(), 2u);
  setClock(first.add(seconds(60 + 90)));
  (void)autoRun(a, false);
  EXPECT_EQ(bridge->recentDays.size(), 3u);

  // A second pass while one lists mails is busy at once.
  std::promise<void> inside, release;
  bridge->onRecent = [&] {
    inside.set_value();
    release.get_future().wait();
  };
  auto running = std::async(std::launch::async, [&] { return autoRun(a, true); });
  inside.get_future().wait();
  EXPECT_EQ(Json(autoRun(a, true)).dump(), R"({"checked":0,"new":0,"skipped":0,"busy":true})");
  release.set_value();
  EXPECT_FALSE(running.get().busy);
  bridge->onRecent = nullptr;

  // Outlook not running: asked again with refresh, then an empty result without listing.
  bridge->stat.running = false;
  bridge->statusRefresh.clear();
  (void)autoRun(a, true);
  EXPECT_EQ(bridge->statusRefresh, (std::vector<bool>{false, true}));
  EXPECT_EQ(bridge->recentDays.size(), 4u);

  // The mode off looks at nothing.
  {
    std::lock_guard lock(a.mu);
    ASSERT_TRUE(setAuto(a, false, ""));
  }
  bridge->statusRefresh.clear();
  (void)autoRun(a, true);
  EXPECT_TRUE(bridge->statusRefresh.empty());
}

TEST_F(AutoTest, ListingErrorIsKeptUntilTheNextListing) {
  bridge->recent = std::unexpected(BErr{"com_denied", "no"});
  EXPECT_EQ(Json(autoRun(a, true)).dump(),
            R"({"checked":0,"new":0,"skipped":0,"err":"com_denied"})");
  EXPECT_EQ(stored()["lastErr"], "com_denied");
  bridge->recent = std::vector<MailItem>{};
  (void)autoRun(a, true);
  EXPECT_FALSE(stored().contains("lastErr"));
}

TEST(AutoRules, MailsThatLookLikeForms) {
  struct Case {
    std::string subject;
    std::vector<std::string> forms;
    bool want;
  } cases[] = {
      {"Hello", {"scan001.pdf"}, false},
      {"Hello", {"crew_list_v2.pdf"}, true},
      {"Hello", {"REPORT.DOCX"}, true},
      {"Hello", {"sheet.xlsm"}, true},
      {"Hello", {"odd.docx/scan.pdf"}, false},
      {"Pre-arrival FAL 5 please", {}, true},
      {"prearrival", {}, true},
      {"Check-list", {}, true},
      {"port   entry", {}, true},
      {"portentry", {}, false},
      {"formal invitation", {}, false},
      {"documentation", {}, false},
      {"Q88 updated", {}, true},
      {"Бланк для капитана", {}, true},
      {"Документация", {}, true},
      {"Судовая  роль", {}, true},
      {"Привет", {}, false},
  };
  for (const Case& c : cases) {
    MailItem m{.subject = c.subject, .forms = c.forms};
    EXPECT_EQ(mailLooksLikeForms(m), c.want)
        << c.subject << " " << (c.forms.empty() ? "" : c.forms[0]);
  }
}

TEST(AutoRules, AgentAddressesShortIDsAndKinds) {
  const std::vector<std::string> set = {"ops@sinagency.example", "sinagency.example",
                                        "sinagent@gmail.com"};
  struct Case {
    std::string addr;
    bool want;
  } cases[] = {
      {" OPS@SinAgency.Example ", true},
      {"desk@sinagency.example", true},
      {"sinagent@gmail.com", true},
      {"other@gmail.com", false},
      {"sinagency.example", true},
      {"", false},
      {"nobody", false},
      {"x@evil.sinagency.example.org", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isAgentAddr(c.addr, set), c.want) << c.addr;

  EXPECT_EQ(shortID("abc"), "b09e74");
  EXPECT_EQ(shortID(""), "5cd9c1");

  Doc d;
  for (std::string k : {"crew", "", "stores", "crew"}) {
    Table t;
    t.kind = k;
    d.tables.push_back(t);
  }
  EXPECT_EQ(docKinds(d), "crew,stores");
  EXPECT_EQ(docKinds(Doc{}), "");
}

TEST_F(AutoTest, DecidesEachMailOnceByAgentAndFormWords) {
  bridge->files = {{"arrival.docx", fixture("arrival_form.docx")}};
  Doc byHand{.id = "hand1", .name = "h.docx", .mail = MailRef{.id = "m-hand"}};
  a.docs["hand1"] = byHand;
  struct Case {
    std::string id, from, subject;
    std::vector<std::string> forms;
    std::string want;  // the seen mark
    bool agent;        // the card's flag, when it has one
  } cases[] = {
      {"m-agent", std::string(kAgent), "Hello", {"scan001.pdf"}, "forms", true},
      {"m-domain", "desk@SinAgency.example", "Hello", {"scan001.pdf"}, "forms", true},
      {"m-other", "someone@else.example", "Hello", {"scan001.pdf"}, "notforms", false},
      {"m-public", "other@gmail.com", "Hello", {"scan001.pdf"}, "notforms", false},
      {"m-words", "someone@else.example", "Hello", {"crew_list_v2.pdf"}, "forms", false},
      {"m-word", "someone@else.example", "Hello", {"Notes.DOCX"}, "forms", false},
      {"m-hand", std::string(kAgent), "Hello", {"h.docx"}, "taken", false},
  };
  std::vector<MailItem> mails;
  for (const Case& c : cases) mails.push_back(mail(c.id, c.from, c.subject, c.forms));
  MailItem old = mail("m-old", std::string(kAgent), "Forms");
  old.received = now().add(hours(-73));
  mails.push_back(old);
  mails.push_back(mail("", std::string(kAgent), "Forms"));
  bridge->recent = mails;

  EXPECT_EQ(Json(autoRun(a, true)).dump(), R"({"checked":7,"new":4,"skipped":2})");
  for (const Case& c : cases) EXPECT_EQ(seen(c.id), c.want) << c.id;
  EXPECT_EQ(seen("m-old"), "");
  {
    std::lock_guard lock(a.mu);
    const auto& cards = autoSt(a).cards;
    ASSERT_EQ(cards.size(), 4u);
    for (const AutoCard& card : cards)
      for (const Case& c : cases)
        if (c.id == card.mailId) {
          EXPECT_EQ(card.agent, c.agent) << c.id;
        }
    EXPECT_EQ(cards[0].batch, "auto-20250314-100000-" + shortID("m-agent"));
    EXPECT_EQ(cards[0].cc, "ops@owner.example");
    EXPECT_EQ(cards[0].status, "new");
    ASSERT_EQ(cards[0].docs.size(), 1u);
    const Doc& d = a.docs.at(cards[0].docs[0]);
    ASSERT_TRUE(d.mail);
    EXPECT_EQ(d.mail->id, "m-agent");
    EXPECT_EQ(d.batch, cards[0].batch);
    ASSERT_FALSE(d.audit.empty());
    EXPECT_EQ(d.audit.back().action, "auto");
    EXPECT_EQ(d.audit.back().note, std::string(kAgent) + " · Hello");
  }
  EXPECT_TRUE(autoDirsGone());
  for (bool free : bridge->lockFree) EXPECT_TRUE(free);
  EXPECT_NE(std::find(logs.begin(), logs.end(), "auto intake: 4 new e-mail(s) with forms"),
            logs.end());

  // Decided mails are passed over before any attachment is touched.
  const size_t saves = bridge->saveDirs.size();
  EXPECT_EQ(Json(autoRun(a, true)).dump(), R"({"checked":7,"new":0,"skipped":0})");
  EXPECT_EQ(bridge->saveDirs.size(), saves);
}

TEST_F(AutoTest, KeepsOnlyDocumentsThatAreForms) {
  struct Case {
    std::string what;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> wantKept, wantSkipped;
  } cases[] = {
      {"one place", {{"one.docx", wordOf(para("Name of ship: ______________"))}}, {}, {"one.docx"}},
      {"one table", {{"crew.docx", wordOf(crewTable())}}, {"crew.docx"}, {}},
      {"form and junk",
       {{"arrival.docx", fixture("arrival_form.docx")}, {"junk.xlsx", "not a workbook"}},
       {"arrival.docx"},
       {"junk.xlsx"}},
  };
  int n = 0;
  for (const Case& c : cases) {
    bridge->files = c.files;
    const std::string id = "m" + std::to_string(n++);
    auto kept = autoTake(a, mail(id, std::string(kAgent), "Forms"));
    ASSERT_TRUE(kept) << c.what;
    EXPECT_EQ(*kept, int(c.wantKept.size())) << c.what;
    std::lock_guard lock(a.mu);
    std::vector<std::string> names;
    for (const Doc* d : docList(a))
      if (d->mail && d->mail->id == id) names.push_back(d->name);
    EXPECT_EQ(names, c.wantKept) << c.what;
    const auto& cards = autoSt(a).cards;
    if (c.wantKept.empty()) {
      EXPECT_TRUE(cards.empty() || cards.back().mailId != id) << c.what;
      EXPECT_FALSE(autoSt(a).seen.contains(id)) << c.what;  // the pass marks it "noforms"
    } else {
      ASSERT_FALSE(cards.empty());
      EXPECT_EQ(cards.back().mailId, id);
      EXPECT_EQ(cards.back().skipped, c.wantSkipped) << c.what;
    }
  }
  EXPECT_TRUE(autoDirsGone());
}

TEST_F(AutoTest, ATakenMailsCardIsStoredWithoutTheLockNeverOverAChangeMeanwhile) {
  bridge->files = {{"arrival.docx", fixture("arrival_form.docx")}};
  std::vector<bool> free;
  setLateSaveHookForTest([&](std::string_view name) {
    if (name != "auto.json") return;
    free.push_back(a.mu.try_lock());
    if (!free.back()) return;
    EXPECT_TRUE(autoDismiss(a, "m1"));  // saved at once, after the card's copy was taken
    a.mu.unlock();
  });
  auto kept = autoTake(a, mail("m1", std::string(kAgent), "Forms"));
  setLateSaveHookForTest(nullptr);
  ASSERT_TRUE(kept && *kept == 1);
  EXPECT_EQ(free, std::vector<bool>{true});
  Json j = stored();
  ASSERT_EQ(j["cards"].size(), 1u);
  EXPECT_EQ(j["cards"][0]["status"], "dismissed");
}

TEST_F(AutoTest, SixtyCardsAtMost) {
  {
    std::lock_guard lock(a.mu);
    for (int i = 0; i < 60; ++i)
      autoSt(a).cards.push_back(AutoCard{.mailId = "m" + std::to_string(i)});
  }
  bridge->files = {{"arrival.docx", fixture("arrival_form.docx")}};
  auto kept = autoTake(a, mail("m60", std::string(kAgent), "Forms"));
  ASSERT_TRUE(kept && *kept == 1);
  Json j = stored();
  ASSERT_EQ(j["cards"].size(), 60u);
  EXPECT_EQ(j["cards"][0]["mailId"], "m1");
  EXPECT_EQ(j["cards"][59]["mailId"], "m60");
}

TEST_F(AutoTest, SaveFailuresMarkErrorOnlyWhenTheyLast) {
  bridge->recent = std::vector<MailItem>{mail("m1", std::string(kAgent), "Forms")};
  struct Step {
    std::string code;
    std::string wantSeen;
    int wantSkipped;
  } steps[] = {
      {"com_busy", "", 0}, {"com_timeout", "", 0}, {"com_gone", "error", 1},  // the third in a row
  };
  for (const Step& s : steps) {
    bridge->saveErr = BErr{s.code, "Outlook is busy"};
    EXPECT_EQ(autoRun(a, true).skipped, s.wantSkipped) << s.code;
    EXPECT_EQ(seen("m1"), s.wantSeen) << s.code;
    // The failures in a row are counted in memory, never in auto.json.
    EXPECT_FALSE(stored()["seen"].contains("m1") && s.wantSeen.empty()) << s.code;
  }
  EXPECT_NE(
      std::find(logs.begin(), logs.end(), "auto intake: e-mail skipped: com_gone: Outlook is busy"),
      logs.end());

  // A lasting error marks it at once.
  bridge->recent = std::vector<MailItem>{mail("m2", std::string(kAgent), "Forms"),
                                         mail("m3", std::string(kAgent), "Forms")};
  bridge->saveErr = BErr{"com_denied", "no"};
  (void)autoRun(a, true);
  EXPECT_EQ(seen("m2"), "error");
  EXPECT_EQ(seen("m3"), "error");
  EXPECT_TRUE(autoDirsGone());
}

}  // namespace
}  // namespace brinmar::docs
