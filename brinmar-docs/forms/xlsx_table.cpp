// The table pass on Excel sheets: list tables (crew, ports, certificates, stores) under a
// header row of column titles, and waste-notification grids whose blanks become fields.

#include <algorithm>
#include <optional>
#include <unordered_map>

#include "fill/keys.h"
#include "fill/match.h"
#include "fill/table.h"
#include "forms/docx_table.h"
#include "forms/xlsx.h"
#include "platform/text.h"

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

// False for text that cannot be labelLike: ASCII without a letter (numbers, numeric dates).
bool mayBeLabel(std::string_view t) {
  return std::any_of(t.begin(), t.end(), [](char ch) {
    const auto b = static_cast<unsigned char>(ch);
    return b >= 0x80 || asciiAlpha(b);
  });
}

void claim(XCellSet& used, int r1, int r2, int c1, int c2) {
  for (int r = r1; r <= r2; ++r) {
    for (int c = c1; c <= c2; ++c) used.insert(cellKey(r, c));
  }
}

// What the table pass asks of one text; texts repeat row after row, so each is asked once
// per sheet and the column scores only for rows that have two candidates.
struct TextScore {
  bool label = false;
  std::optional<bool> measure;  // a waste measure header
  std::vector<KeyScore> cols;   // per entry of tableDefs
  int cert = -1;                // certHeadWord, once asked
};

struct Scores {
  // Keyed by views of the cells' texts, which outlive the pass.
  std::unordered_map<std::string_view, TextScore> byText;

  TextScore& of(std::string_view t) {
    auto it = byText.find(t);
    if (it == byText.end()) it = byText.emplace(t, TextScore{.label = labelLike(t)}).first;
    return it->second;
  }
  bool measure(TextScore& s, const std::string& t) {
    if (!s.measure) s.measure = matchWasteMeasure(t).score >= kHit;
    return *s.measure;
  }
  int cert(TextScore& s, const std::string& t) {
    if (s.cert < 0) s.cert = certHeadWord(t);
    return s.cert;
  }
  const std::vector<KeyScore>& cols(TextScore& s, const std::string& t) {
    if (s.cols.empty()) {
      for (const TableDef& def : tableDefs()) s.cols.push_back(matchColumn(t, def.kind));
    }
    return s.cols;
  }
};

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

bool XlsxDoc::tryCertRows(int si, XSheet& sh, int r, const std::vector<int>& cols,
                          const std::vector<std::string>& texts, XCellSet& used) {
  std::vector<std::string> field(cols.size());
  int name = -1, details = 0, issuers = 0;
  for (size_t i = 0; i < cols.size(); ++i) {
    field[i] = certColumnField(texts[i]);
    if (field[i] == "name" && name < 0) name = int(i);
    details += field[i] == "no" || field[i] == "issuer" || field[i] == "issued" || field[i] == "exp";
    issuers += field[i] == "issuer";
  }
  if (name < 0 || details < 2) return false;
  const int nc = cols[size_t(name)];
  struct Row {
    int r;
    std::string code;
    double score;
  };
  std::vector<Row> rows;
  int last = r;
  for (int j = r + 1; j <= sh.maxR; ++j) {
    const std::string t = sh.text(j, nc);
    if (t.empty() || !labelLike(t)) break;
    bool blank = true;
    for (size_t i = 0; i < cols.size() && blank; ++i) {
      if (int(i) == name) continue;
      const std::string v = sh.text(j, cols[i]);
      blank = isPlaceholder(v) || (field[i] == "row" && rowNoRe().search(v));
    }
    if (!blank) break;
    last = j;
    const KeyScore code = certNameCode(t);
    if (!code.key.empty()) rows.push_back({j, code.key, code.score});
  }
  if (rows.size() < 2) return false;
  for (const Row& row : rows) {
    for (size_t i = 0; i < cols.size(); ++i) {
      std::string_view f = field[i];
      if (f == "place" && issuers == 0) f = "issuer";
      std::string hint;
      if (f == "no" || f == "issuer" || f == "issued" || f == "exp") {
        hint = "cert." + row.code + "." + std::string(f);
      } else if (f == "place" && row.code == "ssc") {
        hint = "health.ssc_place";
      } else {
        continue;
      }
      const auto [R, C] = sh.anchorOf(row.r, cols[i]);
      const std::string id = "x" + std::to_string(si) + ":" + cellRef(R, C);
      if (anchors.contains(id)) continue;
      fspecs.push_back({.id = id,
                        .label = headerText(sh.text(row.r, nc)) + " — " + headerText(texts[i]),
                        .where = sh.Name + "!" + cellRef(R, C),
                        .keyHint = std::move(hint),
                        .hintSc = row.score});
      anchors[id] = {.Sheet = si, .R = R, .C = C, .Mode = "cell", .LR = row.r, .LC = nc};
    }
  }
  claim(used, r, last, cols.front(), sh.rangeOf(r, cols.back()).C2);
  return true;
}

void XlsxDoc::detectTables(int si, XSheet& sh, XCellSet& used) {
  Scores scores;
  std::vector<int> cols;
  std::vector<std::string_view> views;
  std::vector<TextScore*> score;
  for (int a = 1; a <= sh.maxR; ++a) {
    cols.clear();
    views.clear();
    score.clear();
    if (const auto row = sh.cells.find(a); row != sh.cells.end()) {
      for (const XCell& x : row->second) {
        const int c = x.C;
        if (c > sh.maxC) break;
        if ((!used.empty() && used.contains(cellKey(a, c))) || sh.anchorOf(a, c) != std::pair{a, c})
          continue;
        // The cell is its area's top-left, so its own text is the one shown.
        const std::string_view t = trimCell(x.Text);
        if (!mayBeLabel(t)) continue;
        TextScore& ts = scores.of(t);
        if (!ts.label) continue;
        cols.push_back(c);
        views.push_back(t);
        score.push_back(&ts);
      }
    }
    if (cols.size() < 2) continue;
    const std::vector<std::string> texts(views.begin(), views.end());
    // tryWaste needs two measure columns; most rows have none.
    int measures = 0;
    for (size_t i = 1; i < texts.size(); ++i) measures += scores.measure(*score[i], texts[i]);
    if (measures >= 2 && tryWaste(si, sh, a, cols, texts, used)) continue;

    // A table needs a first data row: a row that cannot start one spares the header scoring.
    const int c1 = cols.front(), c2 = sh.rangeOf(a, cols.back()).C2;
    // The texts first: a filled row fails on its first cell, where the borders would be looked
    // at across the whole row.
    auto dataRow = [&](int j) {
      return j <= sh.maxR &&
             std::all_of(cols.begin(), cols.end(),
                         [&](int c) {
                           const std::string t = sh.text(j, c);
                           return isPlaceholder(t) || rowNoRe().search(t);
                         }) &&
             rowBordered(sh, j, c1, c2);
    };
    if (!dataRow(a + 1)) {
      // A certificates list naming its rows: a header text names the certificate, another
      // a date or number (tested before any header is scored, as most rows head nothing).
      int words = 0;
      for (size_t i = 0; i < texts.size() && texts.size() >= 3 && words != 3; ++i)
        words |= scores.cert(*score[i], texts[i]);
      if (words == 3) tryCertRows(si, sh, a, cols, texts, used);
      continue;
    }

    const TableDef* kind = nullptr;
    size_t best = 0;
    const auto& defs = tableDefs();
    for (size_t k = 0; k < defs.size(); ++k) {
      const TableDef& def = defs[k];
      size_t hits = 0;
      bool need = def.need.empty();
      for (size_t i = 0; i < texts.size(); ++i) {
        const KeyScore& m = scores.cols(*score[i], texts[i])[k];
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

    int last = a;
    while (dataRow(last + 1)) ++last;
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
