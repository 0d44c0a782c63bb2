#pragma once
// Reading stored ship values: the date and time halves of a date-time, and numbers.

#include <optional>
#include <string_view>
#include <utility>

namespace brinmar::docs {

// (date, time): when the trimmed value's first space or "T" is its eleventh byte, the
// first ten bytes and the trimmed rest; otherwise the whole trimmed value and "".
std::pair<std::string_view, std::string_view> splitDT(std::string_view value);

// The number written in the text, blanks ignored: commas separate thousands only as in
// "1,234,567.8", else one comma between digits is the decimal mark ("12,5"); none for empty
// text and non-numbers.
std::optional<double> parseNum(std::string_view text);

}  // namespace brinmar::docs
