#pragma once
// The tokens of a PDF content stream or character map: a forgiving one-pass scanner.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace brinmar::docs {

// One token. `kind`: '(' literal string, 'h' hex string, '/' name (as written, no #xx
// decoding), 'n' number, 'o' operator (any other regular run, such as Tj, true, null),
// '[' array, 'd' dictionary (keys and values in the order written, not paired).
struct ptok {
  char kind = 'o';
  std::string s;  // the bytes of a string, hex string, name or operator
  double f = 0;   // a number's value
  std::vector<ptok> arr;
};

// The top-level tokens of `data` in order. Never fails: what it cannot read is skipped,
// containers left open at the end are dropped, inline image data (ID … EI) is stepped over.
std::vector<ptok> pdfTokens(std::string_view data);

// The same scan, handing each top-level token to `each` as it is finished. Every token,
// nested ones too, takes one unit of `budget`; the scan ends when it runs out, and a container
// keeps at most kMaxElems elements (the rest are read and dropped); containers nested deeper
// than kMaxDepth are read and dropped.
inline constexpr size_t kMaxElems = 1 << 16;
inline constexpr size_t kMaxDepth = 32;
void pdfTokensEach(std::string_view data, int64_t& budget, const std::function<void(ptok&&)>& each);

}  // namespace brinmar::docs
