#pragma once
// List tables of a form (crew, ports, certificates, stores): column headers mapped to column
// keys, rows filled from the ship's rows of the same kind, and the table's confidence.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fill/learn.h"
#include "forms/model.h"
#include "platform/json.h"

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

// The ship's rows of one table kind (column key → text; dates as yyyy-mm-dd) and their source.
struct ShipRows {
  std::vector<std::map<std::string, std::string>> rows;
  std::string src;
};
// What table filling reads of the ship data: its rows of a kind ("crew", "ports", "certs",
// "stores"; any other gives none).
using RowSource = std::function<ShipRows(std::string_view kind)>;

// A port list never holds more than this many rows.
inline constexpr size_t kMaxPortRows = 10;

// A new table for the table spec `ts`: columns from the template's learned table (tpl may be null),
// else from the column headers that score at least 0.8; then its rows.
Table matchTable(const Template* tpl, std::string_view dateFmt, const TableSpec& ts,
                 const RowSource& rows);
// Rebuilds data, src, addRows and conf from the columns and the ship's rows; date columns
// are written in the header's own style, else in dateFmt.
void tableData(Table& t, std::string_view dateFmt, const RowSource& rows);
// Columns not meant to be filled: skip-label headers and headers without tokens.
int countSkips(const Table& t);

}  // namespace brinmar::docs
