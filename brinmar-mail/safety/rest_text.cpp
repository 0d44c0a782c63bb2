// The English sentences of the rest documents: non-conformities, the rule set, clock changes.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>

#include "platform/text.h"
#include "reports/report.h"
#include "safety/rest.h"

namespace brinmar {
namespace {

std::string_view ruleRef(std::string_view rule) {
  if (rule == "r24" || rule == "r7") return "MLC A2.3.5(b); STCW A-VIII/1.2";
  if (rule == "long" || rule == "split" || rule == "gap") return "MLC A2.3.6; STCW A-VIII/1.3";
  if (rule == "x3" || rule == "x2w") return "STCW A-VIII/1.9";
  return "";
}

// An empty or unknown `exc` is a plain non-conformity and gives "NC". The three codes tested here
// are the same ones compText turns into the long sentence, so a new code has to be added to both.
std::string_view excLabel(std::string_view exc) {
  if (exc == "drill") return "Exception (drill/muster)";
  if (exc == "emerg") return "Exception (emergency, master's order)";
  if (exc == "drill+emerg") return "Exception (drill / emergency)";
  return "NC";
}

std::string_view compText(std::string_view exc) {
  if (exc == "drill") return "drills/musters (STCW A-VIII/1.4, MLC A2.3.7)";
  if (exc == "emerg") return "emergency work (STCW A-VIII/1.8, MLC A2.3.14)";
  if (exc == "drill+emerg")
    return "drills and emergency work (STCW A-VIII/1.4, 1.8; MLC A2.3.7, A2.3.14)";
  return "";
}

// What `val` and `lim` hold depends on the rule: hours for r24, r7, long, split and gap; for x3
// both are counts of days; for x2w `val` counts days and `lim` weeks. The split and x2w sentences
// also read a limit from `r`, so `r` must be the rule set the issue was found under. An unknown
// rule gives an empty text.
std::string issueText(const RestIssue& i, const RestRules& r) {
  if (i.rule == "r24") return fmt::format("rest {} h in 24 h (min {} h)", hrs(i.val), hrs(i.lim));
  if (i.rule == "r7") return fmt::format("rest {} h in 7 days (min {} h)", hrs(i.val), hrs(i.lim));
  if (i.rule == "long")
    return fmt::format("no rest period of at least {} h (longest {} h)", hrs(i.lim), hrs(i.val));
  if (i.rule == "split")
    return fmt::format(
        "rest divided into more than {} periods: the {} longest give {} h (min {} h)", r.maxPeriods,
        r.maxPeriods, hrs(i.val), hrs(i.lim));
  if (i.rule == "gap")
    return fmt::format("{} h between rest periods (max {} h)", hrs(i.val), hrs(i.lim));
  if (i.rule == "x3")
    return fmt::format("rest in 3 periods on {} days in 7 (max {})", hrs(i.val), hrs(i.lim));
  if (i.rule == "x2w")
    return fmt::format("weekly rest below {} h for {} consecutive days (max {} weeks)",
                       hrs(r.min7norm), hrs(i.val), hrs(i.lim));
  return "";
}

// "09 Mar" of an ISO date.
std::optional<std::string> dayMonth(std::string_view date) {
  // A date that parseYMD refuses gives nullopt, which makes shortDT go on to its next reading of
  // the text.
  const auto t = parseYMD(date);
  if (!t) return std::nullopt;
  const Civil c = t->civil();
  return fmt::format("{:02d} {}", c.day, monthAbbr(c.month));
}

}  // namespace

// Whole numbers lose their decimal and others keep one: 10.0 gives "10" and 10.5 gives "10.5". The
// bound of 1e15 keeps the cast to int64_t in range; it also stops an infinity, which equals its
// own floor.
std::string hrs(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return fmt::format("{}", int64_t(v));
  return fmt::format("{:.1f}", v);
}

std::string shortDT(std::string_view s) {
  // The star comes off first because the readings below depend on the exact length and ending, and
  // it is put back at the end: "2025-03-09 14:30*" gives "09 Mar 14:30*".
  const bool star = s.ends_with("*");
  if (star) s.remove_suffix(1);
  std::string out;
  int h = 0, m = 0;
  // Hour 24 fails this test and is caught by the next branch, so "2025-03-09 24:00" gives "09 Mar
  // 24:00". A bare date gives "09 Mar", and text that fits no reading comes back unchanged.
  if (s.size() == 16 && s[10] == ' ' && s[13] == ':' && fixedDigits(s, 11, 2, h) &&
      fixedDigits(s, 14, 2, m) && h < 24 && m < 60 && dayMonth(s.substr(0, 10))) {
    out = *dayMonth(s.substr(0, 10)) + " " + std::string(s.substr(11));
  } else if (s.ends_with(" 24:00") && dayMonth(s.substr(0, s.size() - 6))) {
    out = *dayMonth(s.substr(0, s.size() - 6)) + " 24:00";
  } else if (const auto d = dayMonth(s)) {
    out = *d;
  } else {
    out = std::string(s);
  }
  if (star) out += "*";
  return out;
}

// For a r24 issue of 9 h against 10 h the short form is "NC: rest 9 h in 24 h (min 10 h), 09 Mar
// 14:00 - 10 Mar 14:00". The long form puts the period in brackets with "to", then adds the rule
// reference and, for an excused issue, the note on compensatory rest. An issue with an empty
// `from` shows no period.
std::string restIssueEN(const RestIssue& i, const RestRules& r, bool shortForm) {
  const std::string text = issueText(i, r);
  std::string period;
  if (!i.from.empty()) period = shortDT(i.from) + (shortForm ? " - " : " to ") + shortDT(i.to);
  std::string out = std::string(excLabel(i.exc)) + ": " + text;
  if (shortForm) {
    if (!period.empty()) out += ", " + period;
    return out;
  }
  if (!period.empty()) out += " (" + period + ")";
  out += ". " + std::string(ruleRef(i.rule));
  if (!i.exc.empty())
    out +=
        "; rest disturbed by " + std::string(compText(i.exc)) + " - compensatory rest to be given";
  return out;
}

std::string restRuleName(const RestRules& r) {
  std::string out = r.set == "mlc" ? "ILO MLC 2006" : "IMO STCW 2010";
  if (r.preset == "exc") out += " (Manila exception, A-VIII/1.9)";
  if (r.preset == "custom") out += " (flag / company rules)";
  return out;
}

std::string restRulesEN(const RestRules& r) {
  std::string out = "Vessel rule: " + restRuleName(r) + ". ";
  out += fmt::format(
      "Minimum hours of rest: {} h in any 24-hour period and {} h in any 7-day period; rest may "
      "be divided into no more than {} periods, one of at least {} h",
      hrs(r.min24), hrs(r.min7), r.maxPeriods, hrs(r.minLong));
  if (r.minOther > 0) out += fmt::format(" and the others at least {} h", hrs(r.minOther));
  out +=
      fmt::format("; interval between consecutive rest periods not more than {} h.", hrs(r.maxGap));
  if (r.preset == "exc") out += " Exceptions under STCW Code A-VIII/1.9 apply.";
  if (!r.basis.empty()) {
    // The basis is free text that may already end in a full stop; one is taken off so that the
    // sentence does not end in two.
    std::string_view b = r.basis;
    if (b.ends_with(".")) b.remove_suffix(1);
    out += " Basis: " + std::string(b) + ".";
  }
  return out;
}

std::string clockEN(const std::vector<ClockChange>& changes, double dayLen) {
  if (changes.empty()) return "";
  // The caller's list stays as it is: a copy is sorted by time of day, and the stable sort keeps
  // changes at the same time in their given order.
  std::vector<ClockChange> sorted = changes;
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const ClockChange& a, const ClockChange& b) { return a.at < b.at; });
  std::vector<std::string> parts;
  for (const ClockChange& c : sorted) {
    // The sign picks the verb and `at` counts half hours from midnight: min -60 at 5 reads "Clocks
    // retarded 1 h at 02:30". An amount that is not a whole number of hours stays in minutes, so
    // 90 reads "90 min".
    const int a = std::abs(c.min);
    const std::string amount = a % 60 == 0 ? fmt::format("{} h", a / 60) : fmt::format("{} min", a);
    parts.push_back(fmt::format("Clocks {} {} at {:02d}:{:02d}",
                                c.min < 0 ? "retarded" : "advanced", amount, c.at / 2,
                                c.at % 2 * 30));
  }
  return joined(parts, "; ") + fmt::format(" ({} h day)", hrs(dayLen));
}

}  // namespace brinmar
