#pragma once
// Web sources (sources.json) and their stored tables (srcdata-<id>.json).
// Seam: the web-sources subsystem brings the column mapping and the tables.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "crew/crew.h"
#include "platform/json.h"
#include "platform/time.h"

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
BRINMAR_JSON(Source, id, name, url, kind, sel, sig, index, cols, created, synced, rows, err,
             dateOrder)

// Stored tables by source id.
using SrcCache = std::map<std::string, Json>;

// "srcdata-<id>.json" for an id of 1 to 64 letters, digits, "_" or "-", else
// "srcdata-invalid.json".
std::string srcDataName(std::string_view id);

// A date text of a table in the stored form YYYY-MM-DD when it can be read, else the text:
// with order "mdy", a numeric date with two equal separators other than "." and no time part
// has its first two numbers swapped first (kept as written when the swap names no day); every
// other text and order goes through normDate (day first).
std::string normDateOrd(std::string_view text, std::string_view order);

// A table read from a file or a page.
struct srcTable {
  std::string page, url, kind, sig;
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  bool truncated = false;
};
// One column of a mapping: the header as the table gives it and its field key ("" unused).
struct SrcCol {
  std::string head, field;
};
BRINMAR_JSON(SrcCol, head, field)

// The header signature: each non-empty header's words joined by one blank, lower case, "|"
// between headers.
std::string srcSig(const std::vector<std::string>& headers);
// At most 2000 bytes, cut on a whole character and "…" added.
std::string capCell(std::string_view s);
// A table of kind "file": the header is the first of the first 15 rows with 2 non-empty
// cells, every later row with a non-empty cell is data, made as wide as the header; at most
// 200 columns and 5000 rows. ok when a data row is there.
struct TableRead {
  srcTable t;
  bool ok = false;
};
TableRead tableFromRows(std::string_view name, const std::vector<std::vector<std::string>>& rows);

// One field of a table kind and its header names.
struct srcField {
  std::string key;
  std::vector<std::string> head;
};
// The fields of a kind with the ship system's extra header names; none for an unknown kind.
std::vector<srcField> srcFields(std::string_view kind, std::string_view sys);
// The field key each header takes (exact names first, then names over 5 bytes inside the
// header), "" for none; each field at most once.
std::vector<std::string> srcMatch(const std::vector<std::string>& headers,
                                  const std::vector<srcField>& defs);
std::vector<SrcCol> srcMatchCols(std::string_view kind, std::string_view sys,
                                 const std::vector<std::string>& headers);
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

// Letters and digits only (any script), lower case.
std::string keyNorm(std::string_view s);
// The compared form of a document number: keyNorm, empty for placeholders, 3 characters or
// fewer, and zeros only.
std::string docKey(std::string_view s);
// The words of both name parts through keyNorm, sorted, joined by one blank.
std::string nameSetKey(std::string_view family, std::string_view given);

struct App;
// The source's last stored table {"headers", "rows"}, from the application state's cache; none
// when it holds none. The caller holds a.mu. Seam: the cache is all (nothing fills it yet, so
// no web source is observed).
std::optional<Json> srcData(const App& a, std::string_view id);
// The column mapping of a source's table: its saved columns. Seam: nothing else is matched.
std::vector<SrcCol> colsFor(const Json& saved, const std::vector<std::string>& headers,
                            std::string_view kind, std::string_view sys);

// The web-source items due within `days` days, as the Today reply sends them. The
// caller holds a.mu. Seam: an empty list.
Json srcDueItems(App& a, int days);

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
                                  const std::vector<CrewMember>& incoming, bool remove,
                                  SrcDiff& d);
// The same for certificates, matched by name and number, number, then name: a match keeps its
// name and takes the non-empty number, issuer, dates and survey, and a date, a permanent
// validity or a missing date as the incoming certificate says; added ones get a new id, and
// every added or changed one `updated` now.
std::vector<Cert> mergeCerts(const std::vector<Cert>& stored, const std::vector<Cert>& incoming,
                             bool remove, SrcDiff& d);
// The text trimmed and cut to at most n characters (code points).
std::string cutRunes(std::string_view s, size_t n);

}  // namespace brinmar
