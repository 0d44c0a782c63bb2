#include "crew/crew.h"

#include <fmt/format.h>

#include "core/templates.h"
#include "platform/text.h"
#include "reports/report.h"

namespace brinmar {
namespace {

constexpr std::string_view kMonthNames[12] = {"january", "february", "march",     "april",
                                              "may",     "june",     "july",      "august",
                                              "september", "october", "november", "december"};

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int monthDays(int y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : kDays[m - 1];
}

// Reads min..max ASCII digits at s[i] into out; false when fewer than min.
bool digits(std::string_view s, size_t& i, int min, int max, int& out) {
  int n = 0, v = 0;
  while (n < max && i < s.size() && s[i] >= '0' && s[i] <= '9') v = v * 10 + (s[i++] - '0'), ++n;
  out = v;
  return n >= min;
}

// A month name at s[i], in any case: the three-letter abbreviation or the full name.
bool monthName(std::string_view s, size_t& i, bool full, int& out) {
  for (int m = 0; m < 12; ++m) {
    const std::string_view name = full ? kMonthNames[m] : kMonthNames[m].substr(0, 3);
    if (s.size() - i >= name.size() && asciiLower(s.substr(i, name.size())) == name) {
      i += name.size();
      out = m + 1;
      return true;
    }
  }
  return false;
}

// One layout over the whole text: Y four-digit year, y two-digit year, M two-digit month,
// m one or two, D two-digit day, d one or two, N month abbreviation, F full month name, a
// blank for one or more blanks; any other character as written.
std::optional<std::string> layoutDate(std::string_view layout, std::string_view s) {
  int y = 0, m = 0, d = 0;
  size_t i = 0;
  for (char c : layout) {
    bool ok = true;
    switch (c) {
      case 'Y': ok = digits(s, i, 4, 4, y); break;
      case 'y':
        ok = digits(s, i, 2, 2, y);
        y += y >= 69 ? 1900 : 2000;
        break;
      case 'M': ok = digits(s, i, 2, 2, m); break;
      case 'm': ok = digits(s, i, 1, 2, m); break;
      case 'D': ok = digits(s, i, 2, 2, d); break;
      case 'd': ok = digits(s, i, 1, 2, d); break;
      case 'N': ok = monthName(s, i, false, m); break;
      case 'F': ok = monthName(s, i, true, m); break;
      case ' ':
        ok = i < s.size() && s[i] == ' ';
        while (i < s.size() && s[i] == ' ') ++i;
        break;
      default: ok = i < s.size() && s[i++] == c;
    }
    if (!ok) return std::nullopt;
  }
  if (i != s.size() || m < 1 || m > 12 || d < 1 || d > monthDays(y, m)) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", y, m, d);
}

}  // namespace

std::string normDate(std::string_view s) {
  static constexpr std::string_view kLayouts[] = {"Y-M-D", "D.M.Y", "d.m.Y", "D/M/Y", "d/m/Y",
                                                  "D-M-Y", "D N Y", "d N Y", "D-N-Y", "D F Y",
                                                  "N d, Y", "Y/M/D", "D.M.y"};
  const std::string_view t = trimSpace(s);
  for (std::string_view l : kLayouts)
    if (auto v = layoutDate(l, t)) return *v;
  return std::string(t);
}

std::string fmtDMY(const std::string& ymd) {
  auto t = parseYMD(ymd);
  return t ? capsDate(*t, 0) : ymd;
}

void to_json(Json& j, const Cert& c) {
  j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["number"] = c.number;
  j["issuer"] = c.issuer;
  j["issued"] = c.issued;
  j["expires"] = c.expires;
  j["fileRel"] = c.fileRel;
  j["fileName"] = c.fileName;
  j["size"] = c.size;
  j["updated"] = c.updated;
  j["permanent"] = c.permanent;
  putIf(j, "survey", c.survey, !c.survey.empty());
  putIf(j, "noDate", c.noDate, c.noDate);
  putIf(j, "expRaw", c.expRaw, !c.expRaw.empty());
}

void from_json(const Json& j, Cert& c) {
  jread(j, "id", c.id);
  jread(j, "name", c.name);
  jread(j, "number", c.number);
  jread(j, "issuer", c.issuer);
  jread(j, "issued", c.issued);
  jread(j, "expires", c.expires);
  jread(j, "fileRel", c.fileRel);
  jread(j, "fileName", c.fileName);
  jread(j, "size", c.size);
  jread(j, "updated", c.updated);
  jread(j, "permanent", c.permanent);
  jread(j, "survey", c.survey);
  jread(j, "noDate", c.noDate);
  jread(j, "expRaw", c.expRaw);
}

std::optional<int> daysLeft(const Cert& c, const Time& now) {
  const std::string& e = c.expires;
  if (e.size() != 10 || e[4] != '-' || e[7] != '-') return std::nullopt;
  int parts[3] = {0, 0, 0};
  for (int i = 0, p = 0; i < 10; i++) {
    if (i == 4 || i == 7) {
      p++;
      continue;
    }
    if (e[i] < '0' || e[i] > '9') return std::nullopt;
    parts[p] = parts[p] * 10 + (e[i] - '0');
  }
  const Time exp = Time::fromCivil(parts[0], parts[1], parts[2]);
  if (parts[1] < 1 || parts[1] > 12 || parts[2] < 1 || exp.civil().day != parts[2])
    return std::nullopt;                // no such day
  const Civil d = now.toUTC().civil();  // the clock's date in UTC
  const Time today = Time::fromCivil(d.year, d.month, d.day);
  return int(std::chrono::duration_cast<std::chrono::hours>(exp.sub(today)).count() / 24);
}

}  // namespace brinmar
