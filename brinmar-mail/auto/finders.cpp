/*
 * Derives settings and labels from what the ship already holds: sent mail, signatures, crew
 * records, call signs and port reports. The scanners for zone and longitude keep the newest mail
 * that really yielded a value, so a newer mail without one does not hide an older answer, while
 * role and company system are settled by votes in a Counter. Where nothing can be decided the
 * result is empty, nullopt or nullptr rather than a guess; pcTZ falls back to 0 instead. The
 * regexes are shared constants, and the order of the groups in the two zone patterns is a contract
 * with tzFromMatch.
 */
#include "auto/finders.h"

#include <fmt/format.h>

#include <array>
#include <charconv>

#include "core/clock.h"
#include "core/state.h"
#include "core/words.h"
#include "mailwork/detect.h"
#include "nav/mailpos.h"
#include "platform/regex.h"
#include "platform/text.h"
#include "platform/time.h"
#include "platform/tz.h"
#include "reports/report.h"
#include "reports/sent_reports.h"

namespace brinmar {

namespace {

// The sign may be missing here, so "LT (UTC 3)" yields an empty group 1, which tzFromMatch reads
// as east. Groups 1 to 3 must stay sign, hours and minutes, as in reShipTime.
const Regex reLT(R"((?i)\bLT\s*\(\s*UTC\s*([+\-−–]?)\s*(\d{1,2})(?::?(\d{2}))?\s*\))", kRE2);
// Unlike reLT this form has no brackets and requires a sign, so "LT: UTC 3" does not match.
const Regex reShipTime(
    R"((?i)\b(?:ship'?s?\s+time|SMT|LT)\s*[:=]?\s*(?:is\s+)?UTC\s*([+\-−–])\s*(\d{1,2})(?::?(\d{2}))?\b)",
    kRE2);
const Regex rePosition(R"((?i)\bposition\b)", kRE2);
const Regex reCompanyWord(
    R"((?i)\b(ltd|limited|inc|llc|gmbh|pte|s\.a\.|b\.v\.|a/s|co\.|corp|shipping|ship ?management|management|maritime|marine|lines?|navigation|tankers|carriers|bulk)\b)",
    kRE2);
// Needs the title at the start of a line with a blank or comma after it, as in "Master, MV Nordic
// Star". A title added here also needs a branch in roleFromSent, or it is counted there as "ce".
const Regex reRole(
    R"((?im)^\s*(master|chief officer|chief mate|c/o|2nd officer|second officer|2/o|3rd officer|third officer|3/o|chief engineer|c/e)\b[\s,])",
    kRE2);
// Anchored at both ends, so a rank that merely contains one of these words does not match.
const Regex reMasterRank(R"((?i)^\s*(master|captain|capt\.?|капитан)\s*$)", kRE2);

struct ShipSystem {
  std::string_view key;
  Regex re;
};
// AMOS must be in capitals, while the other patterns ignore case. PAL alone does not count: it
// needs a suffix such as e3 or v4, or the mail must name MariApps.
const std::array<ShipSystem, 8> shipSystems = {{
    {"pal", Regex(R"((?i)\bPAL\s?(?:e[234]|v[234])\b|\bMariApps\b)", kRE2)},
    {"amos", Regex(R"(\bAMOS\b)", kRE2)},
    {"shipnet", Regex(R"((?i)\bShipNet\b)", kRE2)},
    {"bass", Regex(R"((?i)\bBASSnet\b)", kRE2)},
    {"danaos", Regex(R"((?i)\bDanaos\s?(?:Web|Platform|Info\s?Gate)\b)", kRE2)},
    {"starips", Regex(R"((?i)\bStar\s?IPS\b)", kRE2)},
    {"helm", Regex(R"((?i)\bHelm\s?CONNECT\b)", kRE2)},
    {"sertica", Regex(R"((?i)\bSertica\b)", kRE2)},
}};

// Call-sign prefixes: lower and upper bound (byte order, as many characters as the lower
// bound has) and the flag.
struct CSFlag {
  std::string_view lo, hi, flag;
};
constexpr CSFlag csFlags[] = {
    {"V7", "V7", "Marshall Islands"},
    {"3E", "3F", "Panama"},
    {"H3", "H3", "Panama"},
    {"H8", "H9", "Panama"},
    {"HO", "HP", "Panama"},
    {"3FA", "3FZ", "Panama"},
    {"A8", "A8", "Liberia"},
    {"D5", "D5", "Liberia"},
    {"5L", "5M", "Liberia"},
    {"6Z", "6Z", "Liberia"},
    {"EL", "EL", "Liberia"},
    {"9H", "9H", "Malta"},
    {"C6", "C6", "Bahamas"},
    {"9V", "9V", "Singapore"},
    {"S6", "S6", "Singapore"},
    {"VR", "VR", "Hong Kong"},
    {"SV", "SZ", "Greece"},
    {"J4", "J4", "Greece"},
    {"5B", "5B", "Cyprus"},
    {"C4", "C4", "Cyprus"},
    {"P3", "P3", "Cyprus"},
    {"H2", "H2", "Cyprus"},
    {"UA", "UI", "Russia"},
    {"RA", "RZ", "Russia"},
    {"LA", "LN", "Norway"},
    {"OU", "OZ", "Denmark"},
    {"XP", "XP", "Denmark"},
    {"5P", "5Q", "Denmark"},
    {"DA", "DR", "Germany"},
    {"PA", "PI", "Netherlands"},
    {"CQ", "CU", "Portugal"},
    {"V2", "V2", "Antigua and Barbuda"},
    {"J8", "J8", "Saint Vincent and the Grenadines"},
    {"V3", "V3", "Belize"},
    {"E5", "E5", "Cook Islands"},
    {"T8", "T8", "Palau"},
    {"T2", "T2", "Tuvalu"},
    {"YJ", "YJ", "Vanuatu"},
    {"TA", "TC", "Turkey"},
    {"YM", "YM", "Turkey"},
    {"8P", "8P", "Barbados"},
    {"D6", "D6", "Comoros"},
    {"9L", "9L", "Sierra Leone"},
    {"5V", "5V", "Togo"},
    {"V4", "V4", "Saint Kitts and Nevis"},
    {"ER", "ER", "Moldova"},
    {"J7", "J7", "Dominica"},
    {"XU", "XU", "Cambodia"},
    {"9M", "9M", "Malaysia"},
    {"9W", "9W", "Malaysia"},
    {"HS", "HS", "Thailand"},
    {"3W", "3W", "Vietnam"},
    {"XV", "XV", "Vietnam"},
    {"A6", "A6", "United Arab Emirates"},
    {"HZ", "HZ", "Saudi Arabia"},
};
static_assert(std::size(csFlags) == 55);

// Whether `m` is received later than `best`; on equal times the earlier in the list stays.
bool later(const MailItem& m, const MailItem* best) { return !best || m.received > best->received; }

// The number must reach the last character: empty text, "3x" and a value too large for int give
// nullopt.
std::optional<int> digits(std::string_view s) {
  int v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc{} || end != s.data() + s.size()) return std::nullopt;
  return v;
}

// A field that is present but blank is passed over, so a blank "to" falls through to "port". The
// result is a view, to be used while the report is unchanged.
std::string_view destOf(const Report& r) {
  for (const char* k : {"to", "port", "nextPort"})
    if (auto it = r.fields.find(k); it != r.fields.end() && !trimSpace(it->second).empty())
      return trimSpace(it->second);
  return {};
}

}  // namespace

std::optional<int> tzFromMatch(std::string_view sign, std::string_view hours,
                               std::string_view minutes) {
  const auto h = digits(hours);
  if (!h || *h >= 15) return std::nullopt;
  int m = 0;
  if (!minutes.empty()) {
    const auto mm = digits(minutes);
    if (!mm) return std::nullopt;
    m = *mm;
  }
  // "+", "5", "30" gives 5 * 60 + 30 = 330. The sign is applied to the sum, so that "-" gives -330
  // and not -270.
  int off = *h * 60 + m;
  if (sign == "-" || sign == "−" || sign == "–") off = -off;
  if (off < -720 || off > 840) return std::nullopt;
  return off;
}

std::optional<int> tzFromSent(const std::vector<MailItem>& sent) {
  std::optional<int> best;
  const MailItem* bestMail = nullptr;
  for (const MailItem& m : sent) {
    // The time comparison comes first, so the bodies of mails that could not win are not searched.
    if (!later(m, bestMail) || !reOwnReport.search(m.subject)) continue;
    auto x = reLT.find(m.body);
    // This fallback runs when reLT finds nothing, not when tzFromMatch later refuses what reLT
    // found.
    if (!x) x = reShipTime.find(m.body);
    if (!x) continue;
    if (auto off = tzFromMatch((*x)[1], (*x)[2], (*x)[3])) {
      best = off;
      bestMail = &m;
    }
  }
  return best;
}

std::optional<double> lonFromSent(const std::vector<MailItem>& sent) {
  const Time from = now().add(-std::chrono::hours(72));
  std::optional<double> best;
  const MailItem* bestMail = nullptr;
  for (const MailItem& m : sent) {
    // A mail exactly 72 hours old still passes.
    if (m.received < from || !later(m, bestMail)) continue;
    if (!reOwnReport.search(m.subject) && !rePosition.search(m.subject)) continue;
    if (auto p = findLatLon(mpNorm(m.body), false)) {
      best = p->lon;
      bestMail = &m;
    }
  }
  return best;
}

std::string companyFromSignature(std::string_view signature, std::string_view vessel) {
  if (trimSpace(signature).empty()) return {};
  const std::string v = toLower(trimSpace(vessel));
  const std::string first = v.substr(0, v.find_first_of(" \t"));
  // A very short word would exclude too much: with "al" from "Al Noor", the line "Alpha Shipping
  // Ltd" would be skipped as the vessel's own.
  if (first.size() < 3) return {};
  size_t last = 0;
  for (;;) {
    const size_t nl = signature.find('\n', last);
    const std::string_view line =
        trimSpace(signature.substr(last, nl == std::string_view::npos ? nl : nl - last));
    // On the last line nl is npos and this wraps to 0, which does no harm because the loop returns
    // before last is read again.
    last = nl + 1;
    const std::string low = toLower(line);
    std::string packed = low;
    // Blanks are removed so that a letter-spaced name such as "N O R D I C  S T A R" is still
    // recognised by the vessel's first word.
    std::erase_if(packed, [](char c) { return c == ' ' || c == '\t'; });
    const bool skip = line.size() > 60 || low.find('@') != std::string::npos ||
                      low.find("imo ") != std::string::npos || low.starts_with("master") ||
                      low.starts_with("capt") || packed.starts_with(first);
    if (!skip && !line.empty() && reCompanyWord.search(line)) return std::string(line);
    if (nl == std::string_view::npos) return {};
  }
}

std::string roleFromSent(const std::vector<MailItem>& sent) {
  Counter votes;
  for (const MailItem& m : sent) {
    // reRole wants a character after the title; the added newline supplies it when the title ends
    // the signature.
    const std::string sig = signatureBlock(m.body) + "\n";
    auto x = reRole.find(sig);
    if (!x) continue;
    const std::string r = toLower((*x)[1]);
    if (r == "master") {
      votes.add("master");
    } else if (r.starts_with("chief o") || r.starts_with("chief m") || r == "c/o") {
      votes.add("co");
    } else if (r.starts_with("2") || r.starts_with("second")) {
      votes.add("2o");
    } else if (r.starts_with("3") || r.starts_with("third")) {
      votes.add("3o");
    } else {
      votes.add("ce");
    }
  }
  return votes.top().first;
}

std::string shipSystemFromMail(const std::vector<MailItem>& mails) {
  return shipSystemFromMail(mails, {});
}

std::string shipSystemFromMail(const std::vector<MailItem>& inbox,
                               const std::vector<MailItem>& sent) {
  Counter n;
  std::string text;
  for (const std::vector<MailItem>* list : {&inbox, &sent})
    for (const MailItem& m : *list) {
      // The newline keeps the last word of the subject and the first of the body apart, so they
      // cannot join into a false name or hide a real one from \b.
      text.assign(m.subject).append("\n").append(m.body);
      // A mail gives a system one vote however often it is named, but may vote for several
      // systems.
      for (const ShipSystem& s : shipSystems)
        if (s.re.search(text)) n.add(std::string(s.key));
    }
  const auto [key, count] = n.top();
  return count >= 2 ? key : std::string();
}

std::string masterFromCrew(const std::vector<CrewMember>& crew) {
  const CrewMember* one = nullptr;
  for (const CrewMember& c : crew) {
    if (!reMasterRank.search(c.rank)) continue;
    // With two candidates there is no telling which one is in command, so neither is returned.
    if (one) return {};
    one = &c;
  }
  if (!one) return {};
  return std::string(trimSpace(titleWords(one->given) + " " + titleWords(one->family)));
}

std::string flagFromCallSign(std::string_view callSign) {
  // The bounds in csFlags are capitals and are compared byte by byte, so the call sign is
  // upper-cased first. "sy1234" becomes "SY1234", and "SY" lies between "SV" and "SZ", giving
  // Greece.
  const std::string cs = toUpper(trimSpace(callSign));
  if (cs.size() <= 2) return {};
  for (const CSFlag& f : csFlags) {
    if (cs.size() < f.lo.size()) continue;
    const std::string_view head = std::string_view(cs).substr(0, f.lo.size());
    if (head >= f.lo && head <= f.hi) return std::string(f.flag);
  }
  return {};
}

std::function<int()> pcTZ = [] {
  // The integer division does the rounding: 345 / 30 is 11, and 11 * 30 is 330.
  const int off = localOffsetMin() / 30 * 30;
  return off < -720 || off > 840 ? 0 : off;
};

// The pointer leads into the app's report list, so it must not be kept once that list can change
// or a.mu is released.
const Report* etaSource(App& a, const PortCall& call) {
  if (!call.eta) return nullptr;
  const Report* best = nullptr;
  for (const Report& r : reportsOf(a).reports) {
    // The ETA must be equal to the instant, so a report that gave an earlier estimate is not named
    // as the source of a revised one.
    if (!r.eta || *r.eta != *call.eta) continue;
    if (r.type != "noon" && !equalFold(destOf(r), trimSpace(call.port))) continue;
    // On equal report times the one earlier in the list stays.
    if (!best || r.when > best->when) best = &r;
  }
  return best;
}

std::string dayMonth(const Time& t, int offsetMin) {
  const Civil c = t.in(offsetMin).civil();
  return fmt::format("{:02d} {}", c.day, monthAbbr(c.month));
}

std::string reportFromText(const Report& r) {
  static const std::map<std::string, std::string> names = {{"noon", "Noon report"},
                                                           {"eta", "ETA notice"},
                                                           {"departure", "Departure report"},
                                                           {"arrival", "Arrival report"}};
  auto it = names.find(r.type);
  const Civil c = r.when.toUTC().civil();
  // Offset 0 keeps the day in step with the UTC hour printed after it; another zone could show the
  // neighbouring day near midnight.
  return fmt::format("{} {} {:04d} {:02d}:{:02d} UTC", it == names.end() ? "Report" : it->second,
                     dayMonth(r.when, 0), c.year, c.hour, c.minute);
}

}  // namespace brinmar
