#pragma once
// The program's browser window: finding a Chromium-family browser, opening the launch address
// in an application-mode window on the profile <data>/window, tracking the window processes,
// and the idle rule that ends the process when no window is open and no page calls the API.

#include <signal.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brinmar {

struct server;

// The primary display's work area in pixels and its DPI (0: unknown, counted as 96).
struct WorkArea {
  int width = 0, height = 0, dpi = 0;
};
// "--start-maximized" below 1500×900 units of 96 DPI, else "--window-size=1400,900". An
// unknown area (width or height 0) counts as a large one.
std::string windowArgs(const WorkArea& area);

// "http://127.0.0.1:<port>/", then "?k=" and the key escaped as a query component when the
// key is not empty, then `path` ("" or a fragment such as "#/today").
std::string launchURL(int port, std::string_view key, std::string_view path);
// The launch URL of the home page: "#/today".
std::string launchURL(int port, const std::string& key);

// The browser's arguments for an application window on `address` with the profile folder.
// "--no-sandbox" is added only when `root`.
std::vector<std::string> windowCommand(const std::string& browser, std::string_view address,
                                       const std::string& profileDir, bool root);

// Opens `address` in an application window on <data>/window and returns its process; without
// a browser, or when it does not start, hands the address to the default browser and returns
// none. Under nobrowser nothing is opened.
std::optional<int> openWindow(std::string_view address);

// Whether a browser runs on the window profile (its SingletonLock names a live process); when
// so, starts the browser once more on `address`, which the running browser takes over and
// shows in front. Never opens a browser under nobrowser.
bool focusExisting(std::string_view address);

// The window processes this process started and has not yet seen end.
class WindowTracker {
 public:
  WindowTracker() = default;
  ~WindowTracker();
  WindowTracker(const WindowTracker&) = delete;
  WindowTracker& operator=(const WindowTracker&) = delete;

  // Tracks our child `pid` until it ends (waits while 64 windows are tracked).
  void track(int pid);
  int count() const { return count_.load(); }
  // Kills every tracked window (SIGKILL); errors are ignored.
  void killAll();
  // Returns once no window is tracked.
  void waitNone();

 private:
  mutable std::mutex mu_;
  std::condition_variable room_;
  std::set<int> pids_;
  std::atomic<int> count_{0};
  std::atomic<bool> ending_{false};
  std::vector<std::thread> waiters_;
};

// What the idle loop needs, injectable so tests need not wait.
struct IdleEnv {
  std::function<int64_t()> nowMs;  // wall clock, Unix ms
  const std::atomic<int64_t>* lastPing = nullptr;
  std::function<int()> windows;  // tracked windows
  // Waits until 5 s have passed or a window process was opened (added to `opened`); false
  // ends the loop at once (a signal to end the process).
  std::function<bool(std::vector<int>& opened)> tick;
  std::function<void(int)> track;
  bool icon = false;               // the notification-area icon exists
  std::function<void()> hintOnce;  // with the icon: the one-time hint
};
inline constexpr std::chrono::milliseconds kIdleLimit{150000};

// Runs until the idle rule ends it (true): no tracked window and more than 150 s since
// lastPing; with the icon the rule shows the hint once instead. False when `tick` ended it.
bool idleLoop(const IdleEnv& env);

// After an update: whether the old window called the API (hits changed) within 50 checks,
// `wait` running between them (200 ms in the program).
bool oldWindowCalled(const std::atomic<int64_t>& hits, const std::function<void()>& wait);

// True while a window is tracked or less than 90 s have passed since lastPing.
bool windowOpen(int windows, int64_t lastPingMs, int64_t nowMs);

// Once per data folder: unless <data>/tray-hint.txt exists, shows the notice through
// `notify` (title, text, in "ru" or "en") and writes the file (the real local time, 0600).
void trayHintOnce(std::string_view lang,
                  const std::function<void(std::string_view, std::string_view)>& notify);

// The window processes of this process (first window and the icon's open action).
WindowTracker& windowTracker();

// Opens and tracks the first window of the run on the home page. After an update, when the
// old window calls the API within 10 s, opens none and returns true. False when no window
// process could be started (the default browser may have been asked).
bool openFirstWindow(server& s, bool updated);

// The icon's open action: brings the window forward, or opens one on the launch URL of `path`
// and tracks it.
void openAction(server& s, const std::string& path);
// The icon's quit action: removes <dir>/instance.json, ends the tracked windows, logs
// "exit: tray" and ends the process with status 0.
[[noreturn]] void quitAction(const std::string& dir);

// The main task's wait for the end: the idle loop, ticking every 5 s, also woken by a signal
// of `sigs` (blocked in every thread). With the icon the idle rule shows the hint once instead
// of ending. Returns that signal's number, or 0 for the idle exit.
int waitForExit(server& s, const sigset_t& sigs, bool icon = false);

}  // namespace brinmar
