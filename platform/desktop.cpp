#include "platform/desktop.h"

#include <sys/stat.h>

#include <atomic>
#include <cstdlib>

#include "platform/log.h"
#include "platform/process.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::atomic<bool> noBrowserFlag{false};

// The language part of a locale name ("uk_UA.UTF-8" → "uk").
std::string langOf(std::string_view locale) {
  const size_t end = locale.find_first_of("_.@");
  return asciiLower(locale.substr(0, end));
}

}  // namespace

bool hasDisplay() {
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (w && *w);
}

std::string sysLang() {
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = std::getenv(name);
    if (!v || !*v) continue;
    const std::string lang = langOf(v);
    return lang == "ru" || lang == "uk" || lang == "be" || lang == "kk" ? "ru" : "en";
  }
  return "en";
}

void msgBox(std::string_view text) {
  logf("message: {}", text);
  if (!hasDisplay()) return;
  auto pid = spawnProcess(
      {"zenity", "--info", "--no-markup", "--title", "Brinmar Mail", "--text", std::string(text)},
      {.out = kNullFd, .err = kNullFd});
  if (pid) (void)waitProcess(*pid);  // the box is closed when zenity ends
}

void setNoBrowser(bool on) { noBrowserFlag.store(on); }

bool noBrowser() { return noBrowserFlag.load(); }

Status shellOpen(std::string_view target) {
  if (noBrowser()) return {};
  auto pid = spawnProcess({"xdg-open", std::string(target)}, {.out = kNullFd});
  if (!pid) return fail("open_fail", pid.error().detail);
  // A handler that keeps xdg-open waiting is fine; an early failure is reported.
  auto code = waitProcess(*pid, std::chrono::seconds(2));
  if (!code) {
    if (code.error().code == "proc_timeout") reapInBackground(*pid);
    return {};
  }
  if (*code != 0) return fail("open_fail", fmt::format("xdg-open exit status {}", *code));
  return {};
}

Status openPath(std::string_view path) {
  if (auto st = CheckOpenPath(path); !st) return st;
  struct stat sb {};
  if (::stat(std::string(path).c_str(), &sb) != 0) return fail("open_fail", "not found");
  return shellOpen(path);
}

Status openFolder(std::string_view path) {
  if (auto st = CheckOpenFolder(path); !st) return st;
  return shellOpen(path);
}

}  // namespace brinmar
