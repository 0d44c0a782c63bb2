/*
 * Tests the window code at three depths. Arguments, addresses and time limits are checked as plain
 * functions. Browser starts use a fake shell script that records its arguments, with the data
 * folder moved into a test folder. The tracker watches real `cat` processes whose life is
 * controlled by a pipe, and the idle loop runs on a fake clock, so minutes of idling pass at once.
 */
#include "shell/window.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/store.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/test_dir.h"
#include "platform/test_env.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

TEST(WindowArgs, SizeFromTheWorkArea) {
  struct Case {
    WorkArea area;
    std::string_view want;
  };
  // The cases sit on the limits: 1500×900 is the smallest area that gets the fixed size, and 1499
  // is one unit too narrow, however tall it is.
  const Case cases[] = {
      {{1920, 1040, 96}, "--window-size=1400,900"},
      {{1920, 1040, 144}, "--start-maximized"},  // 1280×693 units
      {{1500, 900, 0}, "--window-size=1400,900"},  // DPI 0 counts as 96
      {{1499, 1200, 96}, "--start-maximized"},
      {{0, 0, 0}, "--window-size=1400,900"},  // unknown
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(windowArgs(c.area), c.want);
  }
}

TEST(LaunchURL, KeyInTheQueryAheadOfTheFragment) {
  EXPECT_EQ(launchURL(48650, "ab-_c", "#/today"), "http://127.0.0.1:48650/?k=ab-_c#/today");
  // In the query a space becomes "+", so a real "+" must become "%2B"; the path after it is added
  // unescaped.
  EXPECT_EQ(launchURL(48650, "a b/+", "#/settings?update=1"),
            "http://127.0.0.1:48650/?k=a+b%2F%2B#/settings?update=1");
  EXPECT_EQ(launchURL(48651, "", "#/today"), "http://127.0.0.1:48651/#/today");
  EXPECT_EQ(launchURL(48650, std::string("k")), "http://127.0.0.1:48650/?k=k#/today");
}

TEST(WindowCommand, ApplicationWindowOnItsProfile) {
  const auto argv = windowCommand("/usr/bin/chromium", "http://127.0.0.1:1/?k=x#/today",
                                  "/d/window", false);
  EXPECT_EQ(argv, (std::vector<std::string>{
                      "/usr/bin/chromium", "--app=http://127.0.0.1:1/?k=x#/today",
                      "--user-data-dir=/d/window", "--no-first-run", "--no-default-browser-check",
                      "--disable-features=msEdgeSidebarV2,msHubApps,msWelcomePage,Translate",
                      "--window-size=1400,900"}));
  // The flag is appended after all the others, so looking at the last argument is enough.
  EXPECT_EQ(windowCommand("b", "u", "p", true).back(), "--no-sandbox");
}

// A folder of fake browsers first on PATH; each records its arguments and ends.
class BrowserTest : public ::testing::Test {
 protected:
  // PATH is replaced, not extended, so a browser installed on the machine is not found through it.
  // The data folder moves as well, which keeps the profile inside the test folder.
  void SetUp() override {
    fs::create_directories(tmp.path() / "bin");
    env.set("PATH", (tmp.path() / "bin").string());
    env.set("BRINMAR_BROWSER", nullptr);
    resetDataDirForTest((tmp.path() / "data").string());
  }
  // Both settings belong to the process, not to the fixture, and would otherwise carry over into
  // later tests.
  void TearDown() override {
    setNoBrowser(false);
    resetDataDirForTest("");
  }
  std::string fake(const std::string& name, bool exec = true) {
    const fs::path p = tmp.path() / "bin" / name;
    // The shell is named by its full path, and printf is built into the common shells, because
    // PATH holds nothing but the fake folder. Each argument goes on its own line, so a test can
    // match a whole one by its line end.
    std::ofstream(p) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"" << rec().string() << "\"\n";
    ::chmod(p.c_str(), exec ? 0755 : 0644);
    return p.string();
  }
  fs::path rec() const { return tmp.path() / "args.txt"; }
  TestDir tmp{"browser"};
  EnvGuard env;
};

TEST_F(BrowserTest, OpenWindowStartsTheBrowserOnTheProfile) {
  fake("chromium");
  const auto pid = openWindow("http://127.0.0.1:5/?k=key#/today");
  ASSERT_TRUE(pid);
  // Waiting for the script to end makes sure the argument file is complete before it is read.
  ASSERT_EQ(waitProcess(*pid).value_or(-1), 0);
  const std::string args = readFile(rec().string()).value_or("");
  EXPECT_NE(args.find("--app=http://127.0.0.1:5/?k=key#/today\n"), std::string::npos);
  EXPECT_NE(args.find("--user-data-dir=" + (tmp.path() / "data" / "window").string() + "\n"),
            std::string::npos);
  // Compares the flag with the actual user, so the test holds whether or not it runs as root.
  EXPECT_EQ(args.find("--no-sandbox") != std::string::npos, ::geteuid() == 0);
}

TEST_F(BrowserTest, NoBrowserAndNoRunningProfileFocusNothing) {
  fake("chromium");
  EXPECT_FALSE(focusExisting("http://127.0.0.1:5/#/today"));  // no browser on the profile
  setNoBrowser(true);
  EXPECT_FALSE(openWindow("http://127.0.0.1:5/#/today"));  // xdg-open is not even tried
  // No browser was started by either call, so nothing created the profile folder.
  EXPECT_FALSE(fs::exists(tmp.path() / "data" / "window"));
}

TEST_F(BrowserTest, RunningProfileIsBroughtForward) {
  fake("chromium");
  fs::create_directories(tmp.path() / "data" / "window");
  // The test's own pid stands for the browser, as it is certain to be alive while the check runs.
  fs::create_symlink("host-" + std::to_string(::getpid()),
                     tmp.path() / "data" / "window" / "SingletonLock");
  EXPECT_TRUE(focusExisting("http://127.0.0.1:5/?k=x#/today"));
  // The lock still names a live process, so the false result comes from the option alone.
  setNoBrowser(true);
  EXPECT_FALSE(focusExisting("http://127.0.0.1:5/?k=x#/today"));
}

TEST(WindowTracker, CountsWindowsUntilTheyEnd) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // `cat` lives as long as the write end of its input is open, which makes it a window the test
  // can end when it likes.
  auto pid = spawnProcess({"cat"}, SpawnOptions{.in = fds[0], .out = kNullFd});
  ::close(fds[0]);
  ASSERT_TRUE(pid);
  WindowTracker t;
  t.track(*pid);
  EXPECT_EQ(t.count(), 1);
  // The write end is closed only at the end of the test, so it is the kill that ends `cat`.
  // waitNone then returns when the waiter has seen it.
  t.killAll();
  t.waitNone();
  EXPECT_EQ(t.count(), 0);
  ::close(fds[1]);
}

TEST(WindowTracker, TheProcessEndsWithoutWaitingForAnOpenWindow) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  auto pid = spawnProcess({"cat"}, SpawnOptions{.in = fds[0], .out = kNullFd});
  ::close(fds[0]);
  ASSERT_TRUE(pid);
  {
    // The inner block runs the destructor while `cat` is still waiting for input; a destructor
    // that waited for the window would hang here.
    WindowTracker t;
    t.track(*pid);
  }  // returns while the window still runs
  ::close(fds[1]);
  // Closing the pipe lets `cat` finish by itself. Status 0 shows that the tracker neither killed
  // it nor collected its status.
  EXPECT_EQ(waitProcess(*pid).value_or(-1), 0);
}

// A clock that moves 5 s per tick of the loop.
struct FakeIdle {
  int64_t now = 1'000'000;
  std::atomic<int64_t> lastPing{1'000'000};
  int windows = 0, ticks = 0, hints = 0;
  std::function<void(FakeIdle&)> onTick = [](FakeIdle&) {};
  int maxTicks = 1000;
  // The functions hold `this`, so the FakeIdle must stay in place for as long as the loop runs.
  IdleEnv env(bool icon) {
    return IdleEnv{.nowMs = [this] { return now; },
                   .lastPing = &lastPing,
                   .windows = [this] { return windows; },
                   .tick =
                       [this](std::vector<int>&) {
                         // The clock moves before onTick, so the callback sees the same time as
                         // the idle check that follows.
                         now += 5000;
                         onTick(*this);
                         // With maxTicks 200 the first 200 calls return true and the 201st ends
                         // the loop; the default of 1000 stops a loop that would otherwise never
                         // end.
                         return ++ticks <= maxTicks;
                       },
                   .track = [](int) {},
                   .icon = icon,
                   .hintOnce = [this] { ++hints; }};
  }
};

TEST(IdleLoop, EndsBetween150And155SecondsAfterTheLastCall) {
  FakeIdle f;
  // After 30 ticks the idle time is exactly 150000, which is not yet over the limit; the 31st
  // makes it 155000 and ends the loop.
  EXPECT_TRUE(idleLoop(f.env(false)));
  EXPECT_GT(f.now - f.lastPing, 150000);
  EXPECT_LE(f.now - f.lastPing, 155000);

  FakeIdle calls;  // another page keeps calling for 100 s
  calls.onTick = [](FakeIdle& g) {
    // The last call is recorded at 1,100,000, so the loop ends 31 ticks later, at 1,255,000.
    if (g.now <= 1'100'000) g.lastPing = g.now;
  };
  EXPECT_TRUE(idleLoop(calls.env(false)));
  EXPECT_GT(calls.now, 1'250'000);
  EXPECT_LE(calls.now - calls.lastPing, 155000);

  FakeIdle window;  // a window open for 400 s
  window.windows = 1;
  window.onTick = [](FakeIdle& g) {
    // The idle time counts from the last call, not from the closing of the window. It is already
    // 400 s here, so the loop ends in the same tick.
    if (g.now >= 1'400'000) g.windows = 0;
  };
  EXPECT_TRUE(idleLoop(window.env(false)));
  EXPECT_EQ(window.now, 1'400'000);
}

TEST(IdleLoop, WithTheIconTheHintComesOnceAndTheLoopGoesOn) {
  FakeIdle f;
  // 200 ticks are 1000 s. The limit is passed at tick 31, which shows the hint; the 169 ticks
  // after it are idle as well and must not repeat it.
  f.maxTicks = 200;
  EXPECT_FALSE(idleLoop(f.env(true)));  // only the tick ended it
  EXPECT_EQ(f.hints, 1);
}

TEST(OldWindow, AnAPICallWithinTenSecondsMeansNoSecondWindow) {
  // Starts above zero to show that a change is what matters, not the value itself.
  std::atomic<int64_t> hits{7};
  int waits = 0;
  EXPECT_TRUE(oldWindowCalled(hits, [&] {
    if (++waits == 3) ++hits;
  }));
  EXPECT_EQ(waits, 3);
  waits = 0;
  // `hits` is now 8 and stays there, so all 50 checks run without a result.
  EXPECT_FALSE(oldWindowCalled(hits, [&] { ++waits; }));
  EXPECT_EQ(waits, 50);
}

TEST(WindowOpen, TrackedOrCalledInTheLast90Seconds) {
  // The last ping is 1000 s old here, so only the tracked window makes this true.
  EXPECT_TRUE(windowOpen(1, 0, 1'000'000));
  EXPECT_TRUE(windowOpen(0, 1'000'000, 1'089'999));
  EXPECT_FALSE(windowOpen(0, 1'000'000, 1'090'000));
}

TEST(TrayHint, ShownOncePerDataFolderAndOwnerOnly) {
  TestDir tmp("hint");
  resetDataDirForTest((tmp.path() / "data").string());
  std::vector<std::string> shown;
  auto notify = [&](std::string_view title, std::string_view) { shown.emplace_back(title); };
  trayHintOnce("ru", notify);
  // The other language makes no difference: the file written by the first call stops the second.
  trayHintOnce("en", notify);
  EXPECT_EQ(shown, std::vector<std::string>{"Brinmar работает в фоне"});
  const fs::path hint = tmp.path() / "data" / "tray-hint.txt";
  struct stat st {};
  ASSERT_EQ(::stat(hint.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // The file holds the time of the hint, but trayHintOnce looks only at whether it exists.
  EXPECT_TRUE(parseRFC3339(readFile(hint.string()).value_or("")).has_value());
  resetDataDirForTest("");
}

}  // namespace
}  // namespace brinmar
