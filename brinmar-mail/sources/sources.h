#pragma once
// Web sources (sources.json) and their stored tables (srcdata-<id>.json).
// Seam: the web-sources subsystem brings the column mapping and the tables.

#include <map>
#include <string>
#include <string_view>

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

struct App;
// The web-source items due within `days` days, as the Today reply sends them. The
// caller holds a.mu. Seam: an empty list.
Json srcDueItems(App& a, int days);

}  // namespace brinmar
