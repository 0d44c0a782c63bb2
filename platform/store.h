#pragma once
// The JSON store of both parts: data files read with repair from their backups and saved
// through a flushed temporary and a rename, each store's differences given by its policy.

#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// What one store does its own way. A policy is a constant that outlives every call.
struct StorePolicy {
  // The folder names resolve in; called under `mu` at every load and save.
  std::string (*dir)() = nullptr;
  // Held for the whole file work of a load or a save.
  std::mutex* mu = nullptr;
  // The mode of the folders the store makes ("backups", the folder part of a name).
  unsigned dirMode = 0700;
  // Sets dirMode on the folder even where the umask narrowed it or it existed already.
  bool forceDirMode = false;
  // A backup on every save over a readable file; else only when the old bytes are not
  // empty and differ from the new ones.
  bool backupEverySave = false;
  // Names beginning with this never get backups, nor repair from them ("" for none).
  std::string_view noBackups = {};
  // The names the store accepts; nullptr accepts every name. A refused name loads
  // nothing and fails a save with "write_fail".
  bool (*validName)(std::string_view name) = nullptr;
};

// Creates `path` and its missing parents with the policy's folder mode; true when it made
// `path` now. The caller's first write reports a folder that could not be made.
bool storeMakeDir(const StorePolicy& p, const std::string& path);

// Reads `name` in the policy's folder and hands its text to `decode`, which installs it and
// says whether it could. True when the value now holds the file's content, read directly or
// from a backup; a missing or unreadable file gives false. A damaged file (blank, or refused
// by `decode`) is moved aside as "<name>.broken-YYYYMMDD-HHMMSS" (the next free second when
// that is taken) and the newest backup that `decode` accepts is written back and used.
[[nodiscard]] bool storeLoad(const StorePolicy& p, std::string_view name,
                             const std::function<bool(std::string_view)>& decode);

// Writes `text` as `name` (mode 0600) through "<name>.tmp", flushing the file and its folder
// to disk before the success is reported; the old bytes first become a backup
// "backups/<base>-YYYYMMDD-HHMMSS.mmm.json" (the next free millisecond when that is taken) as
// the policy says, and the base keeps its 30 newest. Fails with "write_fail"; a failed final
// rename is logged "store: save <name>: <error>".
[[nodiscard]] Status storeSave(const StorePolicy& p, std::string_view name, std::string_view text);

// Removes the "*.tmp" files an interrupted save left in each of `folders` (relative to the
// policy's folder; "" is the folder itself), logging each "store: removed <name>, left by an
// interrupted save". Call it at start, once no other process can be saving there.
void storeSweepTemps(const StorePolicy& p, std::initializer_list<std::string_view> folders);
// Keeps the 30 newest backups "<base>-YYYYMMDD-HHMMSS.mmm.json" of one base name in `dir`.
void pruneBackups(const std::string& dir, std::string_view base);

// The text a store saves for `value`: two-space indent, map keys sorted, `<`, `>` and `&`
// escaped, no trailing newline. Fails with "write_fail" when the value cannot be encoded.
template <typename T>
[[nodiscard]] Result<std::string> storeText(const T& value) {
  try {
    if constexpr (std::is_same_v<T, Json>) {
      return jsonText(value, 2);  // already a value: no copy of it
    } else {
      return jsonText(Json(value), 2);
    }
  } catch (const Json::exception& e) {
    return fail("write_fail", e.what());
  }
}

// Tests only: the name of the file in the stand-in folder ($BRINMAR_STANDIN) whose presence
// makes every store save fail with "write_fail" before it touches a file.
inline constexpr std::string_view kStoreFailSwitch = "store-save-fails";

}  // namespace brinmar
