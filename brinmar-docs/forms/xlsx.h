#pragma once
// The Excel form reader: a workbook package read into sheets with their own bytes and
// byte-offset trees, the shared strings, the cell formats, theme colours and number formats.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "forms/model.h"
#include "forms/ooxml.h"
#include "forms/xspan.h"
#include "platform/result.h"
#include "platform/text.h"

namespace brinmar::docs {

// One cell format ("xf" of "cellXfs"); the zero value stands for no format.
struct XStyle {
  int NumFmt = 0;
  bool Bold = false, Ital = false, Under = false;
  double Size = 0;    // points
  std::string Color;  // six upper-case hex digits, empty for none
  std::string Fill;   // same form, empty for no fill
  std::string Font;
  std::string BL, BR, BT, BB;  // edge styles as written ("thin", ...), empty for no line
  std::string HAlign, VAlign;
  bool Wrap = false;
};

// One "c" element of a sheet; rows and columns are 1-based.
struct XCell {
  int R = 0, C = 0;
  int S = 0;      // cell-format index
  std::string T;  // the "t" attribute as written
  std::string V;  // the first "v" child's text as written
  std::string Text;  // as shown; a date cell's in the format's date style
  bool F = false;
  const XNode* Node = nullptr;
  bool Num = false, Date = false, Rich = false;
};

// The cells of one row in column order, one per column.
class XRow {
 public:
  const XCell* find(int c) const;
  // The cell of column x.C replaced by x, or x put in its place.
  XCell& put(XCell x);
  // A cell of column c with nothing else set, in place of the one there or in its place.
  XCell& fresh(int c);
  auto begin() const { return cells_.begin(); }
  auto end() const { return cells_.end(); }
  bool empty() const { return cells_.empty(); }
  size_t size() const { return cells_.size(); }
  const XCell& back() const { return cells_.back(); }
  void reserve(size_t n) { cells_.reserve(n); }

 private:
  std::vector<XCell> cells_;
};

// A rectangle of cells, corners inclusive and kept in the order written.
struct XRange {
  int R1 = 0, C1 = 0, R2 = 0, C2 = 0;
  bool operator==(const XRange&) const = default;
};

// A heading on row R spanning columns C1..C2.
struct XHead {
  int R = 0, C1 = 0, C2 = 0;
  std::string Text;
};

// One picture placed on a sheet; rows and columns 1-based, offsets and sizes in pixels.
struct XImg {
  int FromR = 0, FromC = 0;
  double FromRO = 0, FromCO = 0;
  int ToR = 0, ToC = 0;  // 0 for a one-cell anchor
  double ToRO = 0, ToCO = 0;
  double W = 0, H = 0;
  std::string Data;  // data URI
};

// Where one field's value goes: the input cell (the top-left of its merge), how it is
// placed ("cell", "yesno", "inline", "box") and its label cell.
struct XAnchor {
  int Sheet = 0, R = 0, C = 0;
  std::string Mode;
  int LR = 0, LC = 0;
  std::vector<std::string> Opts;
};

// Where one list table sits: header row, the header cells' columns, the data rows.
struct XTabAnchor {
  int Sheet = 0, Head = 0;
  std::vector<int> Cols, HeadC;
  int First = 0, Last = 0;
  std::string Kind;
};

// trimSpace with its common case inline, a visible ASCII byte at each end: detection trims
// every cell's text several times.
inline std::string_view trimCell(std::string_view s) {
  auto visible = [](char c) { return c > ' ' && c < 0x7F; };
  return s.empty() || (visible(s.front()) && visible(s.back())) ? s : trimSpace(s);
}

// isalpha and isupper of the "C" locale the program runs in, without their calls.
inline bool asciiAlpha(unsigned char b) { return unsigned((b | 0x20) - 'a') < 26; }
inline bool asciiUpper(unsigned char b) { return unsigned(b - 'A') < 26; }

// A set of cells by (row, column).
using XCellSet = std::unordered_set<uint64_t>;
inline uint64_t cellKey(int r, int c) { return (uint64_t(uint32_t(r)) << 32) | uint32_t(c); }

// The extent detection and preview walk.
inline constexpr int kMaxSheetRows = 2000, kMaxSheetCols = 200;
// A merged range covering more cells is ignored.
inline constexpr int64_t kMaxMergeCells = 20000;

// One worksheet. Its bytes are held here once (moved out of the package's cache); the tree
// and every node reference (rows, cells) point into them, so a node's S..E is its span in src.
struct XSheet {
  std::string Name;
  std::string Part;  // package path of the worksheet part
  std::string Rels;  // package path of its relationships part
  std::string ns;    // the part's own prefix of its elements with its colon ("x:"), or empty
  bool Hidden = false;
  std::string src;
  XTree tree;
  const XNode* root = nullptr;
  const XNode* sheetData = nullptr;
  std::map<int, const XNode*> rows;  // row number -> its "row" element
  std::map<int, XRow> cells;
  int maxR = 0, maxC = 0;      // used extent, at most kMaxSheetRows x kMaxSheetCols
  std::vector<XRange> merges;  // the kept merges in sheet order
  std::map<int, double> colW;  // character widths
  double defColW = 8.43;
  std::map<int, double> rowH;  // points
  double defRowH = 15;
  std::map<int, bool> hidC, hidR;
  std::map<int, int> colStyle;  // column -> default cell-format index
  std::vector<XImg> images;
  std::vector<XHead> heads;
  std::string drawing;  // package path of the drawing part, empty for none

  XSheet() = default;
  XSheet(const XSheet&) = delete;
  XSheet& operator=(const XSheet&) = delete;

  // Inline over the grid, where detection asks.
  const XCell* cell(int r, int c) const {
    if (r >= 1 && r <= gridR_ && c >= 1 && c <= gridC_)
      return grid_[size_t(r - 1) * size_t(gridC_) + size_t(c - 1)];
    return cellPastGrid(r, c);
  }
  // Index into merges of the range covering (r, c), the later one where two do; -1 for none.
  // Inline: detection asks it of nearly every cell, and most rows hold no merge.
  int mergeAt(int r, int c) const {
    if (mergeClasses_ == 0 || r < 1 || (r <= kMaxSheetRows && !mergedRow_[size_t(r)])) return -1;
    return mergeInRow(r, c);
  }
  // The top-left cell of the merge covering (r, c), or (r, c) itself.
  std::pair<int, int> anchorOf(int r, int c) const {
    const int i = mergeAt(r, c);
    return i < 0 ? std::pair{r, c} : std::pair{merges[size_t(i)].R1, merges[size_t(i)].C1};
  }
  // The merge covering (r, c), or the one-cell range (r, c).
  XRange rangeOf(int r, int c) const {
    const int i = mergeAt(r, c);
    return i < 0 ? XRange{r, c, r, c} : merges[size_t(i)];
  }
  // The trimmed display text shown at (r, c): a merge shows its top-left cell's text.
  std::string text(int r, int c) const;
  // Fills the row index of merges; called once the list is complete.
  void indexMerges();
  // Fills the grid of cells; called once the cells are read (a cell added to cells
  // afterwards is found only when it lies beyond the grid).
  void indexCells();

 private:
  const XCell* cellPastGrid(int r, int c) const;
  // mergeAt past its row test: r is a row some merge covers, or lies past kMaxSheetRows.
  int mergeInRow(int r, int c) const;
  // Merges of heights in [2^k, 2^(k+1)) by their first row >> k: each merge once, and a
  // lookup looks at three buckets per height class present.
  std::vector<std::unordered_map<int, std::vector<int>>> mergeRows_;
  uint32_t mergeClasses_ = 0;                     // bit k: class k holds merges
  std::vector<uint8_t> mergedRow_;                // rows 1..kMaxSheetRows that some merge covers
  std::vector<std::pair<int, int>> mergedSpans_;  // union of the merges' rows, sorted
  // The cells of rows 1..gridR_ and columns 1..gridC_ by (r, c), null where none; the rest
  // are looked up in cells.
  std::vector<const XCell*> grid_;
  int gridR_ = 0, gridC_ = 0;
};

// What each number format shows, worked out once per sheet read (forms/xlsx_sheet.cpp).
struct XShownFmts;

// One opened workbook with its places detected.
class XlsxDoc : public Layout {
 public:
  Ooxml pkg;
  std::vector<std::unique_ptr<XSheet>> sheets;  // workbook order, hidden ones included
  std::vector<std::string> ss;                  // shared strings
  std::vector<XStyle> styles;
  std::map<int, std::string> numFmts;  // format id -> format code
  std::string wbPart = "xl/workbook.xml";
  std::string_view wbSrc;  // the workbook part as the package holds it
  XTree wbTree;
  std::string wbNs;  // the workbook's prefix of its elements ("x:"), or empty
  bool date1904 = false;  // serial days count from 1904 (1462 days later than from 1900)
  std::vector<std::string> theme;  // lt1, dk1, lt2, dk2, accent1-6, hlink, folHlink
  std::vector<FieldSpec> fspecs;
  std::vector<TableSpec> tspecs;
  std::map<std::string, XAnchor> anchors;   // field id -> input cell
  std::map<std::string, XTabAnchor> tanch;  // table id -> region
  std::string titleText;
  std::vector<std::string> samples;  // display texts of date cells in reading order

  XlsxDoc() = default;
  XlsxDoc(const XlsxDoc&) = delete;
  XlsxDoc& operator=(const XlsxDoc&) = delete;

  std::vector<std::string> dateSamples() const override { return samples; }
  std::string preview(const std::map<std::string, Field>& fields,
                      const std::map<std::string, Table>& tables,
                      std::string_view lang) const override;
  SpecLists specs() const override { return {fspecs, tspecs}; }
  std::string title() const override { return titleText; }
  [[nodiscard]] Result<std::string> write(const std::map<std::string, Field>& fields,
                                          const std::map<std::string, Table>& tables,
                                          std::string_view dateFmt) const override;

  // One entry of ss per "si" element; nothing for empty or unreadable data.
  void parseSS(std::string_view data);
  // Reads the sheet's part out of the package into sh: cells, sizes, merges, extent and
  // pictures; false when it is missing, does not parse or has no "sheetData" (a chart sheet).
  bool parseSheet(XSheet& sh);
  // Reads sh.src into sh as parseSheet does, straight from the bytes; a part binding its own
  // prefix for the sheet's elements or the relationship attributes is read through its tree.
  // Its tree then holds only the sheetData element, its rows and their cells.
  bool readSheet(XSheet& sh);
  // The same through the part's whole tree, with its prefixes resolved.
  bool readSheetTree(XSheet& sh);
  // Fills drawing and images of the sheet from the drawing part of relationship relId.
  void parseDrawing(XSheet& sh, std::string_view relId);
  // Cell format i, or the zero format when i is out of range.
  const XStyle& style(int i) const {
    static const XStyle zero;
    return i >= 0 && size_t(i) < styles.size() ? styles[size_t(i)] : zero;
  }
  // A serial day number shown as a date in the format's style ("dd/mm/yyyy" by default);
  // v unchanged when it is no serial from 1 to 2958465.
  std::string serialText(std::string_view v, int numFmt) const;
  // Whether the cell at (r, c) is drawn like a blank: a border or a coloured fill on its
  // merge's top-left cell, itself or the merge's bottom-right cell.
  bool inputLike(const XSheet& sh, int r, int c) const;
  bool hasStyleBorder(int s) const {
    const XStyle& st = style(s);
    return !st.BL.empty() || !st.BR.empty() || !st.BT.empty() || !st.BB.empty();
  }

  // Fills theme from the theme part; nothing for empty or unreadable data.
  void parseTheme(std::string_view data);
  // Fills numFmts and styles from the styles part; nothing for empty or unreadable data.
  void parseStyles(std::string_view data);
  // The colour element's colour as six upper-case hex digits, empty when none resolves.
  std::string color(const XNode* n) const;
  bool isDateFmt(int id) const;
  // The date style a format shows dates in ("dd/mm/yyyy", "d-Mmm-yy"), or empty.
  std::string dateStyleOfFmt(int id) const;
  // Whether the format shows a plain number (not General, no date).
  bool numFmtIsNumeric(int id) const;

  // The markup of a field's value in its input cell whose own text is cellText.
  std::string fieldMarkup(const std::string& id, const Field& f, std::string_view cellText) const;

  // Finds the title, the tables and the fields of every visible sheet. Fails "too_big"
  // (tooManyPlaces) once they pass kMaxPlaces.
  [[nodiscard]] Status detect();
  void detectFields(int si, XSheet& sh, XCellSet& used);
  void detectTables(int si, XSheet& sh, XCellSet& used);
  // A waste grid under header row r (candidate columns and their texts): its blanks become
  // fields and its cells are claimed; false when the row heads no grid with a blank.
  bool tryWaste(int si, XSheet& sh, int r, const std::vector<int>& cols,
                const std::vector<std::string>& texts, XCellSet& used);
  // A certificates list under header row r whose rows name the certificates asked for: each
  // blank of a detail column becomes that certificate's field and the cells are claimed; false
  // when the rows name fewer than two known certificates.
  bool tryCertRows(int si, XSheet& sh, int r, const std::vector<int>& cols,
                   const std::vector<std::string>& texts, XCellSet& used);
  // Whether every cell of row r from c1 to c2 (a merge's top-left standing for it) has a border.
  bool rowBordered(const XSheet& sh, int r, int c1, int c2) const;
  // The heading in force above the row, or empty.
  std::string sectionAt(const XSheet& sh, int row) const;

 private:
  enum class SheetScan : uint8_t { read, refused, needsTree };
  // readSheet's reading straight from the bytes.
  SheetScan scanSheet(XSheet& sh);
  // A cell's display text and kind once its attributes, value and inline string are read, and
  // the used extent it reaches (row n, column col); fmts keeps what each number format shows.
  void showCell(XShownFmts& fmts, XSheet& sh, XCell& x, int n, int col);
  // The merges and cells indexed, the extent bounded and the pictures read.
  void finishSheet(XSheet& sh, std::string_view drawingId, bool hasDrawing);
  // A serial shown in a date style (empty: "dd/mm/yyyy"), as serialText.
  static std::string serialIn(std::string_view v, std::string_view style);
  // The format's code without quoted literals, bracketed sections and escapes.
  std::string strippedFmt(int id) const;
};

// The folder of a package path, "." when it has none.
std::string dirOf(std::string_view path);
// The relationships part of a package part: "dir/_rels/name.rels".
std::string relsOf(std::string_view part);
// The whole text as an int; none for anything else.
std::optional<int> intOf(std::string_view s);
// A number text as a cell shows it: grouped with "," for formats 3, 4 and codes with
// "#,##0" (decimals from the code), else whole or the shortest fixed-point text; v unchanged
// when it is no number.
std::string fmtNumCell(std::string_view v, std::string_view code, int numFmt);
// "1234567.891" -> "1,234,567.891".
std::string commaNum(std::string_view s);
// Whether a label cell's text reads as prose: over 120 runes, or over 12 words ending in ".".
bool xNotLabel(std::string_view s);

// The plain text of an "si" or "is" element: its "t" texts joined, phonetic runs left out.
std::string siText(const XNode& n);
// "AB3" for row 3, column 28; a column of 0 or less gives no letters.
std::string cellRef(int r, int c);
// (row, column) of an A1 reference ("$" allowed, blanks trimmed), (0, 0) for anything else.
std::pair<int, int> parseRef(std::string_view s);
// "B2" or "C5:A1"; the corners are taken as written.
XRange parseRange(std::string_view s);

// The colour blended towards white (tint > 0) or black (tint < 0) in RGB; unchanged for
// tint 0 or anything but six hex digits.
std::string tintHex(std::string_view hex, double tint);

// A field's value mark: class "fv c-" + conf ("red" when empty), " fv-empty" for no value,
// with data-fid; every text escaped.
std::string fvSpan(std::string_view id, std::string_view conf, std::string_view value);
// The same mark added to `out`.
void fvSpan(std::string& out, std::string_view id, std::string_view conf, std::string_view value);
// "#" and the colour for CSS when it is exactly six hex digits, else empty.
std::string cssColor(std::string_view hex);

// Opens an Excel workbook (XLSX, XLSM) from its bytes. Fails with "bad_file": the
// package's own error, "no workbook.xml", the XML parser's text, or "no sheets"; and
// "too_big" past kMaxPlaces.
[[nodiscard]] Result<std::unique_ptr<XlsxDoc>> openXLSX(std::string data);
// openXLSX without detection: the package, styles, shared strings and every sheet's cells read,
// no places found.
[[nodiscard]] Result<std::unique_ptr<XlsxDoc>> readXLSX(std::string data);

}  // namespace brinmar::docs
