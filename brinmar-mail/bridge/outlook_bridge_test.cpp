#include "bridge/outlook_bridge.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/outlook_sim.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;
using com::ComError;
using com::Variant;

com::SimMailbox mailbox() {
  com::SimMailbox box;
  com::SimStore st{.storeId = "S1", .displayName = "Mailbox"};
  st.folders[com::kFolderInbox] = {.entryId = "F-IN", .name = "Inbox"};
  st.folders[com::kFolderInbox].items.push_back(
      {.entryId = "m1", .subject = "Noon", .received = {2026, 3, 2, 9, 30, 15}, .unread = true});
  box.stores.push_back(std::move(st));
  return box;
}

// A bridge on the simulated Outlook with a fake sleeper and a fake clock.
class ComBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim = com::OutlookSim::make(mailbox());
    createFails = 0;
    takeSleeps();
    ComHooks h;
    h.sleep = [this](std::chrono::milliseconds d) {
      std::lock_guard lock(mu);
      sleeps.push_back(d.count());
    };
    h.nowMs = [this] { return clock.load(); };
    h.outlookRunning = [this] { return sim->processRunning(); };
    h.outlookExePath = [this] { return sim->exePath(); };
    h.startProgram = [this](const std::string&) { return sim->launch(); };
    h.createObject = [this](std::string_view) -> std::expected<com::DispatchPtr, ComError> {
      if (createFails > 0) {
        --createFails;
        return std::unexpected(ComError{.hr = createHr});
      }
      return sim->activate();
    };
    h.localOffsetMin = [] { return 360; };
    bridge = std::make_unique<comBridge>(std::move(h));
  }
  void TearDown() override {
    sim->releaseHangs();
    bridge.reset();
  }

  std::vector<int64_t> takeSleeps() {
    std::lock_guard lock(mu);
    return std::exchange(sleeps, {});
  }

  std::shared_ptr<com::OutlookSim> sim;
  std::unique_ptr<comBridge> bridge;
  std::atomic<int64_t> clock{1'000'000};
  std::mutex mu;
  std::vector<int64_t> sleeps;
  int createFails = 0;
  com::HRESULT createHr = 0;
};

// The code of a failed job, "" for success.
std::string codeOf(const JobStatus& s) { return s ? "" : classify(s.error()).code; }

TEST_F(ComBridgeTest, RetriesRejectedCallsSixTimes) {
  struct Case {
    int rejects;
    com::HRESULT hr;
    std::string want;
    std::vector<int64_t> sleeps;
  };
  const Case cases[] = {
      {0, com::kRetryLater, "", {}},
      {2, com::kRetryLater, "", {250, 500}},
      {5, com::kCallRejected, "", {250, 500, 750, 1000, 1250}},
      {6, com::kRetryLater, "com_busy", {250, 500, 750, 1000, 1250, 1500}},  // 5.25 s in all
      {1, com::kServerUnavailable, "com_gone", {}},  // other failures end at once
  };
  ASSERT_EQ(codeOf(bridge->doJob(10s, [this] { return bridge->ensure(false); })), "");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rejects);
    takeSleeps();
    sim->rejectNext(c.rejects, c.hr);
    std::string version;
    auto r = bridge->doJob(10s, [&]() -> JobStatus {
      auto v = bridge->get(bridge->app, "Version");
      if (!v) return std::unexpected(v.error());
      version = *v->str();
      return {};
    });
    EXPECT_EQ(codeOf(r), c.want);
    EXPECT_EQ(takeSleeps(), c.sleeps);
    if (c.want.empty()) {
      EXPECT_EQ(version, "16.0.0.17928");
    }
    sim->rejectNext(0);
  }
}

TEST_F(ComBridgeTest, EnsureConnectsAndStartsOutlook) {
  struct Case {
    std::string name;
    std::function<void()> setup;
    bool start;
    std::string want;
    std::vector<int64_t> sleeps;
    int activations;
  };
  const Case cases[] = {
      {"running", [] {}, false, "", {}, 1},
      {"closed, no start", [&] { sim->close(); }, false, "com_notrunning", {}, 0},
      {"closed, not installed",
       [&] {
         sim->close();
         sim->setInstalled(false);
       },
       true,
       "com_notrunning",
       {},
       0},
      {"closed, slow start",
       [&] {
         sim->close();
         sim->startSlowly(3);
       },
       true,
       "",
       {500, 500, 500, 500, 3000},
       1},
      {"class not registered",
       [&] {
         createFails = 5;
         createHr = com::kClassNotReg;
       },
       false,
       "com_noclass",
       {},
       0},  // at once, without waiting
      {"server busy starting",
       [&] {
         createFails = 2;
         createHr = com::kServerExecFailure;
       },
       false,
       "",
       {3000, 3000},
       1},
      {"never creatable",
       [&] {
         createFails = 20;
         createHr = com::kServerExecFailure;
       },
       false, "com_exec", std::vector<int64_t>(20, 3000), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    c.setup();
    EXPECT_EQ(codeOf(bridge->doJob(10s, [&] { return bridge->ensure(c.start); })), c.want);
    EXPECT_EQ(takeSleeps(), c.sleeps);
    EXPECT_EQ(sim->activations(), c.activations);
  }
}

TEST_F(ComBridgeTest, GoneOutlookIsDroppedAndReconnected) {
  ASSERT_EQ(codeOf(bridge->doJob(10s, [this] { return bridge->ensure(true); })), "");
  sim->dieAfter(1);  // Outlook closes during the next job
  auto r = bridge->doJob(10s, [this]() -> JobStatus {
    if (auto e = bridge->ensure(true); !e) return e;
    auto ns = bridge->get(bridge->app, "GetNamespace", {Variant("MAPI")});
    if (!ns) return std::unexpected(ns.error());
    return {};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(classify(r.error()).code, "com_gone");
  EXPECT_EQ(classify(r.error()).hr, "0x800706BA");
  auto again = bridge->doJob(10s, [this]() -> JobStatus {
    EXPECT_FALSE(bridge->app);  // the connection was dropped with the failed job
    return bridge->ensure(true);
  });
  EXPECT_EQ(codeOf(again), "");
  EXPECT_EQ(sim->activations(), 2);
}

TEST_F(ComBridgeTest, EnsureLogsOnAndReconnectsAStaleConnection) {
  // A profile not logged on yet: the inbox probe fails and Logon follows.
  sim->failCall("GetDefaultFolder", ComError{.hr = com::kNotFound});
  ASSERT_EQ(codeOf(bridge->doJob(10s, [this] { return bridge->ensure(false); })), "");
  EXPECT_THAT(sim->calls(), ::testing::Contains("Logon"));
  // Outlook was closed and started again between jobs: the old objects answer
  // nothing, so the connection is made anew.
  sim->close();
  ASSERT_TRUE(sim->launch());
  sim->clearCalls();
  ASSERT_EQ(codeOf(bridge->doJob(10s, [this] { return bridge->ensure(false); })), "");
  EXPECT_EQ(sim->activations(), 2);
  EXPECT_THAT(sim->calls(), ::testing::Not(::testing::Contains("Logon")));
}

TEST_F(ComBridgeTest, StartOutlastingTheTimeOutConnectsForTheNextOperation) {
  sim->close();
  sim->hang("CreateObject");  // Outlook takes its time to come up
  auto r = bridge->doJob(20ms, [this] { return bridge->ensure(true); });
  EXPECT_EQ(codeOf(r), "com_timeout");
  ASSERT_TRUE(sim->waitHanging("CreateObject"));
  sim->release("CreateObject");
  std::string version;
  auto next = bridge->doJob(10s, [&]() -> JobStatus {
    if (auto e = bridge->ensure(false); !e) return e;
    version = bridge->getStr(bridge->app, "Version");
    return {};
  });
  EXPECT_EQ(codeOf(next), "");
  EXPECT_EQ(version, "16.0.0.17928");
  EXPECT_EQ(sim->activations(), 1);
}

TEST_F(ComBridgeTest, TypedAccessorsNeverFailAndDatesKeepTheirFields) {
  auto r = bridge->doJob(10s, [this]() -> JobStatus {
    if (auto e = bridge->ensure(false); !e) return e;
    auto item = bridge->callObj(bridge->ns, "GetItemFromID", {Variant("m1")});
    if (!item) return std::unexpected(item.error());
    const auto& m = *item;
    EXPECT_EQ(bridge->getStr(m, "Class"), "43");
    EXPECT_EQ(bridge->getStr(m, "UnRead"), "true");
    EXPECT_EQ(bridge->getStr(m, "NoSuch"), "");
    EXPECT_EQ(bridge->getInt(m, "Importance"), 1);
    EXPECT_EQ(bridge->getInt(m, "UnRead"), 1);
    EXPECT_EQ(bridge->getInt(m, "Subject"), 0);
    EXPECT_TRUE(bridge->getBool(m, "UnRead"));
    EXPECT_FALSE(bridge->getBool(m, "Class"));
    auto t = bridge->getTime(m, "ReceivedTime");
    EXPECT_TRUE(t && formatRFC3339(*t) == "2026-03-02T09:30:15+06:00");
    auto none = bridge->getTime(m, "SentOn");  // Outlook's "none" date
    EXPECT_TRUE(none && none->isZero());
    auto bad = bridge->getTime(m, "Subject");
    EXPECT_TRUE(!bad && classify(bad.error()).detail == "not a date: Subject");
    auto notObj = bridge->getObj(m, "Subject");
    EXPECT_TRUE(!notObj && classify(notObj.error()).detail == "not an object");
    auto nil = bridge->get(nullptr, "Subject");
    EXPECT_TRUE(!nil && classify(nil.error()).detail == "nil object: Subject");
    auto gone = bridge->callObj(bridge->ns, "GetItemFromID", {Variant("deleted")});
    EXPECT_TRUE(!gone && classify(gone.error()).code == "item_gone");
    return {};
  });
  EXPECT_EQ(codeOf(r), "");
}

}  // namespace
}  // namespace brinmar
