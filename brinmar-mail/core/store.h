#pragma once
// The JSON store: the data folder and the output folder, data files read with
// repair from backups and written atomically with a backup of what they replace,
// and the settings export file.

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/profile.h"
#include "core/templates.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/store.h"
#include "platform/time.h"

namespace brinmar {

// Held by loadJSON, saveJSON and removeData for their whole file work. Taken after
// the caller's own lock; never held while calling into other parts.
extern std::mutex storeMu;

// The `data` option, already made absolute. Set by start-up before anything uses
// the store: the data folder is fixed by the first dataDir call.
void setDataFlag(std::string path);
std::string dataFlag();

// The data folder: the data option, else "Brinmar Mail" in the application-data
// folder (the temporary folder when that is unknown). Created (0700) and restricted
// to the owner on the first call; fixed for the rest of the process.
std::string dataDir();
// Tests only: forgets the resolved data folder and sets the data option anew.
void resetDataDirForTest(std::string dataFlag);

// <data>/<name>, created 0700 (a creation error is ignored).
std::string subDir(std::string_view name);
// The folder for the user's documents: "Brinmar Mail" in Documents (0755) without
// the data option; with it, or when that cannot be made, <data>/Documents.
std::string outDir();
// <outDir>/<name>, created 0755 (a creation error is ignored).
std::string outSub(std::string_view name);

// Deletes a data file under the store lock; every error (a missing file too) is ignored.
void removeData(std::string_view name);
// Removes the "*.tmp" files interrupted saves left in the data folder and its backups, each
// logged. Start-up calls it once it holds the data folder's lock.
void sweepStoreTemps();
// pruneBackups (platform/store.h) keeps the 30 newest backups of one base name in a folder.

namespace store_detail {
// Reads <data>/<name> and hands its text to `decode`; repairs a damaged file
// from the newest backup that `decode` accepts. `decode` assigns only on success.
void loadText(std::string_view name, const std::function<bool(std::string_view)>& decode);
// loadText for a large file: its text handed to `decode` straight from a read-only mapping of
// the file (no copy), under the store lock; loadText itself (its repair included) when the file
// cannot be mapped, is blank or `decode` refuses it.
void loadMapped(std::string_view name, const std::function<bool(std::string_view)>& decode);
// Writes `text` as <data>/<name>, keeping the old bytes as a backup when they change
// (storeSave). Fails with "write_fail".
[[nodiscard]] Status saveText(std::string_view name, std::string_view text);

template <typename T>
concept Clearable = requires(T t) {
  t.clear();
};
}  // namespace store_detail

// Fills `target` from the data file `name` (directly in the data folder) over its
// current values; a missing or unreadable file leaves it as it is. A damaged file
// is moved aside and the newest readable backup restored and used. A decode that
// fails half-way leaves `target` untouched. Takes storeMu.
template <typename T>
void loadJSON(std::string_view name, T& target) {
  store_detail::loadText(name, [&target](std::string_view text) {
    std::optional<Json> j = jsonParse(text);
    if (!j) return false;
    T copy = target;
    if (j->is_null()) {
      if constexpr (store_detail::Clearable<T>) copy.clear();
    } else {
      try {
        j->get_to(copy);
      } catch (const Json::exception&) {
        return false;
      }
    }
    jsonFree(*j);
    target = std::move(copy);
    return true;
  });
}

// Writes `value` to the data file `name`: two-space indent, sorted map keys, no
// trailing newline, mode 0600, through a temporary file, a flush, a rename and a
// flush of the folder. The previous content, when it differs, becomes a backup.
// Serialise under the lock that guards `value`; this takes storeMu. Fails with
// "write_fail"; a failed final rename is logged.
template <typename T>
[[nodiscard]] Status saveJSON(std::string_view name, const T& value) {
  auto text = storeText(value);
  if (!text) return std::unexpected(text.error());
  return store_detail::saveText(name, *text);
}

// The settings export file.
struct Bundle {
  std::string app;  // "Brinmar Mail"
  int format = 0;   // 1
  Time exported;
  std::optional<Profile> profile;   // left out when absent
  std::vector<Template> templates;  // left out when empty
};
void to_json(Json& j, const Bundle& b);
void from_json(const Json& j, Bundle& b);

// The most of a settings export that readBundle looks at: 8 MiB.
inline constexpr size_t kBundleLimit = size_t(8) << 20;

// Reads one JSON value from the first 8 MiB of `bytes` (the rest is never looked
// at). Fails with "import_bad" (the decoder's message, or "not a Brinmar Mail
// file") or "import_empty" (no profile and no template). The profile is normalized.
[[nodiscard]] Result<Bundle> readBundle(std::string_view bytes);

}  // namespace brinmar
