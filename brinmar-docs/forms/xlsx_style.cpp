// The workbook's theme colours, cell formats and number formats.

#include <charconv>
#include <cmath>

#include "forms/datefmt.h"
#include "forms/docx.h"
#include "forms/xlsx.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

// The legacy indexed palette, entries 0-63.
constexpr std::string_view kIndexed[64] = {
    "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
    "000000", "FFFFFF", "FF0000", "00FF00", "0000FF", "FFFF00", "FF00FF", "00FFFF",
    "800000", "008000", "000080", "808000", "800080", "008080", "C0C0C0", "808080",
    "9999FF", "993366", "FFFFCC", "CCFFFF", "660066", "FF8080", "0066CC", "CCCCFF",
    "000080", "FF00FF", "FFFF00", "00FFFF", "800080", "800000", "008080", "0000FF",
    "00CCFF", "CCFFFF", "CCFFCC", "FFFF99", "99CCFF", "FF99CC", "CC99FF", "FFCC99",
    "3366FF", "33CCCC", "99CC00", "FFCC00", "FF9900", "FF6600", "666699", "969696",
    "003366", "339966", "003300", "333300", "993300", "993366", "333399", "333333"};

// A colour's theme number is a position in this list, so the order matters: light comes before
// dark in both pairs.
constexpr std::string_view kThemeNames[12] = {"a:lt1",     "a:dk1",     "a:lt2",     "a:dk2",
                                              "a:accent1", "a:accent2", "a:accent3", "a:accent4",
                                              "a:accent5", "a:accent6", "a:hlink",   "a:folHlink"};

// Quoted literals, bracketed sections, escapes, spacing and fill marks of a format code.
const Regex& fmtQuoteRe() {
  // Without this, letters in literals would read as date codes: [Red]0.00 must become 0.00, or the
  // d in Red would make it a date.
  static const Regex re(R"re("[^"]*"|\[[^\]]*\]|\\.|_.|\*.)re");
  return re;
}

// -1 when the attribute is absent or no integer.
int idAttr(const XNode& n, std::string_view name) { return intOf(n.attr(name)).value_or(-1); }

// A missing element is off, but one present without a val is on; "none" covers underlines that are
// switched off explicitly.
bool flagOn(const XNode* n) {
  if (!n) return false;
  const std::string_view v = n->attr("val");
  return v != "0" && v != "false" && v != "none";
}

std::string edge(const XNode& b, std::string_view name) {
  const XNode* e = b.child(name);
  if (!e) return {};
  const std::string_view st = e->attr("style");
  return st == "none" ? std::string() : std::string(st);
}

// Built-in ids 18 to 21 and 45 to 47 show only times, so they don't count as dates.
bool builtinDate(int id) {
  return (id >= 14 && id <= 17) || id == 22 || (id >= 27 && id <= 36) || (id >= 50 && id <= 58);
}

struct Font {
  bool b = false, i = false, u = false;
  double sz = 0;
  std::string color, name;
};

// An empty string means no line on that side.
struct Border {
  std::string l, r, t, b;
};

}  // namespace

// Moves each channel towards black for a negative tint and towards white for a positive one.
// 4472C4 with tint 0.4 gives 8FAADC: 0x44 is 68, and 68 + 187 * 0.4 = 142.8 rounds to 143, or 8F.
// Input that isn't six plain hex digits comes back unchanged.
std::string tintHex(std::string_view hex, double tint) {
  unsigned rgb = 0;
  auto [end, ec] = std::from_chars(hex.data(), hex.data() + hex.size(), rgb, 16);
  if (tint == 0 || hex.size() != 6 || ec != std::errc{} || end != hex.data() + hex.size() ||
      hex.front() == '-' || hex.front() == '+')
    return std::string(hex);
  int ch[3];
  for (int k = 0; k < 3; ++k) {
    double c = double((rgb >> (16 - 8 * k)) & 0xff);
    c = tint < 0 ? c * (1 + tint) : c + (255 - c) * tint;
    // The clamp keeps a tint beyond -1 to 1 from producing more than two hex digits, which would
    // overflow the layout of out.
    ch[k] = int(std::round(std::clamp(c, 0.0, 255.0)));
  }
  char out[8];
  std::snprintf(out, sizeof out, "%02X%02X%02X", ch[0], ch[1], ch[2]);
  return out;
}

// Must run before parseStyles, which resolves theme colours as it reads them. It appends, so the
// positions hold only if theme starts empty.
void XlsxDoc::parseTheme(std::string_view data) {
  if (data.empty()) return;
  auto tree = parseXSpan(data);
  if (!tree) return;
  const XNode* scheme = tree->root().find("a:clrScheme");
  if (!scheme) return;
  for (const std::string_view name : kThemeNames) {
    std::string c;
    if (const XNode* e = scheme->child(name)) {
      if (const XNode* s = e->child("a:srgbClr")) {
        c = toUpper(s->attr("val"));
      } else if (const XNode* y = e->child("a:sysClr")) {
        // For a system colour, val is a name; lastClr holds the hex value last used for it.
        c = toUpper(y->attr("lastClr"));
      }
    }
    // Pushed even when empty, so that later colours keep their positions.
    theme.push_back(std::move(c));
  }
}

// Tries rgb, then theme, then indexed; an empty result means no colour. A theme number that can't
// be resolved ends the search without trying indexed.
std::string XlsxDoc::color(const XNode* n) const {
  if (!n) return {};
  if (const std::string_view rgb = n->attr("rgb"); !rgb.empty())
    return toUpper(rgb.size() == 8 ? rgb.substr(2) : rgb);
  if (const std::string_view th = n->attr("theme"); !th.empty()) {
    const auto i = intOf(th);
    if (!i || *i < 0 || size_t(*i) >= theme.size() || theme[size_t(*i)].empty()) return {};
    return tintHex(theme[size_t(*i)], number(n->attr("tint")).value_or(0));
  }
  if (const std::string_view ix = n->attr("indexed"); !ix.empty()) {
    const auto i = intOf(ix);
    if (i && *i >= 0 && *i < 64) return std::string(kIndexed[*i]);
  }
  return {};
}

// Fonts, fills and borders are first read into lists by position, because each cellXfs entry
// refers to them by number. Those entries are then flattened into styles.
void XlsxDoc::parseStyles(std::string_view data) {
  if (data.empty()) return;
  auto tree = parseXSpan(data);
  if (!tree) return;
  localNames(*tree, kNsSheet);
  const XNode* sheet = tree->root().child("styleSheet");
  if (!sheet) return;
  if (const XNode* nf = sheet->child("numFmts")) {
    for (const XNode* f : nf->childrenNamed("numFmt")) {
      if (const auto id = intOf(f->attr("numFmtId"))) numFmts[*id] = f->attr("formatCode");
    }
  }
  std::vector<Font> fonts;
  if (const XNode* fs = sheet->child("fonts")) {
    for (const XNode* f : fs->childrenNamed("font")) {
      Font ft{flagOn(f->child("b")), flagOn(f->child("i")), flagOn(f->child("u"))};
      ft.color = color(f->child("color"));
      if (const XNode* sz = f->child("sz")) ft.sz = number(sz->attr("val")).value_or(0);
      if (const XNode* nm = f->child("name")) ft.name = nm->attr("val");
      fonts.push_back(std::move(ft));
    }
  }
  std::vector<std::string> fills;
  if (const XNode* fs = sheet->child("fills")) {
    for (const XNode* f : fs->childrenNamed("fill")) {
      std::string c;
      const XNode* p = f->child("patternFill");
      const std::string_view pt = p ? p->attr("patternType") : "";
      // Fills without a usable pattern still get an empty entry below, which keeps fillId in step
      // with the list.
      if (!pt.empty() && pt != "none" && pt != "gray125") {
        // In a solid fill the foreground colour is the one that covers the cell.
        c = color(p->child("fgColor"));
        if (c.empty() && pt == "solid") c = color(p->child("bgColor"));
      }
      fills.push_back(std::move(c));
    }
  }
  std::vector<Border> borders;
  if (const XNode* bs = sheet->child("borders")) {
    for (const XNode* b : bs->childrenNamed("border")) {
      Border e{edge(*b, "left"), edge(*b, "right"), edge(*b, "top"), edge(*b, "bottom")};
      // Some files name the sides start and end; these count only where left or right gave
      // nothing.
      if (e.l.empty()) e.l = edge(*b, "start");
      if (e.r.empty()) e.r = edge(*b, "end");
      borders.push_back(std::move(e));
    }
  }
  const XNode* xfs = sheet->child("cellXfs");
  if (!xfs) return;
  for (const XNode* xf : xfs->childrenNamed("xf")) {
    XStyle st;
    // A missing id becomes 0, the General format.
    st.NumFmt = std::max(0, idAttr(*xf, "numFmtId"));
    // An id outside the list leaves the defaults in place.
    if (const int i = idAttr(*xf, "fontId"); i >= 0 && size_t(i) < fonts.size()) {
      const Font& f = fonts[size_t(i)];
      st.Bold = f.b;
      st.Ital = f.i;
      st.Under = f.u;
      st.Size = f.sz;
      st.Color = f.color;
      st.Font = f.name;
    }
    if (const int i = idAttr(*xf, "fillId"); i >= 0 && size_t(i) < fills.size())
      st.Fill = fills[size_t(i)];
    if (const int i = idAttr(*xf, "borderId"); i >= 0 && size_t(i) < borders.size()) {
      const Border& b = borders[size_t(i)];
      st.BL = b.l;
      st.BR = b.r;
      st.BT = b.t;
      st.BB = b.b;
    }
    if (const XNode* al = xf->child("alignment")) {
      st.HAlign = al->attr("horizontal");
      st.VAlign = al->attr("vertical");
      const std::string_view w = al->attr("wrapText");
      st.Wrap = w == "1" || w == "true";
    }
    // One entry per xf, in file order, since cells refer to styles by position.
    styles.push_back(std::move(st));
  }
}

// Gives an empty string for ids without a custom code, built-in ones included.
std::string XlsxDoc::strippedFmt(int id) const {
  const auto it = numFmts.find(id);
  if (it == numFmts.end()) return {};
  return fmtQuoteRe().replaceAll(it->second, "");
}

bool XlsxDoc::isDateFmt(int id) const {
  if (builtinDate(id)) return true;
  if (!numFmts.contains(id)) return false;
  const std::string code = toLower(strippedFmt(id));
  // Only d or y marks a date. An m alone could mean minutes, so h:mm is not one.
  return code.find("general") == std::string::npos && code.find_first_of("dy") != std::string::npos;
}

// Here a custom code wins over the built-in id. For example, [$-409]d mmmm yyyy h:mm;@ is
// stripped, cut at the semicolon and again at the h, and comes out as d Mmmm yyyy if
// detectDateStyle knows that style.
std::string XlsxDoc::dateStyleOfFmt(int id) const {
  if (!numFmts.contains(id)) {
    if (id == 14 || id == 22) return "dd/mm/yyyy";
    if (id == 15) return "dd-Mmm-yy";
    return {};
  }
  const std::string low = toLower(strippedFmt(id));
  // Only the first section counts. The view points into low, which must outlive it.
  std::string_view code = trimSpace(std::string_view(low).substr(0, low.find(';')));
  // Cutting at the first hour or second also drops the minutes after it, whose m's would otherwise
  // pass for a month.
  if (const size_t t = code.find_first_of("hs"); t != std::string_view::npos)
    code = trimSpace(code.substr(0, t));
  // Runs of four or more m's become the full month name, runs of three the short one.
  std::string out;
  for (size_t i = 0; i < code.size();) {
    size_t j = i;
    while (j < code.size() && code[j] == 'm') ++j;
    if (j == i) {
      out += code[i++];
      continue;
    }
    const size_t n = j - i;
    out += n >= 4 ? "Mmmm" : n == 3 ? "Mmm" : std::string(n, 'm');
    i = j;
  }
  // Detection works on lower case, but the caller gets the capitalised form; an unrecognised style
  // gives an empty string.
  return detectDateStyle(toLower(out)).empty() ? std::string() : out;
}

bool XlsxDoc::numFmtIsNumeric(int id) const {
  // Dates must be ruled out first, since a code such as dd/mm/yyyy ss.000 also contains zeros.
  if (isDateFmt(id)) return false;
  if ((id >= 1 && id <= 4) || id == 9 || id == 10 || (id >= 37 && id <= 40)) return true;
  // Digits inside quoted text are already stripped, so only real placeholders count.
  return numFmts.contains(id) && strippedFmt(id).find_first_of("0#") != std::string::npos;
}

}  // namespace brinmar::docs
