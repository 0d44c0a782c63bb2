#pragma once
// The documents module's data folder and JSON store.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "app/clock.h"
#include "app/names.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/store.h"
#include "platform/time.h"

namespace brinmar::docs {

using brinmar::BErr;
using brinmar::fail;
using brinmar::Json;
using brinmar::pruneBackups;  // keeps the newest 30 backups of store `base` in `dir`
using brinmar::Result;
using brinmar::Status;
using brinmar::Time;

// Records the root folder given to the mount (already absolute); must come before the first
// rootDir call, after which it is ignored.
void setDataDirOverride(std::string dir);

// The root folder, settled on the first call for the rest of the process and created with
// its parents (0755): the mount's data folder, else "Brinmar Docs" in the user's Documents
// folder, else in the home folder.
std::string rootDir();
// The "Data" folder of the root, created again when it was deleted.
std::string dataDir();
// dir joined with name; that folder is created with its parents (0755), failures ignored.
std::string sub(std::string_view dir, std::string_view name);

// Removes the "*.tmp" files interrupted saves left in the Data folder, its backups and the
// document records, each logged. The mount calls it before the first load.
void sweepStoreTemps();

// Tests only: forgets the settled root so the next rootDir call settles `dir`.
void resetRootForTests(std::string dir);
// Tests: the next rootDir settles again, from the data folder as last set.
void unsettleRootForTests();

namespace detail {
// Reads store `name` under the store lock, repairing a damaged file from its backups.
// `decode` installs the text into the caller's value and says whether it could.
bool loadStore(std::string_view name, const std::function<bool(std::string_view)>& decode);

template <typename T>
inline constexpr bool kIsVector = false;
template <typename T, typename A>
inline constexpr bool kIsVector<std::vector<T, A>> = true;

// The decoded text installed over `value` only when it reads completely.
template <typename T>
bool decodeInto(std::string_view text, T& value) {
  auto j = jsonParse(text);
  if (!j) return false;
  if (!j->is_null()) {
    if constexpr (kIsVector<T>) {
      if (!j->is_array()) return false;
    } else if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string>) {
      if (!j->is_object()) return false;
    }
  }
  T copy = value;  // members the file lacks keep what the caller prepared
  try {
    if constexpr (std::is_class_v<T> && !std::is_same_v<T, std::string> && !kIsVector<T> &&
                  requires(const Json& jj, T& t) { from_json(jj, t); }) {
      from_json(*j, copy);
    } else {
      copy = j->template get<T>();
    }
  } catch (const Json::exception&) {
    return false;
  }
  jsonFree(*j);
  value = std::move(copy);
  return true;
}
}  // namespace detail

// Fills `value` from store `name` (a path below Data); true when it now holds the file's
// content, read directly or restored from a backup. A missing file gives false, the value
// untouched; a damaged one is moved aside (".broken-<stamp>") and repaired from the newest
// readable backup. On false the value is exactly as the caller prepared it.
template <typename T>
bool loadJSON(std::string_view name, T& value) {
  return detail::loadStore(
      name, [&value](std::string_view text) { return detail::decodeInto(text, value); });
}

// Writes store `name` (two-space JSON, sorted maps, HTML escapes) through a temporary file,
// fsync, rename and a flush of its folder, keeping the old content as a backup first (30 per
// store; none for the document records under "docs"). Fails with "write_fail" and the
// system's message.
[[nodiscard]] Status saveText(std::string_view name, std::string_view text);

template <typename T>
[[nodiscard]] Status saveJSON(std::string_view name, const T& value) {
  auto text = brinmar::storeText(value);
  if (!text) return std::unexpected(text.error());
  return saveText(name, *text);
}

// A store save whose value is copied under a.mu and encoded and written after letting it go:
// in the order of the copies, so an earlier copy's save never lands over a later save of the
// same name (it is dropped), nor over a removal (removeStored, dropLateSaves).
class LateSave {
 public:
  // Copies nothing more: `value` is the copy. A failure is logged "<failLog>: <error>" when
  // failLog is given (the store logs its own failures besides).
  template <typename T>
  LateSave(std::string name, T value, std::string failLog = {})
      : ticket_(lateTicket(name)),
        failLog_(std::move(failLog)),
        encode_([v = std::move(value)] { return brinmar::storeText(v); }) {}
  // Encodes and saves; the store's error, or success when a later save or a removal came first.
  Status run();

 private:
  static brinmar::StoreTicket lateTicket(std::string_view name);
  brinmar::StoreTicket ticket_;
  std::string failLog_;
  std::move_only_function<Result<std::string>()> encode_;
};

// Removes store file `name`, dropping its late saves not made yet.
void removeStored(std::string_view name);
// Drops every late save not made yet: before the reset removes the store's files.
void dropLateSaves();

// Tests only: called with the store name by each LateSave::run on its thread, before the save.
void setLateSaveHookForTest(std::function<void(std::string_view name)> hook);

}  // namespace brinmar::docs
