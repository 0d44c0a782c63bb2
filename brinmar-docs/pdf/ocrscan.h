#pragma once
// Scanned forms read from their recognised pages: where a value goes on a page (beside or
// under a label, on a printed blank, in a row of check boxes, in the rows of a list table),
// the page's title and prose, and the layout of the whole scan, written by printing the values
// over the scanned pages.

#include <array>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "pdf/ocrgeo.h"
#include "pdf/open.h"

namespace brinmar::docs {

struct OCRPage;  // app/ocr.h

using ocrRect = std::array<double, 4>;  // X1, Y1, X2, Y2

// One place found on a recognised page, in page-view points.
struct ocrArea {
  std::string Label;
  std::string Section;
  std::string Kind;  // "text", "check" or "choice"
  std::vector<std::string> Opts;
  std::vector<ocrRect> Boxes;
  ocrRect R{};
  std::string Existing;
  std::string How;  // "box", "fill", "text" (right of the label) or "cell" (under it)
  bool Strong = false;
};

// A list table under a header row.
struct ocrTableGeo {
  std::string Kind;  // "crew", "ports", "certs" or "stores"
  std::vector<std::string> Headers;
  std::vector<std::array<double, 2>> Cols;
  double Top = 0, Pitch = 0;
  int Rows = 0;              // at most 30
  std::vector<double> RowY;  // Rows + 1 printed row lines, or none
  std::string Section;
};

// What one page gives.
struct ocrPageFind {
  std::vector<ocrArea> areas;
  std::vector<ocrTableGeo> tables;
  std::string title;
  int proseWords = 0, proseLines = 0;
  bool prose = false;
};

// Whether a label without a colon is worth a place.
using ocrKeepFn = std::function<bool(std::string_view)>;

bool ocrLabelLike(std::string_view s);
std::string cleanOcrLabel(std::string_view s);
// The items of rows that are already filled in (label and value pairs).
std::vector<const ocrItem*> ocrFilledPairs(const std::vector<ocrRow>& rows);
// The overlap area of two rectangles over the smaller area.
double overlapFrac(const ocrRect& a, const ocrRect& b);
// The table under the header row `hi`, when there is one; its columns run between the
// vertical rules crossing the header row, else from each header's left edge to the next's.
bool ocrTableUnder(const std::vector<ocrRow>& rows, size_t hi, double lh, double pw,
                   ocrTableGeo& out, const std::vector<ocrWord>& vrules = {});
// The table kind the headers name best and how many of its columns they match.
std::pair<std::string, int> bestTableKind(const std::vector<std::string>& headers);
// The places, tables, title and prose of one page of words `pw` × `ph` points.
ocrPageFind ocrDetect(const std::vector<ocrWord>& words, const ocrKeepFn& keep, double pw,
                      double ph);
// Whether the dictionary's best key for the label scores 0.72 or more.
bool ocrKeep(std::string_view label);

// A point of the page view (top left, y down) in PDF user space, through the inverse of the
// view transform `tf`, else the page's box.
std::array<double, 2> viewToPDF(const std::vector<double>& tf, const pPageInfo& pg, double x,
                                double y);
std::vector<double> rectToPDF(const std::vector<double>& tf, const pPageInfo& pg, double x1,
                              double y1, double x2, double y2);

// A table's cells per row, one per column, in PDF user space.
struct scanTable {
  int Page = 0;
  std::vector<std::vector<ocrRect>> Cells;
};

// The layout of a scan from its recognised pages.
class scanLayout : public Layout, public NotFormLayout {
 public:
  std::vector<std::string> dateSamples() const override;
  std::string preview(const std::map<std::string, Field>& fields,
                      const std::map<std::string, Table>& tables,
                      std::string_view lang) const override;
  SpecLists specs() const override;
  std::string title() const override;
  [[nodiscard]] Result<std::string> write(const std::map<std::string, Field>& fields,
                                          const std::map<std::string, Table>& tables,
                                          std::string_view dateFmt) const override;
  // No places, no tables, and a page read as prose or 12 prose words in all.
  bool notForm() const override;

  // The places of the filled cells of the tables (ids "<table>_r<row>c<col>").
  struct Cells {
    std::map<std::string, Field> fields;
    std::map<std::string, pAnchor> anchors;
    std::vector<FieldSpec> specs;
  };
  Cells cellFields(const std::map<std::string, Table>& tables) const;

  PdfDoc pd;
  std::vector<FieldSpec> fspecs;
  std::vector<TableSpec> tspecs;
  std::map<std::string, pAnchor> anchors;
  std::map<std::string, scanTable> tgeo;
  std::string titleText;
  int words = 0;
  int docPages = 0;

 private:
  // The places and values the writers get: the layout's and the filled cells.
  std::map<std::string, Field> overlayFields(const std::map<std::string, Field>& fields,
                                             const Cells& cells) const;
};

// The layout of `pd` from its recognised pages; pages outside the PDF add nothing, pages
// that read as prose give only their title and prose unless `force`.
std::unique_ptr<scanLayout> buildScanLayout(PdfDoc pd, const std::vector<OCRPage>& pages,
                                            const ocrKeepFn& keep, bool force);

}  // namespace brinmar::docs
