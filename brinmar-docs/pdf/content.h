#pragma once
// PDF page content read without rendering: text items with position and size, straight rules,
// painted boxes and image placements (runContent), and text grouped into lines (textLines).

#include <string>
#include <string_view>
#include <vector>

#include "pdf/objects.h"
#include "pdf/tokens.h"

namespace brinmar::docs {

// A transformation matrix a b c d e f: (x, y) maps to (a·x + c·y + e, b·x + d·y + f).
struct mat {
  double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;
};
inline constexpr mat identMat{};
// m applied first, then n.
mat mul(const mat& m, const mat& n);

// One shown string: baseline start, advance (x of its end minus X), size on the page, text.
struct pText {
  double X = 0, Y = 0, W = 0, Size = 0;
  std::string S;
};
struct pSeg {
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};
// A box: lower-left corner, width and height (not negative).
struct pRect {
  double X = 0, Y = 0, W = 0, H = 0;
};
// One line of text: the baseline and size of its first item, its runs left to right.
struct pLine {
  double Y = 0, Size = 0;
  std::vector<pText> Items;
};

// One page: its box (595 × 842 when it has none), rotation, and what its content shows, in
// the page's default user space.
struct pPageInfo {
  double W = 595, H = 842, X0 = 0, Y0 = 0;
  int Rot = 0;
  std::vector<pText> Items;
  std::vector<pSeg> Lines;   // painted path segments, thin wide boxes as horizontal rules
  std::vector<pRect> Rects;  // other painted boxes
  std::vector<pRect> Images;
};

// Interprets decoded content with its resources (a dictionary, or null) at a nesting depth
// (0 for a page; form objects up to 6 below it) under the matrix `ctm`, appending to the
// page's lists. Never fails; each operator takes one unit of the budget and what lies beyond
// it is skipped. qpdf may throw from inside: the caller catches it, keeping what was appended.
void runContent(std::string_view content, QPDFObjectHandle resources, pPageInfo& page, int depth,
                const mat& ctm, pBudget& budget);

// The items grouped into lines, top of the page first, fragments of a line joined into runs;
// each run's text in reading order (readingOrder).
std::vector<pLine> textLines(const std::vector<pText>& items);

// A text drawn left to right turned to reading order where it holds right-to-left letters
// (Hebrew, Arabic): a run with at least as many of them as of other letters reversed whole,
// its left-to-right words and numbers kept as they read and its brackets turned back; else
// each stretch of them reversed. A mark stays after its letter. Other text comes back as it is.
std::string readingOrder(std::string_view visual);

}  // namespace brinmar::docs
