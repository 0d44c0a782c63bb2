/*
 * Tests the scan against a fake mailbox that logs its calls and can fail, throw or be held at a
 * gate. The fixture puts that mailbox into a fresh app and sets aside the registered steps and
 * tasks, so each test sees only its own. Background work is joined before its effects are checked,
 * and the cache is read under the app's lock. A good scan makes two bridge calls, inbox then sent,
 * so the call counts tell how many scans really ran.
 */
#include "bridge/scan.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <future>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "bridge/mail_state.h"
#include "bridge/sample_bridge.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/test_app.h"
#include "platform/test_threads.h"

namespace brinmar {
namespace {

using std::chrono::hours;
using std::chrono::minutes;

// A mailbox whose answers and failures the test sets; Recent may be held at a gate.
class FakeBridge : public Bridge {
 public:
  // A scan uses just Recent and Status; the other overrides give a plain failure or an empty
  // answer.
  Result<DraftResult> CreateDraft(const Draft&) override { return fail("unused"); }
  DiagStep Diag(std::string_view) override { return {}; }
  std::vector<std::string> DiagSteps() override { return {}; }
  // The type is qualified because inside this class the bare names Health and Status mean the
  // methods.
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

  // Logs the call before it stops at the gate, so held and failing calls are counted too. The
  // returned id joins folder and round, such as "inbox1", which lets a test tell the mail of one
  // scan from the next.
  Result<std::vector<MailItem>> Recent(std::string_view folder, int days, int max,
                                       bool bodies) override {
    std::unique_lock lock(mu);
    calls.push_back(fmt::format("{} {} {} {}", folder, days, max, bodies));
    entered = true;
    cv.notify_all();
    // Waiting releases `mu`, so the test can read `calls` or open the gate meanwhile.
    cv.wait(lock, [&] { return !gated; });
    if (throws) throw std::runtime_error("bad variant");
    const std::optional<BErr>& e = folder == "inbox" ? inboxErr : sentErr;
    if (e) return std::unexpected(*e);
    return std::vector<MailItem>{MailItem{.id = std::string(folder) + std::to_string(round)}};
  }

  // Returns once a Recent call has begun. `entered` is never reset, so this marks the first call
  // only.
  void waitEntered() {
    std::unique_lock lock(mu);
    cv.wait(lock, [&] { return entered; });
  }
  void open() {
    std::lock_guard lock(mu);
    gated = false;
    cv.notify_all();
  }

  // Guards the fields below while a scan runs. The tests set them without it only when no scan is
  // under way.
  std::mutex mu;
  std::condition_variable cv;
  std::vector<std::string> calls;
  std::optional<BErr> inboxErr, sentErr;
  bool gated = false, entered = false, throws = false;
  int round = 1;
};

class ScanTest : public FreshAppTest {
 protected:
  void SetUp() override {
    FreshAppTest::SetUp();
    mailOf(*a).bridge = bridge;
    mailOf(*a).bmode = a->profile.outlookMode;
    kept = swapScanHooksForTest({});  // the steps the assembly may have added
  }
  void TearDown() override {
    // Comes first, since tasks still running may use the app and the locals a hook captured.
    joinScanTasks();
    (void)swapScanHooksForTest(std::move(kept));
    setAfterScan(nullptr);
    setScanJoinHookForTest(nullptr);
    FreshAppTest::TearDown();
  }
  std::vector<std::string> calls() {
    std::lock_guard lock(bridge->mu);
    return bridge->calls;
  }

  std::shared_ptr<FakeBridge> bridge = std::make_shared<FakeBridge>();
  ScanHooks kept;
};

TEST_F(ScanTest, SuccessFillsTheCacheAndRunsTheAfterScanHook) {
  std::atomic<int> after = 0;
  setAfterScan([&] { after++; });
  a->profile.scanDays = 30;
  a->profile.readBodies = false;
  ASSERT_TRUE(scan(*a));
  joinScanTasks();
  // The profile's scanDays reaches the inbox read alone; sent mail keeps its fixed 60 days.
  // readBodies applies to both.
  EXPECT_EQ(calls(), (std::vector<std::string>{"inbox 30 600 false", "sent 60 200 false"}));
  EXPECT_EQ(after, 1);
  std::lock_guard lock(a->mu);
  EXPECT_EQ(mailOf(*a).cache.gen, 1);
  EXPECT_TRUE(mailOf(*a).cache.scanned);
  EXPECT_FALSE(mailOf(*a).cache.scanning);
  EXPECT_FALSE(mailOf(*a).cache.err);
  EXPECT_EQ(mailOf(*a).cache.at, Time::fromCivil(2026, 5, 8, 6, 0));
  ASSERT_EQ(mailOf(*a).cache.inbox.size(), 1u);
  EXPECT_EQ(mailOf(*a).cache.inbox[0].id, "inbox1");
  EXPECT_EQ(mailOf(*a).cache.sent[0].id, "sent1");
  ASSERT_EQ(mailOf(*a).cache.accounts.size(), 1u);
}

// The steps run in the order added: each reads what the scan read, then its second part runs
// with the cache holding that mail. The first failure is the scan's and the later steps run all
// the same; the tasks start after them. A failed scan runs none.
TEST_F(ScanTest, StepsAfterTheScanInTheirOrder) {
  // The task's line may come from another thread, so the log has its own lock.
  std::mutex mu;
  std::vector<std::string> log;
  const auto note = [&](std::string line) {
    std::lock_guard lock(mu);
    log.push_back(std::move(line));
  };
  ScanHooks hooks;
  // Step 1 succeeds while 2 and 3 fail, which shows both that the first failure wins and that step
  // 3 still runs after it.
  for (int i : {1, 2, 3})
    hooks.steps.push_back([&, i](const ScanRead& r) -> std::function<Status(App&)> {
      note(fmt::format("read {}: {} {}", i, r.inbox.at(0).id, r.sent.at(0).id));
      return [&, i](App& x) -> Status {
        note(fmt::format("apply {}: {} gen {}", i, mailOf(x).cache.inbox.at(0).id,
                         mailOf(x).cache.gen));
        if (i == 1) return {};
        return fail("write_fail", fmt::format("step {}", i));
      };
    });
  hooks.tasks.push_back([&](App&) { note("task"); });
  (void)swapScanHooksForTest(std::move(hooks));

  bridge->round = 2;
  const Status st = scan(*a);
  ASSERT_FALSE(st);
  EXPECT_EQ(st.error().code, "write_fail");
  EXPECT_EQ(st.error().detail, "step 2");
  joinScanTasks();
  const std::vector<std::string> want = {"read 1: inbox2 sent2",
                                         "read 2: inbox2 sent2",
                                         "read 3: inbox2 sent2",
                                         "apply 1: inbox2 gen 1",
                                         "apply 2: inbox2 gen 1",
                                         "apply 3: inbox2 gen 1",
                                         "task"};
  EXPECT_EQ(log, want);
  {
    std::lock_guard lock(a->mu);
    EXPECT_FALSE(mailOf(*a).cache.err);  // the scan itself went well
  }

  // Now the read itself fails, so no step or task may run and the log must stay as it was.
  bridge->inboxErr = BErr{.code = "com_error"};
  EXPECT_FALSE(scan(*a));
  joinScanTasks();
  EXPECT_EQ(log, want);
}

TEST_F(ScanTest, FailuresKeepTheOldMail) {
  ASSERT_TRUE(scan(*a));
  // Any mail taken over from a failing scan would carry ids ending in 2, while the cache must keep
  // "inbox1" and "sent1".
  bridge->round = 2;
  std::atomic<int> after = 0;
  setAfterScan([&] { after++; });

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
    // Moves the clock on so that a failed scan which touched `at` would be noticed.
    setClock(now().add(minutes(5)));
    auto st = scan(*a);
    ASSERT_FALSE(st);
    // Comparing the JSON text covers the whole error, detail and hr included, not just its code.
    EXPECT_EQ(jsonText(Json(st.error())), jsonText(Json(c.want)));
    EXPECT_EQ(calls().size(), c.calls);  // no sent items after a failed inbox
    std::lock_guard lock(a->mu);
    ASSERT_TRUE(mailOf(*a).cache.err);
    EXPECT_EQ(mailOf(*a).cache.err->code, c.want.code);
    EXPECT_EQ(mailOf(*a).cache.inbox[0].id, "inbox1");
    EXPECT_EQ(mailOf(*a).cache.sent[0].id, "sent1");
    EXPECT_TRUE(mailOf(*a).cache.accounts.empty());
    EXPECT_EQ(mailOf(*a).cache.gen, 1);
    EXPECT_EQ(mailOf(*a).cache.at, Time::fromCivil(2026, 5, 8, 6, 0));
  }
  joinScanTasks();
  EXPECT_EQ(after, 0);  // no after-scan hook for a failed scan

  bridge->throws = false;
  bridge->inboxErr = bridge->sentErr = std::nullopt;
  ASSERT_TRUE(scan(*a));
  joinScanTasks();
  EXPECT_EQ(after, 1);
  std::lock_guard lock(a->mu);
  EXPECT_FALSE(mailOf(*a).cache.err);
  // One for the first scan and one for this; the three failures in between did not count.
  EXPECT_EQ(mailOf(*a).cache.gen, 2);
  EXPECT_EQ(mailOf(*a).cache.inbox[0].id, "inbox2");
}

TEST_F(ScanTest, SimultaneousScansReadOnceAndShareTheOutcome) {
  bridge->gated = true;
  bridge->inboxErr = BErr{.code = "com_busy"};
  std::promise<void> joined;
  // set_value may be called only once on a promise, so this also relies on a single scan joining.
  setScanJoinHookForTest([&] { joined.set_value(); });
  auto first = std::async(std::launch::async, [&] { return scan(*a); });
  // The first scan must be inside the bridge, and so hold scanMu, before the second starts;
  // otherwise either could be the one that reads.
  bridge->waitEntered();
  {
    std::lock_guard lock(a->mu);
    EXPECT_TRUE(mailOf(*a).cache.scanning);
  }
  auto second = std::async(std::launch::async, [&] { return scan(*a); });
  joined.get_future().wait();  // the second scan found the first running
  // Opened only after the second scan has found the first. Any earlier, the first could finish and
  // the second would read the mailbox itself.
  bridge->open();
  const auto r1 = first.get(), r2 = second.get();
  ASSERT_FALSE(r1);
  ASSERT_FALSE(r2);
  EXPECT_EQ(r1.error().code, "com_busy");
  EXPECT_EQ(r2.error().code, "com_busy");
  // The failed inbox read is the only call: it stops the sent read, and the joining scan adds
  // none.
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(ScanTest, ScanWaitScansOnlyAStaleCache) {
  // The hour is just an upper limit; the call returns as soon as the scan ends.
  scanWait(*a, minutes(10), hours(1), false);  // never scanned: scans and waits for it
  EXPECT_EQ(calls().size(), 2u);
  setClock(now().add(minutes(9)));
  scanWait(*a, minutes(10), hours(1), false);  // fresh: returns at once
  EXPECT_EQ(calls().size(), 2u);
  scanWait(*a, minutes(10), hours(1), true);
  EXPECT_EQ(calls().size(), 4u);
  // Age counts from the forced scan at minute 9, so it is now 11 minutes, over the limit of 10.
  setClock(now().add(minutes(11)));
  scanWait(*a, minutes(10), hours(1), false);
  EXPECT_EQ(calls().size(), 6u);
  std::lock_guard lock(a->mu);
  EXPECT_EQ(mailOf(*a).cache.gen, 3);
}

TEST_F(ScanTest, WithoutNewThreadsTheTasksRunInPlace) {
  std::atomic<int> after = 0;
  setAfterScan([&] { after++; });
  {
    NoNewThreads guard;
    EXPECT_TRUE(scan(*a));
    // No join is needed here: the hook ran on this thread before scan returned.
    EXPECT_EQ(after, 1);
    scanWait(*a, minutes(10), hours(1), true);
  }
  EXPECT_EQ(after, 2);
  EXPECT_EQ(calls().size(), 4u);
}

TEST_F(ScanTest, ScanWaitGivesUpWhileTheScanRunsOn) {
  bridge->gated = true;
  scanWait(*a, minutes(10), std::chrono::milliseconds(1), true);
  // One millisecond may pass before the background scan even reaches the bridge, so wait for that
  // before looking at the cache.
  bridge->waitEntered();
  {
    std::lock_guard lock(a->mu);
    // The scan is still held in its inbox read, so nothing has been stored.
    EXPECT_EQ(mailOf(*a).cache.gen, 0);
  }
  bridge->open();
  joinScanTasks();
  std::lock_guard lock(a->mu);
  EXPECT_EQ(mailOf(*a).cache.gen, 1);
}

TEST_F(ScanTest, ScansTheSampleMailbox) {
  // At 06:30 UTC the noon report of 06:25 is already due, which makes the sent count 14 and not
  // 13.
  setClock(Time::fromCivil(2026, 3, 10, 6, 30));
  mailOf(*a).bridge = std::make_shared<mockBridge>();
  ASSERT_TRUE(scan(*a));
  std::lock_guard lock(a->mu);
  EXPECT_EQ(mailOf(*a).cache.inbox.size(), 27u);
  EXPECT_EQ(mailOf(*a).cache.sent.size(), 14u);
  ASSERT_EQ(mailOf(*a).cache.accounts.size(), 2u);
  EXPECT_EQ(mailOf(*a).cache.accounts[1].type, "POP3");
  EXPECT_EQ(mailOf(*a).cache.inbox[0].id, "m:inbox:ops-docs");
  EXPECT_FALSE(mailOf(*a).cache.inbox[0].body.empty());
}

}  // namespace
}  // namespace brinmar
