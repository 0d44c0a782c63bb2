#pragma once
// Rendering ship's reports (subject, text, HTML, checks, recipients), and what the core
// uses of the reports subsystem to make and export them.

#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/profile.h"
#include "platform/json.h"
#include "platform/time.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {

struct App;

// A message about one field: its key, a code and the code's arguments (left out of the
// JSON when empty; for "range" the lowest and highest allowed value).
struct FieldMsg {
  std::string f, c;
  std::vector<std::string> a;
};
void to_json(Json& j, const FieldMsg& m);
void from_json(const Json& j, FieldMsg& m);

// The previous report a rendering started from; tz is its own field "tz", else the
// current offset.
struct PrevInfo {
  std::string id, type;
  Time when;
  int tz = 0;
};
BRINMAR_JSON(PrevInfo, id, type, when, tz)

struct RenderResult {
  std::string type;
  Time when;  // the report time; zero when the kind gave none
  std::string subject, text, html;
  std::map<std::string, std::string> computed, hints;
  std::vector<FieldMsg> errors, warnings;
  std::optional<PrevInfo> prev;
  std::optional<Time> eta;
  std::string port;
  std::vector<std::string> to, cc;  // group ids or addresses
};
// html, prev, eta and port are left out when empty.
void to_json(Json& j, const RenderResult& r);

// The history sorted by report time once, for many renderings against it: answers the
// previous-report look-ups (prevWithROB, bunkeredBetween, latestOf of position kinds) as they
// answer over the list, by binary search.
class HistoryIndex {
 public:
  explicit HistoryIndex(const std::vector<Report>& history);
  const std::vector<Report>& list() const { return list_; }
  const Report* prevWithROB(const Time& before, const std::string& skipId) const;
  std::map<std::string, double> bunkeredBetween(const Time& from, const Time& to) const;
  // latestOf over the list; by search when every type is a position kind.
  const Report* latestOf(std::initializer_list<std::string_view> types) const;

 private:
  const std::vector<Report>& list_;
  std::vector<const Report*> pos_;     // noon, arrival, departure and anchor reports
  std::vector<const Report*> bunker_;  // bunker reports; both by time, then list order
};

// Renders a report of `type` from its fields against the profile and the history (newest
// first), without the report `skipId`: subject, text, HTML, computed values, checks and
// default recipients. No side effects; an unknown type gives only the error type/"req".
// With `index` (of `history`) the look-ups in the history go through it.
RenderResult RenderReport(const std::string& type, const std::map<std::string, std::string>& fields,
                          const Profile& p, const std::vector<Report>& history,
                          const std::string& skipId = {}, const HistoryIndex* index = nullptr);
// RenderReport's time, computed values, hints, checks, previous report, ETA and port alone:
// subject, text, HTML and recipients are left empty (the workbook's rows need none of them).
RenderResult RenderValues(const std::string& type, const std::map<std::string, std::string>& fields,
                          const Profile& p, const std::vector<Report>& history,
                          const std::string& skipId = {}, const HistoryIndex* index = nullptr);

// One piece of a rendered report: "title", "sub", "gap", "head", "kv" (key a, value b),
// "para", "table" (rows; the first two are headers) or "sig" (lines joined by LF).
struct block {
  std::string k, a, b;
  std::vector<std::vector<std::string>> rows;
};
// The fixed-width plain-text body: LF line ends, one final LF.
std::string renderText(const std::vector<block>& blocks);
// The HTML body: one div with inline styles.
std::string renderHTML(const std::vector<block>& blocks);

// The default To and CC group ids of a report kind for the report's port.
struct Recipients {
  std::vector<std::string> to, cc;
};
Recipients defaultRecipients(const Profile& p, std::string_view kind, std::string_view port);

// Group ids expanded to their addresses, plain addresses kept, through cleanAddrs.
std::vector<std::string> resolveGroups(const Profile& p, const std::vector<std::string>& entries);

// The kind's name ("Noon Report"); empty for an unknown kind.
std::string_view reportName(std::string_view kind);
// The report kind's title line ("NOON REPORT"); empty for an unknown kind.
std::string_view reportTitle(std::string_view kind);

// The XLSX workbook of all reports, oldest first: the sheet "Reports" (one row per report)
// and "Noon reports" (one row per noon report, computed values where fields are blank). The
// caller holds a.mu. reportsWorkbook(reportsSheets(a)).
std::string reportsXLSX(App& a);
// The workbook's two sheets; the caller holds a.mu.
std::vector<Sheet> reportsSheets(App& a);
// The workbook's bytes of those sheets (needs no lock); empty, and logged, when it cannot be
// packed.
std::string reportsWorkbook(const std::vector<Sheet>& sheets);

}  // namespace brinmar
