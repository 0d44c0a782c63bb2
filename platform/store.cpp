#include "platform/store.h"

#include <dirent.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"
#include "platform/time.h"

namespace brinmar {
namespace {

constexpr size_t kKeepBackups = 30;
constexpr int kMaxStampTries = 1000;

bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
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

// The wall-clock stamp "YYYYMMDD-HHMMSS[.mmm]" one step (a millisecond with millis, else a
// second) later, carried through the calendar; the stamp itself when it does not parse.
std::string nextStamp(const std::string& stamp, bool millis) {
  int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
  if (!fixedDigits(stamp, 0, 4, y) || !fixedDigits(stamp, 4, 2, mo) ||
      !fixedDigits(stamp, 6, 2, d) || !fixedDigits(stamp, 9, 2, h) ||
      !fixedDigits(stamp, 11, 2, mi) || !fixedDigits(stamp, 13, 2, s) ||
      (millis && !fixedDigits(stamp, 16, 3, ms)))
    return stamp;
  const Civil c = Time::fromCivil(y, mo, d, h, mi, s, ms * 1000)
                      .add(millis ? Micros(1000) : Micros(1000000))
                      .civil();
  std::string out = fmt::format("{:04d}{:02d}{:02d}-{:02d}{:02d}{:02d}", c.year, c.month, c.day,
                                c.hour, c.minute, c.second);
  if (millis) out += fmt::format(".{:03d}", c.micro / 1000);
  return out;
}

// prefix + stamp + suffix, or with the first later stamp whose file does not exist yet: two
// saves or repairs in one step keep both files. Caller holds the lock.
std::string freeStampedPath(const std::string& prefix, std::string stamp, const std::string& suffix,
                            bool millis) {
  std::string path = prefix + stamp + suffix;
  for (int i = 0; i < kMaxStampTries && exists(path); ++i) {
    stamp = nextStamp(stamp, millis);
    path = prefix + stamp + suffix;
  }
  return path;
}

// The name of the next backup of `base` in `backups`, whose backups are `list` (oldest first):
// the current millisecond, or one past the newest backup when that is as new, so the names keep
// the order of the saves. Caller holds the lock.
std::string backupPath(const std::string& backups, const std::string& base,
                       const std::vector<std::string>& list) {
  std::string stamp = localStamp(true);
  if (!list.empty()) {
    const std::string newest = list.back().substr(base.size() + 1, stamp.size());
    if (newest >= stamp) stamp = nextStamp(newest, true);
  }
  return freeStampedPath(backups + "/" + base + "-", stamp, ".json", true);
}

// Removes all but the newest kKeepBackups of `list` (oldest first) from `dir`.
void pruneList(const std::string& dir, const std::vector<std::string>& list) {
  if (list.size() <= kKeepBackups) return;
  for (size_t i = 0; i < list.size() - kKeepBackups; ++i)
    (void)::unlink((dir + "/" + list[i]).c_str());  // one left over is pruned next time
}

// Replaces `path` through a flushed temporary beside it and flushes the folder. Caller
// holds the lock.
Status writeReplace(const std::string& dir, const std::string& path, std::string_view bytes) {
  if (auto st = writeSync(path + ".tmp", bytes); !st) return st;
  if (auto st = renameRetry(path + ".tmp", path); !st) return st;
  return syncDir(dir);
}

// Keeps the bytes of `path` as the backup `next` in `backups`. A store file is never written
// again once in place (a save renames a new file over it), so the backup is that file itself,
// linked under its new name: no copy and no second flush of its bytes. Where the file system
// has no links, a flushed copy. Caller holds the lock.
bool keepAsBackup(const std::string& path, const std::string& backups, const std::string& next) {
  if (::link(path.c_str(), next.c_str()) == 0 && syncDir(backups)) return true;
  auto old = readFile(path);
  return old && writeReplace(backups, next, *old);
}

std::string folderOf(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

bool hasBackups(const StorePolicy& p, std::string_view name) {
  return p.noBackups.empty() || !name.starts_with(p.noBackups);
}

std::mutex refusedMu;
std::vector<std::string> refused;  // guarded by refusedMu

// Whether the test switch refuses this save of `name`; a refusal is noted.
bool failSwitchOn(std::string_view name) {
  const char* dir = std::getenv("BRINMAR_STANDIN");
  if (!dir || !*dir || !exists(std::string(dir) + "/" + std::string(kStoreFailSwitch)))
    return false;
  std::lock_guard lock(refusedMu);
  refused.emplace_back(name);
  return true;
}

// storeSave's file work; the caller holds p.mu.
Status saveLocked(const StorePolicy& p, std::string_view name, std::string_view text) {
  const std::string dir = p.dir();
  const std::string path = dir + "/" + std::string(name);
  const std::string folder = folderOf(path);
  // A folder made for this save lives in its parent's entries: flushed with the file.
  const bool newFolder = name.find('/') != name.npos && storeMakeDir(p, folder);
  if (hasBackups(p, name)) {
    bool backup = false;
    if (p.backupEverySave) {
      backup = ::access(path.c_str(), R_OK) == 0;
    } else {
      auto old = readFile(path);
      backup = old && !old->empty() && *old != text;
    }
    if (backup) {
      const std::string backups = dir + "/backups";
      if (storeMakeDir(p, backups)) (void)syncDir(dir);  // backups are best effort
      const std::string base = backupBase(name);
      std::vector<std::string> list = backupsOf(backups, base);
      const std::string next = backupPath(backups, base, list);
      // A lost backup never stops the save itself.
      if (keepAsBackup(path, backups, next)) list.push_back(next.substr(backups.size() + 1));
      pruneList(backups, list);
    }
  }
  if (auto st = writeSync(path + ".tmp", text); !st) return st;
  if (auto st = renameRetry(path + ".tmp", path); !st) {
    logf("store: save {}: {}", name, st.error().text());
    return st;
  }
  if (auto st = syncDir(folder); !st || !newFolder) return st;
  return syncDir(folderOf(folder));
}

}  // namespace

bool storeMakeDir(const StorePolicy& p, const std::string& path) {
  const bool existed = exists(path);
  if (!makeDirs(path, p.dirMode)) return false;  // the caller's first write reports it
  if (p.forceDirMode) (void)::chmod(path.c_str(), mode_t(p.dirMode));  // as for makeDirs
  return !existed;
}

bool storeLoad(const StorePolicy& p, std::string_view name,
               const std::function<bool(std::string_view)>& decode) {
  if (p.validName && !p.validName(name)) return false;
  std::lock_guard lock(*p.mu);
  const std::string dir = p.dir();
  const std::string path = dir + "/" + std::string(name);
  auto text = readFileBytes(path);
  if (!text) return false;
  if (!trimSpace(*text).empty() && decode(*text)) return true;
  text = FileBytes{};

  // Damaged: keep its bytes aside and fall back to the newest backup that decodes.
  const std::string aside = freeStampedPath(path + ".broken-", localStamp(), "", false);
  (void)std::rename(path.c_str(), aside.c_str());  // unmoved, the repair overwrites it
  const std::string backups = dir + "/backups";
  std::vector<std::string> list;
  if (hasBackups(p, name)) list = backupsOf(backups, backupBase(name));
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    auto bytes = readFileBytes(backups + "/" + *it);
    if (!bytes || trimSpace(*bytes).empty() || !decode(*bytes)) continue;
    logf("store: {} was damaged — restored from {}", name, *it);
    // The backup stays; the next load repeats the repair when this write fails.
    (void)writeReplace(folderOf(path), path, *bytes);
    return true;
  }
  logf("store: {} was damaged and no backup could be read", name);
  return false;
}

StoreTicket::StoreTicket(StoreOrder* order, std::string_view name) : name_(name) {
  if (!order) return;
  std::lock_guard lock(order->mu);
  order_ = order;
  seq_ = ++order->issued;
  ++order->names[name_].open;
}

StoreTicket::StoreTicket(StoreTicket&& o) noexcept
    : order_(std::exchange(o.order_, nullptr)), name_(std::move(o.name_)), seq_(o.seq_) {}

StoreTicket& StoreTicket::operator=(StoreTicket&& o) noexcept {
  if (this != &o) {
    release();
    order_ = std::exchange(o.order_, nullptr);
    name_ = std::move(o.name_);
    seq_ = o.seq_;
  }
  return *this;
}

void StoreTicket::release() {
  if (!order_) return;
  std::lock_guard lock(order_->mu);
  if (auto it = order_->names.find(name_); it != order_->names.end() && --it->second.open <= 0)
    order_->names.erase(it);
  order_ = nullptr;
}

std::vector<std::string> takeSwitchRefusals() {
  std::lock_guard lock(refusedMu);
  return std::exchange(refused, {});
}

StoreTicket storeTicket(const StorePolicy& p, std::string_view name) {
  return StoreTicket(p.order, name);
}

Status storeSave(const StorePolicy& p, std::string_view name, std::string_view text) {
  if (p.order) return storeSaveAt(p, storeTicket(p, name), text);
  if (p.validName && !p.validName(name)) return fail("write_fail", "bad store name");
  if (failSwitchOn(name)) return fail("write_fail", "store saves fail (test switch)");
  std::lock_guard lock(*p.mu);
  return saveLocked(p, name, text);
}

Status storeSaveAt(const StorePolicy& p, StoreTicket t, std::string_view text) {
  const std::string_view name = t.name();
  if (p.validName && !p.validName(name)) return fail("write_fail", "bad store name");
  if (failSwitchOn(name)) return fail("write_fail", "store saves fail (test switch)");
  StoreOrder* order = t.order();
  // Whether a later ticket's save landed or the name was dropped; under p.mu only a drop
  // changes it.
  auto overtaken = [&] {
    if (!order) return false;
    std::lock_guard seq(order->mu);
    auto it = order->names.find(name);
    return it != order->names.end() && it->second.landed >= t.seq();
  };
  std::lock_guard lock(*p.mu);
  if (overtaken()) return {};
  Status st = saveLocked(p, name, text);
  if (!st || !order) return st;
  // A removal or reset meanwhile (they take no store lock) may have come before the rename:
  // the file it removed is not brought back.
  if (overtaken()) {
    (void)::unlink((p.dir() + "/" + std::string(name)).c_str());
    return st;
  }
  std::lock_guard seq(order->mu);
  if (auto it = order->names.find(name); it != order->names.end())
    it->second.landed = std::max(it->second.landed, t.seq());
  return st;
}

void storeRemove(const StorePolicy& p, std::string_view name) {
  if (p.validName && !p.validName(name)) return;
  if (StoreOrder* order = p.order) {
    std::lock_guard seq(order->mu);
    if (auto it = order->names.find(name); it != order->names.end())
      it->second.landed = order->issued;
  }
  (void)::unlink((p.dir() + "/" + std::string(name)).c_str());
}

void storeDropLate(const StorePolicy& p) {
  if (!p.order) return;
  std::lock_guard seq(p.order->mu);
  for (auto& [name, n] : p.order->names) n.landed = p.order->issued;
}

void storeSweepTemps(const StorePolicy& p, std::initializer_list<std::string_view> folders) {
  std::lock_guard lock(*p.mu);
  const std::string dir = p.dir();
  for (std::string_view f : folders) {
    const std::string folder = f.empty() ? dir : dir + "/" + std::string(f);
    std::unique_ptr<DIR, int (*)(DIR*)> d(::opendir(folder.c_str()), ::closedir);
    if (!d) continue;  // not made yet: nothing left over
    std::vector<std::string> left;
    while (const dirent* e = ::readdir(d.get())) {
      const std::string_view n = e->d_name;
      if (n.size() > 4 && n.ends_with(".tmp")) left.emplace_back(n);
    }
    for (const std::string& n : left) {
      const std::string name = f.empty() ? n : std::string(f) + "/" + n;
      if (::unlink((folder + "/" + n).c_str()) == 0)
        logf("store: removed {}, left by an interrupted save", name);
      else
        logf("store: cannot remove {}: {}", name, asciiLower(std::strerror(errno)));
    }
  }
}

void pruneBackups(const std::string& dir, std::string_view base) {
  pruneList(dir, backupsOf(dir, base));
}

}  // namespace brinmar
