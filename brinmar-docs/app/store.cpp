#include "app/store.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <thread>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secure.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

namespace fs = std::filesystem;

std::mutex storeMu;

std::mutex rootMu;
std::optional<std::string> rootSettled;
std::string dataDirOverride;

void makeDirs(const std::string& dir) {
  std::error_code ec;
  fs::create_directories(dir, ec);
  // create_directories honours the umask; folders of the module are 0755.
  if (!ec) ::chmod(dir.c_str(), 0755);
}

std::string sysErr(int err) { return std::strerror(err); }

// Creates or truncates path (0600), writes, flushes to disk, closes; the first error wins.
Status writeSync(const std::string& path, std::string_view bytes) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return fail("write_fail", sysErr(errno));
  int err = 0;
  size_t off = 0;
  while (off < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    off += size_t(n);
  }
  if (!err && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && !err) err = errno;
  if (err) return fail("write_fail", sysErr(err));
  return {};
}

// Renames, retrying 30 times with 100 ms pauses (another program may hold the target).
Status renameRetry(const std::string& from, const std::string& to) {
  int err = 0;
  for (int i = 0; i < 30; ++i) {
    if (::rename(from.c_str(), to.c_str()) == 0) return {};
    err = errno;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return fail("write_fail", sysErr(err));
}

bool allDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether file is one of base's backups: base-yyyymmdd-hhmmss.fff.json. The exact stamp
// keeps the backups of a store named "ship" apart from those of one named "ship-x".
bool isBackupOf(std::string_view file, std::string_view base) {
  if (file.size() != base.size() + 1 + 19 + 5 || !file.starts_with(base)) return false;
  std::string_view rest = file.substr(base.size());
  return rest[0] == '-' && allDigits(rest.substr(1, 8)) && rest[9] == '-' &&
         allDigits(rest.substr(10, 6)) && rest[16] == '.' && allDigits(rest.substr(17, 3)) &&
         rest.substr(20) == ".json";
}

std::vector<std::string> backupsOf(const std::string& dir, std::string_view base) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    std::string n = it->path().filename().string();
    if (isBackupOf(n, base)) names.push_back(std::move(n));
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Store names are the module's own constants and "docs/<id>.json"; anything that could
// leave the Data folder is refused.
bool validStoreName(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.find('\\') != std::string_view::npos ||
      name.find('\0') != std::string_view::npos)
    return false;
  size_t start = 0, parts = 0;
  while (start <= name.size()) {
    size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    const std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    ++parts;
    start = end + 1;
  }
  return parts <= 2;
}

std::string baseOf(std::string_view name) {
  std::string_view b =
      name.substr(name.rfind('/') == std::string_view::npos ? 0 : name.rfind('/') + 1);
  if (b.ends_with(".json")) b.remove_suffix(5);
  return std::string(b);
}

bool isDocRecord(std::string_view name) { return name.starts_with("docs/"); }

}  // namespace

void setDataDirOverride(std::string dir) {
  std::lock_guard lock(rootMu);
  dataDirOverride = std::move(dir);
}

void resetRootForTests(std::string dir) {
  std::lock_guard lock(rootMu);
  rootSettled.reset();
  dataDirOverride = std::move(dir);
}

std::string rootDir() {
  std::lock_guard lock(rootMu);
  if (!rootSettled) {
    std::string root = dataDirOverride;
    if (root.empty()) {
      std::string docs = brinmar::docsDir();
      if (docs.empty()) docs = brinmar::homeDir();
      root = (fs::path(docs) / "Brinmar Docs").string();
    }
    makeDirs(root);
    rootSettled = root;
  }
  return *rootSettled;
}

std::string sub(std::string_view dir, std::string_view name) {
  std::string p = (fs::path(dir) / fs::path(name)).string();
  makeDirs(p);
  return p;
}

std::string dataDir() { return sub(rootDir(), "Data"); }

namespace detail {

bool loadStore(std::string_view name, const std::function<bool(std::string_view)>& decode) {
  if (!validStoreName(name)) return false;
  std::lock_guard lock(storeMu);
  const std::string data = dataDir();
  const std::string path = data + "/" + std::string(name);
  auto text = readFile(path);
  if (!text) return false;
  if (!trimSpace(*text).empty() && decode(*text)) return true;

  // Damaged: keep it aside, then try the backups from the newest down. Document records
  // have none; a store named like the id does.
  (void)::rename(path.c_str(), (path + brokenSuffix()).c_str());
  const std::string bdir = data + "/backups";
  std::vector<std::string> names;
  if (!isDocRecord(name)) names = backupsOf(bdir, baseOf(name));
  for (auto it = names.rbegin(); it != names.rend(); ++it) {
    auto b = readFile(bdir + "/" + *it);
    if (!b || trimSpace(*b).empty() || !decode(*b)) continue;
    logf("store: {} was damaged — restored from {}", name, *it);
    if (writeSync(path + ".tmp", *b)) (void)renameRetry(path + ".tmp", path);
    return true;
  }
  logf("store: {} was damaged and no backup could be read", name);
  return false;
}

}  // namespace detail

Status saveText(std::string_view name, std::string_view text) {
  if (!validStoreName(name)) return fail("write_fail", "bad store name");
  std::lock_guard lock(storeMu);
  const std::string data = dataDir();
  const std::string path = data + "/" + std::string(name);
  makeDirs(fs::path(path).parent_path().string());
  if (!isDocRecord(name)) {
    if (auto old = readFile(path)) {
      const std::string bdir = sub(data, "backups");
      const std::string base = baseOf(name);
      (void)writeSync(bdir + "/" + base + "-" + localStamp(true) + ".json", *old);  // best effort
      pruneBackups(bdir, base);
    }
  }
  const std::string tmp = path + ".tmp";
  if (auto st = writeSync(tmp, text); !st) return st;
  if (auto st = renameRetry(tmp, path); !st) {
    logf("store: save {}: {}", name, st.error().detail);
    return st;
  }
  return {};
}

void pruneBackups(const std::string& dir, std::string_view base) {
  auto names = backupsOf(dir, base);
  if (names.size() <= 30) return;
  for (size_t i = 0; i < names.size() - 30; ++i) {
    std::error_code ec;
    fs::remove(fs::path(dir) / names[i], ec);
  }
}

}  // namespace brinmar::docs
