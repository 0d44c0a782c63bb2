/*
 * Holds the groundwork for ship's reports: their JSON form, the reading of typed fields, number
 * and text layout, and the sailing calculations. Field readers trim the text first and keep blank
 * apart from unreadable, so a caller can treat a missing value and a wrong one differently.
 * Positions are signed degrees, south and west negative, and turn into radians only inside the
 * rhumb line functions. Apart from the JSON readers and writers, the functions change none of
 * their arguments.
 */
#include "reports/report.h"

#include <fmt/format.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/demo.h"
#include "platform/regex.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// fields::s returns a view, so its value for a missing key has to outlive the call. A temporary
// string there would leave the view dangling.
const std::string kEmpty;

// Δψ, the stretched latitude difference of Mercator sailing.
double deltaPsi(double phi1, double phi2) {
  // Takes radians. Positive when phi2 lies north of phi1, zero on the same latitude, and growing
  // without bound towards the poles.
  return std::log(std::tan(std::numbers::pi / 4 + phi2 / 2) /
                  std::tan(std::numbers::pi / 4 + phi1 / 2));
}

constexpr double kRad = std::numbers::pi / 180;

}  // namespace

// `html`, `eta` and `port` are written only when set, so a reader must expect them to be absent.
// The key names must match those in from_json.
void to_json(Json& j, const Report& r) {
  j = Json{{"id", r.id},         {"type", r.type},       {"created", r.created}, {"when", r.when},
           {"fields", r.fields}, {"subject", r.subject}, {"text", r.text}};
  putIf(j, "html", r.html, !r.html.empty());
  j["to"] = r.to;
  j["cc"] = r.cc;
  j["status"] = r.status;
  if (r.eta) j["eta"] = *r.eta;
  putIf(j, "port", r.port, !r.port.empty());
}

void from_json(const Json& j, Report& r) {
  jread(j, "id", r.id);
  jread(j, "type", r.type);
  jread(j, "created", r.created);
  jread(j, "when", r.when);
  jread(j, "fields", r.fields);
  jread(j, "subject", r.subject);
  jread(j, "text", r.text);
  jread(j, "html", r.html);
  jread(j, "to", r.to);
  jread(j, "cc", r.cc);
  jread(j, "status", r.status);
  jread(j, "eta", r.eta);
  jread(j, "port", r.port);
}

// Built on the first call and then shared, so the reference stays valid for the rest of the
// program.
const std::map<std::string, std::string>& defaultSubjects() {
  static const std::map<std::string, std::string> subjects = {
      {"noon", "{VESSEL} / Noon Report / {DATE}"},
      {"arrival", "{VESSEL} / Arrival Report / {PORT} / {DATE}"},
      {"departure", "{VESSEL} / Departure Report / {PORT} / {DATE}"},
      {"nor", "{VESSEL} / Notice of Readiness / {PORT}"},
      {"eta", "{VESSEL} / ETA {PORT} / {HOURS} hrs notice"},
      {"bunker", "{VESSEL} / Bunker Report / {PORT} / {DATE}"},
      {"anchor", "{VESSEL} / {TYPE} / {PORT} / {DATE}"},
  };
  return subjects;
}

// Null when no report has one of the types. The strict comparison keeps the first in the list
// among equal times, and the pointer is good only until the list changes.
const Report* latestOf(const std::vector<Report>& reports,
                       std::initializer_list<std::string_view> types) {
  const Report* best = nullptr;
  for (const Report& r : reports) {
    if (std::find(types.begin(), types.end(), r.type) == types.end()) continue;
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

// The view points into the map's own value, so it must not be kept after that field changes.
std::string_view fields::s(std::string_view key) const {
  auto it = m.find(std::string(key));
  return trimSpace(it == m.end() ? kEmpty : it->second);
}

// Spaces are dropped and a comma counts as the decimal point: "1 234,5" reads as 1234.5, while
// "1,234.5" ends up with two points and is bad. A blank field is neither present nor bad.
NumRead fields::num(std::string_view key) const {
  static const Regex numRe(R"(^[-+]?(\d+\.?\d*|\.\d+)$)");
  std::string t;
  for (char c : s(key))
    if (c != ' ') t += c == ',' ? '.' : c;
  if (t.empty()) return {};
  // Keeps out "1e5", "inf" and "nan", which from_chars would accept.
  if (!numRe.full(t)) return {.bad = true};
  std::string_view d = t;
  // from_chars takes a minus sign but no plus.
  if (d[0] == '+') d.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(d.data(), d.data() + d.size(), v);
  if (ec != std::errc{} || end != d.data() + d.size() || !std::isfinite(v)) return {.bad = true};
  return {.v = v, .present = true};
}

std::optional<int> wholeNumber(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty() || s[0] == '+') return std::nullopt;
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // The whole text must be used up, so "12a" and "1.5" give nothing, and neither does a number too
  // large for int.
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// Minutes from UTC, from 12 hours behind to 14 ahead. "480" gives 480, while "900", a blank or a
// word gives `def`.
int tzText(std::string_view text, int def) {
  auto v = wholeNumber(trimSpace(text));
  if (!v || *v < -720 || *v > 840) return def;
  return *v;
}

int fields::tz(int def) const { return tzText(s("tz"), def); }

TimeRead fields::lt(std::string_view dateKey, std::string_view timeKey, int offset) const {
  const std::string_view d = s(dateKey), t = s(timeKey);
  // Only when both are blank is the time merely absent. A date alone is bad, because parseHM finds
  // nothing in a blank.
  if (d.empty() && t.empty()) return {};
  auto day = parseYMD(d);
  auto hm = parseHM(t);
  if (!day || !hm) return {.bad = true};
  const Civil c = day->civil();
  // The typed clock time is local to `offset` and is returned in UTC: 14:30 with offset 480
  // becomes 06:30 UTC.
  return {.t = Time::fromCivil(c.year, c.month, c.day, hm->first, hm->second, 0, 0, offset).toUTC(),
          .present = true};
}

// Takes "14:30", "14.30" and "1430". "930" has neither a separator nor four digits and is refused,
// as is "24:00".
std::optional<std::pair<int, int>> parseHM(std::string_view in) {
  std::string s(in);
  std::replace(s.begin(), s.end(), '.', ':');
  s = std::string(trimSpace(s));
  // Runs after dots have become colons, so "9.30", also four characters long, is not split a
  // second time.
  if (s.size() == 4 && s.find(':') == std::string::npos) s.insert(2, ":");
  const size_t colon = s.find(':');
  if (colon == std::string::npos || s.find(':', colon + 1) != std::string::npos)
    return std::nullopt;
  auto h = wholeNumber(std::string_view(s).substr(0, colon));
  auto m = wholeNumber(std::string_view(s).substr(colon + 1));
  if (!h || !m || *h < 0 || *h > 23 || *m < 0 || *m > 59) return std::nullopt;
  return std::pair{*h, *m};
}

std::string fmtNum(int dec, double v) {
  char buf[400];
  // Formats the absolute value, so the grouping below meets no sign.
  const int n = std::snprintf(buf, sizeof buf, "%.*f", dec, std::fabs(v));
  if (n <= 0 || size_t(n) >= sizeof buf) return {};
  const std::string_view s(buf, size_t(n));
  const size_t point = std::min(s.find('.'), s.size());
  std::string out;
  for (size_t i = 0; i < point; i++) {
    // A comma goes wherever a multiple of three digits is left before the point: 1234567.5 with
    // one decimal has 7, so commas fall before the digits at 1 and 4, giving "1,234,567.5".
    if (i > 0 && (point - i) % 3 == 0) out += ',';
    out += s[i];
  }
  out += s.substr(point);
  // The sign returns only if a digit other than zero is left, so -0.04 with one decimal prints as
  // "0.0".
  if (v < 0 && out.find_first_of("123456789") != std::string::npos) out.insert(0, "-");
  return out;
}

// Widths count characters, not bytes. Line breaks in the text are kept, and runs of spaces shrink
// to one. With n = 10, "aaaa bbbbb cc" gives "aaaa bbbbb" (4 + 1 + 5) and "cc". A word longer than
// n stands uncut on its own line.
std::vector<std::string> wrap(std::string_view text, size_t n) {
  std::vector<std::string> out;
  std::string t(text);
  for (size_t p; (p = t.find("\r\n")) != std::string::npos;) t.replace(p, 2, "\n");
  size_t start = 0;
  while (true) {
    const size_t lf = std::min(t.find('\n', start), t.size());
    const std::u32string line = toRunes(std::string_view(t).substr(start, lf - start));
    std::u32string cur;
    bool any = false;
    for (size_t i = 0; i < line.size();) {
      while (i < line.size() && isUnicodeSpace(line[i])) i++;
      if (i == line.size()) break;
      size_t j = i;
      while (j < line.size() && !isUnicodeSpace(line[j])) j++;
      const std::u32string_view word(line.data() + i, j - i);
      if (!any) {
        cur = word;
        any = true;
      } else if (cur.size() + 1 + word.size() <= n) {
        cur += U' ';
        cur += word;
      } else {
        out.push_back(fromRunes(cur));
        cur = word;
      }
      i = j;
    }
    // Also runs for a line without words, so blank lines survive and empty text gives one empty
    // line.
    out.push_back(fromRunes(cur));
    if (lf == t.size()) break;
    start = lf + 1;
  }
  return out;
}

double rhumbNM(double lat1, double lon1, double lat2, double lon2) {
  const double phi1 = lat1 * kRad, phi2 = lat2 * kRad, dPhi = phi2 - phi1;
  const double dPsi = deltaPsi(phi1, phi2);
  // Along a parallel both differences are zero and the quotient is undefined, so the cosine of the
  // latitude takes its place.
  const double q = std::fabs(dPsi) > 1e-12 ? dPhi / dPsi : std::cos(phi1);
  double dLam = std::fabs(lon2 - lon1) * kRad;
  // Takes the shorter way across the 180° meridian: from 179 E to 179 W is 2 degrees, not 358.
  if (dLam > std::numbers::pi) dLam = 2 * std::numbers::pi - dLam;
  // Turns radians into minutes of arc, one nautical mile each, so a degree of latitude comes to
  // 60.
  return std::sqrt(dPhi * dPhi + q * q * dLam * dLam) * 10800 / std::numbers::pi;
}

double rhumbCourse(double lat1, double lon1, double lat2, double lon2) {
  double dLam = (lon2 - lon1) * kRad;
  if (dLam > std::numbers::pi) dLam -= 2 * std::numbers::pi;
  if (dLam < -std::numbers::pi) dLam += 2 * std::numbers::pi;
  // atan2 gives -180 to 180 from north, positive to the east. Adding 360 before the remainder
  // turns due west from -90 into 270.
  const double c =
      std::fmod(std::atan2(dLam, deltaPsi(lat1 * kRad, lat2 * kRad)) / kRad + 360, 360);
  return c >= 360 ? 0 : c;
}

std::optional<Time> etaFrom(const Time& start, double dist, double spd) {
  // Written as negations so that NaN is refused too. A distance of zero is allowed and gives the
  // start time.
  if (!(spd > 0) || !(dist >= 0)) return std::nullopt;
  const double hours = dist / spd;
  if (!(hours < 1e6)) return std::nullopt;  // beyond any voyage, and beyond the clock
  constexpr int64_t kMin = 60'000'000;
  // Half a minute is added and the sum is then cut to the minute, which rounds to the nearest: 100
  // miles at 13 knots take 7 h 41.5 min, so a start at 00:00 gives 07:42.
  const int64_t t = start.utc.time_since_epoch().count() + std::llround(hours * 3.6e9) + kMin / 2;
  // Division cuts towards zero, so a time before 1970 with a remainder needs one less to round
  // down.
  const int64_t floored = t / kMin - (t % kMin < 0 ? 1 : 0);
  return Time{SysMicros{Micros{floored * kMin}}, start.offsetMin};
}

// Both degrees are required, while missing minutes count as zero.
std::optional<std::pair<double, double>> posOf(const fields& f) {
  const NumRead latD = f.num("latD"), lonD = f.num("lonD");
  if (!latD.present || !lonD.present) return std::nullopt;
  const NumRead latM = f.num("latM"), lonM = f.num("lonM");
  // The letter may be in either case but must stand alone. Without a match the value stays north
  // or east.
  auto hemi = [&](const char* k, char neg) {
    auto it = f.m.find(k);
    return it != f.m.end() && it->second.size() == 1 && (it->second[0] | 0x20) == (neg | 0x20);
  };
  double lat = latD.v + latM.v / 60, lon = lonD.v + lonM.v / 60;
  if (hemi("latH", 'S')) lat = -lat;
  if (hemi("lonH", 'W')) lon = -lon;
  return std::pair{lat, lon};
}

std::string posText(double lat, double lon) {
  auto pf = posFields(lat, lon);
  // Captures `pf` by reference and needs it modifiable, because operator[] adds a missing key.
  // Text that is not a number counts as 0.
  auto n = [&pf](const char* k) { return engNum(pf[k]).value_or(0); };
  // Latitude degrees are padded to two digits, longitude to three and minutes to the form "05.0",
  // so positions line up.
  return fmt::format("{:02.0f}-{:04.1f}{}  {:03.0f}-{:04.1f}{}", n("latD"), n("latM"), pf["latH"],
                     n("lonD"), n("lonM"), pf["lonH"]);
}

}  // namespace brinmar
