#include "core/store.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <memory>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/paths.h"
#include "platform/secure.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {

std::mutex storeMu;

namespace {

constexpr size_t kKeepBackups = 30;
constexpr size_t kBundleLimit = 8 << 20;

// The data option and the folder resolved from it, once per process (tests start over).
struct DataDirState {
  std::once_flag once;
  std::string path;
};
std::mutex dataMu;  // guards the two below, never held during resolution
std::string flag;
std::shared_ptr<DataDirState> dataState = std::make_shared<DataDirState>();

std::string resolveDataDir(const std::string& option) {
  std::string dir = option;
  if (dir.empty()) {
    std::string base = appDataDir();
    if (base.empty()) base = tempDir();
    dir = base + "/Brinmar Mail";
  }
  (void)makeDirs(dir, 0700);  // a folder that cannot be made fails the first write
  if (auto st = RestrictDir(dir); !st) logf("data folder: restrict: {}", st.error().text());
  return dir;
}

// The last path element without a final ".json".
std::string backupBase(std::string_view name) {
  if (const size_t slash = name.find_last_of('/'); slash != name.npos)
    name.remove_prefix(slash + 1);
  if (name.ends_with(".json")) name.remove_suffix(5);
  return std::string(name);
}

bool digitsAt(std::string_view s, size_t pos, size_t n) {
  for (size_t i = pos; i < pos + n; ++i)
    if (s[i] < '0' || s[i] > '9') return false;
  return true;
}

// Exactly "<base>-YYYYMMDD-HHMMSS.mmm.json": a base that begins another file's
// name ("srcdata-a" and "srcdata-a-b") never shares its backups.
bool isBackupOf(std::string_view file, std::string_view base) {
  constexpr size_t kStamp = 8 + 1 + 6 + 1 + 3;  // YYYYMMDD-HHMMSS.mmm
  if (file.size() != base.size() + 1 + kStamp + 5) return false;
  if (!file.starts_with(base) || file[base.size()] != '-' || !file.ends_with(".json")) return false;
  const std::string_view st = file.substr(base.size() + 1, kStamp);
  return digitsAt(st, 0, 8) && st[8] == '-' && digitsAt(st, 9, 6) && st[15] == '.' &&
         digitsAt(st, 16, 3);
}

// The backups of `base` in `dir`, oldest first.
std::vector<std::string> backupsOf(const std::string& dir, std::string_view base) {
  std::vector<std::string> out;
  std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(dir.c_str()), ::closedir);
  if (!d) return out;
  while (const dirent* e = ::readdir(d.get())) {
    if (isBackupOf(e->d_name, base)) out.emplace_back(e->d_name);
  }
  std::sort(out.begin(), out.end());
  return out;
}

// Writes through a temporary beside the target, so a crash never leaves the
// target half-written. Caller holds storeMu.
Status writeAtomic(const std::string& path, std::string_view bytes) {
  const std::string tmp = path + ".tmp";
  if (auto st = writeSync(tmp, bytes); !st) return st;
  return renameRetry(tmp, path);
}

// One past the object or array that `s` begins with (after white space); the
// whole of `s` when it begins with anything else; npos when it is cut off. A
// cheap scan, so a cut-off export fails without a full parse.
size_t firstValueEnd(std::string_view s) {
  size_t i = s.find_first_not_of(" \t\r\n");
  if (i == s.npos || (s[i] != '{' && s[i] != '[')) return s.size();
  int depth = 0;
  bool inString = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
    } else if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      ++depth;
    } else if ((c == '}' || c == ']') && --depth == 0) {
      return i + 1;
    }
  }
  return s.npos;
}

}  // namespace

void setDataFlag(std::string path) {
  std::lock_guard lock(dataMu);
  flag = std::move(path);
}

std::string dataFlag() {
  std::lock_guard lock(dataMu);
  return flag;
}

std::string dataDir() {
  std::shared_ptr<DataDirState> s;
  std::string option;
  {
    std::lock_guard lock(dataMu);
    s = dataState;
    option = flag;
  }
  std::call_once(s->once, [&] { s->path = resolveDataDir(option); });
  return s->path;
}

void resetDataDirForTest(std::string dataFlag) {
  std::lock_guard lock(dataMu);
  flag = std::move(dataFlag);
  dataState = std::make_shared<DataDirState>();
}

std::string subDir(std::string_view name) {
  std::string dir = dataDir() + "/" + std::string(name);
  (void)makeDirs(dir, 0700);  // the caller's first write reports a missing folder
  return dir;
}

std::string outDir() {
  if (dataFlag().empty()) {
    if (const std::string docs = docsDir(); !docs.empty()) {
      std::string dir = docs + "/Brinmar Mail";
      if (makeDirs(dir, 0755)) return dir;
    }
  }
  return subDir("Documents");
}

std::string outSub(std::string_view name) {
  std::string dir = outDir() + "/" + std::string(name);
  (void)makeDirs(dir, 0755);  // the caller's first write reports a missing folder
  return dir;
}

void removeData(std::string_view name) {
  const std::string path = dataDir() + "/" + std::string(name);
  std::lock_guard lock(storeMu);
  (void)::unlink(path.c_str());  // a missing file is the wanted outcome
}

void pruneBackups(const std::string& dir, std::string_view base) {
  const std::vector<std::string> all = backupsOf(dir, base);
  if (all.size() <= kKeepBackups) return;
  for (size_t i = 0; i < all.size() - kKeepBackups; ++i)
    (void)::unlink((dir + "/" + all[i]).c_str());  // one left over is pruned next time
}

namespace store_detail {

void loadText(std::string_view name, const std::function<bool(std::string_view)>& decode) {
  const std::string dir = dataDir();
  const std::string path = dir + "/" + std::string(name);
  std::lock_guard lock(storeMu);
  auto text = readFile(path);
  if (!text) return;
  if (!trimSpace(*text).empty() && decode(*text)) return;

  // Damaged: keep its bytes aside and fall back to the newest backup that decodes.
  (void)std::rename(path.c_str(), (path + ".broken-" + localStamp()).c_str());
  const std::string backups = dir + "/backups";
  std::vector<std::string> list = backupsOf(backups, backupBase(name));
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    auto bytes = readFile(backups + "/" + *it);
    if (!bytes || trimSpace(*bytes).empty() || !decode(*bytes)) continue;
    logf("store: {} was damaged — restored from {}", name, *it);
    (void)writeAtomic(path, *bytes);  // the backup stays; the next load repeats the repair
    return;
  }
  logf("store: {} was damaged and no backup could be read", name);
}

Status saveText(std::string_view name, std::string_view text) {
  const std::string dir = dataDir();
  const std::string path = dir + "/" + std::string(name);
  std::lock_guard lock(storeMu);
  if (auto old = readFile(path); old && !old->empty() && *old != text) {
    const std::string backups = subDir("backups");
    const std::string base = backupBase(name);
    // A lost backup never stops the save itself.
    (void)writeAtomic(backups + "/" + base + "-" + localStamp(true) + ".json", *old);
    pruneBackups(backups, base);
  }
  if (auto st = writeSync(path + ".tmp", text); !st) return st;
  if (auto st = renameRetry(path + ".tmp", path); !st) {
    logf("store: save {}: {}", name, st.error().text());
    return st;
  }
  return {};
}

}  // namespace store_detail

void to_json(Json& j, const Bundle& b) {
  j = Json::object();
  j["app"] = b.app;
  j["format"] = b.format;
  j["exported"] = b.exported;
  if (b.profile) j["profile"] = *b.profile;
  if (!b.templates.empty()) j["templates"] = b.templates;
}

void from_json(const Json& j, Bundle& b) {
  jread(j, "app", b.app);
  jread(j, "format", b.format);
  jread(j, "exported", b.exported);
  jread(j, "profile", b.profile);
  jread(j, "templates", b.templates);
}

Result<Bundle> readBundle(std::string_view bytes) {
  // One value from the front of the stream, as a stream decoder reads it: what
  // follows that value, and anything past the cut, is never looked at.
  const std::string_view cut = bytes.substr(0, kBundleLimit);
  const size_t end = firstValueEnd(cut);
  if (end == std::string_view::npos) return fail("import_bad", "unexpected EOF");
  Bundle b;
  try {
    Json j;
    nlohmann::detail::json_sax_dom_parser<Json> dom(j, true);
    const std::string_view value = cut.substr(0, end);
    Json::sax_parse(value.begin(), value.end(), &dom, Json::input_format_t::json,
                    /*strict=*/false);
    from_json(j, b);
  } catch (const Json::exception& e) {
    return fail("import_bad", e.what());
  }
  if (b.app != "Brinmar Mail" || b.format != 1)
    return fail("import_bad", "not a Brinmar Mail file");
  if (!b.profile && b.templates.empty()) return fail("import_empty");
  if (b.profile) b.profile->normalize();
  return b;
}

}  // namespace brinmar
