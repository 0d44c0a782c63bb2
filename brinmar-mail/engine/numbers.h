#pragma once
// The number rules of the engine records that the whole mail application reads figures with.

#include <optional>
#include <string_view>

namespace brinmar {

// The tolerant number reader: blanks, no-break and thin spaces and "+" dropped, U+2212 as
// "-"; with both "," and "." the later one is the decimal point, a lone "," is one too.
// Empty text, a syntax error, an out-of-range value, NaN and infinities give none.
std::optional<double> engNum(std::string_view s);

// v rounded to `places` decimals, halves away from zero.
double engRound(int places, double v);

}  // namespace brinmar
