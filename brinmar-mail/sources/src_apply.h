#pragma once
// A read table against a source's register: the comparison of table rows with the source's
// stored table, and the preview or apply of a table into the crew list, the certificates or
// the source's stored table.

#include <string>
#include <string_view>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "sources/sources.h"

namespace brinmar {

struct App;

// The identity of a table row: the kind's key cells through keyNorm joined by "|", else the
// first cell's keyNorm.
std::string rowKey(std::string_view kind, const std::vector<SrcCol>& cols,
                   const std::vector<std::string>& row);

// New rows against the stored table {"headers", "rows"} (none: every row is new), by rowKey.
SrcDiff diffTable(std::string_view kind, const std::vector<SrcCol>& cols, const Json* stored,
                  const std::vector<std::vector<std::string>>& rows);

struct SrcApplied {
  Source src;
  SrcDiff diff;
};
// Compares the table with the register of the source's kind ("crew" and "certs" merged into
// the lists, any other kind against the source's stored table) and, with `apply`, writes it:
// the registers, the source (a new id when its own is not a stored source's) with its columns,
// signature, time and rows, its table as srcdata-<id>.json, and sources.json. Members are
// removed only with `remove` from a complete table that gave some. Fails with "write_fail"
// (detail: the file and the store's text) when a file cannot be written; what was not written
// stays as it was in memory. The caller holds a.mu.
[[nodiscard]] Result<SrcApplied> srcApply(App& a, bool apply, bool remove, Source src,
                                          const srcTable& t);

}  // namespace brinmar
