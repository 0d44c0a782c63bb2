#pragma once
// A stored ship's report (reports.json), the report form with its readers, and the
// formatting and navigation helpers every report kind uses.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/numbers.h"  // parseYMD, the strict date, for the report readers
#include "platform/json.h"
#include "reports/portcall.h"
#include "platform/time.h"

namespace brinmar {

struct Report {
  std::string id;
  std::string type;  // "noon", "arrival", "departure", "nor", "eta", "bunker", "anchor"
  Time created;
  Time when;  // the report time
  std::map<std::string, std::string> fields;
  std::string subject;
  std::string text;
  std::string html;             // left out of the JSON when empty
  std::vector<std::string> to;  // group ids or addresses
  std::vector<std::string> cc;
  std::string status;
  std::optional<Time> eta;  // left out when absent
  std::string port;         // left out when empty
};
void to_json(Json& j, const Report& r);
void from_json(const Json& j, Report& r);

// The default subject line per report type, with {VESSEL}, {PORT}, {DATE}, {HOURS}, {TYPE}.
const std::map<std::string, std::string>& defaultSubjects();

// The report of one of `types` with the latest `when`; of equal times the earlier in the
// list; nullptr when none has one of the types.
const Report* latestOf(const std::vector<Report>& reports,
                       std::initializer_list<std::string_view> types);

// A number field as read: present (a usable value), bad (text that cannot be used), or
// neither (empty).
struct NumRead {
  double v = 0;
  bool present = false, bad = false;
};

// A date and time pair as read, in UTC.
struct TimeRead {
  Time t;
  bool present = false, bad = false;
};

// The report form: field key to typed text; a missing key reads as empty.
struct fields {
  const std::map<std::string, std::string>& m;

  // The text trimmed of white space.
  std::string_view s(std::string_view key) const;
  // Blanks dropped, commas as points, then `numRe`; a 64-bit float.
  NumRead num(std::string_view key) const;
  // Field "tz" as whole minutes east of UTC in −720..840, else `def`.
  int tz(int def) const;
  // Year-month-day and parseHM in the zone `offset`, as the same instant in UTC.
  TimeRead lt(std::string_view dateKey, std::string_view timeKey, int offset) const;
};

// A whole decimal number with an optional sign, nothing else around it.
std::optional<int> wholeNumber(std::string_view s);

// A zone offset text as fields::tz reads it.
int tzText(std::string_view text, int def);

// Hours and minutes of "09:30", "9.30" or "0930"; hours 0-23, minutes 0-59.
std::optional<std::pair<int, int>> parseHM(std::string_view s);

// |v| with `dec` decimals, correctly rounded, digits grouped by three with commas; "-" only
// when v is negative and a digit other than 0 shows.
std::string fmtNum(int dec, double v);

// Lines of at most n characters, words kept whole; each input line at least one line.
std::vector<std::string> wrap(std::string_view text, size_t n);

// Rhumb-line (Mercator sailing) distance in nautical miles, the short way round.
double rhumbNM(double lat1, double lon1, double lat2, double lon2);
// Rhumb-line course in degrees true, 0 up to but not including 360.
double rhumbCourse(double lat1, double lon1, double lat2, double lon2);

// start + dist / spd hours, to the nearest minute (a half up); none for a speed not above
// zero or a negative distance.
std::optional<Time> etaFrom(const Time& start, double dist, double spd);

// The decimal position (south and west negative) of latD/latM/latH, lonD/lonM/lonH; none
// without both degree fields.
std::optional<std::pair<double, double>> posOf(const fields& f);
// "03-24.5N  089-20.1E".
std::string posText(double lat, double lon);

struct App;

// The reports' part of the application state; every member guarded by App::mu.
struct ReportsState {
  std::vector<Report> reports;  // newest first, at most 2000
  std::vector<PortCall> ports;
};
ReportsState& reportsOf(App& a);
const ReportsState& reportsOf(const App& a);

}  // namespace brinmar
