/*
 * Turns evaluated months into one CSV text, working only on the values passed in. RestRecordCSV
 * writes the header, then takes each seafarer through the dates of the month and writes a line for
 * a day that is stored or listed as missing. Values go through field, which quotes them where
 * needed, while hoursOf and statusOf look the day up in the evaluation.
 */
#include "safety/rest_csv.h"

#include <fmt/format.h>

#include "platform/gate.h"
#include "platform/text.h"

namespace brinmar {
namespace {

// A field as RFC 4180 writes it, quoted when it holds a comma, a quote or a line break or
// begins with white space.
void field(std::string& out, std::string_view v) {
  if (!out.empty() && out.back() != '\n') out += ',';
  const bool quote = v.find_first_of(",\"\r\n") != std::string_view::npos ||
                     (!v.empty() && (v[0] == ' ' || v[0] == '\t'));
  if (!quote) {
    out += v;
    return;
  }
  out += '"';
  for (char c : v) {
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

std::string hoursOf(const std::map<std::string, double>& m, const std::string& date) {
  const auto it = m.find(date);
  // A negative value stands for a gap in the record, so it is left blank like an absent one.
  return it == m.end() || it->second < 0 ? std::string() : hrs(it->second);
}

std::string statusOf(const restEval& ev, const std::string& date, const std::string& today) {
  bool nc = false, exc = false;
  for (const RestIssue& i : ev.Issues) {
    if (i.date != date) continue;
    (i.exc.empty() ? nc : exc) = true;
  }
  // ISO dates compare in calendar order as text. After today an excused breach still reads as
  // "plan".
  if (date > today) return nc ? "fnc" : "plan";
  return nc ? "nc" : exc ? "exc" : "ok";
}

}  // namespace

std::string RestRecordCSV(const RestRules& rules, const RestClockTable& clock,
                          const std::string& month, const std::string& today,
                          const std::vector<restPersonMonth>& people) {
  std::string out;
  field(out, "Seafarer");
  field(out, "Rank");
  field(out, "Date");
  for (int i = 0; i < 48; i++) field(out, fmt::format("{:02d}:{:02d}", i / 2, i % 2 * 30));
  for (const char* h : {"Work h", "Rest h", "Rest in 7 days h", "Status", "Comments"})
    field(out, h);
  out += '\n';
  const std::vector<std::string> dates = monthDates(month);
  for (const restPersonMonth& p : people) {
    const std::string name = CSVSafe(p.Name), rank = CSVSafe(p.Rank);
    for (const std::string& date : dates) {
      const auto day = p.Days.find(date);
      const bool missing =
          std::find(p.Ev.Missing.begin(), p.Ev.Missing.end(), date) != p.Ev.Missing.end();
      if (day == p.Days.end() && !missing) continue;
      field(out, name);
      field(out, rank);
      field(out, date);
      if (day == p.Days.end()) {
        // 48 cells and three hour columns stay empty, so "miss" lands under Status and the line
        // keeps 3 + 51 + 2 = 56 fields.
        for (int i = 0; i < 48 + 3; i++) field(out, "");
        field(out, "miss");
        field(out, "");
        out += '\n';
        continue;
      }
      const RestDay& d = day->second;
      for (size_t i = 0; i < 48; i++) {
        const char c = i < d.c.size() ? d.c[i] : '0';
        const restTask* k = c == '0' || c == 'u' ? nullptr : restTaskOf(c);
        field(out, c == '0' || c == 'u' ? "" : k ? k->Code : "WK");
      }
      const auto rest = p.Ev.Rest.find(date), len = p.Ev.Len.find(date);
      // Work is the real length of the day less its rest: with clocks advanced one hour, 23 h less
      // 10 h gives 13 h.
      field(out, rest == p.Ev.Rest.end() || len == p.Ev.Len.end()
                     ? std::string()
                     : hrs(len->second - rest->second));
      field(out, hoursOf(p.Ev.Rest, date));
      field(out, hoursOf(p.Ev.Rest7, date));
      field(out, statusOf(p.Ev, date, today));
      std::vector<ClockChange> changes;
      if (const auto c = clock.find(date); c != clock.end()) {
        changes = c->second;
        // restClockOK sorts the list it checks, hence the copy.
        if (!restClockOK(changes)) changes.clear();
      }
      field(out,
            CSVSafe(joined(dayComments(date, d.c, d.x, d.n, changes, p.Ev.Issues, rules), "; ")));
      out += '\n';
    }
  }
  // The mark goes on last: field would put a comma before "Seafarer" if the text already began
  // with it.
  return "\xEF\xBB\xBF" + out;
}

}  // namespace brinmar
