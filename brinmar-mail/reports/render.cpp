/*
 * Builds the reports workbook: it sorts the history by time, makes the cells of each report
 * independently, and joins them into two sheets that are then packed as XLSX. Cells come from the
 * stored fields, and blank noon figures from a fresh rendering against the history. Collecting the
 * sheets reads the app's state and needs its lock, while packing works on the finished sheets
 * alone.
 */
#include "reports/render.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/clock.h"
#include "core/state.h"
#include "platform/log.h"
#include "platform/parallel.h"
#include "platform/text.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

// "2025-03-05 14:30" of the instant in the zone tz.
std::string stamp(const Time& t, int tz) {
  const Civil c = t.in(tz).civil();
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", c.year, c.month, c.day, c.hour,
                     c.minute);
}

// The separator depends on the text gathered so far, so empty entries at the front leave no
// leading "; ".
std::string joined(const std::vector<std::string>& v) {
  std::string s;
  for (const std::string& x : v) s += (s.empty() ? "" : "; ") + x;
  return s;
}

// A missing key and a blank value both come back as the empty string, so callers need not tell
// them apart.
std::string trimmed(const std::map<std::string, std::string>& f, const std::string& key) {
  auto it = f.find(key);
  return it == f.end() ? std::string() : std::string(trimSpace(it->second));
}

// "12-34.5N" of one half of the position, "-" without its degrees.
std::string half(const std::map<std::string, std::string>& f, const std::string& h) {
  // `h` is the common start of three keys: "lat" reads latD, latM and latH, and 12, 34.5 and N
  // give "12-34.5N".
  const std::string d = trimmed(f, h + "D");
  if (d.empty()) return "-";
  return d + "-" + trimmed(f, h + "M") + trimmed(f, h + "H");
}

// The typed value, else the computed one, without thousands separators.
std::string typedOrComputed(const std::map<std::string, std::string>& f, const RenderResult& r,
                            const std::string& key) {
  std::string v = trimmed(f, key);
  if (v.empty()) {
    auto it = r.computed.find(key);
    if (it != r.computed.end()) v = it->second;
  }
  std::erase(v, ',');
  return v;
}

}  // namespace

std::vector<Sheet> reportsSheets(App& a) {
  // Sorts pointers, which leaves the stored order alone and copies no report. They stay valid
  // because the caller's lock keeps the list from changing.
  std::vector<const Report*> order;
  order.reserve(reportsOf(a).reports.size());
  for (const Report& r : reportsOf(a).reports) order.push_back(&r);
  // Stable, so reports of the same time keep their order in the list.
  std::ranges::stable_sort(order, {}, [](const Report* r) { return r->when; });
  // Built once and shared by all renderings, which saves a walk through the whole history for each
  // noon row.
  const HistoryIndex history(reportsOf(a).reports);

  // Columns go by position: headings, widths and the cells filled in below must keep the same
  // count and order in both sheets.
  Sheet all{.Name = "Reports",
            .Rows = {{"Type", "Report time (UTC)", "Report time (LT)", "Port / destination",
                      "Subject", "To", "CC", "Status", "Created (UTC)"}},
            .Widths = {18, 18, 24, 24, 52, 40, 30, 10, 18},
            .Bold = {{0, true}}};
  Sheet noon{.Name = "Noon reports",
             .Rows = {{"Date/time (UTC)", "LT offset", "Lat", "Lon", "Course", "Dist run NM",
                       "Steaming h", "Avg speed kn", "DTG NM", "ETA", "Wind", "BF", "Sea",
                       "ROB HFO", "ROB VLSFO", "ROB MGO", "ROB LO", "ROB FW"}},
             .Widths = {18, 10, 12, 13, 8, 11, 11, 11, 11, 20, 8, 5, 5, 9, 9, 9, 9, 9},
             .Bold = {{0, true}}};
  // Each report's rows on their own: rendering reads the history and the profile only.
  std::vector<std::vector<std::string>> allRows(order.size()), noonRows(order.size());
  // Each call writes only to its own index of vectors sized beforehand, so calls running at the
  // same time share no element they change.
  eachIndex(
      order.size(),
      [&](size_t i) {
        const Report* r = order[i];
        // A report's own offset comes first, so an old report keeps its local time after the
        // profile's offset changes.
        const int tz = fields{r->fields}.tz(a.profile.tz);
        allRows[i] = {std::string(reportName(r->type)),
                      stamp(r->when, 0),
                      stamp(r->when, tz) + " " + tzLabel(tz),
                      r->port,
                      r->subject,
                      joined(r->to),
                      joined(r->cc),
                      r->status,
                      stamp(r->created, 0)};
        // Ends this index only. Its entry in `noonRows` stays empty and is passed over when the
        // sheets are joined.
        if (r->type != "noon") return;
        // The report's own id is skipped, so it cannot serve as its own previous report when
        // distance and steaming time are worked out.
        const RenderResult res =
            RenderValues("noon", r->fields, a.profile, reportsOf(a).reports, r->id, &history);
        const auto& f = r->fields;
        noonRows[i] = {stamp(r->when, 0),
                       tzLabel(tz),
                       half(f, "lat"),
                       half(f, "lon"),
                       trimmed(f, "course"),
                       typedOrComputed(f, res, "dist"),
                       typedOrComputed(f, res, "steam"),
                       typedOrComputed(f, res, "spd"),
                       typedOrComputed(f, res, "dtg"),
                       res.eta ? stamp(*res.eta, 0) + " UTC" : std::string(),
                       trimmed(f, "windDir"),
                       trimmed(f, "windBf"),
                       trimmed(f, "sea"),
                       trimmed(f, "rob_hfo"),
                       trimmed(f, "rob_vlsfo"),
                       trimmed(f, "rob_mgo"),
                       trimmed(f, "rob_lo"),
                       trimmed(f, "rob_fw")};
      },
      64);
  all.Rows.reserve(order.size() + 1);
  noon.Rows.reserve(order.size() + 1);
  // Joining by index restores the time order, whatever order the rows were finished in. The test
  // for "noon" must match the one above, or empty rows would get in.
  for (size_t i = 0; i < order.size(); ++i) {
    all.Rows.push_back(std::move(allRows[i]));
    if (order[i]->type == "noon") noon.Rows.push_back(std::move(noonRows[i]));
  }
  std::vector<Sheet> sheets;
  // Moved in one by one, since an initializer list would copy both sheets with all their rows.
  sheets.push_back(std::move(all));
  sheets.push_back(std::move(noon));
  return sheets;
}

std::string reportsWorkbook(const std::vector<Sheet>& sheets) {
  std::string xlsx = WriteXLSX(sheets);
  if (xlsx.empty()) logf("reports: workbook could not be packed");
  return xlsx;
}

// Packs while the caller still holds the lock. Calling the two steps separately lets the lock go
// before the packing.
std::string reportsXLSX(App& a) { return reportsWorkbook(reportsSheets(a)); }

}  // namespace brinmar
