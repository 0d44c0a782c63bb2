#pragma once
// The ship's planned maintenance (machinery.json): machines with their running-hour counters,
// dated readings, jobs by hours and calendar with their computed status, the import of an
// office maintenance table and the monthly running-hours report.

#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/json.h"
#include "platform/result.h"
#include "platform/time.h"
#include "reports/columns.h"

namespace brinmar {

struct App;

struct EngMachine {
  std::string id, name, group, maker;
  double hours = 0;  // the newest reading's counter
  std::string date;  // the newest reading's date; empty without one
};
void to_json(Json& j, const EngMachine& m);
void from_json(const Json& j, EngMachine& m);

struct HourReading {
  std::string m, date;
  double hours = 0;
};
BRINMAR_JSON(HourReading, m, date, hours)

struct JobDone {
  std::string date;
  std::optional<double> hours;
  std::string by, note;
};
void to_json(Json& j, const JobDone& d);
void from_json(const Json& j, JobDone& d);

struct MaintJob {
  std::string id, machine, component, code, title;
  double everyH = 0;
  int everyM = 0, everyD = 0;
  std::string lastDate;
  std::optional<double> lastH;
  std::string resp, note;
  std::vector<JobDone> history;  // oldest first, at most 50

  bool hasHours() const { return everyH > 0; }
  bool hasCalendar() const { return everyM > 0 || everyD > 0; }
};
void to_json(Json& j, const MaintJob& m);
void from_json(const Json& j, MaintJob& m);

// A job's status, worked out at every read.
struct JobStatus {
  std::string status = "ok";  // "overdue", "due", "nodata" or "ok"
  std::string nextDate;
  std::optional<double> nextH, leftH;
  std::optional<int> leftD;
  std::string estDate, by;
};
void to_json(Json& j, const JobStatus& s);

// A job with its machine's name (else its component), status and interval text.
struct MaintView {
  MaintJob job;
  std::string machName;
  JobStatus st;
  std::string interval;
};
void to_json(Json& j, const MaintView& v);

struct MachBook {
  std::vector<EngMachine> machines;
  std::vector<HourReading> readings;
  std::vector<MaintJob> jobs;

  EngMachine* machine(std::string_view id);
  const EngMachine* machine(std::string_view id) const;
  // The first machine whose keyNorm'ed name equals the keyNorm'ed `name`; none for an empty one.
  EngMachine* machineByName(std::string_view name);
  // The machine's readings by date, stable.
  std::vector<HourReading> readingsOf(std::string_view id) const;
  // Average running hours a day, 0 to 24, from the readings of the last 125 days.
  double rate(std::string_view id, const Time& today) const;
  // Records a counter reading; the warning "over24" when it rose faster than the clock. Fails
  // with "bad_request" ("machine", "date") or "pms_lower" (detail the machine's name), changing
  // nothing.
  [[nodiscard]] Result<std::string> addReading(std::string_view id, std::string_view date,
                                               double hours);
  // Records a completion (the counter of the machine when hours are not given for an hour
  // job); the history keeps the newest 50. Fails with "bad_request" ("job", "date").
  [[nodiscard]] Status markDone(std::string_view jobId, std::string_view date,
                                std::optional<double> hours, std::string_view by,
                                std::string_view note);
};
void to_json(Json& j, const MachBook& b);
void from_json(const Json& j, MachBook& b);

// MachBook::rate over one machine's readings already sorted by date (as readingsOf gives them).
double rateOf(const std::vector<HourReading>& sorted, const Time& today);

// me, dg, ac, pur, boiler, pump, other.
const std::vector<std::string>& machGroups();
// The group of a machine name by the fragments it contains.
std::string guessMachGroup(std::string_view name);
// overdue 0, due 1, nodata 2, ok 3; anything else 0.
int jobRank(std::string_view status);
// Whole days from b to a, rounded down.
int daysFloor(const Time& a, const Time& b);
// A date plus months and days, a missing day rolling into the next month.
Time addCalendar(const Time& d, int months, int days);
JobStatus jobStatus(const EngMachine* m, const Time& today, double rate, const MaintJob& j);
// "8000 h / 1 year"; empty without intervals.
std::string fmtInterval(const MaintJob& j);
// Every job's view, most urgent first.
std::vector<MaintView> jobViews(const MachBook& b, const Time& today);
// The same with every machine's rate already worked out (machine id → rateOf).
std::vector<MaintView> jobViews(const MachBook& b, const Time& today,
                                const std::unordered_map<std::string, double>& rates);
// The same on the ship's today. The caller holds a.mu.
std::vector<MaintView> jobViews(App& a);

// The parsed office table as it travels to the page and back.
struct PMSTable {
  std::vector<std::string> headers;
  std::vector<std::vector<std::string>> rows;
  std::vector<SrcCol> cols;
  std::vector<std::string> fields;
};
BRINMAR_JSON(PMSTable, headers, rows, cols, fields)

// The nine field keys of a maintenance table, in matching order.
const std::vector<std::string>& pmsFieldKeys();
// The heading row among the first 10 and the rows below it; "pms_nohead" without one.
[[nodiscard]] Result<PMSTable> PMSParse(const std::vector<std::vector<std::string>>& rows);

struct Interval {
  int months = 0, days = 0;
  double hours = 0;
};
// An interval text read with the heading of its column deciding a bare number.
Interval parseInterval(std::string_view text, std::string_view heading);
// A number that may carry thousands groups ("8 000", "1,000").
std::optional<double> ivNum(std::string_view s);

struct PMSImportResult {
  int added = 0, updated = 0, machines = 0, skipped = 0, noInterval = 0;
  std::vector<std::string> names;
};
void to_json(Json& j, const PMSImportResult& r);

// Turns the rows into jobs: an existing job of the same identity key is updated, others are
// added; machines missing by name are made when `create`. With `replace` the jobs go first.
PMSImportResult PMSImport(MachBook& b, bool replace, bool create, const PMSTable& t);

// One machine's line of the monthly report.
struct HoursRow {
  std::string name, group;
  std::optional<double> start;
  std::string startD;
  std::optional<double> end;
  std::string endD;
  std::optional<double> run;
  std::string next;
};
BRINMAR_JSON(HoursRow, name, group, start, startD, end, endD, run, next)

// The first and last day of a "YYYY-MM" month; "bad_request" "month" for anything else.
[[nodiscard]] Result<std::pair<Time, Time>> reportMonth(std::string_view month);

// The report's tables as its writers take them.
struct hoursData {
  std::string Title;
  std::vector<std::string> Head;
  std::vector<std::vector<std::string>> Rows, Due, Done;
};

struct Profile;
// The documents of the report's tables, built from copies without the lock.
std::string hoursPDF(const hoursData& d, const Profile& p);
std::string hoursXLSX(hoursData d, const Profile& p);

// The functions below run with a.mu held.
[[nodiscard]] Result<std::vector<HoursRow>> hoursReport(App& a, std::string_view month);
[[nodiscard]] Result<hoursData> hoursReportData(App& a, std::string_view month);
[[nodiscard]] Result<std::string> HoursReportPDF(App& a, std::string_view month);
[[nodiscard]] Result<std::string> HoursReportXLSX(App& a, std::string_view month);

}  // namespace brinmar
