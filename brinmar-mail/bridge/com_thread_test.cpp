/*
 * Checks the failure codes with a table and the hand-over with real threads. The fixture's clock
 * is moved by hand and feeds only busySince and busy(); doJob's deadlines run on the steady clock,
 * so its 20 ms limits pass in real time. Two tests block the COM thread on a promise to fix the
 * order of events. Each threaded test also shows that a further job still runs after the failure.
 */
#include "bridge/com_thread.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <future>
#include <latch>
#include <thread>

namespace brinmar {
namespace {

using namespace std::chrono_literals;
using com::ComError;

// A COM thread with a fake clock.
class ComThreadTest : public ::testing::Test {
 protected:
  // Starts above zero because a busySince of 0 means that no job runs.
  std::atomic<int64_t> clock{1'000'000};
  ComThread com{{.nowMs = [this] { return clock.load(); }}};
};

// The code of a failed job, "" for success.
std::string codeOf(const JobStatus& s) { return s ? "" : classify(s.error()).code; }

TEST(ComClassify, MapsResultCodes) {
  struct Case {
    ComFail in;
    BErr want;
  };
  const auto hrErr = [](uint32_t hr) { return ComError{.hr = hr, .description = "d"}; };
  const auto row = [](std::string code, std::string hr) {
    return BErr{.code = std::move(code), .detail = "d", .hr = std::move(hr)};
  };
  // The codes are written as numbers, so a wrong constant behind codeOf shows up here as well.
  const Case cases[] = {
      {hrErr(0x80004004), row("com_denied", "0x80004004")},
      {hrErr(0x80070005), row("com_denied", "0x80070005")},
      {hrErr(0x80010001), row("com_busy", "0x80010001")},
      {hrErr(0x8001010A), row("com_busy", "0x8001010A")},
      {hrErr(0x80010007), row("com_gone", "0x80010007")},
      {hrErr(0x80010012), row("com_gone", "0x80010012")},
      {hrErr(0x80010108), row("com_gone", "0x80010108")},
      {hrErr(0x800706BA), row("com_gone", "0x800706BA")},
      {hrErr(0x800706BE), row("com_gone", "0x800706BE")},
      {hrErr(0x8004010F), row("item_gone", "0x8004010F")},
      {hrErr(0x80040154), row("com_noclass", "0x80040154")},
      {hrErr(0x800401F3), row("com_noclass", "0x800401F3")},
      {hrErr(0x800401E3), row("com_notrunning", "0x800401E3")},
      {hrErr(0x80080005), row("com_exec", "0x80080005")},
      {hrErr(0x80004005), row("com_error", "0x80004005")},
      {hrErr(0), row("com_error", "")},  // no code: no hr text
      // A raised exception is judged by its own status code...
      {ComError::raised(0x8004010F, "  Not found.  "),
       {.code = "item_gone", .detail = "Not found.", .hr = "0x8004010F"}},
      // ...unless it has none.
      {ComError{.hr = 0x80020009, .description = "<nil>", .excep = com::ExcepInfo{.source = "X"}},
       {.code = "com_error",
        .detail = "code 0, source X, description , help file , help context 0, status 0x00000000",
        .hr = "0x80020009"}},
      // No description at all: the system's message.
      {ComError{.hr = 0x800706BA},
       {.code = "com_gone", .detail = "The RPC server is unavailable.", .hr = "0x800706BA"}},
      // A coded error passes unchanged.
      {BErr{.code = "ol_nosel", .detail = "x"}, {.code = "ol_nosel", .detail = "x"}},
  };
  for (const Case& c : cases) {
    const BErr got = classify(c.in);
    // Names the row in a failure message, which would otherwise give only the loop's line.
    SCOPED_TRACE(got.hr + " " + got.code);
    EXPECT_EQ(got.code, c.want.code);
    EXPECT_EQ(got.detail, c.want.detail);
    EXPECT_EQ(got.hr, c.want.hr);
  }
  EXPECT_TRUE(classify(JobStatus{}).has_value());
}

TEST_F(ComThreadTest, SecondOperationWaitsAndGivesUpWithBusyWait) {
  std::promise<void> release;
  std::latch started(1);
  // doJob blocks its caller until the job ends, so the first job needs a thread of its own.
  std::thread first([&] {
    EXPECT_EQ(codeOf(com.doJob(10s,
                               [&]() -> JobStatus {
                                 started.count_down();
                                 release.get_future().wait();
                                 return {};
                               })),
              "");
  });
  // Without this wait the second job could take the token first and succeed.
  started.wait();
  bool ran = false;
  auto second = com.doJob(20ms, [&]() -> JobStatus {
    ran = true;
    return {};
  });
  ASSERT_FALSE(second);
  const BErr e = classify(second.error());
  EXPECT_EQ(e.code, "com_busy_wait");
  EXPECT_EQ(e.detail, "");
  EXPECT_FALSE(ran);  // nothing reached Outlook
  // Must come before the join: a first job never released would keep its caller waiting for the
  // full 10 s and then give "com_timeout".
  release.set_value();
  first.join();
  EXPECT_EQ(codeOf(com.doJob(10s, [] { return JobStatus{}; })), "");
}

TEST_F(ComThreadTest, TimedOutJobHoldsTheBridgeUntilItEnds) {
  std::promise<void> release;
  std::vector<std::string> order;
  std::mutex orderMu;
  const auto note = [&](std::string s) {
    std::lock_guard lock(orderMu);
    order.push_back(std::move(s));
  };
  // The job blocks past its 20 ms, so doJob returns while the job still runs and holds the token.
  auto r = com.doJob(20ms, [&]() -> JobStatus {
    release.get_future().wait();
    note("first ends");
    return {};
  });
  ASSERT_FALSE(r);
  EXPECT_EQ(classify(r.error()).code, "com_timeout");
  EXPECT_FALSE(com.busy());  // running, but not yet for 2 s
  // busy() needs more than 2000 ms: at exactly 2000 it would still be false, at 2001 it turns
  // true.
  clock += 2001;
  EXPECT_TRUE(com.busy());

  std::latch waiting(1);
  std::thread next([&] {
    // Counted down before doJob is called, so it only shows that the thread is up. The order
    // checked below holds either way, as the first job keeps the token until `release` is set.
    waiting.count_down();
    EXPECT_EQ(codeOf(com.doJob(10s,
                               [&]() -> JobStatus {
                                 note("next runs");
                                 return {};
                               })),
              "");
  });
  waiting.wait();
  // A waiting caller does not touch busySince, which is set only once the token is taken, so the
  // age is still that of the first job.
  EXPECT_TRUE(com.busy());
  release.set_value();
  next.join();
  EXPECT_THAT(order, ::testing::ElementsAre("first ends", "next runs"));
  // The wrapper clears busySince before it stores the result, so the value is settled once the
  // caller has returned.
  EXPECT_FALSE(com.busy());
  EXPECT_EQ(com.busySince.load(), 0);
}

TEST_F(ComThreadTest, ThrowingJobIsAPanicAndTheBridgeStaysUsable) {
  // The wrapper catches the exception on the COM thread; one that escaped the thread's function
  // would end the whole process.
  auto r = com.doJob(10s, []() -> JobStatus { throw std::runtime_error("index 3 of 2"); });
  ASSERT_FALSE(r);
  const BErr e = classify(r.error());
  EXPECT_EQ(e.code, "com_error");
  EXPECT_EQ(e.detail, "panic: index 3 of 2");
  // Succeeds only if the throwing job gave the token back and left the loop running.
  EXPECT_EQ(codeOf(com.doJob(10s, [] { return JobStatus{}; })), "");
}

}  // namespace
}  // namespace brinmar
