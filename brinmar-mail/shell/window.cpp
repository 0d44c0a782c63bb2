/*
 * Opens, tracks and ends the browser windows that show the program, and decides when the process
 * may exit. openFirstWindow and openAction build a launch address, start a browser on the window
 * profile and give its process to the shared WindowTracker, where one thread per window waits for
 * its end. waitForExit runs idleLoop, which weighs the tracker's count against the time of the
 * last API call; a signal ends it early. quitAction leaves by a shorter way, without waiting for
 * the threads.
 */
#include "shell/window.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "core/settings.h"
#include "core/store.h"
#include "platform/desktop.h"
#include "platform/files.h"
#include "platform/heap.h"
#include "platform/log.h"
#include "platform/process.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/tz.h"
#include "shell/docs_mount.h"
#include "shell/instance.h"
#include "shell/server.h"
#include "shell/tray.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

constexpr int kMaxWindows = 64;

std::string profileDir() { return (fs::path(dataDir()) / "window").string(); }

// The process named by the profile's SingletonLock ("host-pid") is alive.
bool profileInUse() {
  std::error_code ec;
  // Reads the link's own text, so its target need not exist as a file. A missing link means no
  // browser holds the profile.
  const fs::path target = fs::read_symlink(fs::path(profileDir()) / "SingletonLock", ec);
  if (ec) return false;
  const std::string t = target.string();
  // The last dash is used because a host name may hold dashes: "my-host-4321" gives 4321.
  const size_t dash = t.rfind('-');
  if (dash == std::string::npos) return false;
  char* end = nullptr;
  const long pid = std::strtol(t.c_str() + dash + 1, &end, 10);
  // Zero and negative numbers must not reach kill, which would take them as process groups.
  // Trailing characters, as in "host-12x", are refused too.
  if (pid <= 0 || *end != '\0') return false;
  // Signal 0 sends nothing and only asks whether the process exists; EPERM means it does but
  // belongs to another user.
  return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

}  // namespace

std::string windowArgs(const WorkArea& area) {
  if (area.width <= 0 || area.height <= 0) return "--window-size=1400,900";
  const int dpi = area.dpi > 0 ? area.dpi : 96;
  // Converts pixels to units of 96 DPI, multiplying first to keep precision: 1920×1040 at 144 DPI
  // gives 1280×693, which is maximized.
  const int w = area.width * 96 / dpi, h = area.height * 96 / dpi;
  return w < 1500 || h < 900 ? "--start-maximized" : "--window-size=1400,900";
}

std::string launchURL(int port, std::string_view key, std::string_view path) {
  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  // The key has to come before `path`: after a "#" it would be part of the fragment, which
  // browsers do not send to the server.
  if (!key.empty()) url += "?k=" + queryEscape(key);
  url += path;
  return url;
}

std::string launchURL(int port, const std::string& key) { return launchURL(port, key, "#/today"); }

std::vector<std::string> windowCommand(const std::string& browser, std::string_view address,
                                       const std::string& profile, bool root) {
  std::vector<std::string> argv = {
      browser,
      "--app=" + std::string(address),
      "--user-data-dir=" + profile,
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-features=msEdgeSidebarV2,msHubApps,msWelcomePage,Translate",
      windowArgs(WorkArea{}),  // Linux gives no work area without a display connection
  };
  if (root) argv.push_back("--no-sandbox");  // Chromium refuses to run as root otherwise
  return argv;
}

std::optional<int> openWindow(std::string_view address) {
  if (noBrowser()) return std::nullopt;  // the option means no window, whoever asks
  if (const std::string browser = findBrowser(); !browser.empty()) {
    auto pid = spawnProcess(windowCommand(browser, address, profileDir(), ::geteuid() == 0),
                            SpawnOptions{.out = kNullFd, .err = kNullFd});
    if (pid) return *pid;
    logf("window: {}", pid.error().text());
  }
  // Reached both when no browser was found and when it did not start. There is no window process
  // to return here, so the caller has nothing to track.
  if (auto st = shellOpen(address); !st) logf("window: {}", st.error().text());
  return std::nullopt;
}

bool focusExisting(std::string_view address) {
  // The profile check comes before the start: on a free profile the new process would become a
  // window of its own, which nobody tracks.
  if (noBrowser() || !profileInUse()) return false;
  const std::string browser = findBrowser();
  if (browser.empty()) return false;
  auto pid = spawnProcess(windowCommand(browser, address, profileDir(), ::geteuid() == 0),
                          SpawnOptions{.out = kNullFd, .err = kNullFd});
  if (!pid) return false;
  reapInBackground(*pid);  // it hands the address over and ends
  return true;
}

WindowTracker::~WindowTracker() {
  // Must be set before the joins, or they would last as long as the windows. Each waiter notices
  // it within about 250 ms.
  ending_ = true;  // a window still open stays open; its waiter stops watching
  for (std::thread& t : waiters_) t.join();
}

void WindowTracker::track(int pid) {
  // Held until the waiter is stored. The waiter needs the same lock to erase its pid, so even a
  // window that ends at once is removed only after it was added.
  std::unique_lock lock(mu_);
  room_.wait(lock, [this] { return count_.load() < kMaxWindows; });
  pids_.insert(pid);
  ++count_;
  waiters_.emplace_back([this, pid] {
    // Looks again every 250 ms, so the end of this process never waits for a window.
    while (!ending_) {
      auto r = waitProcess(pid, std::chrono::milliseconds(250));
      // Only a timeout keeps the watch going; any other error also counts the window as ended.
      if (r || r.error().code != "proc_timeout") break;  // ended, whatever its status
    }
    std::lock_guard l(mu_);
    pids_.erase(pid);
    --count_;
    // Wakes all, since track() waits for a count below 64 and waitNone() for zero, on the same
    // condition.
    room_.notify_all();
  });
}

void WindowTracker::waitNone() {
  std::unique_lock lock(mu_);
  room_.wait(lock, [this] { return count_.load() == 0; });
}

void WindowTracker::killAll() {
  std::lock_guard lock(mu_);
  // The pids stay in the set; each waiter removes its own once it sees the process end.
  for (int pid : pids_) (void)::kill(pid, SIGKILL);
}

bool idleLoop(const IdleEnv& env) {
  bool hinted = false;
  for (;;) {
    std::vector<int> opened;
    if (!env.tick(opened)) return false;
    // Tracked before the count is read below, so a window opened in this tick already keeps the
    // loop alive.
    for (int pid : opened) env.track(pid);
    const int64_t idle = env.nowMs() - env.lastPing->load();
    // Exactly 150000 ms still continues. With ticks of 5 s, the 30th after the last call goes on
    // and the 31st, at 155 s, passes the limit.
    if (env.windows() > 0 || idle <= kIdleLimit.count()) continue;
    if (!env.icon) return true;
    if (!hinted && env.hintOnce) env.hintOnce();
    hinted = true;
  }
}

bool oldWindowCalled(const std::atomic<int64_t>& hits, const std::function<void()>& wait) {
  // Only a change from this value counts, so calls made before the function started do not.
  const int64_t start = hits.load();
  for (int i = 0; i < 50; ++i) {
    wait();
    if (hits.load() != start) return true;
  }
  return false;
}

bool windowOpen(int windows, int64_t lastPingMs, int64_t nowMs) {
  // The limit is exclusive: 89999 ms after the last ping is open, 90000 ms is not.
  return windows > 0 || nowMs - lastPingMs < 90000;
}

void trayHintOnce(std::string_view lang,
                  const std::function<void(std::string_view, std::string_view)>& notify) {
  const std::string path = (fs::path(dataDir()) / "tray-hint.txt").string();
  std::error_code ec;
  if (fs::exists(path, ec)) return;
  if (lang == "ru") {
    notify("Brinmar работает в фоне",
           "Значок — у часов. Щелчок открывает программу, правая кнопка — меню и «Выход».");
  } else {
    notify("Brinmar keeps running",
           "The icon is next to the clock. Click it to open the program; right-click for the "
           "menu and Quit.");
  }
  const Time at = Time::fromSys(std::chrono::system_clock::now(), localOffsetMin());
  (void)writeSync(path, formatRFC3339(at));  // a hint shown twice is harmless; 0600
}

WindowTracker& windowTracker() {
  // Created at first use. Its destructor joins the waiters at a normal exit, a step that _Exit in
  // quitAction skips.
  static WindowTracker t;
  return t;
}

bool openFirstWindow(server& s, bool updated) {
  // A call from the old window shows that it is still in use, so a second one is not opened. The
  // wait is at most 50 times 200 ms, 10 s.
  if (updated &&
      oldWindowCalled(s.hits, [] { std::this_thread::sleep_for(std::chrono::milliseconds(200)); }))
    return true;
  if (!hasDisplay()) return false;  // a browser started now would end at once
  const auto pid = openWindow(launchURL(s.port, s.launchKey));
  if (!pid) return false;
  windowTracker().track(*pid);
  return true;
}

void openAction(server& s, const std::string& path) {
  const std::string url = launchURL(s.port, s.launchKey, path);
  // A window brought forward is not tracked here: the helper process only passes the address on
  // and is reaped by focusExisting.
  if (focusExisting(url)) return;
  if (const auto pid = openWindow(url)) windowTracker().track(*pid);
}

void quitAction(const std::string& dir) {
  // Done by hand before _Exit, which runs no destructors or exit handlers.
  removeInstance(dir);
  windowTracker().killAll();
  logf("exit: tray");
  std::_Exit(0);  // the icon's thread ends the process; nothing waits for the others
}

int waitForExit(server& s, const sigset_t& sigs, bool icon) {
  int sig = 0;
  const IdleEnv env{
      .nowMs = wallMillis,
      .lastPing = &s.lastPing,
      .windows = [] { return windowTracker().count(); },
      .tick =
          [&](std::vector<int>&) {
            const timespec five{.tv_sec = 5, .tv_nsec = 0};
            // Returns the signal's number, or -1 after 5 s or an interruption, which both count as
            // an ordinary tick. The signals must be blocked, or they would be delivered the usual
            // way instead of being collected here.
            const int got = ::sigtimedwait(&sigs, nullptr, &five);
            if (got > 0) sig = got;
            (void)giveBackIfQuiet(steadyMillis());  // the memory kept for a busy spell
            return got <= 0;  // no icon here, so no window arrives from its open action
          },
      .track = [](int pid) { windowTracker().track(pid); },
      .icon = icon,
      .hintOnce =
          [] {
            trayHintOnce(curUILang(), [](auto title, auto text) { trayNotify(title, text, ""); });
          },
  };
  // `sig` is set whenever the tick returns false, so 0 can only mean the idle exit.
  return idleLoop(env) ? 0 : sig;
}

}  // namespace brinmar
