#pragma once
// Ship folders: the folder state `fst` (registered folders, the file index, the date-check
// settings, the scan progress), its three data files (folders.json, folderindex.json,
// datecheck.json) and the path rules of user-chosen folders.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crew/crew.h"
#include "mailwork/deadline.h"
#include "module/module.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct server;

// One registered folder (folders.json, in registration order).
struct ShipFolder {
  std::string id;    // newID; "demo-folder" for the demo folder
  std::string path;  // as cleanFolderPath gives it
  std::string name;  // at most 80 characters; left out when empty
  bool subdirs = false;
  bool onStart = false;
  int everyMin = 0;  // 0 (never) to 1440
  bool autoApply = false;
  bool forms = false;
  bool useAI = false;
  bool aiPersonal = false;
  Time created;
  Time scanned;     // always written; the zero time until the first scan
  std::string err;  // "folder_gone", "folder_read"; left out when empty
  int files = 0;
  bool partial = false;  // left out when false
};
void to_json(Json& j, const ShipFolder& f);
void from_json(const Json& j, ShipFolder& f);

// A recognised table of a folder file.
struct FTable {
  std::string kind;
  std::vector<std::string> headers;
  int rows = 0;
  std::string order;  // "dmy" or "mdy"; left out when empty
  std::string warn;   // "mixed" or "ambiguous"; left out when empty
};
void to_json(Json& j, const FTable& t);
void from_json(const Json& j, FTable& t);

// The outcome of filling a form.
struct FFill {
  int green = 0, yellow = 0, red = 0, total = 0;
  std::string format;  // left out when empty
};
void to_json(Json& j, const FFill& f);
void from_json(const Json& j, FFill& f);

// One file of a folder (folderindex.json). Members marked "omitted" are left out when empty,
// false or absent.
struct FEntry {
  std::string key;     // folder id, "/", rel
  std::string folder;  // folder id
  std::string rel;     // relative path with "/"
  int64_t size = 0;    // -1 forces a re-read
  Time mtime;          // whole seconds
  std::string sha;     // omitted
  std::string kind;    // "unknown", "cloud", "big", "scan", "cert", "crew", …
  std::string status;  // "pending", "needs", "info", "skip", "error", "filling", "done"
  std::string note;    // omitted
  bool personal = false;
  std::string via;    // "text", "table", "ai", "manual"; omitted
  std::string title;  // omitted
  // The certificate and seafarer's-document facts of the file classifier, and the
  // certificates an agent's instructions ask for, kept as written (JSON arrays; omitted).
  Json certs = Json::array();
  std::vector<CrewMember> crew;  // omitted
  Json docs = Json::array();
  std::optional<FTable> table;
  Json asked = Json::array();
  std::map<std::string, std::string> facts;  // omitted
  std::vector<std::string> aiNote;           // omitted
  std::vector<std::string> bad;              // omitted
  std::optional<FFill> fill;
  std::string filled;  // omitted
  std::string srcId;   // omitted
  Time read;
  std::optional<Time> applied;  // omitted until set

  // The file's base name, from rel.
  std::string name() const;
};
void to_json(Json& j, const FEntry& e);
void from_json(const Json& j, FEntry& e);

// Date-check settings (datecheck.json).
struct DCConf {
  int portDays = 7;                             // 0..90; another loaded value becomes 7
  std::map<std::string, std::string> resolved;  // conflict key → chosen value
};
BRINMAR_JSON(DCConf, portDays, resolved)

// Progress of the running or last folder scan.
struct folderRun {
  bool running = false;
  std::string folder;  // omitted
  int done = 0;
  int total = 0;
  std::string cur;  // omitted
  Time started;
  std::string last;  // "error", "none", "pending", "applied"; omitted
};
void to_json(Json& j, const folderRun& r);

// The process-wide folder state. Lock order: scanMu, then the ship-fill lock, then mu, then
// App::mu (mu before App::mu wherever both are needed).
struct FolderState {
  std::mutex mu;  // guards every member but scanMu and once
  bool loaded = false;
  std::vector<ShipFolder> folders;
  std::map<std::string, std::shared_ptr<FEntry>> entries;  // by key
  DCConf dc;
  folderRun run;
  std::mutex scanMu;  // one folder scan at a time
  std::once_flag once;
  std::map<std::string, Time> last;  // folder id → last loop start (memory only)
};
extern FolderState fst;

inline constexpr std::string_view kFoldersFile = "folders.json";
inline constexpr std::string_view kFolderIndexFile = "folderindex.json";
inline constexpr std::string_view kDateCheckFile = "datecheck.json";

// Base names of ship particulars files (case-insensitive).
extern const RuleRegex sfPartName;

// Reads the three files once (missing files leave the defaults: no folders, an empty index,
// port days 7, nothing resolved). The caller holds fst.mu.
void fload();

// Writes each named folder file; a failure is logged "folders: save <name>: <error>" and the
// next name is still written. Returns the first failure ("write_fail"). The caller holds fst.mu.
[[nodiscard]] Status fsave(std::initializer_list<std::string_view> names);

// The value to write for folders.json, folderindex.json or datecheck.json; nothing for other
// names. Takes fst.mu itself, so the caller holds no App::mu.
std::optional<Json> folderSaveValue(std::string_view name);

// Empties the folder state in memory (no folders, no entries, port days 7, nothing
// resolved) and marks it loaded, under fst.mu; writes nothing.
void folderReset();

// What a reset of all data does for the folders, before the caller takes App::mu:
// folderReset and the three files written under fst.mu. Each failed save is logged and the
// others are still written; returns the first failure.
[[nodiscard]] Status folderResetAndSave();

// A folder path from what the user typed or pasted: blanks and quotes trimmed, a leading
// "file://" (any case) dropped and the rest percent-decoded; "//share/…" only cleaned; any
// other path made absolute against the current directory and cleaned. Empty stays empty.
std::string cleanFolderPath(std::string_view s);

// Whether both name the same folder: cleaned, links resolved as far as they exist, then
// compared exactly (Linux paths are case-sensitive).
bool samePath(std::string_view a, std::string_view b);

// Whether p is root or lies inside it: both cleaned and their links resolved as far as they
// exist, then compared exactly at a separator. False when either is empty.
bool within(std::string_view p, std::string_view root);

// The documents module's OnCard: copies an identity value of its ship file into the profile.
// Seam: nothing.
void cardSync(server& s, const std::string& key, const std::string& value);

// The documents module's OnShipFill: reads the ship's documents from the ship folders into the
// module. Seam: an empty summary.
[[nodiscard]] Result<docs::FillSummary> shipFillNow(server& s);

}  // namespace brinmar
