#pragma once
// Ship folders: the folder state `fst` (registered folders, the file index, the date-check
// settings, the scan progress), its three data files (folders.json, folderindex.json,
// datecheck.json) and the path rules of user-chosen folders.

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "core/words.h"
#include "crew/crew.h"
#include "module/module.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;
struct RouteCtx;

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
  bool task = false;  // a background scan task runs: run.running stays set between its folders
  std::mutex scanMu;  // one folder scan at a time
  // Index saves: each text is numbered under mu and written under saveMu (taken after mu, or
  // alone), so a text made earlier never replaces one made later.
  std::mutex saveMu;
  uint64_t indexMade = 0, indexWritten = 0;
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

// A copy of the index taken under fst.mu, written after it by `write`: a scan of thousands of
// files keeps the lock only while the entries are copied, not while their text is made and
// reaches the disk.
struct IndexSave {
  std::vector<std::pair<std::string, std::optional<FEntry>>> entries;
  uint64_t n = 0;
  // Writes the index unless a later copy is already written; logged like fsave. Takes
  // fst.saveMu.
  [[nodiscard]] Status write() const;
};
// The caller holds fst.mu.
IndexSave indexSaveLocked();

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

// Turns every entry left "filling" (a fill the program did not live to record) into "error"
// "docs_fail", so the next scan reads it again; whether any changed. The caller holds fst.mu.
bool failStaleFills();

// The SHA-256 of the bytes as 64 lower-case hex characters.
std::string fileSHA256(std::string_view bytes);

// One file a folder walk lists.
struct fwFile {
  std::string rel;  // relative to the root, "/" between parts
  std::string abs;
  int64_t size = 0;
  Time mtime;  // whole seconds
  bool cloud = false;
};

// Base names never listed and folder names never entered (case-insensitive).
extern const RuleRegex fwSkipFile, fwSkipDir;

inline constexpr int kScanMaxFiles = 5000;
inline constexpr int64_t kScanMaxBytes = 52'428'800;  // larger files are not read
inline constexpr int kScanAIBudget = 6;

// What a walk found: the files in walk order, whether it stopped at `max`, the subfolders it
// could not read (rel; their entries are kept like those of a partial walk) and the error.
struct FolderWalk {
  std::vector<fwFile> files;
  bool partial = false;
  std::vector<std::string> unread;
  std::optional<BErr> err;
};

// Lists the regular files under root depth-first in byte order of the names, at most `max`:
// links, special files and fwSkipFile names (or a leading "~") never listed; dot folders,
// fwSkipDir names and the folders of `skip` (samePath) never entered, nor any subfolder
// without `subdirs`. A root that cannot be examined is "folder_gone" with the system's text
// (no detail for a root that is no folder); one that cannot be read "folder_read" with what
// was listed.
FolderWalk walkFolder(std::string_view root, bool subdirs, int max,
                      const std::vector<std::string>& skip);

// Tests: runs on every scan's walk before its files are read (fileCloudOnly is false on
// Linux); nullptr removes it.
void setFolderWalkHookForTest(std::function<void(FolderWalk&)> f);

// Brings the index of folder `id` up to date with its disk: new and changed files read, the
// entries of vanished ones dropped after a complete walk. Takes fst.scanMu for the whole scan
// and the other locks for short steps; the caller holds none. Fails with "folder_gone" (no
// such folder), the walk's error, or "write_fail" once the scan is done when its folder list or
// index could not be saved (kept in memory; the next scan saves them).
[[nodiscard]] Status folderScan(RouteCtx& s, const std::string& id);

// The index entry of one file's bytes: kind, status, note, title and the facts found, by its
// extension; `aiN` is the scan's AI budget. `f` and `crew` are copies; takes App::mu only as
// textEntry does.
FEntry readFolderFile(RouteCtx& s, std::string_view rel, std::string_view data,
                      const std::vector<CrewMember>& crew, const ShipFolder& f,
                      std::string_view sys, int& aiN);

// One pass of the folder loop at wall-clock time `wall`: the folders due (their times in
// fst.last set under fst.mu) scanned one after another, each failure logged
// "folders: scan <id>: <error>"; their ids.
std::vector<std::string> folderLoopPass(RouteCtx& s, Time wall);

// The folder loop: the first pass 15 s after start, then one every 60 s on the real clock.
void folderLoop(RouteCtx& s, std::stop_token stop);

// Waits until the background scan task of the scan route has ended (shutdown, tests).
void joinFolderScanTask();

// Ship-file candidates by base name: personal papers never go, ship papers do.
extern const RuleRegex sfPersonal, sfShipName;

// Ship fills from folders one at a time; after fst.scanMu, before fst.mu.
extern std::mutex sfMu;

// The ship documents of all folders for the module's folder import (never personal papers nor
// crew, certificate-table or form kinds), particulars-named first, then by key, at most 80;
// files that vanished, cannot be read or are too big are left out. Takes fst.mu to choose.
std::vector<docs::FillDoc> shipFillFiles();

// Hands shipFillFiles to the module's folder import under sfMu. Fails with "no_docs" (no
// module) or "no_folder" (no folder registered).
[[nodiscard]] Result<docs::FillSummary> shipFillFromFolders(RouteCtx& s);

// Scans, one after another, the folders never scanned; a failure is logged.
void scanUnscanned(RouteCtx& s);

// After a scan that changed `changed` files: renews the module's folder import when it holds
// one; an error is logged "folders: ship file: <error>".
void shipFillAfterScan(RouteCtx& s, int changed);

// The documents module's OnCard: copies an identity value of its ship file into the profile
// (vessel name with its blanks collapsed, taking a change of letter case; other keys trimmed,
// ignoring one). An empty value never clears. Takes App::mu.
void cardSync(RouteCtx& s, const std::string& key, const std::string& value);

// The documents module's OnShipFill: scans the folders never scanned, then
// shipFillFromFolders. The caller holds no folder lock.
[[nodiscard]] Result<docs::FillSummary> shipFillNow(RouteCtx& s);

// The client of the module's JSON API: plain HTTP to 127.0.0.1 on the server's port under
// "/docs", the API token in X-BQX, 180 s in all, at most 64 MiB of the reply. The body of a
// 200; else the module's coded error as "docs_<code>", or "docs_fail" with the status;
// "docs_off" when it cannot be reached. Tests may replace it.
using DocsHTTPFn = std::function<Result<std::string>(RouteCtx& s, std::string_view method,
                                                     std::string_view path,
                                                     std::string_view contentType,
                                                     std::string_view body)>;
extern DocsHTTPFn docsHTTP;

// Records for the set-up automation that the profile member `key` took `value` from `source`
// ("shipfile") now, saving its state; "write_fail" when that save failed. The caller holds
// a.mu. Set once by the shell before serving (the automation sits above the folders); unset,
// nothing is recorded.
using AutoMarkFn = std::function<Status(App& a, std::string_view key, std::string_view value,
                                        std::string_view source)>;
void setAutoMark(AutoMarkFn f);

// A form filled by the module: its bytes, the copy's name and the fill counts.
struct DocsFilled {
  std::string data;
  std::string name;
  FFill fill;
};
// Has the module take in, fill and save one form. `fresh` names the registers ("crew", "certs")
// just written, whose lists then count in the module over its own. Fails with "docs_off",
// "docs_noform", "docs_cant" ("scan" or "unsupported"), "docs_<module code>" or "docs_fail".
[[nodiscard]] Result<DocsFilled> docsFill(RouteCtx& s, std::string_view name, std::string_view data,
                                          const std::vector<std::string>& fresh = {});

// Fills the form of entry `key` and writes the copy into "Brinmar – filled" beside it (never
// over an earlier copy), recording "done" or "error" with its code on the entry and saving
// the index; `fresh` as for docsFill. Takes fst.mu only to look up and to record; the caller
// holds no lock.
void fillForm(RouteCtx& s, const std::string& key, const std::vector<std::string>& fresh = {});

}  // namespace brinmar
