#pragma once
// An instant with the zone offset it is shown in, and its RFC 3339 text.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/json.h"

namespace brinmar {

using Micros = std::chrono::microseconds;
using SysMicros = std::chrono::sys_time<Micros>;

// Calendar fields of an instant in some zone.
struct Civil {
  int year = 1, month = 1, day = 1, hour = 0, minute = 0, second = 0;
  int micro = 0;    // 0-999999
  int weekday = 1;  // 0 = Sunday
  int yearDay = 1;  // 1-366
};

// An instant (microsecond precision) and the offset east of UTC, in minutes, it
// is written in. The default value is the zero time, 0001-01-01T00:00:00Z.
struct Time {
  SysMicros utc = zeroInstant();
  int offsetMin = 0;

  static constexpr SysMicros zeroInstant() {
    return std::chrono::sys_days{std::chrono::year{1} / 1 / 1};
  }
  static Time fromSys(std::chrono::system_clock::time_point t, int offsetMin = 0);
  static Time fromUnix(int64_t seconds, int offsetMin = 0);
  static Time fromUnixMilli(int64_t ms, int offsetMin = 0);
  // The instant of a calendar time in the zone `offsetMin`; fields out of range
  // are carried (month 13 is January of the next year), as in Go's time.Date.
  static Time fromCivil(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                        int micro = 0, int offsetMin = 0);

  bool isZero() const { return utc == zeroInstant(); }
  Civil civil() const;  // fields in the value's own zone
  Time in(int offset) const { return {utc, offset}; }
  Time toUTC() const { return {utc, 0}; }
  int64_t unix() const;  // seconds since 1970, floored
  int64_t unixMilli() const;
  Time add(Micros d) const { return {utc + d, offsetMin}; }
  Micros sub(const Time& o) const { return utc - o.utc; }
  // The same zone's midnight at the start of this value's day.
  Time startOfDay() const;

  friend bool operator==(const Time& a, const Time& b) { return a.utc == b.utc; }
  friend auto operator<=>(const Time& a, const Time& b) { return a.utc <=> b.utc; }
};

// "2006-01-02T15:04:05.999999Z07:00": fractional seconds with trailing zeros
// dropped, "Z" for offset 0.
std::string formatRFC3339(const Time& t);
// Accepts "YYYY-MM-DDTHH:MM:SS[.frac](Z|±HH:MM)" ("t"/"z" in any case); nullopt otherwise.
std::optional<Time> parseRFC3339(std::string_view s);
// Date alone, "YYYY-MM-DD", in the value's zone.
std::string formatDate(const Time& t);
// The English abbreviation of month 1-12: "Jan" … "Dec".
std::string_view monthAbbr(int month);
// The English name of month 1-12: "January" … "December".
std::string_view monthName(int month);
// The real local wall clock (never a program's frozen clock) for file names, sorting as text in
// time order: "20250314-093005", with `millis` "20250314-093005.123".
std::string localStamp(bool millis = false);
// The n ASCII digits at s[pos..pos+n) as a number in out; false when one is missing or no digit.
bool fixedDigits(std::string_view s, size_t pos, size_t n, int& out);

// JSON: the RFC 3339 text; decoding a text that does not parse throws type_error.
void to_json(Json& j, const Time& t);
void from_json(const Json& j, Time& t);

}  // namespace brinmar
