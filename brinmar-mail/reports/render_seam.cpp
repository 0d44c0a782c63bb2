// Seam: the reports-workbook work replaces this file.

#include <fmt/format.h>

#include "core/clock.h"
#include "core/state.h"
#include "platform/log.h"
#include "reports/render.h"
#include "reports/xlsx.h"

namespace brinmar {

// Lists the reports in their stored order below one heading row, with the type as its plain key.
std::string reportsXLSX(App& a) {
  std::vector<std::vector<std::string>> rows = {{"Type", "Report time (UTC)", "Report time (LT)",
                                                 "Port / destination", "Subject", "To", "CC",
                                                 "Status", "Created (UTC)"}};
  // Prints the time in the offset it carries, so the caller picks the zone: the rows pass toUTC()
  // for the UTC columns and the time as stored for the local one.
  auto stamp = [](const Time& t) {
    const Civil c = t.civil();
    return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", c.year, c.month, c.day, c.hour,
                       c.minute);
  };
  auto join = [](const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : "; ") + x;
    return s;
  };
  for (const Report& r : a.reports)
    rows.push_back({r.type, stamp(r.when.toUTC()), stamp(r.when), r.port, r.subject, join(r.to),
                    join(r.cc), r.status, stamp(r.created.toUTC())});
  // Headings only: this sheet gets no data rows.
  const std::vector<std::vector<std::string>> noon = {
      {"Date", "Position", "Course", "Distance", "Steaming time", "Speed", "Distance to go", "Wind",
       "Sea", "ROB VLSFO", "ROB MGO", "ROB LO", "ROB FW"}};
  const std::string xlsx = WriteXLSX(
      {{.Name = "Reports", .Rows = std::move(rows)}, {.Name = "Noon reports", .Rows = noon}});
  // An empty result is logged and still returned, so callers must check for it.
  if (xlsx.empty()) logf("reports: workbook could not be packed");
  return xlsx;
}

}  // namespace brinmar
