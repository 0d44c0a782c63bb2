#pragma once
// The notification-area icon: its hooks, notices with a link, the menu and its commands, and the
// periodic notices. Linux gives the program no icon, so trayStart reports none; under
// BRINMAR_STANDIN a stand-in tray counts as shown, logs each notice and takes its click and menu
// events from the file "tray-events" of that folder.

#include <functional>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/notice.h"

namespace brinmar {

struct App;
struct Reminder;

// The actions the icon calls, given once at start.
struct TrayHooks {
  std::function<void(const std::string& path)> Open;  // "" or a view such as "#/today"
  std::function<void()> Quit;                         // does not return
  std::function<bool()> RuMenu;
};

// Shows the icon; false when there is none (always on Linux, but for the stand-in tray).
bool trayStart(TrayHooks hooks);
// A notice; clicking it opens `link`. Nothing happens while no icon is shown. The title keeps
// its first 63 and the text its first 255 UTF-16 units (the icon's fields with their zero);
// a text holding a zero character is left out.
void trayNotify(std::string_view title, std::string_view text, std::string_view link);
// The first `units` UTF-16 units of a UTF-8 text, never half a character.
std::string cutUTF16(std::string_view s, size_t units);
// Removes the icon.
void trayStop();

// Events of the icon: a left click, a click on the last notice, a menu command (1 open,
// 2 check for updates, 3 quit). Open runs on a task of its own, Quit on the caller's.
void trayClick();
void trayNoticeClick();
void trayCommand(int cmd);
// The menu: command and text; "check for updates" only when the program can update itself.
std::vector<std::pair<int, std::string>> trayMenu(bool ru, bool canUpdate);

// One pass of the periodic notices: none while a window is open; else an update not yet
// announced (then no reminder notice), else the count of "warn" and "bad" reminders when one
// of them is new. `announced` keeps the keys shown for the life of the process.
std::optional<TrayNotice> trayPass(std::set<std::string>& announced, bool windowOpen,
                                   std::string_view newer, const std::vector<Reminder>& rems,
                                   bool ru);
// After 60 s, a pass every 10 minutes until stopped, shown through trayNotify.
void trayWatch(App& a, const std::function<bool()>& windowOpen, std::stop_token stop);

}  // namespace brinmar
