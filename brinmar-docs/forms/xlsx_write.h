#pragma once
// Excel write-back over the raw text of package parts: the number rule of written values,
// the full-calculation flag, and table growth (rows, cells, merges, formulas, drawing
// anchors, defined names and the sheet's tables and comments moved down below a row).

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "forms/xlsx.h"

namespace brinmar::docs {

// One block of new table rows: they go after row `after` (the region's last row).
struct XIns {
  int after = 0;
  std::vector<std::string> rows;  // the XML text of each new row, in order
  std::vector<XRange> merges;     // single-row merges of the new rows
  int k = 0;                      // rows.size()
};

// The plain decimal text of the number a value spells, only when the text reads back as
// that number: an optional "-", digits without a leading zero before more digits (or
// thousands groups of three after one to three digits), an optional decimal part. None for
// "0123456", "+44 20 7946 0000", "12,5", "1e5" and anything else, which stays text.
std::optional<std::string> plainNumber(std::string_view value);
// The shortest fixed-point text (no exponent) that reads back as v.
std::string shortestDecimal(double v);

// The workbook text with ` fullCalcOnLoad="1"` after the first "<calcPr" (under the
// workbook's prefix ns, "x:" or empty), unless it already mentions fullCalcOnLoad or has none.
// The functions below that read or write the sheet's own elements take its prefix as ns too.
std::string setFullCalc(std::string_view wb, std::string_view ns = {});

// The text's cell references (A1 shape) with a row below `after` moved down by k.
std::string shiftA1(std::string_view text, int after, int k);
// A formula (as it stands in the part, entities included) with the rows below `after` of
// its references to sheet `sheet` moved down by k. `local`: references without a sheet
// prefix are to that sheet too (a formula of the sheet itself). Texts, function names,
// defined names, structured and external references never move.
std::string shiftFormula(std::string_view f, std::string_view sheet, bool local, int after, int k);

// The sheet text with everything below row `after` moved down by k: row numbers, cell
// references, reference attributes (merges, dimension, selections, ...) and formulas.
std::string shiftSheetRows(std::string_view xml, std::string_view sheet, int after, int k,
                           std::string_view ns = {});
// Another sheet's text with its formulas' references to `sheet` moved; the same bytes when
// none refers to it.
std::string shiftForeignFormulas(std::string_view xml, std::string_view sheet, int after, int k,
                                 std::string_view ns = {});
// The rows inserted after row `after` (before the first higher row, else before
// "</sheetData>"); unchanged without "</sheetData>".
std::string insertRowsAfter(std::string_view xml, int after, const std::vector<std::string>& rows,
                            std::string_view ns = {});
// The merges added before "</mergeCells>" with the count raised; unchanged without it.
std::string addMerges(std::string_view xml, const std::vector<XRange>& merges,
                      std::string_view ns = {});
// Drawing anchors (0-based "xdr:row") at or below `after` moved down by k.
std::string shiftDrawing(std::string_view xml, int after, int k);
// The workbook's defined names with their references to `sheet` moved.
std::string shiftDefinedNames(std::string_view wb, std::string_view sheet, int after, int k,
                              std::string_view ns = {});
// The reference attributes of a part that belongs to one sheet (a table, comments) moved.
std::string shiftRefAttrs(std::string_view xml, int after, int k);
// A row text with its cells in column order; unchanged unless it ends with "</row>".
std::string sortRowCells(std::string_view row, std::string_view ns = {});
// The text with every element `<tag .../>` whose tag text holds `needle` removed.
std::string dropElements(std::string_view xml, std::string_view tag, std::string_view needle);

}  // namespace brinmar::docs
