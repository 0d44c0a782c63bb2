#include "platform/paths.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/process.h"
#include "platform/text.h"

namespace brinmar {
namespace {

std::string envAbs(const char* name) {
  const char* v = std::getenv(name);
  if (!v || v[0] != '/') return {};
  return v;
}

std::string trimSlash(std::string p) {
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  return p;
}

}  // namespace

std::string homeDir() {
  if (std::string h = envAbs("HOME"); !h.empty()) return trimSlash(h);
  std::vector<char> buf(16384);
  passwd pw{};
  passwd* found = nullptr;
  if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &found) == 0 && found && found->pw_dir &&
      found->pw_dir[0] == '/')
    return trimSlash(found->pw_dir);
  return {};
}

std::string appDataDir() {
  if (std::string x = envAbs("XDG_CONFIG_HOME"); !x.empty()) return trimSlash(x);
  const std::string home = homeDir();
  return home.empty() ? std::string() : home + "/.config";
}

std::string docsDir() {
  const std::string home = homeDir();
  if (auto out = runOutput({"xdg-user-dir", "DOCUMENTS"}, 4096); out) {
    std::string dir = trimSlash(std::string(trimSpace(*out)));
    if (!dir.empty() && dir[0] == '/' && dir != home && dir.find('\n') == std::string::npos)
      return dir;
  }
  return home.empty() ? std::string() : home + "/Documents";
}

std::string tempDir() {
  if (std::string t = envAbs("TMPDIR"); !t.empty()) return trimSlash(t);
  return "/tmp";
}

std::string exePath() {
  std::string buf(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size());
  if (n <= 0 || size_t(n) >= buf.size()) return {};
  buf.resize(size_t(n));
  return buf;
}

}  // namespace brinmar
