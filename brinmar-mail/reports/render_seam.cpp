// Seam: the reports subsystem replaces this file.

#include <fmt/format.h>

#include <cstdio>

#include "core/clock.h"
#include "core/state.h"
#include "core/templates.h"
#include "platform/log.h"
#include "reports/render.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

std::string field(const std::map<std::string, std::string>& f, const char* k) {
  auto it = f.find(k);
  return it == f.end() ? std::string() : it->second;
}

}  // namespace

RenderResult RenderReport(const std::string& type, const std::map<std::string, std::string>& fields,
                          const Profile& p, const std::vector<Report>&, const std::string&) {
  RenderResult r{.type = type};
  if (!defaultSubjects().contains(type)) {
    r.errors.push_back({.f = "type", .c = "req"});
    return r;
  }
  int y = 0, mo = 0, d = 0, hh = 0, mm = 0;
  if (std::sscanf(field(fields, "date").c_str(), "%d-%d-%d", &y, &mo, &d) == 3 &&
      std::sscanf(field(fields, "time").c_str(), "%d:%d", &hh, &mm) == 2)
    r.when = Time::fromCivil(y, mo, d, hh, mm, 0, 0, reportTZ(field(fields, "tz"), p.tz));
  else
    r.when = now();
  return r;
}

std::map<std::string, std::string> newReportFields(App&, const std::string& type,
                                                   const std::map<std::string, std::string>& preset,
                                                   bool) {
  std::map<std::string, std::string> f;
  for (const auto& [k, v] : preset)
    if (k != "sample" && (k != "hours" || type == "eta")) f[k] = v;
  return f;
}

Json autoFill(App&, const std::string&, std::map<std::string, std::string>&) {
  return Json::object();
}

std::string reportsXLSX(App& a) {
  std::vector<std::vector<std::string>> rows = {{"Type", "Report time (UTC)", "Report time (LT)",
                                                 "Port / destination", "Subject", "To", "CC",
                                                 "Status", "Created (UTC)"}};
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
  const std::vector<std::vector<std::string>> noon = {
      {"Date", "Position", "Course", "Distance", "Steaming time", "Speed", "Distance to go", "Wind",
       "Sea", "ROB VLSFO", "ROB MGO", "ROB LO", "ROB FW"}};
  const std::string xlsx = xlsxWorkbook({{"Reports", std::move(rows)}, {"Noon reports", noon}});
  if (xlsx.empty()) logf("reports: workbook could not be packed");
  return xlsx;
}

}  // namespace brinmar
