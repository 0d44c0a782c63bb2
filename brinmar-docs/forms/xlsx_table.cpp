// The table pass on Excel sheets: list tables (crew, ports, certificates, stores) under a
// header row of column titles, and waste-notification grids whose blanks become fields.

#include <algorithm>

#include "fill/keys.h"
#include "fill/match.h"
#include "forms/docx_table.h"
#include "forms/xlsx.h"

namespace brinmar::docs {
namespace {

constexpr double kHit = 0.8;

struct Cand {
  int c = 0;
  std::string text;
};

std::string headerText(std::string_view t) {
  std::string s(t);
  std::replace(s.begin(), s.end(), '\n', ' ');
  return cleanLabel(s);
}

void claim(XCellSet& used, int r1, int r2, int c1, int c2) {
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) used.insert(cellKey(r, c));
  }
}

}  // namespace

bool XlsxDoc::rowBordered(const XSheet& sh, int r, int c1, int c2) const {
  for (int c = c1; c <= c2; ++c) {
    const auto [ar, ac] = sh.anchorOf(r, c);
    const XCell* x = sh.cell(ar, ac);
    if (!x || !hasStyleBorder(x->S)) return false;
  }
  return true;
}

bool XlsxDoc::tryWaste(int si, XSheet& sh, int r, const std::vector<int>& cols,
                       const std::vector<std::string>& texts, XCellSet& used) {
  std::map<int, std::pair<std::string, std::string>> measures;  // column -> code, header
  for (size_t i = 1; i < cols.size(); ++i) {
    const KeyScore m = matchWasteMeasure(texts[i]);
    if (m.score >= kHit) measures[cols[i]] = {m.key, texts[i]};
  }
  if (measures.size() < 2) return false;
  const int cc = cols.front(), ce = cols.back();
  int last = r, n = 0;
  for (int j = r + 1; j <= sh.maxR; ++j) {
    const std::string t = sh.text(j, cc);
    if (t.empty()) {
      if (j - last > 1) break;
      continue;
    }
    if (!labelLike(t)) break;
    const KeyScore cat = matchWasteCat(t);
    if (cat.score < kHit) {
      if (!rowBordered(sh, j, cc, ce)) break;
      last = j;
      continue;
    }
    for (size_t i = 1; i < cols.size(); ++i) {
      const auto m = measures.find(cols[i]);
      if (m == measures.end() || !isPlaceholder(sh.text(j, cols[i]))) continue;
      const auto [R, C] = sh.anchorOf(j, cols[i]);
      const std::string id = "x" + std::to_string(si) + ":" + cellRef(R, C);
      if (anchors.contains(id)) continue;
      fspecs.push_back({.id = id,
                        .label = headerText(t) + " — " + headerText(m->second.second),
                        .where = sh.Name + "!" + cellRef(R, C),
                        .keyHint = "waste." + cat.key + "." + m->second.first,
                        .hintSc = cat.score});
      anchors[id] = {.Sheet = si, .R = R, .C = C, .Mode = "cell", .LR = j, .LC = cc};
      ++n;
    }
    last = j;
  }
  if (n == 0) return false;
  claim(used, r, last, cc, sh.rangeOf(r, ce).C2);
  return true;
}

void XlsxDoc::detectTables(int si, XSheet& sh, XCellSet& used) {
  for (int a = 1; a <= sh.maxR; ++a) {
    std::vector<int> cols;
    std::vector<std::string> texts;
    if (const auto row = sh.cells.find(a); row != sh.cells.end()) {
      for (const auto& [c, x] : row->second) {
        if (c > sh.maxC) break;
        if (used.contains(cellKey(a, c)) || sh.anchorOf(a, c) != std::pair{a, c}) continue;
        std::string t = sh.text(a, c);
        if (!labelLike(t)) continue;
        cols.push_back(c);
        texts.push_back(std::move(t));
      }
    }
    if (cols.size() < 2 || tryWaste(si, sh, a, cols, texts, used)) continue;

    const TableDef* kind = nullptr;
    size_t best = 0;
    for (const TableDef& def : tableDefs()) {
      size_t hits = 0;
      bool need = def.need.empty();
      for (const std::string& t : texts) {
        const KeyScore m = matchColumn(t, def.kind);
        if (m.score < kHit) continue;
        ++hits;
        need = need || std::find(def.need.begin(), def.need.end(), m.key) != def.need.end();
      }
      if (need && hits >= size_t(def.min) && hits > best) {
        kind = &def;
        best = hits;
      }
    }
    if (!kind) continue;

    const int c1 = cols.front(), c2 = sh.rangeOf(a, cols.back()).C2;
    int last = a;
    for (int j = a + 1; j <= sh.maxR && rowBordered(sh, j, c1, c2); ++j) {
      const bool blank = std::all_of(cols.begin(), cols.end(), [&](int c) {
        const std::string t = sh.text(j, c);
        return isPlaceholder(t) || rowNoRe().search(t);
      });
      if (!blank) break;
      last = j;
    }
    if (last == a) continue;
    TableSpec t{.id = "t" + std::to_string(tspecs.size()), .kind = kind->kind};
    for (const std::string& h : texts) t.headers.push_back(headerText(h));
    t.rows = last - a;
    t.where = sh.Name + "!" + cellRef(a, c1);
    tanch[t.id] = {.Sheet = si,
                   .Head = a,
                   .Cols = cols,
                   .HeadC = cols,
                   .First = a + 1,
                   .Last = last,
                   .Kind = kind->kind};
    tspecs.push_back(std::move(t));
    claim(used, a, last, c1, c2);
    a = last;
  }
}

}  // namespace brinmar::docs
