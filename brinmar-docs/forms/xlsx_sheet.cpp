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

bool hasEdge(const XStyle& st) {
  return !st.BL.empty() || !st.BR.empty() || !st.BT.empty() || !st.BB.empty();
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

bool XlsxDoc::hasStyleBorder(int s) const { return hasEdge(style(s)); }

bool XlsxDoc::inputLike(const XSheet& sh, int r, int c) const {
  const XRange g = sh.rangeOf(r, c);
  for (const auto& [pr, pc] : {std::pair{g.R1, g.C1}, std::pair{r, c}, std::pair{g.R2, g.C2}}) {
    const XCell* cell = sh.cell(pr, pc);
    if (!cell) continue;
    const XStyle& st = style(cell->S);
    if (hasEdge(st) || (!st.Fill.empty() && !equalFoldASCII(st.Fill, "FFFFFF"))) return true;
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
  return cl ? std::string(trimSpace(cl->Text)) : std::string();
}

bool XlsxDoc::parseSheet(XSheet& sh) {
  (void)pkg.read(sh.Part);  // unpacks it into the cache when it is not there yet
  const auto it = pkg.data.find(sh.Part);
  if (it == pkg.data.end()) return false;
  sh.src = std::move(pkg.data.extract(it).mapped());
  auto tree = parseXSpan(sh.src);
  if (!tree) return false;
  sh.tree = std::move(*tree);
  sh.ns = localNames(sh.tree, kNsSheet);
  sh.root = &sh.tree.root();
  const SheetParts parts = sheetParts(sh.tree);
  sh.sheetData = parts.data;
  if (!sh.sheetData) return false;

  if (const XNode* f = parts.format) {
    if (const double w = numOr(f->attr("defaultColWidth"), 0); w > 0) sh.defColW = w;
    if (const double h = numOr(f->attr("defaultRowHeight"), 0); h > 0) sh.defRowH = h;
  }
  if (const XNode* cols = parts.cols) {
    for (const XNode* col : cols->kids) {
      if (col->name != "col") continue;
      const int lo = intOf(col->attr("min")).value_or(0), hi = intOf(col->attr("max")).value_or(0);
      if (lo < 1 || hi < lo || lo > kLastCol) continue;
      const auto width = number(col->attr("width"));
      const auto st = intOf(col->attr("style"));
      const bool hidden = truthy(col->attr("hidden"));
      const int last = std::min({hi, lo + kMaxColSpan - 1, kLastCol});
      for (int i = lo; i <= last; ++i) {
        if (width) sh.colW[i] = *width;
        if (st) sh.colStyle[i] = *st;
        if (hidden) sh.hidC[i] = true;
      }
    }
  }

  // What each number format shows, decided once per format id.
  struct Shown {
    bool date = false;
    std::string style;
    std::string_view code;
    std::unordered_map<std::string, std::string> dates;  // value -> text
  };
  std::unordered_map<int, Shown> shown;
  auto shownAs = [&](int id) -> Shown& {
    auto it = shown.find(id);
    if (it != shown.end()) return it->second;
    Shown w{.date = isDateFmt(id)};
    if (w.date) w.style = dateStyleOfFmt(id);
    if (const auto code = numFmts.find(id); code != numFmts.end()) w.code = code->second;
    return shown.emplace(id, std::move(w)).first->second;
  };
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
      const XStyle& st = style(x.S);
      if (x.T == "b") {
        x.Text = x.V == "1" ? "TRUE" : "FALSE";
      } else if (x.T == "e" || x.T == "str") {
        x.Text = x.V;
      } else if (x.T == "s") {
        const auto i = intOf(trimSpace(x.V));
        if (i && *i >= 0 && size_t(*i) < ss.size()) x.Text = ss[size_t(*i)];
      } else if (x.T == "inlineStr") {
        if (const XNode* is = c->child("is")) {
          x.Text = siText(*is);
          x.Rich = is->child("r") != nullptr;
        }
      } else if (x.T == "d") {
        // An ISO 8601 date (and time): shown as a serial of the same day would be.
        const std::string iso = isoDayOf(x.V);
        if (iso.empty()) {
          x.Text = x.V;
        } else {
          const Shown& w = shownAs(st.NumFmt);
          x.Text = fmtDateStyle(iso, w.date && !w.style.empty() ? w.style : "dd/mm/yyyy");
          x.Date = true;
          samples.push_back(x.Text);
        }
      } else if (!x.V.empty()) {
        Shown& w = shownAs(st.NumFmt);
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
      if (!x.Text.empty() || hasEdge(st) || !st.Fill.empty()) {
        sh.maxR = std::max(sh.maxR, n);
        sh.maxC = std::max(sh.maxC, col);
      }
    }
  }

  if (const XNode* mc = parts.merges) {
    for (const XNode* m : mc->kids) {
      if (m->name != "mergeCell") continue;
      const XRange g = parseRange(m->attr("ref"));
      if (g.R1 < 1 || g.C1 < 1 || g.R2 < g.R1 || g.C2 < g.C1 ||
          int64_t(g.R2 - g.R1 + 1) * int64_t(g.C2 - g.C1 + 1) > kMaxMergeCells)
        continue;
      sh.merges.push_back(g);
      sh.maxR = std::max(sh.maxR, g.R2);
      sh.maxC = std::max(sh.maxC, g.C2);
    }
  }
  sh.indexMerges();
  sh.indexCells();
  sh.maxR = std::min(sh.maxR, kMaxSheetRows);
  sh.maxC = std::min(sh.maxC, kMaxSheetCols);
  if (parts.drawing) parseDrawing(sh, *parts.drawing);
  return true;
}

void XlsxDoc::parseDrawing(XSheet& sh, const XNode& dr) {
  const auto rels = relMap(pkg.read(sh.Rels), dirOf(sh.Part));
  const auto target = rels.find(std::string(dr.attr("r:id")));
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
