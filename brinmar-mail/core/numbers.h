#pragma once
// The number and date rules of the engine records that the whole mail application reads
// figures with.

#include <optional>
#include <string>
#include <string_view>

#include "platform/time.h"

namespace brinmar {

struct App;

// The tolerant number reader: blanks, no-break and thin spaces and "+" dropped, U+2212 as
// "-"; with both "," and "." the later one is the decimal point, a lone "," is one too.
// Empty text, a syntax error, an out-of-range value, NaN and infinities give none.
std::optional<double> engNum(std::string_view s);

// The first number inside a label ("Trim -1.0 m" → -1): from the first digit, or sign
// right before a digit, the run of digits, "," and "." without trailing marks, by engNum.
std::optional<double> engNumIn(std::string_view s);

// v rounded to `places` decimals, halves away from zero.
double engRound(int places, double v);

// engRound as the shortest text that reads back as the same number, never with an exponent.
std::string engQ(int places, double v);

// A strict year-month-day date (four, two and two digits, a real calendar day) as midnight
// UTC.
std::optional<Time> parseYMD(std::string_view s);

// A trimmed YYYY-MM-DD date as midnight UTC.
std::optional<Time> engISO(std::string_view s);

// Whole days from b to a (hours / 24, halves away from zero); positive when a is later.
int engDays(const Time& a, const Time& b);

// A whole decimal number with an optional sign, nothing else around it.
std::optional<int> wholeNumber(std::string_view s);

// A zone offset text as a report's field "tz" reads it.
int tzText(std::string_view text, int def);

// Today's date in the ship's zone (the profile's tz) as midnight UTC. The caller holds a.mu.
Time todayShip(const App& a);

}  // namespace brinmar
