#pragma once
// Web sources (sources.json) and their stored tables (srcdata-<id>.json): the table library
// (column mapping, rows, date order, merge) and the source store with its due items and bundle.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crew/crew.h"
#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "reports/columns.h"
#include "reports/docdates.h"

namespace brinmar {

struct Source {
  std::string id;
  std::string name;
  std::string url;
  std::string kind;
  std::string sel;  // selector of the table on its page
  std::string sig;  // header signature
  int index = 0;
  Json cols = Json::array();  // the column mapping
  Time created;
  Time synced;  // the last accepted table
  int rows = 0;
  std::string err;        // code of the last refresh error
  std::string dateOrder;  // "dmy", "mdy" or empty
};
// sel, sig, index, err and dateOrder are left out when empty; synced is written also when zero.
void to_json(Json& j, const Source& s);
void from_json(const Json& j, Source& s);

// Stored tables by source id; a null entry: the source has none.
using SrcCache = std::map<std::string, Json>;

// The rows of one source's stored table that carry a readable due date, worked out once per
// table and mapping: the day (whole days since 1970), the date and the title, in row order.
struct SrcDueRow {
  int64_t day = 0;
  std::string date, title;
};
struct SrcDueList {
  std::string key;  // kind, date order, ship system and columns it was made for
  std::vector<SrcDueRow> rows;
};
using SrcDueMemo = std::map<std::string, SrcDueList>;

// The seven table kinds in order, with their English and Russian labels.
struct SrcKind {
  std::string_view kind, en, ru;
};
const std::vector<SrcKind>& srcKinds();
bool isSrcKind(std::string_view kind);

// "srcdata-<id>.json" for an id of 1 to 64 letters, digits, "_" or "-", else
// "srcdata-invalid.json".
std::string srcDataName(std::string_view id);

// A table read from a file or a page; total is the row count the page announced (0: none).
struct srcTable {
  std::string page, url, kind, sel, sig;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  int total = 0;
  bool scrolled = false, truncated = false, frame = false, visible = false;
};
BRINMAR_JSON(srcTable, page, url, kind, sel, sig, headers, rows, total, scrolled, truncated, frame,
             visible)

// The header signature: each non-empty header's words joined by one blank, lower case, "|"
// between headers.
std::string srcSig(const std::vector<std::string>& headers);
// How alike two signatures are, 0 to 100: 100 when equal, else 80 times the Jaccard index of
// their "|" parts, lifted to 70 when at least 3 parts of a (and 90 % of the smaller side) are in b.
double sigJaccard(std::string_view a, std::string_view b);
double sigScore(std::string_view a, std::string_view b);
// At most 2000 bytes, cut on a whole character and "…" added.
std::string capCell(std::string_view s);
// At most 200 headers and 5000 rows (truncated set when rows were cut), every row as wide as
// the headers, every header and cell through capCell.
void capTable(srcTable& t);
// A table of kind "file": the header is the first of the first 15 rows with 2 non-empty
// cells, every later row with a non-empty cell is data, made as wide as the header; at most
// 200 columns and 5000 rows. ok when a data row is there.
struct TableRead {
  srcTable t;
  bool ok = false;
};
TableRead tableFromRows(std::string_view name, const std::vector<std::vector<std::string>>& rows);

// The fields of a kind with the ship system's extra header names; none for an unknown kind.
std::vector<srcField> srcFields(std::string_view kind, std::string_view sys);
std::vector<SrcCol> srcMatchCols(std::string_view kind, std::string_view sys,
                                 const std::vector<std::string>& headers);
// The mapping of a table read again: the saved field of each header by its occurrence key
// (normHead "#" count of earlier equal ones) when valid for the kind (an empty one keeps the
// column unused), the automatic mapping for the rest; each field once.
std::vector<SrcCol> colsFor(const Json& saved, const std::vector<std::string>& headers,
                            std::string_view kind, std::string_view sys);
// The kind whose fields match most headers ("crewdocs" one less without a person column;
// ties to the earlier kind); "other" below 3.
std::string srcGuessKind(const std::vector<std::string>& headers, std::string_view sys);

// The date fields of a kind, in order.
const std::vector<std::string>& srcDateFields(std::string_view kind);
// The day/month order of a table's date columns: the order to read with, the warning
// ("mixed", "conflict", "ambiguous" or "") and the number of ambiguous cells.
struct DateOrder {
  std::string order, warn;
  int ambig = 0;
};
DateOrder srcDateOrder(std::string_view kind, const std::vector<SrcCol>& cols,
                       const std::vector<std::vector<std::string>>& rows, std::string_view chosen);
// The trimmed cell of the first column mapped to `field`; "" when none or the row is short.
std::string colCell(const std::vector<SrcCol>& cols, const std::vector<std::string>& row,
                    std::string_view field);
// Crew members of the mapped rows (dates through normDateOrd; names split when no family
// column); rows without a name dropped.
std::vector<CrewMember> crewFromCols(const std::vector<SrcCol>& cols,
                                     const std::vector<std::vector<std::string>>& rows,
                                     std::string_view order);
// Certificates of the mapped rows, the expiry through applyExpiry; rows without a name dropped.
std::vector<Cert> certsFromCols(const std::vector<SrcCol>& cols,
                                const std::vector<std::vector<std::string>>& rows,
                                std::string_view order);

struct App;
// The last stored table {"headers", "rows", "at"} of a listed source: from the cache, else read
// from its srcdata file once (a missing or empty one cached as none); null for none. The
// caller holds a.mu; the table stays valid until the cache changes (srcApply, srcDelete).
const Json* srcData(const App& a, std::string_view id);
// Removes the source, its cached and stored table and saves sources.json; an unknown id changes
// nothing. The caller holds a.mu.
[[nodiscard]] Status srcDelete(App& a, std::string_view id);

// The address rule: 1 to 4095 bytes, no blank, quote, backslash or control character, http or
// https with a host name and no user information.
bool validSrcURL(std::string_view url);
// The field limits of a stored source (name 200, sel 1000, sig 8000 characters, index 0..1000,
// dateOrder "dmy"/"mdy"/"", at most 200 columns of heads of 300 characters whose fields belong
// to the kind).
void sanitizeFields(Source& s);
// The address trimmed and checked, the kind one of the seven, then sanitizeFields.
bool sanitizeSource(Source& s);

// One item due in a stored table; days from today (negative when overdue).
struct SrcDue {
  std::string srcId, src, kind, title, date;
  int days = 0;
};
BRINMAR_JSON(SrcDue, srcId, src, kind, title, date, days)
// What a row is due for: the kind's fields joined by " — ", else its first two non-empty cells.
std::string dueTitle(std::string_view kind, const std::vector<SrcCol>& cols,
                     const std::vector<std::string>& row);
// The rows of the stored tables due within `days` days or overdue, most overdue first (equal
// days in source and row order), as the Today reply sends them. Each source's rows are read
// once per stored table and mapping (SourcesState::srcDueMemo). The caller holds a.mu.
Json srcDueItems(App& a, int days);

// The sources file.
struct SrcBundle {
  std::string app, type;
  int format = 0;
  Time exported;
  std::string system;
  std::vector<Source> sources;
};
void to_json(Json& j, const SrcBundle& b);
void from_json(const Json& j, SrcBundle& b);
// The sources with an address, without their tables and times. The caller holds a.mu.
SrcBundle srcExport(const App& a);
// The most of a sources file that readSrcBundle reads: 4 MiB.
inline constexpr size_t kSrcBundleLimit = size_t(4) << 20;
// Reads the first 4 MiB. Fails with "src_import_bad": the decoder's message, or "not a Brinmar
// sources file" for another type or format.
[[nodiscard]] Result<SrcBundle> readSrcBundle(std::string_view bytes);
// Merges a bundle into the list by address and kind (at most 300 sources: the import stops at
// the first new one past it); an empty profile system takes a known one of the bundle. Saves
// sources.json (and profile.json when its system was set). The caller holds a.mu.
struct SrcImported {
  int added = 0, updated = 0;
};
[[nodiscard]] Result<SrcImported> srcImport(App& a, const SrcBundle& b);
// The most sources the list holds.
inline constexpr size_t kMaxSources = 300;

// The comparison of incoming rows with a register (sent, never stored): counts, the labels of
// the first 30 of each list, the target ("crew", "certs", "table") and the incoming rows.
struct SrcDiff {
  int added = 0, changed = 0, same = 0, missing = 0;
  std::vector<std::string> addedList, changedList, missingList;
  std::string target;
  int rows = 0;
  int dup = 0;            // repeated incoming rows, and for crew the merges of dedupeCrew
  std::string noRemove;   // "partial" or "empty"
  std::string dateOrder;  // the order the dates were read in
  std::string dateWarn;
  int dateAmbig = 0;
};
void to_json(Json& j, const SrcDiff& d);

// The crew list with the incoming members merged into a copy of `stored`: each matched by
// name and passport, passport, seaman's book, name, the order-free name words, then by
// samePerson when one candidate fits; a match takes the non-empty incoming values (the names'
// order stays for a match of the name words; a samePerson match only fills empty fields), the
// rest is added with a new id. Stored members nothing matched are counted missing and dropped
// only with `remove`. The result goes through dedupeCrew.
std::vector<CrewMember> mergeCrew(const std::vector<CrewMember>& stored,
                                  const std::vector<CrewMember>& incoming, bool remove, SrcDiff& d);
// The same for certificates, matched by name and number, number, then name: a match keeps its
// name and takes the non-empty number, issuer, dates and survey, and a date, a permanent
// validity or a missing date as the incoming certificate says; added ones get a new id, and
// every added or changed one `updated` now.
std::vector<Cert> mergeCerts(const std::vector<Cert>& stored, const std::vector<Cert>& incoming,
                             bool remove, SrcDiff& d);
// The text trimmed and cut to at most n characters (code points).
std::string cutRunes(std::string_view s, size_t n);

// The sources' part of the application state; every member guarded by App::mu.
struct SourcesState {
  std::vector<Source> sources;
  mutable SrcCache srcCache;  // by source id; srcData fills it on first read
  SrcDueMemo srcDueMemo;      // by source id: the due rows of its stored table
};
SourcesState& sourcesOf(App& a);
const SourcesState& sourcesOf(const App& a);
// Empties the sources' part in memory and removes each listed source's stored table (the reset
// of all data, which then saves sources.json); the caller holds a.mu.
void resetSources(App& a);

}  // namespace brinmar
