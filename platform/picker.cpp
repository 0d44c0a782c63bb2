#include "platform/picker.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "platform/process.h"

namespace brinmar {
namespace {

BErr dlgFail(std::string_view step) {
  return BErr{.code = "dlg_fail", .detail = std::string(step)};
}

// The dialog's standard output, read to its end.
std::string readAll(int fd) {
  std::string out;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n > 0) {
      out.append(buf, size_t(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  return out;
}

bool hasDisplay() {
  for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* s = std::getenv(v);
    if (s && *s) return true;
  }
  return false;
}

}  // namespace

Result<std::string> pickFolderUsing(const PickerEnv& env, std::string_view title) {
  if (!env.display) return std::unexpected(dlgFail("Show"));
  std::vector<std::string> argv = {env.program, "--file-selection", "--directory"};
  if (!title.empty() && title.find('\0') == std::string_view::npos)
    argv.push_back("--title=" + std::string(title));
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return std::unexpected(dlgFail("CoCreateInstance"));
  auto pid = spawnProcess(argv, SpawnOptions{.out = fds[1], .err = kNullFd});
  ::close(fds[1]);
  if (!pid) {
    ::close(fds[0]);
    return std::unexpected(dlgFail("CoCreateInstance"));
  }
  std::string out = readAll(fds[0]);
  ::close(fds[0]);
  const auto code = waitProcess(*pid);
  if (!code) return std::unexpected(dlgFail("Show"));
  if (*code == 1) return std::string();  // Cancel
  if (*code != 0) return std::unexpected(dlgFail("Show"));
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  if (out.empty()) return std::unexpected(dlgFail("GetDisplayName"));
  return out;
}

Result<std::string> pickFolder(std::string_view title) {
  if (const char* dir = std::getenv("BRINMAR_STANDIN"); dir && *dir) {
    std::ifstream in(std::string(dir) + "/pick-folder");
    if (in) {
      std::string line;
      std::getline(in, line);
      return line;
    }
  }
  return pickFolderUsing(PickerEnv{.display = hasDisplay()}, title);
}

bool fileCloudOnly(std::optional<uint32_t> winAttributes) {
  return winAttributes &&
         (*winAttributes & (kAttrOffline | kAttrRecallOnOpen | kAttrRecallOnDataAccess)) != 0;
}

}  // namespace brinmar
