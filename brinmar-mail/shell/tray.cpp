/*
 * Keeps one process-wide tray state behind a mutex and turns clicks, menu numbers and notices into
 * calls of the hooks given at start. trayStart fills that state and starts a thread that polls an
 * event file and feeds the public click and command functions. trayWatch gathers updates and
 * reminders, lets trayPass choose at most one notice, and hands it to trayNotify, which keeps the
 * link for a later click. Hooks are copied out under the lock and called only after it is
 * released.
 */
#include "shell/tray.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "core/settings.h"
#include "core/state.h"
#include "desk/today.h"
#include "mailwork/tasklist.h"
#include "platform/log.h"
#include "platform/text.h"
#include "shell/docs_mount.h"
#include "update/update.h"

namespace brinmar {
namespace fs = std::filesystem;

namespace {

struct Tray {
  std::mutex mu;
  bool ok = false;
  TrayHooks hooks;
  std::string pending;  // the link of the last notice
  std::string dir;      // the stand-in folder
};

Tray& tray() {
  static Tray t;
  return t;
}

// The hook runs on a detached thread, so the caller does not wait for a window and the hook may
// use the tray functions without deadlocking on `mu`. An unset hook is ignored.
void openAsync(std::string path) {
  std::function<void(const std::string&)> open;
  {
    std::lock_guard lock(tray().mu);
    open = tray().hooks.Open;
  }
  if (open) std::thread([open, path = std::move(path)] { open(path); }).detach();
}

// Runs the events the test wrote, until the icon is removed.
void standinEvents(const std::string& dir) {
  const fs::path file = fs::path(dir) / "tray-events", taken = fs::path(dir) / "tray-events.taken";
  for (;;) {
    {
      std::lock_guard lock(tray().mu);
      if (!tray().ok) return;
    }
    std::error_code ec;
    // The rename takes the whole batch at once, so a new file can be written while this one is
    // read. It fails while there is no file, the usual case.
    fs::rename(file, taken, ec);
    if (!ec) {
      std::ifstream in(taken);
      std::string ev;
      std::vector<std::string> evs;
      while (std::getline(in, ev)) evs.push_back(ev);
      in.close();
      fs::remove(taken, ec);
      for (const std::string& e : evs) {
        if (e == "click") {
          trayClick();
        } else if (e == "notice") {
          trayNoticeClick();
        } else if (e.starts_with("menu ")) {
          // Skips the five characters of "menu ": "menu 2" gives command 2. Text without a number
          // gives 0, which trayCommand ignores.
          trayCommand(std::atoi(e.c_str() + 5));
        }
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

std::string count(size_t n) { return std::to_string(n); }

}  // namespace

bool trayStart(TrayHooks hooks) {
  const char* dir = std::getenv("BRINMAR_STANDIN");
  if (!dir || !*dir) return false;  // no notification area for this program on Linux
  {
    std::lock_guard lock(tray().mu);
    tray().hooks = std::move(hooks);
    // Must be set before the thread starts: the event loop ends as soon as it sees `ok` false.
    tray().ok = true;
    tray().dir = dir;
  }
  std::thread(standinEvents, std::string(dir)).detach();
  return true;
}

std::string cutUTF16(std::string_view s, size_t units) {
  size_t i = 0, used = 0;
  while (i < s.size()) {
    size_t next = i;
    const char32_t c = nextRune(s, next);
    const size_t need = c > 0xFFFF ? 2 : 1;
    // For "a😀b" and 2 units, "a" uses 1 and the emoji would bring it to 3, so only "a" is
    // returned.
    if (used + need > units) break;
    used += need;
    i = next;
  }
  return std::string(s.substr(0, i));
}

void trayNotify(std::string_view title, std::string_view text, std::string_view link) {
  const auto field = [](std::string_view v, size_t units) {
    return v.find('\0') == std::string_view::npos ? cutUTF16(v, units) : std::string();
  };
  std::lock_guard lock(tray().mu);
  if (!tray().ok) return;
  // Replaces the earlier link even when the new one is empty. The cuts below affect only the
  // logged title and text.
  tray().pending = std::string(link);
  logf("tray: notice \"{}\" \"{}\" {}", field(title, 63), field(text, 255),
       link.empty() ? "-" : link);
}

void trayStop() {
  std::lock_guard lock(tray().mu);
  tray().ok = false;
}

void trayClick() { openAsync(""); }

void trayNoticeClick() {
  std::string link;
  {
    std::lock_guard lock(tray().mu);
    // Taking the link also clears it, so a second click on the same notice opens "".
    link = std::exchange(tray().pending, {});
  }
  openAsync(link);
}

void trayCommand(int cmd) {
  if (cmd == 1) return openAsync("");
  if (cmd == 2) return openAsync("#/settings?update=1");
  if (cmd != 3) return;
  std::function<void()> quit;
  {
    std::lock_guard lock(tray().mu);
    quit = tray().hooks.Quit;
  }
  // Marks the tray stopped before the hook, because nothing after a hook that ends the process
  // would run.
  trayStop();
  if (quit) quit();
}

std::vector<std::pair<int, std::string>> trayMenu(bool ru, bool canUpdate) {
  // The numbers are those trayCommand expects; leaving out the update entry does not renumber
  // quit.
  std::vector<std::pair<int, std::string>> m = {{1, ru ? "Открыть Brinmar" : "Open Brinmar"}};
  if (canUpdate) m.emplace_back(2, ru ? "Проверить обновления" : "Check for updates");
  m.emplace_back(3, ru ? "Выход — закрыть Brinmar полностью" : "Quit — close Brinmar completely");
  return m;
}

std::optional<TrayNotice> trayPass(std::set<std::string>& announced, bool windowOpen,
                                   std::string_view newer, const std::vector<Reminder>& rems,
                                   bool ru) {
  if (windowOpen) return std::nullopt;
  // The insert both tests and records the version. Returning here leaves the reminder ids
  // unrecorded, so they still count as new in the next pass.
  if (!newer.empty() && announced.insert("upd:" + std::string(newer)).second) {
    const std::string v(newer);
    if (ru)
      return TrayNotice{"Доступно обновление Brinmar " + v,
                        "Нажмите, чтобы посмотреть, что нового, и обновить.",
                        "#/settings?update=1"};
    return TrayNotice{"Brinmar " + v + " is available", "Click to see what’s new and update.",
                      "#/settings?update=1"};
  }
  size_t total = 0, overdue = 0, fresh = 0;
  for (const Reminder& r : rems) {
    if (r.level != "warn" && r.level != "bad") continue;
    ++total;
    if (r.level == "bad") ++overdue;
    // Only new ids trigger a notice, but the text counts all "warn" and "bad" ones: three known
    // and one new give 4.
    if (announced.insert(r.id).second) ++fresh;
  }
  if (fresh == 0) return std::nullopt;
  std::string text = (ru ? "Напоминаний: " : "Reminders: ") + count(total);
  if (overdue > 0) text += (ru ? " · просрочено: " : " · overdue: ") + count(overdue);
  text += ru ? ". Нажмите, чтобы открыть." : ". Click to open.";
  return TrayNotice{"Brinmar", text, "#/today"};
}

void trayWatch(App& a, const std::function<bool()>& windowOpen, std::stop_token stop) {
  std::mutex mu;
  std::condition_variable_any cv;
  const auto wait = [&](std::chrono::seconds d) {
    std::unique_lock lock(mu);
    // The predicate is never true, so only the elapsed time or a stop request ends the wait; false
    // means stop.
    return !cv.wait_for(lock, stop, d, [] { return false; }) && !stop.stop_requested();
  };
  std::set<std::string> announced;
  if (!wait(std::chrono::seconds(60))) return;
  do {
    const bool open = windowOpen();
    std::vector<Reminder> rems;
    std::string newer;
    if (!open) {
      newer = updAvailable();
      // Held just while the reminders are built, and released before trayNotify takes the tray's
      // own lock.
      std::lock_guard lock(a.mu);
      rems = reminders(a, taskRows(a));
    }
    if (auto n = trayPass(announced, open, newer, rems, curUILang() == "ru"))
      trayNotify(n->title, n->text, n->link);
  } while (wait(std::chrono::minutes(10)));
}

}  // namespace brinmar
