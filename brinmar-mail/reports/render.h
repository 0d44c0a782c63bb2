#pragma once
// What the core uses of the reports subsystem to make, render and export ship's
// reports. Seams until that subsystem lands; each is replaced by the real one then.

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/profile.h"
#include "platform/json.h"
#include "platform/time.h"
#include "reports/report.h"

namespace brinmar {

struct App;

// A message about one field: its key, a code and the code's arguments.
struct FieldMsg {
  std::string f, c;
  std::vector<std::string> a;
};
BRINMAR_JSON(FieldMsg, f, c, a)

struct RenderResult {
  std::string type;
  Time when;  // the report time
  std::string subject, text, html;
  std::map<std::string, std::string> computed, hints;
  std::vector<FieldMsg> errors, warnings;
  std::optional<Report> prev;
  std::optional<Time> eta;
  std::string port;
  std::vector<std::string> to, cc;  // group ids or addresses
};
BRINMAR_JSON(RenderResult, type, when, subject, text, html, computed, hints, errors, warnings, prev,
             eta, port, to, cc)

// Renders a report of `type` from its fields against the profile and the history
// (without the report `skipId`). Seam: an unknown type gives only the error of the field
// "type" with code "req"; a known one its time from the fields date, time and tz (else
// now), and nothing else.
RenderResult RenderReport(const std::string& type, const std::map<std::string, std::string>& fields,
                          const Profile& p, const std::vector<Report>& history,
                          const std::string& skipId = {});

// The starting fields of a new report. The caller holds a.mu. Seam: the preset values
// other than "sample" and "hours", and "hours" for an ETA notice.
std::map<std::string, std::string> newReportFields(App& a, const std::string& type,
                                                   const std::map<std::string, std::string>& preset,
                                                   bool sample);

// Fills empty fields from the ship's state and names the source of each. The caller
// holds a.mu. Seam: fills nothing, an empty record.
Json autoFill(App& a, const std::string& type, std::map<std::string, std::string>& fields);

// The XLSX workbook of all reports. The caller holds a.mu. Seam: a minimal valid
// workbook with the sheets "Reports" (one row per report) and "Noon reports" (headers).
std::string reportsXLSX(App& a);

}  // namespace brinmar
