#include "platform/desktop.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "platform/log.h"
#include "platform/process.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::atomic<bool> noBrowserFlag{false};

bool executable(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The executable file `name` on PATH; empty when there is none.
std::string onPath(std::string_view name) {
  const char* path = std::getenv("PATH");
  std::string_view rest = path ? path : "";
  while (!rest.empty()) {
    const size_t colon = rest.find(':');
    const std::string_view dir = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view{} : rest.substr(colon + 1);
    if (dir.empty()) continue;
    const std::string cand = std::string(dir) + "/" + std::string(name);
    if (executable(cand)) return cand;
  }
  return {};
}

// The language part of a locale name ("uk_UA.UTF-8" → "uk").
std::string langOf(std::string_view locale) {
  const size_t end = locale.find_first_of("_.@");
  return asciiLower(locale.substr(0, end));
}

}  // namespace

std::string findBrowser() {
  if (const char* v = std::getenv("BRINMAR_BROWSER"); v && *v) {
    const std::string b = v;
    if (b.find('/') != std::string::npos) {
      if (executable(b)) return b;
    } else if (std::string p = onPath(b); !p.empty()) {
      return p;
    }
  }
  for (const char* name : {"chromium", "chromium-browser", "google-chrome", "microsoft-edge"})
    if (std::string p = onPath(name); !p.empty()) return p;
  return {};
}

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
