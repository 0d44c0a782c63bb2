#pragma once
// Date and time styles ("dd-Mmm-yyyy", "HH:MM"): finding a form's style, writing ISO
// dates in it, reading any common written date back to ISO, spreadsheet serials and
// the writing of a stored value for a form place.

#include <optional>
#include <string>
#include <string_view>

#include "platform/regex.h"

namespace brinmar::docs {

inline constexpr std::string_view kDefaultDateStyle = "dd-Mmm-yyyy";

// Numeric dates ("12.03.2024", "3/12/24") and dates with a month name ("12-Mar-2024"),
// as the readers collect them for date samples.
const Regex& dateNumRe();
const Regex& dateDMonYRe2();

// The style a label or placeholder spells out ("Date (DD/MM/YYYY)" -> "dd/mm/yyyy"),
// or empty.
std::string detectDateStyle(std::string_view text);
// The style of a date written in a form ("12-Mar-2024" -> "dd-Mmm-yyyy"), or empty.
std::string styleFromSample(std::string_view text);
// The ISO date written in the style (empty: the default); the first argument
// unchanged when it is not a real yyyy-mm-dd date.
std::string fmtDateStyle(std::string_view iso, std::string_view style);
// "HHMM", "HH:MM" or empty.
std::string detectTimeStyle(std::string_view text);
// A stored time ("14:30") written in the style (empty: "HH:MM").
std::string fmtTimeStyle(std::string_view time, std::string_view style);
// The ISO date of a date written in any accepted form, or empty (also when no such
// calendar day exists).
std::string parseAnyDate(std::string_view text);
// "yyyy-mm-dd", or empty when there is no such day.
std::string isoDate(int y, int m, int d);
// The spreadsheet serial of a stored date or date-time; none without a date.
std::optional<double> excelSerial(std::string_view value);
// A stored value written for a form place whose dictionary key has this name and
// value type (empty type: "text").
std::string fmtValue(std::string_view key, std::string_view type, std::string_view value,
                     std::string_view dateStyle, std::string_view timeStyle);

}  // namespace brinmar::docs
