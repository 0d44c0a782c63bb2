#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <filesystem>
#include <thread>

#include "platform/paths.h"
#include "platform/test_dir.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// This test program started again as a child of a test, by BRINMAR_TEST_CHILD:
// "guarded"/"tied": starts a long helper (guarded, or plain and then tied), prints its id and
// waits to be killed; "idle": waits to be killed; "killself": ends every process of its own
// image and prints how many.
const bool childMode = [] {
  const char* env = std::getenv("BRINMAR_TEST_CHILD");
  if (!env) return false;
  const std::string_view mode = env;
  std::string line;
  if (mode == "guarded" || mode == "tied") {
    auto pid = spawnProcess({"sleep", "60"}, {.guarded = mode == "guarded"});
    if (!pid) ::_exit(2);
    if (mode == "tied") helperGuard(*pid);
    line = std::to_string(*pid) + "\n";
  } else if (mode == "killself") {
    line = std::to_string(killImage(exePath())) + "\n";
  }
  if (!line.empty() && ::write(1, line.data(), line.size()) != ssize_t(line.size())) ::_exit(3);
  if (mode == "killself") ::_exit(0);
  for (;;) ::pause();
}();

// Starts this test program in a child mode and returns its id and first output line.
std::pair<int, std::string> startChild(const std::string& exe, const char* mode) {
  int fds[2];
  if (::pipe(fds) != 0) return {-1, ""};
  auto pid = spawnProcess({exe}, {.env = envWith("BRINMAR_TEST_CHILD", mode), .out = fds[1]});
  ::close(fds[1]);
  std::string line;
  char c;
  while (pid && ::read(fds[0], &c, 1) == 1 && c != '\n') line += c;
  ::close(fds[0]);
  return {pid ? *pid : -1, line};
}

// A copy of sleep under a name and folder of its own, so nothing else matches it.
fs::path sleeperCopy(const TestDir& dir, const std::string& name) {
  const fs::path p = dir / name;
  fs::copy_file("/bin/sleep", p);
  fs::permissions(p, fs::perms::owner_all);
  return p;
}

TEST(SpawnProcess, PassesArgumentsVerbatimAndReportsFailures) {
  auto out = runOutput({"printf", "%s|", "a b", "$(id)", "; rm -rf x", "'\"", ""}, 1024);
  ASSERT_TRUE(out.has_value()) << out.error().text();
  EXPECT_EQ(*out, "a b|$(id)|; rm -rf x|'\"||");

  auto env = runOutput({"printenv", "BRINMAR_PROBE"}, 1024);
  EXPECT_FALSE(env.has_value());  // not set here: printenv exits 1
  EXPECT_EQ(env.error().detail, "exit status 1");

  auto missing = spawnProcess({"brinmar-no-such-program"});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "spawn_fail");

  // A descriptor of ours left open across exec is not inherited.
  const int raw = ::open("/dev/null", O_RDONLY);
  const int leak = ::dup2(raw, 100);
  auto fds = runOutput({"ls", "/proc/self/fd"}, 4096);
  ::close(leak);
  ::close(raw);
  ASSERT_TRUE(fds.has_value());
  EXPECT_EQ(fds->find("100"), std::string::npos) << *fds;

  auto slow = runOutput({"sleep", "5"}, 16, std::chrono::milliseconds(20));
  ASSERT_FALSE(slow.has_value());
  EXPECT_EQ(slow.error().code, "proc_timeout");
}

TEST(SpawnProcess, EnvironmentAndWaiting) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto pid = spawnProcess({"printenv", "BRINMAR_PROBE"},
                          {.env = envWith("BRINMAR_PROBE", "v=1 $x"), .out = fds[1]});
  ::close(fds[1]);
  ASSERT_TRUE(pid.has_value());
  char buf[64];
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "v=1 $x\n");
  EXPECT_EQ(waitProcess(*pid).value_or(-1), 0);

  auto sleeper = spawnProcess({"sleep", "30"});
  ASSERT_TRUE(sleeper.has_value());
  auto early = waitProcess(*sleeper, std::chrono::milliseconds(1));
  ASSERT_FALSE(early.has_value());
  EXPECT_EQ(early.error().code, "proc_timeout");
  ::kill(*sleeper, SIGKILL);
  EXPECT_EQ(waitProcess(*sleeper).value_or(-1), 128 + SIGKILL);
}

TEST(SpawnProcess, GuardedStartsKeepArgumentsAndOutliveTheStartingThread) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto printed =
      spawnProcess({"printenv", "BRINMAR_PROBE"},
                   {.env = envWith("BRINMAR_PROBE", "a b;$(c)"), .out = fds[1], .guarded = true});
  ::close(fds[1]);
  ASSERT_TRUE(printed.has_value()) << printed.error().text();
  char buf[64];
  const ssize_t n = ::read(fds[0], buf, sizeof buf);
  ::close(fds[0]);
  EXPECT_EQ(std::string(buf, size_t(std::max<ssize_t>(n, 0))), "a b;$(c)\n");
  EXPECT_EQ(waitProcess(*printed).value_or(-1), 0);

  auto missing = spawnProcess({"brinmar-no-such-program"}, {.guarded = true});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().code, "spawn_fail");
  auto notExec = spawnProcess({"/etc/hostname"}, {.guarded = true});
  ASSERT_FALSE(notExec.has_value());
  EXPECT_EQ(notExec.error().code, "spawn_fail");

  // A request thread that starts a helper and ends must not take the helper with it.
  Result<int> helper = fail("unset");
  std::thread([&] { helper = spawnProcess({"sleep", "30"}, {.guarded = true}); }).join();
  ASSERT_TRUE(helper.has_value());
  EXPECT_EQ(::getpgid(*helper), *helper);
  auto alive = waitProcess(*helper, std::chrono::milliseconds(100));
  ASSERT_FALSE(alive.has_value());
  EXPECT_EQ(alive.error().code, "proc_timeout");
  ::kill(*helper, SIGKILL);
  EXPECT_EQ(waitProcess(*helper).value_or(-1), 128 + SIGKILL);
}

TEST(SpawnProcess, NewGroupLeadsItsOwnGroup) {
  auto pid = spawnProcess({"sleep", "30"}, {.newGroup = true});
  ASSERT_TRUE(pid);
  EXPECT_EQ(::getpgid(*pid), *pid);
  ::kill(*pid, SIGKILL);
  EXPECT_TRUE(waitProcess(*pid));
}

TEST(ProcessList, FindsAndEndsProcessesByImageButNeverItself) {
  const TestDir dir("procs");
  const fs::path image = sleeperCopy(dir, "Brinmar-Probe.EXE");
  auto a = spawnProcess({image.string(), "30"});
  auto b = spawnProcess({image.string(), "30"});
  ASSERT_TRUE(a && b);

  EXPECT_TRUE(processRunning("brinmar-probe.exe"));  // any case
  EXPECT_TRUE(processRunning("platform_tests"));
  EXPECT_FALSE(processRunning("brinmar-probe"));

  EXPECT_EQ(killImage((dir / "brinmar-probe.exe").string()), 0);  // paths are exact here
  EXPECT_EQ(killImage(image.string()), 2);
  EXPECT_EQ(waitProcess(*a).value_or(-1), 128 + SIGKILL);
  EXPECT_EQ(waitProcess(*b).value_or(-1), 128 + SIGKILL);
  EXPECT_FALSE(processRunning("brinmar-probe.exe"));
}

TEST(ProcessList, AProgramWhoseNameWasRenamedOverIsFoundAsDeleted) {
  // As the self-update leaves the old program: a second name kept, its own name replaced.
  const TestDir dir("replaced");
  const fs::path image = sleeperCopy(dir, "brinmar");
  auto a = spawnProcess({image.string(), "30"});
  ASSERT_TRUE(a);
  fs::create_hard_link(image, image.string() + ".old");
  fs::rename(sleeperCopy(dir, "new"), image);
  EXPECT_EQ(killImage(image.string()), 0);
  EXPECT_EQ(killImage(image.string() + ".old"), 0);
  EXPECT_EQ(killImage(image.string() + " (deleted)"), 1);
  EXPECT_EQ(waitProcess(*a).value_or(-1), 128 + SIGKILL);
}

TEST(ProcessList, KillImageOfItsOwnImageSparesItself) {
  // A private copy of this program, so the test programs running beside us are not hit.
  const TestDir dir("killself");
  const fs::path copy = dir / "copy_tests";
  fs::copy_file(exePath(), copy);
  fs::permissions(copy, fs::perms::owner_all);
  auto idle = spawnProcess({copy.string()}, {.env = envWith("BRINMAR_TEST_CHILD", "idle")});
  ASSERT_TRUE(idle.has_value());
  const auto [self, count] = startChild(copy.string(), "killself");
  ASSERT_GT(self, 0);
  EXPECT_EQ(count, "1");                         // the other copy only
  EXPECT_EQ(waitProcess(self).value_or(-1), 0);  // it lived to report
  EXPECT_EQ(waitProcess(*idle).value_or(-1), 128 + SIGKILL);
}

TEST(HelperGuard, HelpersEndWhenTheParentIsKilled) {
  for (const char* mode : {"guarded", "tied"}) {
    SCOPED_TRACE(mode);
    // Orphans of the killed parent come to us, so we can wait for them.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const auto [parent, line] = startChild(exePath(), mode);
    ASSERT_GT(parent, 0);
    const int helper = std::atoi(line.c_str());
    ASSERT_GT(helper, 0) << "parent said: " << line;
    if (std::string_view(mode) == "guarded") {
      EXPECT_EQ(::getpgid(helper), helper);
    }

    ::kill(parent, SIGKILL);
    EXPECT_EQ(waitProcess(parent).value_or(-1), 128 + SIGKILL);
    auto ended = waitProcess(helper, std::chrono::seconds(20));
    if (!ended) ::kill(helper, SIGKILL);
    EXPECT_EQ(ended.value_or(-1), 128 + SIGKILL);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 0), 0);
  }
}

TEST(Packaged, WindowsAppsFolderAnyCaseAndSeparator) {
  struct Case {
    std::string_view exe;
    bool want;
  };
  const Case cases[] = {
      {"C:\\Program Files\\WindowsApps\\Brinmar_1.6.3\\brinmar.exe", true},
      {"c:/program files/windowsapps/brinmar/brinmar.exe", true},
      {"/opt/WINDOWSAPPS/brinmar", true},
      {"C:\\Users\\m\\AppData\\Local\\Brinmar\\brinmar.exe", false},
      {"/opt/windowsapps", false},  // the folder itself, not something under it
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(underWindowsApps(c.exe), c.want) << c.exe;
  EXPECT_FALSE(packagedApp());
}

TEST(MachineFigures, CpusMemoryAndDisk) {
  const CpuInfo info = cpuInfo();
  EXPECT_GE(info.cpus, 1);
  EXPECT_GT(info.memBytes, 0u);
  EXPECT_GT(diskFree(testing::TempDir()), 0u);
  EXPECT_EQ(diskFree("/no/such/folder"), 0u);
  EXPECT_EQ(diskFree(""), 0u);
}

}  // namespace
}  // namespace brinmar
