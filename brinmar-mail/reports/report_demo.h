#pragma once
// The demo ship's report history, and the starting fields of a new report.

#include <map>
#include <string>
#include <vector>

#include "core/demo.h"
#include "platform/result.h"
#include "platform/time.h"

namespace brinmar {

struct App;

// The caller holds a.mu for all of these.
// Appends a draft report of `type` with `fields` and `created`, keeps the history
// newest first; the caller saves reports.json.
void addDemoReport(App& a, const std::string& type, std::map<std::string, std::string> fields,
                   const Time& created);
// Replaces the reports by the demo passage's: the departure from Richards Bay, `routeNM` to go
// along the demo route, then a noon report for each day of `passage` (demoPassage); saves
// reports.json and fails as that save.
[[nodiscard]] Status seedReports(App& a, const Time& now, const std::vector<DemoDay>& passage,
                                 double routeNM);
// The starting fields of a new report of `type`: carried from the latest reports, the
// current port call and its notice plan, with the worked example when `sample`; the
// entries of `pre` but "sample" and "hours" win.
std::map<std::string, std::string> newReportFields(App& a, const std::string& type,
                                                   const std::map<std::string, std::string>& pre,
                                                   bool sample);

}  // namespace brinmar
