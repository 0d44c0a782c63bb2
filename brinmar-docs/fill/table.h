#pragma once
// List tables of a form (crew, ports, certificates, stores): column headers mapped to column
// keys, rows filled from the ship's rows of the same kind, and the table's confidence.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fill/learn.h"
#include "fill/match.h"
#include "forms/model.h"
#include "platform/json.h"
#include "ship/shipfile.h"

namespace brinmar::docs {

// One column of a filled table.
struct TableCol {
  std::string header;  // as in the form
  std::string key;     // empty: the column is not filled
  double score = 0;    // the header match; 1 for a learned mapping, 0 when unmapped
  bool learned = false;
  bool edited = false;  // the user chose the key
};
BRINMAR_JSON(TableCol, header, key, score, learned, edited)

// One filled list table: its spec's members at the top level, then its fill state.
struct Table : TableSpec {
  std::vector<TableCol> cols;                  // one per header, in header order
  std::vector<std::vector<std::string>> data;  // one row per ship row, one cell per column
  std::string src;                             // where the ship rows came from
  std::string conf;                            // "green", "yellow" or "red"
  bool learned = false;                        // the form's learned template had this table
  int addRows = 0;                             // rows the writer adds beyond the form's own
  bool remember = false;
};
void to_json(Json& j, const Table& t);
void from_json(const Json& j, Table& t);

// A port list never holds more than this many rows.
inline constexpr size_t kMaxPortRows = 10;

// What the tables of one fill share: the column each header of a kind names, whether a header
// is a skip label and the ship's rows of each kind, each worked out once (a form may repeat its
// crew list on every page). Valid while the dictionary and the ship file stay as they were.
class TableMemo {
 public:
  explicit TableMemo(const ShipFile& ship) : ship_(ship) {}
  const KeyScore& column(const std::string& header, const std::string& kind);
  const ShipRows& rows(const std::string& kind);
  // Whether the header is a skip label (isSkipLabel).
  bool skip(const std::string& header);

 private:
  const ShipFile& ship_;
  std::string key_;                       // the last column's key, reused
  std::map<std::string, KeyScore> cols_;  // kind "\n" header
  std::map<std::string, bool> skips_;     // header → isSkipLabel
  std::map<std::string, ShipRows, std::less<>> rows_;
};

// A new table for the table spec `ts`: columns from the template's learned table (tpl may be null),
// else from the column headers that score at least 0.8; then its rows.
Table matchTable(const Template* tpl, std::string_view dateFmt, const TableSpec& ts,
                 const ShipFile& ship);
Table matchTable(const Template* tpl, std::string_view dateFmt, const TableSpec& ts,
                 TableMemo& memo);
// Rebuilds data, src, addRows and conf from the columns and the ship's rows of the table's
// kind (TableRows); date columns are written in the header's own style, else in dateFmt.
void tableData(Table& t, std::string_view dateFmt, const ShipFile& ship);
// The same from the ship's rows of the table's kind, already read.
void tableData(Table& t, std::string_view dateFmt, const ShipRows& ship);
// Columns not meant to be filled: skip-label headers and headers without tokens.
int countSkips(const Table& t);

// The detail of a certificate a certificates-table header names: "no", "issuer", "issued",
// "exp", "place" (a place of issue), "name" (the certificate), "row" (the row's number), or
// empty.
std::string certColumnField(std::string_view header);
// A cheap test of a header text before it is scored: 1 when it names a certificate, 2 when it
// names a number, date or validity, else 0.
int certHeadWord(std::string_view header);
// The certificate code ("smc", "issc", …) a row naming a certificate means, with the name's
// score; empty when its best reading is no certificate's detail.
KeyScore certNameCode(std::string_view name);

}  // namespace brinmar::docs
