#pragma once
// The JSON store of both parts: data files read with repair from their backups and saved
// through a flushed temporary and a rename, each store's differences given by its policy.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"

namespace brinmar {

// The order of a store's late saves: a value copied under its owner's lock takes a ticket
// there and is saved after letting the lock go; a save lands only when no save of the same
// name with a later ticket has landed, else it is dropped (the file holds newer content).
// `mu` is a leaf; a store with late saves gives its policy one of these.
struct StoreOrder {
  std::mutex mu;
  uint64_t issued = 0;
  struct Name {
    uint64_t landed = 0;  // the newest ticket saved, or every ticket issued when dropped
    int open = 0;         // tickets not yet saved nor given up
  };
  std::map<std::string, Name, std::less<>> names;  // only names with open tickets
};

// One copy's place in its store's order; given up unsaved, it is forgotten.
class StoreTicket {
 public:
  StoreTicket() = default;
  // Takes the next ticket of `order` for `name` (none when order is null).
  StoreTicket(StoreOrder* order, std::string_view name);
  StoreTicket(StoreTicket&& o) noexcept;
  StoreTicket& operator=(StoreTicket&& o) noexcept;
  ~StoreTicket() { release(); }
  const std::string& name() const { return name_; }
  StoreOrder* order() const { return order_; }
  uint64_t seq() const { return seq_; }
  // Gives the ticket up: its name no longer waits for it.
  void release();

 private:
  StoreOrder* order_ = nullptr;
  std::string name_;
  uint64_t seq_ = 0;
};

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
  // The order of late saves (storeTicket, storeSaveAt); nullptr when the store has none.
  StoreOrder* order = nullptr;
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

// A ticket for a late save of `name`, taken where its value is copied (under the owner's lock,
// so that tickets follow the changes). storeSave takes one itself.
StoreTicket storeTicket(const StorePolicy& p, std::string_view name);
// storeSave of the value copied when `t` was taken: a success without writing when a save with
// a later ticket landed meanwhile or the name's late saves were dropped (storeRemove,
// storeDropLate). Needs the policy's order.
[[nodiscard]] Status storeSaveAt(const StorePolicy& p, StoreTicket t, std::string_view text);
// Removes the file `name` of the policy's folder and drops its late saves not yet landed (one
// under way removes the file again should it land after); takes no store lock.
void storeRemove(const StorePolicy& p, std::string_view name);
// Drops every late save not yet landed, as storeRemove does: before a reset removes the
// store's files.
void storeDropLate(const StorePolicy& p);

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
// Tests only: the names of the saves the switch refused since the last call, in order.
std::vector<std::string> takeSwitchRefusals();

}  // namespace brinmar
