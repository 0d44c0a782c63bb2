// Worksheet reading: cells with their display texts, sizes, merges and the row index of
// merges, the used extent, and the pictures of the sheet's drawing.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "forms/datefmt.h"
#include "forms/docx.h"
#include "forms/xlsx.h"
#include "forms/xlsx_write.h"
#include "forms/xscan.h"
#include "platform/base64.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// Columns one "col" element may set, and the last column of a sheet.
constexpr int kMaxColSpan = 201, kLastCol = 16384;
constexpr size_t kMaxPicture = 307200;
constexpr double kEmuPerPx = 9525;
// Serial 2958465 is 31 December 9999.
constexpr double kMaxSerial = 2958465;

bool truthy(std::string_view v) { return v == "1" || v == "true"; }

// The date `days` after 30 December 1899 as yyyy-mm-dd.
std::string serialDate(int64_t days) {
  // Days since 1970-01-01, then the civil date (proleptic Gregorian).
  int64_t z = days - 25569 + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  const int d = int(doy - (153 * mp + 2) / 5 + 1);
  const int m = int(mp < 10 ? mp + 3 : mp - 9);
  const int y = int(yoe + era * 400 + (m <= 2 ? 1 : 0));
  return isoDate(y, m, d);
}

// The day of an ISO 8601 date or date-time ("2024-03-05", "2024-03-05T10:30:00Z") as
// yyyy-mm-dd, or empty.
std::string isoDayOf(std::string_view v) {
  v = trimSpace(v);
  if (v.size() < 10 || v[4] != '-' || v[7] != '-' || (v.size() > 10 && v[10] != 'T' && v[10] != ' '))
    return {};
  const auto y = intOf(v.substr(0, 4)), m = intOf(v.substr(5, 2)), d = intOf(v.substr(8, 2));
  if (!y || !m || !d || v[0] == '-' || v[5] == '-' || v[8] == '-') return {};
  return isoDate(*y, *m, *d);
}

// A serial counted from 1904 as the same day counted from 1900; v unchanged when no number.
std::string from1904(std::string_view v) {
  const auto n = number(trimSpace(v));
  return n ? shortestDecimal(*n + 1462) : std::string(v);
}


double numOr(std::string_view s, double dflt) { return number(trimSpace(s)).value_or(dflt); }

std::string_view mimeOf(std::string_view path) {
  const std::string_view file = path.substr(path.rfind('/') + 1);
  const size_t dot = file.rfind('.');
  if (dot == std::string_view::npos) return {};
  const std::string ext = asciiLower(file.substr(dot));
  if (ext == ".png") return "image/png";
  if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
  if (ext == ".gif") return "image/gif";
  return {};
}

// Row, column and offsets of one anchor corner ("xdr:from", "xdr:to").
void corner(const XNode* n, int& r, int& c, double& ro, double& co) {
  if (!n) return;
  auto val = [n](std::string_view name) {
    const XNode* k = n->child(name);
    return k ? numOr(k->text, 0) : 0.0;
  };
  r = int(std::trunc(val("xdr:row"))) + 1;
  c = int(std::trunc(val("xdr:col"))) + 1;
  ro = val("xdr:rowOff") / kEmuPerPx;
  co = val("xdr:colOff") / kEmuPerPx;
}

// The first elements named sheetData, sheetFormatPr, cols, mergeCells and drawing, in one
// walk: the tree's nodes lie in document order.
struct SheetParts {
  const XNode *data = nullptr, *format = nullptr, *cols = nullptr, *merges = nullptr,
              *drawing = nullptr;
};

SheetParts sheetParts(const XTree& t) {
  SheetParts p;
  auto take = [](const XNode*& slot, const XNode& n) {
    if (!slot) slot = &n;
  };
  for (size_t i = 1; i < t.nodes.size(); ++i) {
    const XNode& n = t.nodes[i];
    if (n.name == "sheetData") {
      take(p.data, n);
    } else if (n.name == "sheetFormatPr") {
      take(p.format, n);
    } else if (n.name == "cols") {
      take(p.cols, n);
    } else if (n.name == "mergeCells") {
      take(p.merges, n);
    } else if (n.name == "drawing") {
      take(p.drawing, n);
    }
  }
  return p;
}

// A decimal of at most 15 significant digits in its shortest form ("-0.25", "12.5"): the
// fixed notation of its double, which is the shortest that reads back the same, is this text.
bool plainDecimal(std::string_view v) {
  size_t i = v.starts_with('-') ? 1 : 0;
  const size_t whole = i;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  const size_t wholeDigits = i - whole;
  if (wholeDigits == 0 || (wholeDigits > 1 && v[whole] == '0') || i == v.size() || v[i] != '.')
    return false;
  const size_t point = i++;
  while (i < v.size() && v[i] >= '0' && v[i] <= '9') ++i;
  if (i != v.size() || i == point + 1 || v.back() == '0') return false;
  // Significant digits: from the first non-zero one to the end, the point left out.
  const size_t first = v.find_first_not_of("0.", whole);
  return v.size() - first - (first < point ? 1 : 0) <= 15;
}

}  // namespace

std::string commaNum(std::string_view s) {
  std::string sign;
  if (s.starts_with('-')) {
    sign = "-";
    s.remove_prefix(1);
  }
  const size_t dot = s.find('.');
  const std::string_view whole = s.substr(0, dot);
  std::string out = sign;
  for (size_t i = 0; i < whole.size(); ++i) {
    if (i > 0 && (whole.size() - i) % 3 == 0) out += ',';
    out += whole[i];
  }
  if (dot != std::string_view::npos) out += s.substr(dot);
  return out;
}

std::string fmtNumCell(std::string_view v, std::string_view code, int numFmt) {
  const bool grouped = numFmt == 3 || numFmt == 4 || code.find("#,##0") != std::string_view::npos;
  // A plain whole number under 15 digits shows as written: its text is what fixed
  // notation would give.
  if (!v.empty() && v.size() < 15 && (v[0] != '0' || v.size() == 1) &&
      std::all_of(v.begin(), v.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
    if (!grouped) return std::string(v);
    if (numFmt != 4 && code.find('.') == std::string_view::npos) return commaNum(v);
  }
  if (!grouped && plainDecimal(v)) return std::string(v);
  const auto n = number(trimSpace(v));
  if (!n) return std::string(v);
  // Fixed notation of a double needs at most 310 digits before the point.
  char buf[400];
  auto put = [&](char* first, char* last, auto... how) {
    auto [end, ec] = std::to_chars(first, last, *n, how...);
    return ec == std::errc{} ? std::string(first, end) : std::string(v);
  };
  if (grouped) {
    int d = numFmt == 4 ? 2 : 0;
    if (const size_t dot = code.find('.'); dot != std::string_view::npos) {
      const std::string_view dec = code.substr(dot, code.find(';', dot) - dot);
      d = int(std::count(dec.begin(), dec.end(), '0'));
    }
    if (d <= 64) return commaNum(put(buf, buf + sizeof buf, std::chars_format::fixed, d));
    std::string wide(size_t(d) + sizeof buf, '\0');
    return commaNum(put(wide.data(), wide.data() + wide.size(), std::chars_format::fixed, d));
  }
  if (*n == std::trunc(*n) && std::fabs(*n) < 1e15)
    return put(buf, buf + sizeof buf, std::chars_format::fixed, 0);
  return put(buf, buf + sizeof buf, std::chars_format::fixed);
}

std::string XlsxDoc::serialText(std::string_view v, int numFmt) const {
  return serialIn(v, dateStyleOfFmt(numFmt));
}

std::string XlsxDoc::serialIn(std::string_view v, std::string_view style) {
  const auto n = number(trimSpace(v));
  if (!n || *n < 1 || *n > kMaxSerial) return std::string(v);
  return fmtDateStyle(serialDate(int64_t(std::floor(*n))), style.empty() ? "dd/mm/yyyy" : style);
}

bool XlsxDoc::inputLike(const XSheet& sh, int r, int c) const {
  const XRange g = sh.rangeOf(r, c);
  for (const auto& [pr, pc] : {std::pair{g.R1, g.C1}, std::pair{r, c}, std::pair{g.R2, g.C2}}) {
    const XCell* cell = sh.cell(pr, pc);
    if (!cell) continue;
    const XStyle& st = style(cell->S);
    if (hasStyleBorder(cell->S) || (!st.Fill.empty() && !equalFoldASCII(st.Fill, "FFFFFF"))) return true;
  }
  return false;
}

void XSheet::indexMerges() {
  mergeRows_.assign(16, {});
  mergeClasses_ = 0;
  std::vector<std::pair<int, int>> spans;
  spans.reserve(merges.size());
  for (size_t i = 0; i < merges.size(); ++i) {
    const XRange& g = merges[i];
    const int k = std::bit_width(unsigned(g.R2 - g.R1 + 1)) - 1;
    mergeRows_[size_t(k)][g.R1 >> k].push_back(int(i));
    mergeClasses_ |= 1u << k;
    spans.emplace_back(g.R1, g.R2);
  }
  std::sort(spans.begin(), spans.end());
  mergedSpans_.clear();
  for (const auto& s : spans) {
    if (!mergedSpans_.empty() && s.first <= mergedSpans_.back().second + 1) {
      mergedSpans_.back().second = std::max(mergedSpans_.back().second, s.second);
    } else {
      mergedSpans_.push_back(s);
    }
  }
  mergedRow_.assign(kMaxSheetRows + 1, 0);
  for (const auto& [a, b] : mergedSpans_) {
    if (a > kMaxSheetRows) break;
    for (int r = a; r <= std::min(b, kMaxSheetRows); ++r) mergedRow_[size_t(r)] = 1;
  }
}

int XSheet::mergeInRow(int r, int c) const {
  if (r > kMaxSheetRows) {
    const auto it = std::upper_bound(mergedSpans_.begin(), mergedSpans_.end(),
                                     std::pair{r, std::numeric_limits<int>::max()});
    if (it == mergedSpans_.begin() || std::prev(it)->second < r) return -1;
  }
  int best = -1;
  for (uint32_t bits = mergeClasses_; bits;) {
    const int k = std::countr_zero(bits);
    bits &= bits - 1;
    const auto& buckets = mergeRows_[size_t(k)];
    for (int b = (r >> k) - 2; b <= (r >> k); ++b) {
      const auto it = buckets.find(b);
      if (it == buckets.end()) continue;
      for (const int i : it->second) {
        const XRange& g = merges[size_t(i)];
        if (i > best && g.R1 <= r && r <= g.R2 && g.C1 <= c && c <= g.C2) best = i;
      }
    }
  }
  return best;
}

std::string XSheet::text(int r, int c) const {
  const auto [ar, ac] = anchorOf(r, c);
  const XCell* cl = cell(ar, ac);
  return cl ? std::string(trimCell(cl->Text)) : std::string();
}

// What each number format shows, decided once per format id.
struct XShownFmts {
  struct Shown {
    bool date = false;
    std::string style;
    std::string_view code;
    std::unordered_map<std::string, std::string> dates;  // value -> text
  };
  std::unordered_map<int, Shown> byId;
};

void XlsxDoc::showCell(XShownFmts& fmts, XSheet& sh, XCell& x, int n, int col) {
  auto shownAs = [&](int id) -> XShownFmts::Shown& {
    auto it = fmts.byId.find(id);
    if (it != fmts.byId.end()) return it->second;
    XShownFmts::Shown w{.date = isDateFmt(id)};
    if (w.date) w.style = dateStyleOfFmt(id);
    if (const auto code = numFmts.find(id); code != numFmts.end()) w.code = code->second;
    return fmts.byId.emplace(id, std::move(w)).first->second;
  };
  const XStyle& st = style(x.S);
  const std::string_view t = x.T;
  // The type by its first byte, then in full: every cell passes here.
  const char t0 = t.empty() ? '\0' : t[0];
  if (t0 == 'b' && t == "b") {
    x.Text = x.V == "1" ? "TRUE" : "FALSE";
  } else if ((t0 == 'e' && t == "e") || (t0 == 's' && t == "str")) {
    x.Text = x.V;
  } else if (t0 == 's' && t.size() == 1) {
    const auto i = intOf(trimSpace(x.V));
    if (i && *i >= 0 && size_t(*i) < ss.size()) x.Text = ss[size_t(*i)];
  } else if (t0 == 'i' && t == "inlineStr") {
    // Text and Rich were read from the cell's inline string.
  } else if (t0 == 'd' && t == "d") {
    // An ISO 8601 date (and time): shown as a serial of the same day would be.
    const std::string iso = isoDayOf(x.V);
    if (iso.empty()) {
      x.Text = x.V;
    } else {
      const XShownFmts::Shown& w = shownAs(st.NumFmt);
      x.Text = fmtDateStyle(iso, w.date && !w.style.empty() ? w.style : "dd/mm/yyyy");
      x.Date = true;
      samples.push_back(x.Text);
    }
  } else if (!x.V.empty()) {
    XShownFmts::Shown& w = shownAs(st.NumFmt);
    if (w.date) {
      auto memo = w.dates.find(x.V);
      if (memo == w.dates.end())
        memo = w.dates.emplace(x.V, serialIn(date1904 ? from1904(x.V) : x.V, w.style)).first;
      x.Text = memo->second;
      x.Date = true;
      samples.push_back(x.Text);
    } else {
      x.Text = fmtNumCell(x.V, w.code, st.NumFmt);
      x.Num = true;
    }
  }
  if (!x.Text.empty() || hasStyleBorder(x.S) || !st.Fill.empty()) {
    sh.maxR = std::max(sh.maxR, n);
    sh.maxC = std::max(sh.maxC, col);
  }
}

namespace {

// The sheet's default column width and row height, where given.
void sheetFormat(XSheet& sh, std::string_view colW, std::string_view rowH) {
  if (const double w = numOr(colW, 0); w > 0) sh.defColW = w;
  if (const double h = numOr(rowH, 0); h > 0) sh.defRowH = h;
}

// One "col" element: the width, style and hiding of its columns.
void sheetCol(XSheet& sh, std::string_view min, std::string_view max, std::string_view width,
              std::string_view style, std::string_view hidden) {
  const int lo = intOf(min).value_or(0), hi = intOf(max).value_or(0);
  if (lo < 1 || hi < lo || lo > kLastCol) return;
  const auto w = number(width);
  const auto st = intOf(style);
  const bool hid = truthy(hidden);
  const int last = std::min({hi, lo + kMaxColSpan - 1, kLastCol});
  for (int i = lo; i <= last; ++i) {
    if (w) sh.colW[i] = *w;
    if (st) sh.colStyle[i] = *st;
    if (hid) sh.hidC[i] = true;
  }
}

// One "mergeCell" element: kept when its range is sound and not too large.
void sheetMerge(XSheet& sh, std::string_view ref) {
  const XRange g = parseRange(ref);
  if (g.R1 < 1 || g.C1 < 1 || g.R2 < g.R1 || g.C2 < g.C1 ||
      int64_t(g.R2 - g.R1 + 1) * int64_t(g.C2 - g.C1 + 1) > kMaxMergeCells)
    return;
  sh.merges.push_back(g);
  sh.maxR = std::max(sh.maxR, g.R2);
  sh.maxC = std::max(sh.maxC, g.C2);
}

}  // namespace

void XlsxDoc::finishSheet(XSheet& sh, std::string_view drawingId, bool hasDrawing) {
  sh.indexMerges();
  sh.indexCells();
  sh.maxR = std::min(sh.maxR, kMaxSheetRows);
  sh.maxC = std::min(sh.maxC, kMaxSheetCols);
  if (hasDrawing) parseDrawing(sh, drawingId);
}

bool XlsxDoc::parseSheet(XSheet& sh) {
  (void)pkg.read(sh.Part);  // unpacks it into the cache when it is not there yet
  const auto it = pkg.data.find(sh.Part);
  if (it == pkg.data.end()) return false;
  sh.src = std::move(pkg.data.extract(it).mapped());
  return readSheet(sh);
}

bool XlsxDoc::readSheetTree(XSheet& sh) {
  auto tree = parseXSpan(sh.src);
  if (!tree) return false;
  sh.tree = std::move(*tree);
  sh.ns = localNames(sh.tree, kNsSheet);
  sh.root = &sh.tree.root();
  const SheetParts parts = sheetParts(sh.tree);
  sh.sheetData = parts.data;
  if (!sh.sheetData) return false;

  if (const XNode* f = parts.format)
    sheetFormat(sh, f->attr("defaultColWidth"), f->attr("defaultRowHeight"));
  if (const XNode* cols = parts.cols) {
    for (const XNode* col : cols->kids) {
      if (col->name != "col") continue;
      sheetCol(sh, col->attr("min"), col->attr("max"), col->attr("width"), col->attr("style"),
               col->attr("hidden"));
    }
  }

  XShownFmts fmts;
  int nextRow = 1;
  for (const XNode* row : sh.sheetData->kids) {
    if (row->name != "row") continue;
    const int given = intOf(row->attr("r")).value_or(0);
    const int n = given > 0 ? given : nextRow;
    nextRow = n + 1;
    sh.rows[n] = row;
    if (const auto ht = number(row->attr("ht"))) sh.rowH[n] = *ht;
    if (truthy(row->attr("hidden"))) sh.hidR[n] = true;
    auto& rowCells = sh.cells[n];
    rowCells.reserve(row->kids.size());
    int nextCol = 1;
    for (const XNode* c : row->kids) {
      if (c->name != "c") continue;
      const int rc = parseRef(c->attr("r")).second;
      const int col = rc != 0 ? rc : nextCol;
      nextCol = col + 1;
      // Made in its row's place and filled there, not moved in.
      XCell& x = rowCells.fresh(col);
      x.R = n;
      x.S = intOf(c->attr("s")).value_or(0);
      x.T = c->attr("t");
      x.Node = c;
      bool gotV = false;
      for (const XNode* k : c->kids) {
        if (k->name == "v" && !gotV) {
          x.V = k->text;
          gotV = true;
        }
        if (k->name == "f") x.F = true;
      }
      if (x.T == "inlineStr") {
        if (const XNode* is = c->child("is")) {
          x.Text = siText(*is);
          x.Rich = is->child("r") != nullptr;
        }
      }
      showCell(fmts, sh, x, n, col);
    }
  }

  if (const XNode* mc = parts.merges) {
    for (const XNode* m : mc->kids) {
      if (m->name == "mergeCell") sheetMerge(sh, m->attr("ref"));
    }
  }
  finishSheet(sh, parts.drawing ? parts.drawing->attr("r:id") : std::string_view(),
              parts.drawing != nullptr);
  return true;
}

namespace {

// Whether a namespace declaration binds a prefix the tree reader's name resolution would act
// on: one for the sheet's elements, or for relationship attributes under a prefix other than
// "r". Without any, resolving names changes none of them.
bool bindsPrefix(const XAttr& a) {
  return a.name.starts_with("xmlns:") &&
         (a.value == kNsSheet || (a.value == kNsRel && a.name != "xmlns:r"));
}

// An element of the sheet read straight from its bytes, by what it is to the reader.
enum class Role : uint8_t { other, data, row, cell, value, cols, merges };
// Where an element stands in a cell's inline string: outside, in it (its "t" texts count),
// in a "t" (its own text counts) or in a part left out (below a "t", a phonetic run).
enum class InStr : uint8_t { none, walk, t, skip };

struct Frame {
  Role role = Role::other;
  InStr str = InStr::none;
  bool strRoot = false;   // the cell's "is" element
  XNode* node = nullptr;  // data, row and cell elements
};

}  // namespace

XlsxDoc::SheetScan XlsxDoc::scanSheet(XSheet& sh) {
  const std::string_view src = sh.src;
  XScan in(src);
  XTree& t = sh.tree;
  XNode& root = t.nodes.emplace_back();
  root.name = "#doc";
  root.es = root.e = uint32_t(src.size());
  sh.root = &root;

  // A node of the element just read, its attributes kept beside the bytes.
  auto keep = [&](XNode* parent) -> XNode* {
    XNode& n = t.nodes.emplace_back();
    n.name = in.name();
    n.s = in.s();
    n.se = in.se();
    n.self = in.self();
    if (n.self) n.es = n.e = n.se;
    n.parent = parent;
    const std::span<XAttr> attrs = t.attrStore.take(in.attrs().size());
    for (size_t i = 0; i < attrs.size(); ++i) {
      const XAttr& a = in.attrs()[i];
      attrs[i].name = a.name;
      const auto at = reinterpret_cast<uintptr_t>(a.value.data()),
                 base = reinterpret_cast<uintptr_t>(src.data());
      const bool inSrc = at >= base && at <= base + src.size();
      attrs[i].value = inSrc ? a.value : std::string_view(t.values.emplace_back(a.value));
    }
    n.attrs = attrs;
    return &n;
  };

  std::vector<Frame> open;
  std::vector<XNode*> rowsOf, cellsOf;  // the kids of the open sheetData and row
  bool gotData = false, gotFormat = false, gotCols = false, gotMerges = false, gotDrawing = false;
  std::string drawingId;
  XShownFmts fmts;
  int nextRow = 1, rowN = 0, nextCol = 1, colN = 0;
  size_t lastCells = 0;
  XRow* rowCells = nullptr;
  XCell* cell = nullptr;
  bool gotV = false, gotIs = false;

  // An element ends: at its end tag, or open at the end of the input.
  auto close = [&](Frame& f) {
    if (f.role == Role::data) {
      f.node->kids = t.kidStore.copy(rowsOf);
    } else if (f.role == Role::row) {
      f.node->kids = t.kidStore.copy(cellsOf);
      lastCells = cellsOf.size();
      cellsOf.clear();
      rowCells = nullptr;
    } else if (f.role == Role::cell) {
      showCell(fmts, sh, *cell, rowN, colN);
      cell = nullptr;
    }
  };

  // A cell's content in its commonest shapes, "<v>…</v>" and an inline string's
  // "<is><t>…</t></is>", taken through the reader's shortcuts with what the loop would do; the
  // loop reads on from wherever they stop, with the frames it would have. Only for a cell
  // outside any inline string, whose frames take nothing from it.
  auto cellContent = [&] {
    std::string_view text;
    if (in.plainStart("v")) {
      gotV = true;
      if (in.plainLeaf(text)) {
        cell->V += text;
      } else {
        open.push_back({.role = Role::value});
      }
    } else if (cell->T == "inlineStr" && in.plainStart("is")) {
      gotIs = true;
      open.push_back({.str = InStr::walk, .strRoot = true});
      if (!in.plainStart("t")) return;
      open.push_back({.str = InStr::t});
      if (!in.plainLeaf(text)) return;
      open.pop_back();
      cell->Text += text;
      if (in.plainEnd()) open.pop_back();
    }
  };

  for (;;) {
    const XScan::Tok tok = in.next();
    if (tok == XScan::Tok::error) return SheetScan::refused;
    if (tok == XScan::Tok::done) break;
    if (tok == XScan::Tok::text) {
      if (open.empty()) continue;
      const Frame& f = open.back();
      if (f.role == Role::value) {
        cell->V += in.text();
      } else if (f.str == InStr::t) {
        cell->Text += in.text();
      }
      continue;
    }
    if (tok == XScan::Tok::end) {
      Frame& f = open.back();
      if (f.node) {
        f.node->es = in.s();
        f.node->e = in.e();
      }
      close(f);
      open.pop_back();
      continue;
    }

    // A start tag.
    for (const XAttr& a : in.attrs()) {
      if (bindsPrefix(a)) return SheetScan::needsTree;
    }
    const std::string_view name = in.name();
    const Frame* up = open.empty() ? nullptr : &open.back();
    const Role upRole = up ? up->role : Role::other;
    Frame f;
    if (up && up->str != InStr::none) {
      if (up->str != InStr::walk) {
        f.str = InStr::skip;
      } else if (name == "t") {
        f.str = InStr::t;
      } else {
        f.str = name == "rPh" || name == "phoneticPr" ? InStr::skip : InStr::walk;
      }
      if (up->strRoot && name == "r") cell->Rich = true;
    }
    if (name == "sheetData" && !gotData) {
      gotData = true;
      f.role = Role::data;
      f.node = keep(&root);
      sh.sheetData = f.node;
    } else if (name == "sheetFormatPr" && !gotFormat) {
      gotFormat = true;
      sheetFormat(sh, in.attr("defaultColWidth"), in.attr("defaultRowHeight"));
    } else if (name == "cols" && !gotCols) {
      gotCols = true;
      f.role = Role::cols;
    } else if (name == "mergeCells" && !gotMerges) {
      gotMerges = true;
      f.role = Role::merges;
    } else if (name == "drawing" && !gotDrawing) {
      gotDrawing = true;
      drawingId = in.attr("r:id");
    } else if (upRole == Role::data && name == "row") {
      f.role = Role::row;
      f.node = keep(up->node);
      rowsOf.push_back(f.node);
      const int given = intOf(in.attr("r")).value_or(0);
      rowN = given > 0 ? given : nextRow;
      nextRow = rowN + 1;
      sh.rows[rowN] = f.node;
      if (const auto ht = number(in.attr("ht"))) sh.rowH[rowN] = *ht;
      if (truthy(in.attr("hidden"))) sh.hidR[rowN] = true;
      rowCells = &sh.cells[rowN];
      rowCells->reserve(lastCells);  // rows mostly hold as many cells as the one before
      nextCol = 1;
    } else if (upRole == Role::row && name == "c") {
      f.role = Role::cell;
      f.node = keep(up->node);
      cellsOf.push_back(f.node);
      // The first "r", "s" and "t", in one pass over the attributes.
      std::string_view ref, st, ty;
      bool gotR = false, gotS = false, gotT = false;
      for (const XAttr& a : in.attrs()) {
        if (a.name.size() != 1) continue;
        if (a.name[0] == 'r' && !gotR) {
          ref = a.value;
          gotR = true;
        } else if (a.name[0] == 's' && !gotS) {
          st = a.value;
          gotS = true;
        } else if (a.name[0] == 't' && !gotT) {
          ty = a.value;
          gotT = true;
        }
      }
      const int rc = parseRef(ref).second;
      colN = rc != 0 ? rc : nextCol;
      nextCol = colN + 1;
      cell = &rowCells->fresh(colN);
      cell->R = rowN;
      cell->S = intOf(st).value_or(0);
      cell->T = ty;
      cell->Node = f.node;
      gotV = gotIs = false;
    } else if (upRole == Role::cell) {
      if (name == "v" && !gotV) {
        gotV = true;
        f.role = Role::value;
      } else if (name == "f") {
        cell->F = true;
      } else if (name == "is" && !gotIs) {
        gotIs = true;
        if (cell->T == "inlineStr") {
          f.str = InStr::walk;
          f.strRoot = true;
        }
      }
    } else if (upRole == Role::cols && name == "col") {
      sheetCol(sh, in.attr("min"), in.attr("max"), in.attr("width"), in.attr("style"),
               in.attr("hidden"));
    } else if (upRole == Role::merges && name == "mergeCell") {
      sheetMerge(sh, in.attr("ref"));
    }
    if (in.self()) {
      close(f);
    } else {
      open.push_back(f);
      if (f.role == Role::cell && f.str == InStr::none) cellContent();
    }
  }
  // Elements left open at the end are tolerated: they end here, innermost first.
  while (!open.empty()) {
    close(open.back());
    open.pop_back();
  }
  if (!gotData) return SheetScan::refused;
  finishSheet(sh, drawingId, gotDrawing);
  return SheetScan::read;
}

bool XlsxDoc::readSheet(XSheet& sh) {
  const size_t dates = samples.size();
  const SheetScan got = scanSheet(sh);
  if (got == SheetScan::read) return true;
  samples.resize(dates);
  // What the scan filled is dropped: the sheet is refused, or read again through its tree.
  sh.tree = XTree();
  sh.root = sh.sheetData = nullptr;
  sh.rows.clear();
  sh.cells.clear();
  sh.maxR = sh.maxC = 0;
  sh.merges.clear();
  sh.colW.clear();
  sh.defColW = XSheet().defColW;
  sh.rowH.clear();
  sh.defRowH = XSheet().defRowH;
  sh.hidC.clear();
  sh.hidR.clear();
  sh.colStyle.clear();
  return got == SheetScan::needsTree && readSheetTree(sh);
}

void XlsxDoc::parseDrawing(XSheet& sh, std::string_view relId) {
  const auto rels = relMap(pkg.read(sh.Rels), dirOf(sh.Part));
  const auto target = rels.find(std::string(relId));
  if (target == rels.end()) return;
  sh.drawing = target->second;
  const std::string_view src = pkg.read(sh.drawing);
  if (src.empty()) return;
  auto tree = parseXSpan(src);
  if (!tree) return;
  const XNode* ws = tree->root().find("xdr:wsDr");
  if (!ws) return;
  const auto pics = relMap(pkg.read(relsOf(sh.drawing)), dirOf(sh.drawing));
  for (const XNode* a : ws->kids) {
    if (a->name != "xdr:twoCellAnchor" && a->name != "xdr:oneCellAnchor") continue;
    const XNode* blip = a->find("a:blip");
    if (!blip) continue;
    const auto pic = pics.find(std::string(blip->attr("r:embed")));
    if (pic == pics.end()) continue;
    const std::string_view mime = mimeOf(pic->second);
    if (mime.empty()) continue;
    const auto entry = std::find_if(pkg.files.begin(), pkg.files.end(),
                                    [&](const ZipEntry& f) { return f.name == pic->second; });
    if (entry == pkg.files.end() || entry->usize == 0 || entry->usize > kMaxPicture) continue;
    auto bytes = pkg.unpack(*entry);
    if (!bytes || bytes->empty() || bytes->size() > kMaxPicture) continue;
    XImg img;
    corner(a->child("xdr:from"), img.FromR, img.FromC, img.FromRO, img.FromCO);
    corner(a->child("xdr:to"), img.ToR, img.ToC, img.ToRO, img.ToCO);
    if (const XNode* ext = a->find("a:ext")) {
      img.W = numOr(ext->attr("cx"), 0) / kEmuPerPx;
      img.H = numOr(ext->attr("cy"), 0) / kEmuPerPx;
    }
    img.Data = "data:" + std::string(mime) + ";base64," + base64Encode(*bytes);
    sh.images.push_back(std::move(img));
  }
}

}  // namespace brinmar::docs
