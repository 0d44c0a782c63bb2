#pragma once
// A read table against a source's register: the comparison of table rows with the source's
// stored table, and the preview or apply of a table into the crew list, the certificates or
// the source's stored table.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/json.h"
#include "sources/sources.h"

namespace brinmar {

struct App;

// The identity of a table row: the kind's key cells through keyNorm joined by "|", else the
// first cell's keyNorm.
std::string rowKey(std::string_view kind, const std::vector<SrcCol>& cols,
                   const std::vector<std::string>& row);

// New rows against the stored table {"headers", "rows"} (none: every row is new), by rowKey.
SrcDiff diffTable(std::string_view kind, const std::vector<SrcCol>& cols,
                  const std::optional<Json>& stored,
                  const std::vector<std::vector<std::string>>& rows);

// Compares the table with the register of the source's kind ("crew" and "certs" merged into
// the lists, any other kind against the source's stored table) and, with `apply`, writes it:
// the registers, the source (a new id when its own is not a stored source's) with its columns,
// signature, time and rows, its table as srcdata-<id>.json, and sources.json. Members are
// removed only with `remove` from a complete table that gave some. The caller holds a.mu.
std::pair<Source, SrcDiff> srcApply(App& a, bool apply, bool remove, Source src, const srcTable& t);

}  // namespace brinmar
