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

std::shared_mutex clockMu;
bool clockFrozen = false;
Time clockAt;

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

std::string brokenSuffix() { return ".broken-" + localStamp(); }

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

namespace {
std::string randomHex(size_t n) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  out.reserve(2 * n);
  for (unsigned char c : brinmar::randomBytes(n)) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}
}  // namespace

std::string newID() { return randomHex(8); }
std::string randomToken() { return randomHex(24); }

Time now() {
  {
    std::shared_lock lock(clockMu);
    if (clockFrozen) return clockAt;
  }
  return Time::fromSys(std::chrono::system_clock::now());
}

void setClock(Time t) {
  std::unique_lock lock(clockMu);
  if (t.isZero()) {
    clockFrozen = false;
    clockAt = Time{};
  } else {
    clockFrozen = true;
    clockAt = t.toUTC();
  }
}

bool clockIsFrozen() {
  std::shared_lock lock(clockMu);
  return clockFrozen;
}

std::string quoteText(std::string_view s) {
  std::string out = "\"";
  size_t i = 0;
  while (i < s.size()) {
    const size_t start = i;
    const char32_t c = nextRune(s, i);
    const bool invalid = c == 0xFFFD && !(i - start == 3 && s.substr(start, 3) == "\xEF\xBF\xBD");
    if (invalid) {
      out += fmt::format("\\x{:02x}", static_cast<unsigned char>(s[start]));
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\a':
        out += "\\a";
        break;
      case '\b':
        out += "\\b";
        break;
      case '\f':
        out += "\\f";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\v':
        out += "\\v";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += fmt::format("\\x{:02x}", unsigned(c));
        } else {
          out.append(s.substr(start, i - start));
        }
    }
  }
  return out + "\"";
}

namespace {

// A calendar time that exists (no 31 April, no 25:00).
std::optional<Time> civilTime(int y, int mo, int d, int h, int mi, int offsetMin) {
  if (mo < 1 || mo > 12 || d < 1 || d > 31 || h > 23 || mi > 59) return std::nullopt;
  Time t = Time::fromCivil(y, mo, d, h, mi, 0, 0, offsetMin);
  const Civil c = t.civil();
  if (c.day != d || c.month != mo) return std::nullopt;
  return t;
}

// "YYYY-MM-DD" then, when `clock`, a separator and "HH:MM"; the rest stays in `rest`.
std::optional<Time> readDate(std::string_view s, char sep, bool clock, std::string_view& rest,
                             int offsetMin) {
  int y, mo, d, h = 0, mi = 0;
  if (!fixedDigits(s, 0, 4, y) || s.size() < 10 || s[4] != '-' || !fixedDigits(s, 5, 2, mo) ||
      s[7] != '-' || !fixedDigits(s, 8, 2, d))
    return std::nullopt;
  size_t end = 10;
  if (clock) {
    if (s.size() < 16 || s[10] != sep || !fixedDigits(s, 11, 2, h) || s[13] != ':' ||
        !fixedDigits(s, 14, 2, mi))
      return std::nullopt;
    end = 16;
  }
  rest = s.substr(end);
  return civilTime(y, mo, d, h, mi, offsetMin);
}

// "Z" or "±hh:mm" as minutes east of UTC.
std::optional<int> readZone(std::string_view z) {
  if (z == "Z") return 0;
  int h, m;
  if (z.size() != 6 || (z[0] != '+' && z[0] != '-') || !fixedDigits(z, 1, 2, h) || z[3] != ':' ||
      !fixedDigits(z, 4, 2, m) || h > 23 || m > 59)
    return std::nullopt;
  return (z[0] == '-' ? -1 : 1) * (h * 60 + m);
}

}  // namespace

Result<Time> parseClock(std::string_view text) {
  const std::string_view s = trimSpace(text);
  if (auto t = parseRFC3339(s)) return t->toUTC();
  std::string_view rest;
  // Hours and minutes with a zone ("Z" or an offset).
  if (auto t = readDate(s, 'T', true, rest, 0); t && !rest.empty()) {
    if (auto z = readZone(rest)) return t->add(std::chrono::minutes(-*z)).toUTC();
  }
  if (auto t = readDate(s, 'T', true, rest, 0); t && rest.empty()) return *t;
  if (auto t = readDate(s, ' ', true, rest, 0); t && rest.empty()) return *t;
  if (auto t = readDate(s, 'T', false, rest, 0); t && rest.empty()) return *t;
  return fail("bad_time", "bad time " + quoteText(s));
}

std::string safeName(std::string_view text) {
  // 1. Forbidden characters and controls, each run as one "_".
  std::string a;
  bool inRun = false;
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    const bool bad = c < 32 || std::strchr("\\/:*?\"<>|", ch) != nullptr;
    if (bad) {
      if (!inRun) a += '_';
      inRun = true;
    } else {
      a += ch;
      inRun = false;
    }
  }
  // 2. White space collapsed to single blanks.
  std::string b;
  size_t i = 0;
  bool pendingSpace = false;
  while (i < a.size()) {
    const size_t start = i;
    const char32_t c = nextRune(a, i);
    if (isUnicodeSpace(c)) {
      pendingSpace = !b.empty();
      continue;
    }
    if (pendingSpace) b += ' ';
    pendingSpace = false;
    b.append(a, start, i - start);
  }
  auto trim = [](std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '.')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.remove_suffix(1);
    return s;
  };
  std::string out(trim(b));
  if (runeCount(out) > 90) out = std::string(trim(firstRunes(out, 90)));
  // A name holds 255 bytes on Linux: 200 leave room for " (999)" and an extension.
  if (out.size() > 200) {
    size_t i = 0, end = 0;
    while (i < out.size()) {
      nextRune(out, i);
      if (i > 200) break;
      end = i;
    }
    out = std::string(trim(std::string_view(out).substr(0, end)));
  }
  if (out.empty()) return "document";
  // Reserved device names, alone or before a dot.
  const std::string stem = asciiLower(out.substr(0, out.find('.')));
  static const char* const kFixed[] = {"con", "prn", "aux", "nul"};
  bool reserved =
      std::any_of(std::begin(kFixed), std::end(kFixed), [&](const char* r) { return stem == r; });
  if (!reserved && (stem.starts_with("com") || stem.starts_with("lpt"))) {
    const std::string_view tail = std::string_view(stem).substr(3);
    reserved = (tail.size() == 1 && tail[0] >= '0' && tail[0] <= '9') || tail == "\u00B9" ||
               tail == "\u00B2" || tail == "\u00B3";
  }
  if (reserved) out = "_" + out;
  return out;
}

Result<std::string> uniquePath(std::string_view dir, std::string_view name) {
  std::string_view stem = name, ext;
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos && name.find_first_of("/\\", dot) == std::string_view::npos) {
    stem = name.substr(0, dot);
    ext = name.substr(dot);
  }
  for (int n = 1; n <= 999; ++n) {
    const std::string file = n == 1 ? std::string(name) : fmt::format("{} ({}){}", stem, n, ext);
    const std::string p = (fs::path(dir) / file).string();
    struct stat st;
    if (::lstat(p.c_str(), &st) != 0 && errno == ENOENT) return p;
  }
  return fail("write_fail", "no free file name for " + std::string(name));
}

}  // namespace brinmar::docs
