#include "core/scan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "bridge/sample_bridge.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/test_dir.h"
#include "platform/test_threads.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// A mailbox whose answers and failures the test sets; Recent may be held at a gate.
class FakeBridge : public Bridge {
 public:
  Result<DraftResult> CreateDraft(const Draft&) override { return fail("unused"); }
  DiagStep Diag(std::string_view) override { return {}; }
  std::vector<std::string> DiagSteps() override { return {}; }
  Result<brinmar::Health> Health(int) override { return fail("unused"); }
  std::string Name() override { return "fake"; }
  brinmar::Status Open(std::string_view, std::string_view) override { return {}; }
  Result<DraftResult> ReplyAll(std::string_view, std::string_view, std::string_view) override {
    return fail("unused");
  }
  Result<MailItem> Selected() override { return fail("unused"); }
  MailStatus Status(bool) override {
    return MailStatus{.accounts = std::vector<Account>{{.name = "Ship", .smtp = "s@x.example"}}};
  }
  Result<std::vector<std::string>> StripAttachments(std::string_view, std::string_view,
                                                    std::string_view) override {
    return fail("unused");
  }

  Result<std::vector<MailItem>> Recent(std::string_view folder, int days, int max,
                                       bool bodies) override {
    std::unique_lock lock(mu);
    calls.push_back(fmt::format("{} {} {} {}", folder, days, max, bodies));
    entered = true;
    cv.notify_all();
    cv.wait(lock, [&] { return !gated; });
    if (throws) throw std::runtime_error("bad variant");
    const std::optional<BErr>& e = folder == "inbox" ? inboxErr : sentErr;
    if (e) return std::unexpected(*e);
    return std::vector<MailItem>{MailItem{.id = std::string(folder) + std::to_string(round)}};
  }

  void waitEntered() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return entered; });
  }
  void open() {
    std::lock_guard lock(mu);
    gated = false;
    cv.notify_all();
  }

  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> calls;
  std::optional<BErr> inboxErr, sentErr;
  bool gated = false, entered = false, throws = false;
  int round = 1;
};

class ScanTest : public testing::Test {
 protected:
  void SetUp() override {
    resetDataDirForTest((dir.path() / "data").string());
    setClock(Time::fromCivil(2026, 5, 8, 6, 0));
    a = newApp();
    a->bridge = bridge;
    a->bmode = a->profile.outlookMode;
  }
  void TearDown() override {
    joinScanTasks();
    setAfterScan(nullptr);
    setScanJoinHookForTest(nullptr);
    setClock(Time{});
    resetDataDirForTest("");
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(bridge->mu);
    return bridge->calls;
  }

  TestDir dir{"scan"};
  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  std::unique_ptr<App> a;
};

TEST_F(ScanTest, SuccessFillsTheCacheAndRunsTheAfterScanHook) {
  std::atomic<int> after = 0;
  setAfterScan([&] { after++; });
  a->profile.scanDays = 30;
  a->profile.readBodies = false;
  ASSERT_TRUE(scan(*a));
  joinScanTasks();
  EXPECT_EQ(calls(), (std::vector<std::string>{"inbox 30 600 false", "sent 60 200 false"}));
  EXPECT_EQ(after, 1);
  std::lock_guard lock(a->mu);
  EXPECT_EQ(a->cache.gen, 1);
  EXPECT_TRUE(a->cache.scanned);
  EXPECT_FALSE(a->cache.scanning);
  EXPECT_FALSE(a->cache.err);
  EXPECT_EQ(a->cache.at, Time::fromCivil(2026, 5, 8, 6, 0));
  ASSERT_EQ(a->cache.inbox.size(), 1u);
  EXPECT_EQ(a->cache.inbox[0].id, "inbox1");
  EXPECT_EQ(a->cache.sent[0].id, "sent1");
  ASSERT_EQ(a->cache.accounts.size(), 1u);
}

TEST_F(ScanTest, FailuresKeepTheOldMail) {
  ASSERT_TRUE(scan(*a));
  bridge->round = 2;

  struct Case {
    std::string_view name;
    std::optional<BErr> inboxErr, sentErr;
    bool throws;
    BErr want;
    size_t calls;
  };
  const Case cases[] = {
      {"inbox fails",
       BErr{.code = "com_gone", .hr = "0x800706BA"},
       {},
       false,
       BErr{.code = "com_gone", .hr = "0x800706BA"},
       1},
      {"sent fails", {}, BErr{.code = "com_timeout"}, false, BErr{.code = "com_timeout"}, 2},
      {"bridge throws", {}, {}, true, BErr{.code = "com_error", .detail = "bad variant"}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bridge->calls.clear();
    bridge->inboxErr = c.inboxErr;
    bridge->sentErr = c.sentErr;
    bridge->throws = c.throws;
    setClock(now().add(minutes(5)));
    auto st = scan(*a);
    ASSERT_FALSE(st);
    EXPECT_EQ(jsonText(Json(st.error())), jsonText(Json(c.want)));
    EXPECT_EQ(calls().size(), c.calls);  // no sent items after a failed inbox
    std::lock_guard lock(a->mu);
    ASSERT_TRUE(a->cache.err);
    EXPECT_EQ(a->cache.err->code, c.want.code);
    EXPECT_EQ(a->cache.inbox[0].id, "inbox1");
    EXPECT_EQ(a->cache.sent[0].id, "sent1");
    EXPECT_TRUE(a->cache.accounts.empty());
    EXPECT_EQ(a->cache.gen, 1);
    EXPECT_EQ(a->cache.at, Time::fromCivil(2026, 5, 8, 6, 0));
  }

  bridge->throws = false;
  bridge->inboxErr = bridge->sentErr = std::nullopt;
  ASSERT_TRUE(scan(*a));
  std::lock_guard lock(a->mu);
  EXPECT_FALSE(a->cache.err);
  EXPECT_EQ(a->cache.gen, 2);
  EXPECT_EQ(a->cache.inbox[0].id, "inbox2");
}

TEST_F(ScanTest, SimultaneousScansReadOnceAndShareTheOutcome) {
  bridge->gated = true;
  bridge->inboxErr = BErr{.code = "com_busy"};
  std::promise<void> joined;
  setScanJoinHookForTest([&] { joined.set_value(); });
  auto first = std::async(std::launch::async, [&] { return scan(*a); });
  bridge->waitEntered();
  {
    std::lock_guard lock(a->mu);
    EXPECT_TRUE(a->cache.scanning);
  }
  auto second = std::async(std::launch::async, [&] { return scan(*a); });
  joined.get_future().wait();  // the second scan found the first running
  bridge->open();
  const auto r1 = first.get(), r2 = second.get();
  ASSERT_FALSE(r1);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r1.error().code, "com_busy");
  EXPECT_EQ(r2.error().code, "com_busy");
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(ScanTest, ScanWaitScansOnlyAStaleCache) {
  scanWait(*a, minutes(10), hours(1), false);  // never scanned: scans and waits for it
  EXPECT_EQ(calls().size(), 2u);
  setClock(now().add(minutes(9)));
  scanWait(*a, minutes(10), hours(1), false);  // fresh: returns at once
  EXPECT_EQ(calls().size(), 2u);
  scanWait(*a, minutes(10), hours(1), true);
  EXPECT_EQ(calls().size(), 4u);
  setClock(now().add(minutes(11)));
  scanWait(*a, minutes(10), hours(1), false);
  EXPECT_EQ(calls().size(), 6u);
  std::lock_guard lock(a->mu);
  EXPECT_EQ(a->cache.gen, 3);
}

TEST_F(ScanTest, WithoutNewThreadsTheTasksRunInPlace) {
  std::atomic<int> after = 0;
  setAfterScan([&] { after++; });
  {
    NoNewThreads guard;
    EXPECT_TRUE(scan(*a));
    EXPECT_EQ(after, 1);
    scanWait(*a, minutes(10), hours(1), true);
  }
  EXPECT_EQ(after, 2);
  EXPECT_EQ(calls().size(), 4u);
}

TEST_F(ScanTest, ScanWaitGivesUpWhileTheScanRunsOn) {
  bridge->gated = true;
  scanWait(*a, minutes(10), std::chrono::milliseconds(1), true);
  bridge->waitEntered();
  {
    std::lock_guard lock(a->mu);
    EXPECT_EQ(a->cache.gen, 0);
  }
  bridge->open();
  joinScanTasks();
  std::lock_guard lock(a->mu);
  EXPECT_EQ(a->cache.gen, 1);
}

TEST_F(ScanTest, ScansTheSampleMailbox) {
  setClock(Time::fromCivil(2026, 3, 10, 6, 30));
  a->bridge = std::make_shared<mockBridge>();
  ASSERT_TRUE(scan(*a));
  std::lock_guard lock(a->mu);
  EXPECT_EQ(a->cache.inbox.size(), 27u);
  EXPECT_EQ(a->cache.sent.size(), 14u);
  ASSERT_EQ(a->cache.accounts.size(), 2u);
  EXPECT_EQ(a->cache.accounts[1].type, "POP3");
  EXPECT_EQ(a->cache.inbox[0].id, "m:inbox:ops-docs");
  EXPECT_FALSE(a->cache.inbox[0].body.empty());
}

Time may(int day, int hour = 0) { return Time::fromCivil(2026, 5, day, hour, 0); }

PortCall call(std::string id, std::string status, std::optional<Time> eta) {
  return PortCall{.id = std::move(id), .port = "P", .eta = eta, .status = std::move(status)};
}

TEST_F(ScanTest, CurrentPortPrefersArrivedThenEarliestETA) {
  struct Case {
    std::string_view name;
    std::vector<PortCall> ports;
    std::string want;  // empty: none
  };
  const Case cases[] = {
      {"earliest ETA",
       {call("A", "planned", {}), call("B", "planned", may(10)), call("C", "planned", may(8))},
       "C"},
      {"arrived wins",
       {call("A", "planned", {}), call("B", "arrived", may(10)), call("C", "planned", may(8))},
       "B"},
      {"equal ETA keeps the earlier",
       {call("A", "planned", may(9)), call("B", "planned", may(9))},
       "A"},
      {"no ETA never replaces", {call("A", "planned", may(9)), call("B", "planned", {})}, "A"},
      {"departed skipped", {call("A", "departed", may(1)), call("B", "planned", {})}, "B"},
      {"all departed", {call("A", "departed", may(1))}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    a->ports = c.ports;
    const PortCall* got = currentPort(*a);
    EXPECT_EQ(got ? got->id : "", c.want);
  }
}

TEST_F(ScanTest, CurrentETAFallsBackToTheLatestReport) {
  a->reports = {Report{.id = "r1", .type = "arrival", .when = may(7), .eta = may(20)},
                Report{.id = "r2", .type = "noon", .when = may(6), .eta = may(11)},
                Report{.id = "r3", .type = "eta", .when = may(5), .eta = may(12)}};
  a->ports = {call("A", "planned", {})};
  EXPECT_EQ(currentETA(*a), may(11));
  a->ports = {call("A", "planned", may(9))};
  EXPECT_EQ(currentETA(*a), may(9));
  a->reports.clear();
  a->ports.clear();
  EXPECT_FALSE(currentETA(*a));
}

TEST_F(ScanTest, PortRelatedByAgentDomainOrSubject) {
  a->profile.groups = {
      Group{.id = "g1", .kind = "agent", .port = "Elsewhere", .emails = {"ops@agent.example"}},
      Group{.id = "g2", .kind = "agent", .port = "Singapore", .emails = {"sin@local.example"}},
  };
  PortCall c{.port = "Singapore", .agent = "g1"};
  struct Case {
    std::string_view sender, subject;
    bool want;
  };
  const Case cases[] = {
      {"OPS@agent.example", "x", true},      // the call's agent, ignoring case
      {"someone@AGENT.example", "x", true},  // the agent's domain
      {"desk@local.example", "x", true},     // the domain of the port's agent group
      {"a@other.example", "ETA SINGAPORE", true},
      {"a@other.example", "ETA Port Klang", false},
      {"", "x", false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.sender);
    const MailItem m{.subject = std::string(k.subject), .senderAddr = std::string(k.sender)};
    EXPECT_EQ(portRelated(*a, m, &c), k.want);
  }
  EXPECT_FALSE(portRelated(*a, MailItem{.subject = "Singapore"}, nullptr));
}

Report noon(std::string id, std::string to, Time eta) {
  return Report{
      .id = std::move(id), .type = "noon", .when = now(), .fields = {{"to", to}}, .eta = eta};
}

TEST_F(ScanTest, NoonReportsCreateCallsAndFlagETAJumps) {
  a->profile.tz = 360;
  a->profile.groups = {Group{.id = "g-ph", .kind = "agent", .port = "Port Hedland"}};
  addReport(*a, noon("n1", "  port HEDLAND ", may(12, 6)));
  ASSERT_EQ(a->ports.size(), 1u);
  PortCall& c = a->ports[0];
  EXPECT_EQ(c.port, "Port Hedland");
  EXPECT_EQ(c.tz, 480);
  EXPECT_EQ(c.agent, "g-ph");
  EXPECT_EQ(c.status, "planned");
  EXPECT_EQ(c.created, now());
  EXPECT_EQ(c.eta, may(12, 6));
  EXPECT_FALSE(c.etaJump);
  EXPECT_FALSE(c.etaAdvised);

  setClock(now().add(hours(1)));
  addReport(*a, noon("n2", "Port Hedland", may(12, 6).add(minutes(150))));
  ASSERT_EQ(a->ports.size(), 1u);
  ASSERT_TRUE(c.etaJump);
  EXPECT_EQ(jsonText(Json(*c.etaJump)),
            R"({"from":"2026-05-12T06:00:00Z","to":"2026-05-12T08:30:00Z",)"
            R"("at":"2026-05-08T07:00:00Z","report":"n2"})");
  addReport(*a, noon("n3", "Port Hedland", may(12, 7)));
  EXPECT_FALSE(c.etaJump);  // back within 2 hours of the advised ETA
  EXPECT_EQ(c.etaAdvised, may(12, 6));

  addReport(*a, noon("n4", "Port Hedland", may(12, 11)));
  EXPECT_TRUE(c.etaJump);
  addReport(*a, Report{.id = "e1",
                       .type = "eta",
                       .when = now(),
                       .fields = {{"port", "Port Hedland"}, {"hours", "48"}},
                       .eta = may(12, 12)});
  EXPECT_FALSE(c.etaJump);
  EXPECT_EQ(c.etaAdvised, may(12, 12));
  EXPECT_EQ(c.notices, (std::map<std::string, std::string>{{"48", "e1"}}));
  addReport(*a, Report{.id = "e2",
                       .type = "eta",
                       .when = now(),
                       .fields = {{"port", "Port Hedland"}, {"hours", "24"}, {"revised", "1"}},
                       .eta = may(12, 13)});
  EXPECT_EQ(c.notices.size(), 1u);  // a revised notice serves no slot
  EXPECT_EQ(c.eta, may(12, 13));

  // A larger jump allowed by the profile.
  a->profile.etaJumpH = 3;
  addReport(*a, noon("n5", "Port Hedland", may(12, 15)));
  EXPECT_FALSE(c.etaJump);

  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "portcalls.json"));
}

TEST_F(ScanTest, ArrivalAndDepartureMoveTheCalls) {
  a->ports = {call("old", "departed", {}), call("p", "planned", may(9))};
  a->ports[0].port = a->ports[1].port = "Richards Bay";
  addReport(
      *a,
      Report{
          .id = "a1", .type = "arrival", .when = may(9, 2), .fields = {{"port", "richards bay"}}});
  EXPECT_EQ(a->ports[1].status, "arrived");
  EXPECT_EQ(a->ports[1].ata, may(9, 2));
  addReport(*a, Report{.id = "d1",
                       .type = "departure",
                       .when = may(11),
                       .fields = {{"port", "Richards Bay"}, {"nextPort", "singapore"}},
                       .eta = may(25)});
  EXPECT_EQ(a->ports[1].status, "departed");
  EXPECT_EQ(a->ports[1].atd, may(11));
  EXPECT_FALSE(a->ports[0].atd);  // already departed before
  ASSERT_EQ(a->ports.size(), 3u);
  EXPECT_EQ(a->ports[2].port, "Singapore");
  EXPECT_EQ(a->ports[2].eta, may(25));
  EXPECT_EQ(portByName(*a, "Richards Bay", false), nullptr);  // departed calls are not found
  EXPECT_EQ(portByName(*a, "  ", true), nullptr);
  EXPECT_EQ(a->ports.size(), 3u);
}

TEST_F(ScanTest, NoticePlanMarksTheLatestDueSlot) {
  auto statuses = [&](const PortCall& c) {
    std::vector<std::string> out;
    for (const NoticeSlot& s : noticePlan(*a, &c)) out.push_back(s.status);
    return out;
  };
  const Time eta = now().add(hours(30));
  a->ports = {PortCall{.id = "p", .port = "Singapore", .eta = eta, .status = "planned"}};
  EXPECT_EQ(statuses(a->ports[0]),
            (std::vector<std::string>{"missed", "due", "planned", "planned"}));

  setClock(now().add(hours(7)));  // the 24-hour notice is due now
  addReport(*a, Report{.id = "e24",
                       .type = "eta",
                       .created = now(),
                       .when = now(),
                       .fields = {{"port", "Singapore"}, {"hours", "24"}},
                       .eta = eta});
  const PortCall& c = a->ports[0];
  const auto plan = noticePlan(*a, &c);
  EXPECT_EQ(jsonText(Json(plan[2])),
            R"({"hours":24,"at":"2026-05-08T12:00:00Z","status":"sent","report":"e24",)"
            R"("sentAt":"2026-05-08T13:00:00Z"})");
  EXPECT_EQ(jsonText(Json(plan[3])),
            R"({"hours":12,"at":"2026-05-09T00:00:00Z","status":"planned"})");
  setClock(eta.add(-hours(11)));
  EXPECT_EQ(statuses(c), (std::vector<std::string>{"missed", "missed", "sent", "due"}));
  setClock(eta);
  EXPECT_EQ(statuses(c), (std::vector<std::string>{"planned", "planned", "sent", "planned"}));

  PortCall arrived = c;
  arrived.status = "arrived";
  setClock(eta.add(-hours(11)));
  EXPECT_EQ(statuses(arrived), (std::vector<std::string>{"planned", "planned", "sent", "planned"}));
  EXPECT_TRUE(noticePlan(*a, nullptr).empty());
  EXPECT_TRUE(noticePlan(*a, &a->ports.emplace_back()).empty());
}

TEST_F(ScanTest, StatsAndReportsAreCapped) {
  a->stats.assign(kStatsMax, StatEvent{.t = may(1), .kind = "reply", .min = 3});
  a->stats.front().kind = "oldest";
  addStat(*a, "report.noon", 0, 15);
  ASSERT_EQ(a->stats.size(), kStatsMax);
  EXPECT_EQ(a->stats.front().kind, "reply");
  EXPECT_EQ(a->stats.back().kind, "report.noon");
  EXPECT_EQ(a->stats.back().t, now());

  for (size_t i = 0; i < kReportsMax; ++i)
    a->reports.push_back(
        Report{.id = fmt::format("r{}", i), .type = "nor", .when = may(20).add(-minutes(int(i)))});
  addReport(*a, Report{.id = "new", .type = "nor", .when = may(19)});
  ASSERT_EQ(a->reports.size(), kReportsMax);
  EXPECT_EQ(a->reports[0].id, "r0");
  EXPECT_EQ(a->reports.back().id, fmt::format("r{}", kReportsMax - 2));  // the oldest went
  addReport(*a, Report{.id = "tie", .type = "nor", .when = may(20)});
  EXPECT_EQ(a->reports[1].id, "tie");  // after the stored one of the same time
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "stats.json"));
  EXPECT_TRUE(std::filesystem::exists(dir.path() / "data" / "reports.json"));
}

}  // namespace
}  // namespace brinmar
