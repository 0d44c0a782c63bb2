/*
 * Reads expiry texts, rates certificates by the days they have left and stores them as JSON. A raw
 * text passes through parseExpiry, which sorts it into a state, and applyExpiry turns that state
 * into the fields of a Cert. Dates are kept as YYYY-MM-DD text and parsed again at each use, so a
 * stored text that is no such date counts as no date. certLevel builds on daysLeft, which takes
 * today from the clock's zone.
 */
#include "crew/certs_crew.h"

#include <fmt/format.h>

#include <charconv>

#include "core/clock.h"
#include "core/templates.h"
#include "core/words.h"
#include "platform/text.h"
#include "reports/docdates.h"
#include "reports/report.h"

namespace brinmar {

std::string fmtDMY(const std::string& ymd) {
  auto t = parseYMD(ymd);
  return t ? capsDate(*t, 0) : ymd;
}

// id, name, number and updated are written even when empty. `file` has no key here or in
// from_json, so it does not survive a save and load.
void to_json(Json& j, const Cert& c) {
  j = Json::object();
  j["id"] = c.id;
  j["name"] = c.name;
  j["number"] = c.number;
  putIf(j, "issuer", c.issuer, !c.issuer.empty());
  putIf(j, "issued", c.issued, !c.issued.empty());
  putIf(j, "expires", c.expires, !c.expires.empty());
  putIf(j, "survey", c.survey, !c.survey.empty());
  putIf(j, "fileRel", c.fileRel, !c.fileRel.empty());
  putIf(j, "fileName", c.fileName, !c.fileName.empty());
  putIf(j, "size", c.size, c.size != 0);
  j["updated"] = c.updated;
  putIf(j, "permanent", c.permanent, c.permanent);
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

// Both ends are dates without a time of day, so the hours divide evenly: 10 March to 24 April is
// 1080 hours, 45 days.
std::optional<int> daysLeft(const Cert& c, const Time& now) {
  const std::optional<Time> exp = parseYMD(c.expires);
  if (!exp) return std::nullopt;
  return int(std::chrono::duration_cast<std::chrono::hours>(exp->sub(clockToday(now))).count() /
             24);
}

// A readable date outranks the permanent flag; an unreadable one falls through to it.
std::string expiryState(const Cert& c) {
  if (!c.expires.empty() && parseYMD(c.expires)) return "date";
  return c.permanent ? "unlimited" : "nodate";
}

std::string certLevel(const Cert& c, const Time& now) {
  const std::optional<int> d = daysLeft(c, now);
  if (!d) return c.permanent ? "perm" : "nodate";
  // The limits must be tested in rising order, each relying on the returns before it: 0 and 30
  // days give "d30", 31 gives "d60".
  if (*d < 0) return "expired";
  if (*d <= 30) return "d30";
  if (*d <= 60) return "d60";
  if (*d <= 90) return "d90";
  return "ok";
}

std::optional<std::string> epochISO(int64_t n) {
  constexpr int64_t kSecondsBelow = 100'000'000'000;
  // The size of the number decides its unit: 1893456000 is multiplied and 1893456000000 taken as
  // it is, and both give 2030-01-01. The bound also keeps the product far from overflow.
  const int64_t ms = n > -kSecondsBelow && n < kSecondsBelow ? n * 1000 : n;
  const Civil d = Time::fromUnixMilli(ms).civil();
  if (d.year < 1950 || d.year > 2200) return std::nullopt;
  return fmt::format("{:04d}-{:02d}-{:02d}", d.year, d.month, d.day);
}

std::string titleMonth(std::string_view s) {
  std::string out = toLower(s);
  bool start = true;
  for (char& ch : out) {
    // Taken before the letter is raised, so a capital just made still counts as a letter and the
    // next one stays lower.
    const bool az = ch >= 'a' && ch <= 'z';
    if (az && start) ch = char(ch - 'a' + 'A');
    start = !az;
  }
  return out;
}

namespace {

// Anchored at both ends, so a word such as "permanent" inside a longer remark does not make a
// certificate unlimited.
const RuleRegex expUnlimitedRe(
    "expUnlimitedRe",
    R"((?i)^\s*(?:unlimited|permanent(?:ly)?|indefinite(?:ly)?|valid\s+indefinitely|no\s+expiry(?:\s+date)?|non[-\s]?expiring|does\s+not\s+expire|life\s*-?\s*time|for\s+life|n\s*/\s*a|not\s+applicable|бессрочн\S*|без\s+срока(?:\s+действия)?|не\s+ограничен\S*|пожизненн\S*)\s*\.?\s*$)",
    kRE2);
// The offset after the number is matched but not used, because the number itself already counts
// from 1970 in UTC.
const RuleRegex expJSONDateRe("expJSONDateRe", R"(^/?\\?/?Date\((-?\d+)(?:[+-]\d{4})?\)\\?/?/?$)",
                              kRE2);
// At least nine digits, which leaves an eight-digit date such as 20270305 to the layouts.
const RuleRegex expEpochRe("expEpochRe", R"(^(-?\d{9,13})(?:\.0+)?$)", kRE2);
const RuleRegex expDateTimeRe("expDateTimeRe", R"(^(\d{4}-\d{2}-\d{2})[T ]\d{1,2}:\d{2})", kRE2);

// A date of the year 9000 or later means no expiry.
ExpiryRead dateOrUnlimited(std::string iso) {
  // Comparing as text works because ISO dates of equal width sort by date.
  if (iso >= "9000-01-01") return {"", "unlimited"};
  return {std::move(iso), "date"};
}

std::optional<int64_t> parseI64(std::string_view s) {
  int64_t v = 0;
  const auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // Fails on overflow and on leftover characters; expJSONDateRe sets no limit on its digits, so a
  // number too large for 64 bits can get here.
  if (ec != std::errc() || p != s.data() + s.size()) return std::nullopt;
  return v;
}

}  // namespace

// Goes from the strictest reading to the loosest. Once a number or date-time form has matched, a
// bad value ends as "unparsed" and is not offered to the later readers.
ExpiryRead parseExpiry(std::string_view text, std::string_view order) {
  std::string_view t = trimSpace(text);
  while (!t.empty() && t.front() == '"') t.remove_prefix(1);
  while (!t.empty() && t.back() == '"') t.remove_suffix(1);
  t = trimSpace(t);
  const std::string l = toLower(t);
  static constexpr std::string_view kEmpty[] = {"",
                                                "-",
                                                "0",
                                                "\u2013",
                                                "\u2014",
                                                "none",
                                                "null",
                                                "undefined",
                                                "00.00.0000",
                                                "0000-00-00",
                                                "0001-01-01",
                                                "01-jan-0001",
                                                "0001-01-01t00:00:00"};
  // Compares the whole lowered text, so the entries must be in lower case.
  for (std::string_view e : kEmpty)
    if (l == e) return {"", "empty"};
  if (expUnlimitedRe.full(t)) return {"", "unlimited"};
  if (auto m = expJSONDateRe.find(t)) {
    const std::optional<int64_t> n = parseI64((*m)[1]);
    std::optional<std::string> iso = n ? epochISO(*n) : std::nullopt;
    if (!iso) return {"", "unparsed"};
    return dateOrUnlimited(std::move(*iso));
  }
  if (auto m = expEpochRe.find(t)) {
    const std::optional<int64_t> n = parseI64((*m)[1]);
    std::optional<std::string> iso = n ? epochISO(*n) : std::nullopt;
    if (!iso) return {"", "unparsed"};
    return dateOrUnlimited(std::move(*iso));
  }
  if (auto m = expDateTimeRe.find(t)) {
    const std::string day((*m)[1]);
    if (!parseYMD(day)) return {"", "unparsed"};
    // Catches zero dates with a tail the list above lacks, such as "0001-01-01T00:00:00Z".
    if (day.starts_with("0001")) return {"", "empty"};
    return dateOrUnlimited(day);
  }
  static constexpr std::string_view kExpLayouts[] = {
      "Y-M-D", "D-N-Y", "d-N-Y",  "D-N-y",  "D N Y", "d N Y", "D/N/Y", "d/N/Y", "D-F-Y",
      "D F Y", "d F Y", "N d, Y", "F d, Y", "N d Y", "Y/M/D", "Y.M.D", "YMD"};
  const std::string tm = titleMonth(t);
  // The first layout that fits wins, and none of them looks at `order`; a numeric date such as
  // 03/04/2027 is left to parseDocDate.
  for (std::string_view lay : kExpLayouts)
    if (auto v = layoutDate(lay, tm)) return dateOrUnlimited(std::move(*v));
  if (const DocDate d = parseDocDate(t, order); d.ok) return dateOrUnlimited(d.iso);
  return {"", "unparsed"};
}

void applyExpiry(Cert& c, std::string_view raw, std::string_view order) {
  const ExpiryRead r = parseExpiry(raw, order);
  // Everything is cleared first so that nothing of an earlier expiry remains. `raw` must not be a
  // view of c's expires or expRaw, as it may be read again below.
  c.expires.clear();
  c.permanent = c.noDate = false;
  c.expRaw.clear();
  if (r.state == "date") {
    c.expires = r.iso;
  } else if (r.state == "unlimited") {
    c.permanent = true;
  } else {
    c.noDate = true;
    if (r.state == "unparsed") c.expRaw = std::string(trimSpace(raw));
  }
}

}  // namespace brinmar
