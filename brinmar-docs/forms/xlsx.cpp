/*
 * Opens a workbook package and builds the document from it: the root relationships lead to the
 * workbook part, and that part's own relationships lead to shared strings, theme, styles and
 * sheets, loaded in that order. openXLSX adds detection on top of readXLSX. Rows keep their cells
 * sorted by column for binary search, and indexCells lays a table of pointers over them, so it has
 * to run again after cells are added. The small helpers convert between "AB12" and row and column
 * numbers counted from 1.
 */
#include "forms/xlsx.h"

#include <algorithm>
#include <charconv>
#include <limits>

#include "platform/text.h"

namespace brinmar::docs {
namespace {

void siWalk(const XNode& n, std::string& out) {
  for (const XNode* k : n.kids) {
    // Rich text nests its "t" elements in runs, so runs "Port" and " call" join to "Port call".
    // Phonetic guides hold "t" elements too and would mix readings into the text if they were
    // walked.
    if (k->name == "t") {
      out += k->text;
    } else if (k->name != "rPh" && k->name != "phoneticPr") {
      siWalk(*k, out);
    }
  }
}

}  // namespace

std::string dirOf(std::string_view path) {
  const size_t at = path.rfind('/');
  return at == std::string_view::npos ? std::string(".") : std::string(path.substr(0, at));
}

std::string relsOf(std::string_view part) {
  const size_t at = part.rfind('/');
  const std::string_view file = at == std::string_view::npos ? part : part.substr(at + 1);
  // "xl/workbook.xml" gives "xl/_rels/workbook.xml.rels"; a part without a folder gets "." from
  // dirOf, which cleanPath drops again.
  return cleanPath(dirOf(part) + "/_rels/" + std::string(file) + ".rels");
}

const XCell* XSheet::cellPastGrid(int r, int c) const {
  const auto row = cells.find(r);
  return row == cells.end() ? nullptr : row->second.find(c);
}

const XCell* XRow::find(int c) const {
  const auto it = std::ranges::lower_bound(cells_, c, {}, &XCell::C);
  return it != cells_.end() && it->C == c ? &*it : nullptr;
}

XCell& XRow::put(XCell x) {
  // Cells come in column order: the common case appends.
  if (cells_.empty() || cells_.back().C < x.C) return cells_.emplace_back(std::move(x));
  const auto it = std::ranges::lower_bound(cells_, x.C, {}, &XCell::C);
  // A second cell for the same column replaces the first, so columns stay unique. The reference
  // returned holds until the row next grows.
  if (it != cells_.end() && it->C == x.C) return *it = std::move(x);
  return *cells_.insert(it, std::move(x));
}

XCell& XRow::fresh(int c) {
  if (cells_.empty() || cells_.back().C < c) {
    XCell& x = cells_.emplace_back();
    x.C = c;
    return x;
  }
  auto it = std::ranges::lower_bound(cells_, c, {}, &XCell::C);
  if (it != cells_.end() && it->C == c) {
    *it = XCell{};
  } else {
    it = cells_.insert(it, XCell{});
  }
  it->C = c;
  return *it;
}

void XSheet::indexCells() {
  // The grid spans the cells the walks of detection and preview reach, and a column more.
  gridR_ = gridC_ = 0;
  for (const auto& [r, row] : cells) {
    if (r < 1 || r > kMaxSheetRows || row.empty()) continue;
    // The last row kept sets the height, which relies on rows coming in ascending order.
    gridR_ = r;
    gridC_ = std::max(gridC_, std::min(row.back().C, kMaxSheetCols + 1));
  }
  grid_.assign(size_t(gridR_) * size_t(gridC_), nullptr);
  for (const auto& [r, row] : cells) {
    if (r < 1 || r > gridR_) continue;
    for (const XCell& x : row) {
      if (x.C > gridC_) break;
      // Row by row from zero: with 4 columns, row 3 column 2 lands in slot 2 * 4 + 1 = 9. Slots
      // without a cell stay null.
      if (x.C >= 1) grid_[size_t(r - 1) * size_t(gridC_) + size_t(x.C - 1)] = &x;
    }
  }
}

std::string siText(const XNode& n) {
  std::string out;
  siWalk(n, out);
  return out;
}

void XlsxDoc::parseSS(std::string_view data) {
  if (data.empty()) return;
  auto tree = parseXSpan(data);
  if (!tree) return;
  // Prefixed names have to be made local first, or the search for "si" would miss them. An item
  // with empty text still takes a slot, as cells refer to shared strings by position.
  localNames(*tree, kNsSheet);
  for (const XNode* si : tree->root().findAll("si")) ss.push_back(siText(*si));
}

std::optional<int> intOf(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (s.empty() || ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

std::string cellRef(int r, int c) {
  std::string letters;
  while (c > 0) {
    const int q = (c - 1) / 26;
    // There is no zero digit, hence the c - 1: column 28 gives "B" and leaves 1, which gives "A",
    // so "AB"; column 26 gives "Z" and leaves 0.
    letters.insert(letters.begin(), char(c - 26 * q + 64));
    c = q;
  }
  return letters + std::to_string(r);
}

std::pair<int, int> parseRef(std::string_view s) {
  // $?[A-Z]{1,3}$?\d+ and nothing else, by hand: it runs once per cell.
  if (s.empty() || s.front() < 'A' || s.back() < '0' || s.back() > '9') s = trimSpace(s);
  size_t i = 0;
  if (i < s.size() && s[i] == '$') ++i;
  const size_t letters = i;
  int col = 0;
  while (i < s.size() && s[i] >= 'A' && s[i] <= 'Z') col = col * 26 + (s[i++] - 'A' + 1);
  if (i == letters || i - letters > 3) return {0, 0};
  if (i < s.size() && s[i] == '$') ++i;
  if (i == s.size()) return {0, 0};
  int row = 0;
  for (; i < s.size(); ++i) {
    const int d = s[i] - '0';
    // Tested before multiplying, so a row number too large for int gives {0, 0} instead of
    // overflowing.
    if (d < 0 || d > 9 || row > (std::numeric_limits<int>::max() - d) / 10) return {0, 0};
    row = row * 10 + d;
  }
  return {row, col};
}

XRange parseRange(std::string_view s) {
  const size_t colon = s.find(':');
  const auto [r1, c1] = parseRef(s.substr(0, colon));
  // A single reference is a range of one cell; a half that does not parse leaves zeros in its
  // corner.
  XRange g{r1, c1, r1, c1};
  if (colon != std::string_view::npos) {
    const std::string_view rest = s.substr(colon + 1);
    std::tie(g.R2, g.C2) = parseRef(rest.substr(0, rest.find(':')));
  }
  return g;
}

Result<std::unique_ptr<XlsxDoc>> readXLSX(std::string data) {
  auto pkg = openOOXML(std::move(data));
  if (!pkg) return std::unexpected(pkg.error());
  auto d = std::make_unique<XlsxDoc>();
  // The package moves into the document before any part is read, because read hands out views into
  // the package's own cache.
  d->pkg = std::move(*pkg);

  for (const auto& [id, target] : relMap(d->pkg.read("_rels/.rels"), "")) {
    if (target.size() >= 12 && target.ends_with("workbook.xml")) d->wbPart = target;
  }
  d->wbSrc = d->pkg.read(d->wbPart);
  if (d->wbSrc.empty()) return fail("bad_file", "no workbook.xml");
  auto wb = parseXSpan(d->wbSrc);
  if (!wb) return fail("bad_file", wb.error().detail);
  d->wbTree = std::move(*wb);
  d->wbNs = localNames(d->wbTree, kNsSheet);
  if (const XNode* pr = d->wbTree.root().find("workbookPr")) {
    const std::string_view v = pr->attr("date1904");
    d->date1904 = v == "1" || v == "true";
  }

  const std::string dir = dirOf(d->wbPart);
  const auto rels = relMap(d->pkg.read(relsOf(d->wbPart)), dir);
  // These names beside the workbook serve when no relationship names the part.
  std::string ssPart = cleanPath(dir + "/sharedStrings.xml"),
              stylesPart = cleanPath(dir + "/styles.xml"),
              themePart = cleanPath(dir + "/theme/theme1.xml");
  for (const auto& [id, target] : rels) {
    if (target.ends_with("sharedStrings.xml")) {
      ssPart = target;
    } else if (target.ends_with("styles.xml")) {
      stylesPart = target;
    } else if (target.find("theme/theme") != std::string::npos) {
      themePart = target;
    }
  }
  d->parseSS(d->pkg.read(ssPart));
  d->parseTheme(d->pkg.read(themePart));  // before the styles, which resolve theme colours
  d->parseStyles(d->pkg.read(stylesPart));

  for (const XNode* s : d->wbTree.root().findAll("sheet")) {
    const auto rel = rels.find(std::string(s->attr("r:id")));
    // A sheet whose relationship is absent or external is skipped, as is one that parseSheet
    // refuses; opening fails when none remain.
    if (rel == rels.end()) continue;
    auto sh = std::make_unique<XSheet>();
    sh->Name = s->attr("name");
    sh->Part = rel->second;
    sh->Rels = relsOf(sh->Part);
    const std::string_view state = s->attr("state");
    sh->Hidden = state == "hidden" || state == "veryHidden";
    if (d->parseSheet(*sh)) d->sheets.push_back(std::move(sh));
  }
  if (d->sheets.empty()) return fail("bad_file", "no sheets");
  return d;
}

Result<std::unique_ptr<XlsxDoc>> openXLSX(std::string data) {
  auto d = readXLSX(std::move(data));
  if (!d) return d;
  if (auto st = (*d)->detect(); !st) return std::unexpected(st.error());
  return d;
}

}  // namespace brinmar::docs
