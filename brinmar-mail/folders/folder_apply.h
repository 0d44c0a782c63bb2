#pragma once
// What the pending files of the ship folders would change in the crew list, the certificates
// and the other registers, and its apply: the page's record of an indexed file, the preview
// with the date check's conflicts, and the apply that marks the files and fills the forms.

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "crew/expiry.h"
#include "folders/folder_extract.h"
#include "folders/folders.h"
#include "platform/json.h"
#include "platform/result.h"
#include "sources/sources.h"

namespace brinmar {

struct RouteCtx;

// What the page sees of one indexed file (members left out when empty, false or zero; the
// counts, the single certificate or document and the table's rows by kind).
struct FFileOut {
  std::string key, folder, rel, name, kind, status, note;
  bool personal = false;
  std::string via, title;
  int64_t size = 0;
  Time mtime;
  int nCrew = 0, nCerts = 0, nDocs = 0;
  std::optional<FCert> cert;
  std::optional<FCrewDoc> doc;
  Json asked = Json::array();
  std::map<std::string, std::string> facts;
  std::vector<std::string> aiNote, bad;
  std::optional<FFill> fill;
  std::string filled;
  int tableRows = 0;
  std::optional<Time> applied;
};
void to_json(Json& j, const FFileOut& f);
FFileOut fileOut(const FEntry& e);

// A crew document's expiry that would change.
struct FDocChange {
  std::string person, doc, from, to, file;
};
BRINMAR_JSON(FDocChange, person, doc, from, to, file)

// The import of one table file into its register; `diff` all zero when `err` is set.
struct FTableOut {
  std::string key, name, kind;
  SrcDiff diff;
  std::string err;
};
void to_json(Json& j, const FTableOut& t);

// A preview or an apply: every list sent as a list, `crew` and `certs` only when the selected
// files carry such rows; `needs` counts the files of the folder (all folders) waiting for input.
struct FPreview {
  std::vector<FFileOut> files;
  std::optional<SrcDiff> crew, certs;
  std::vector<FDocChange> docs;
  std::vector<FTableOut> tables;
  std::vector<std::string> forms;
  std::vector<DCItem> conflicts, bad;
  int needs = 0;
};
void to_json(Json& j, const FPreview& p);

using KeySet = std::optional<std::set<std::string>>;

// The "pending" entries of the folder (all when empty) and of the keys (all when absent),
// oldest file first, then by key. The caller holds fst.mu.
std::vector<std::shared_ptr<FEntry>> pendingEntries(std::string_view folder, const KeySet& keys);

// A register certificate of a folder certificate: dates only when they are YYYY-MM-DD dates (an
// expiry clears permanent), noDate without either; no id, file or time.
Cert fcertToCert(const FCert& c);

// The table of a table file read again for its import: "read_fail", "folder_changed" (its
// SHA-256 is no longer the entry's), readDocx's error or "table_bad". Takes no lock.
[[nodiscard]] Result<srcTable> folderTable(const FEntry& e, const ShipFolder& f);

// The preview of the pending files: nothing written. A certificate or crew document whose dates
// it reports as errors (an impossible date, an expiry before the issue) is left out of the
// changes, as it is of the apply. Reads the table files before it takes
// fst.mu and then App::mu; the caller holds no lock.
FPreview folderPreview(RouteCtx& s, std::string_view folder, const KeySet& keys);

// The same with writing: the registers, the sources and their tables, datecheck.json when
// `resolved` (conflict key → value@signature) holds a pair, folderindex.json always; non-forms
// become "done" (a table whose file could not be read or was no table stays "pending"), forms
// "filling" and are then filled one by one after both locks are released. A failed save of
// datecheck.json, crew.json, certs.json or folderindex.json ends it with "write_fail", that
// file's state as it was (what was written before stays). The caller holds no lock.
[[nodiscard]] Result<FPreview> folderApply(RouteCtx& s, std::string_view folder, const KeySet& keys,
                                           const std::map<std::string, std::string>& resolved);

}  // namespace brinmar
