/*
 * Starts real server processes through `laiG.proc` and checks their arguments, the record file,
 * failed starts, idle reaping and the clean-up after an earlier run. The started test program is
 * steered by the `LAI_CORE_*` variables, and `coreRun` gives back what it noted about its own
 * start. Process ends are observed by polling /proc or the shared `dead` flag. Idle times are
 * tested with a replaced clock, so no test waits for minutes.
 */
#include <gtest/gtest.h>
#include <signal.h>

#include <thread>

#include "lai/lai_test_util.h"
#include "platform/net_post.h"
#include "platform/process.h"

namespace brinmar {
namespace {

using namespace std::chrono_literals;

class LaiProc : public LaiTest {
 protected:
  void SetUp() override {
    LaiTest::SetUp();
    installFiles();
  }
  Result<laiProc> start(const std::string& kind) { return laiG.proc(laiCtx{}, kind); }
  // The process ids the engine folder records as started.
  std::vector<int> recorded() {
    // A missing record file gives an empty list.
    std::vector<int> out;
    auto t = readFile(laiDir() + "/servers.json");
    if (!t) return out;
    for (const Json& r : Json::parse(*t, nullptr, false)) out.push_back(r.value("pid", 0));
    return out;
  }
  // A killed process keeps its /proc entry as a zombie, state Z, until its parent waits for it;
  // that counts as gone here.
  static bool alive(int pid) {
    auto st = readFile("/proc/" + std::to_string(pid) + "/stat");
    return st && st->find(") Z") == std::string::npos;
  }
  static void untilGone(int pid) {
    while (alive(pid)) std::this_thread::yield();
  }
};

TEST(LaiThreads, LeavesTheComputerSomeCores) {
  // From 8 processors up two are left free, from 5 to 7 one, and below that none; the cases sit on
  // both sides of each step.
  const std::pair<int, int> cases[] = {{16, 14}, {8, 6}, {7, 6}, {5, 4}, {4, 4}, {1, 1}};
  for (auto [n, want] : cases) EXPECT_EQ(laiThreads(n), want) << n;
}

TEST_F(LaiProc, StartsEachKindWithItsArgumentsAndARunKey) {
  auto b = start("b");
  ASSERT_TRUE(b) << b.error().text();
  const std::string p = std::to_string(b->port), t = std::to_string(laiThreads(cpuInfo().cpus));
  const Json want = {"-m",
                     laiDir() + "/bxx-b.bin",
                     "--embedding",
                     "--pooling",
                     "last",
                     "-c",
                     "2048",
                     "-b",
                     "2048",
                     "-ub",
                     "2048",
                     "--host",
                     "127.0.0.1",
                     "--port",
                     p,
                     "-t",
                     t,
                     "--no-webui",
                     "-np",
                     "1",
                     "--log-disable",
                     "--api-key",
                     laiG.key};
  EXPECT_EQ(coreRun("b")["args"], want);
  // 24 random bytes written as hex give 48 characters.
  EXPECT_EQ(laiG.key.size(), 48u);

  auto a = start("a");
  ASSERT_TRUE(a) << a.error().text();
  const Json args = coreRun("a")["args"];
  // Seven arguments of its own and the twelve that both kinds share.
  ASSERT_EQ(args.size(), 19u);
  EXPECT_EQ(Json(std::vector<Json>(args.begin(), args.begin() + 7)),
            Json({"-m", laiDir() + "/bxx-a.bin", "-c", "6144", "--jinja", "--temp", "0.2"}));

  // A running kind is handed out again; both are recorded in the engine folder.
  EXPECT_EQ(start("b")->pid, b->pid);
  auto rec = recorded();
  std::sort(rec.begin(), rec.end());
  std::vector<int> both = {a->pid, b->pid};
  std::sort(both.begin(), both.end());
  EXPECT_EQ(rec, both);

  // Only /health answers without the run's key.
  NetReq req{.url = "http://127.0.0.1:" + p + "/v1/embeddings", .body = R"({"input":["x"]})"};
  EXPECT_EQ(httpSend(req)->status, 401);
  req.headers = {{"Authorization", "Bearer " + laiG.key}};
  EXPECT_EQ(httpSend(req)->status, 200);
}

TEST_F(LaiProc, FailedStartsNameTheirCause) {
  env.set("LAI_CORE_EXIT", "1");
  // The thread waiting on the process sets `dead`, and the start loop sees it at its next 20 ms
  // check instead of running to the limit.
  EXPECT_EQ(start("b").error().text(), "lai_start: exited");

  env.set("LAI_CORE_EXIT", nullptr);
  env.set("LAI_CORE_HANG", "1");
  // The limit is looked at only after a 400 ms round and a failed health check, so the start ends
  // somewhat later than 1 s.
  laiG.startLimit = 1s;
  EXPECT_EQ(start("b").error().text(), "lai_start: timeout");
  const int pid = coreRun("b").value("pid", 0);
  untilGone(pid);
  // A server enters `procs` only after it has answered /health, so a failed start leaves no entry
  // behind.
  EXPECT_TRUE(laiG.procs.empty());

  std::filesystem::remove(enginePath("a"));
  // The check for installed files comes before any process is started.
  EXPECT_EQ(start("a").error().code, "lai_none");
}

TEST_F(LaiProc, ACancelledCallerEndsTheHalfStartedServer) {
  env.set("LAI_CORE_HANG", "1");
  std::stop_source stop;
  // The stop is requested only once the program has noted its start, so there is a process to end
  // and not merely a call to refuse.
  std::thread watcher([&] {
    while (coreRun("b").is_null()) std::this_thread::yield();
    stop.request_stop();
  });
  auto r = laiG.proc(laiCtx{stop.get_token()}, "b");
  watcher.join();
  EXPECT_EQ(r.error().code, "lai_cancel");
  untilGone(coreRun("b").value("pid", 0));
}

TEST_F(LaiProc, ACrashedServerIsReplacedAtNextUse) {
  auto first = start("b");
  // `dead` is shared between this copy and the entry in `procs`. The next start must wait for it,
  // as until then `proc` would hand out the killed server again.
  ASSERT_TRUE(first);
  ::kill(first->pid, SIGKILL);
  while (!first->dead->load()) std::this_thread::yield();
  auto second = start("b");
  ASSERT_TRUE(second) << second.error().text();
  EXPECT_NE(second->pid, first->pid);
}

TEST_F(LaiProc, TheReaperEndsIdleServersButNotBusyOnes) {
  auto t = std::chrono::steady_clock::now();
  // `proc` stamps `last` with this clock as well, so idle times are exact sums of the steps below.
  laiG.now = [&t] { return t; };
  ASSERT_TRUE(start("a"));
  ASSERT_TRUE(start("b"));
  auto has = [](const char* kind) {
    std::lock_guard lock(laiG.mu);
    return laiG.procs.contains(kind);
  };
  t += 120s;
  laiG.reapOnce();
  EXPECT_TRUE(has("b"));  // exactly the limit stays
  t += 1s;
  {
    std::lock_guard lock(laiG.mu);
    laiG.ixRun = true;
  }
  laiG.reapOnce();
  EXPECT_TRUE(has("b"));  // never during a pass
  {
    std::lock_guard lock(laiG.mu);
    laiG.ixRun = false;
    auto job = std::make_shared<laiJob>();
    // The clock stands at 121 s after the start, so the question begins at 591 s.
    job->started = t + 470s;
    laiG.jobs["j"] = job;
    laiG.jobLast = "j";
  }
  laiG.reapOnce();
  EXPECT_FALSE(has("b"));
  t += 480s;  // a idle 601 s, but its question is 10 s old
  laiG.reapOnce();
  EXPECT_TRUE(has("a"));
  // The clock is now at 1191 s: the question is exactly 600 s old and `a` has been idle for far
  // longer than its limit.
  t += 590s;  // the question is past 600 s: no longer counted
  laiG.reapOnce();
  EXPECT_FALSE(has("a"));
}

TEST_F(LaiProc, TheFirstStartEndsOnlyServersRecordedByAnEarlierRun) {
  // Two processes of the same executable: one recorded as ours, one another program's.
  auto ours = spawnProcess({"sleep", "300"});
  auto theirs = spawnProcess({"sleep", "300"});
  ASSERT_TRUE(ours && theirs);
  reapInBackground(*ours);
  reapInBackground(*theirs);
  auto stat = [](int pid) {
    std::string s = *readFile("/proc/" + std::to_string(pid) + "/stat");
    std::string_view rest = std::string_view(s).substr(s.rfind(')') + 2);
    // Counting starts at field 3, after the last ')', because the program name may itself hold
    // spaces or brackets; 19 steps lead to field 22.
    for (int f = 3; f < 22; f++) rest.remove_prefix(rest.find(' ') + 1);
    return std::stoull(std::string(rest.substr(0, rest.find(' '))));
  };
  const std::string exe = std::filesystem::read_symlink("/proc/" + std::to_string(*ours) + "/exe");
  // The second record has the right process id and executable but a start time one tick off, as
  // when a process id has been reused.
  Json rec = Json::array({Json{{"pid", *ours}, {"start", stat(*ours)}, {"exe", exe}},
                          Json{{"pid", *theirs}, {"start", stat(*theirs) + 1}, {"exe", exe}}});
  // The file must be in place before the first start, which reads it once and then overwrites it
  // with this run's servers.
  put(laiDir() + "/servers.json", rec.dump());
  ASSERT_TRUE(start("b"));
  untilGone(*ours);
  EXPECT_TRUE(alive(*theirs));
  ::kill(*theirs, SIGKILL);
}

}  // namespace
}  // namespace brinmar
