#pragma once
// The Excel form reader: a workbook package read into sheets with their own bytes and
// byte-offset trees, the shared strings, the cell formats, theme colours and number formats.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "forms/ooxml.h"
#include "forms/xspan.h"
#include "platform/result.h"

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
  std::string Text;
  bool F = false;
  const XNode* Node = nullptr;
  bool Num = false, Date = false, Rich = false;
};

// A rectangle of cells, corners inclusive and kept in the order written.
struct XRange {
  int R1 = 0, C1 = 0, R2 = 0, C2 = 0;
  bool operator==(const XRange&) const = default;
};

// One worksheet. Its bytes are held here once (moved out of the package's cache); the tree
// and every node reference point into them.
struct XSheet {
  std::string Name;
  std::string Part;  // package path of the worksheet part
  std::string Rels;  // package path of its relationships part
  bool Hidden = false;
  std::string src;
  XTree tree;
  const XNode* root = nullptr;
  const XNode* sheetData = nullptr;
  std::map<int, std::map<int, XCell>> cells;

  XSheet() = default;
  XSheet(const XSheet&) = delete;
  XSheet& operator=(const XSheet&) = delete;

  const XCell* cell(int r, int c) const;
};

// One opened workbook.
class XlsxDoc {
 public:
  Ooxml pkg;
  std::vector<std::unique_ptr<XSheet>> sheets;  // workbook order, hidden ones included
  std::vector<std::string> ss;                  // shared strings
  std::vector<XStyle> styles;
  std::map<int, std::string> numFmts;  // format id -> format code
  std::string wbPart = "xl/workbook.xml";
  std::string_view wbSrc;  // the workbook part as the package holds it
  XTree wbTree;
  std::vector<std::string> theme;  // lt1, dk1, lt2, dk2, accent1-6, hlink, folHlink

  XlsxDoc() = default;
  XlsxDoc(const XlsxDoc&) = delete;
  XlsxDoc& operator=(const XlsxDoc&) = delete;

  // One entry of ss per "si" element; nothing for empty or unreadable data.
  void parseSS(std::string_view data);
  // Reads the sheet's part out of the package into sh; false when it is missing, does not
  // parse or has no "sheetData" (a chart sheet).
  bool parseSheet(XSheet& sh);
  // Cell format i, or the zero format when i is out of range.
  const XStyle& style(int i) const;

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

 private:
  // The format's code without quoted literals, bracketed sections and escapes.
  std::string strippedFmt(int id) const;
};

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

// Opens an Excel workbook (XLSX, XLSM) from its bytes. Fails with "bad_file": the
// package's own error, "no workbook.xml", the XML parser's text, or "no sheets".
[[nodiscard]] Result<std::unique_ptr<XlsxDoc>> openXLSX(std::string data);

}  // namespace brinmar::docs
