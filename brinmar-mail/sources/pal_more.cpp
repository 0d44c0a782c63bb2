// The PAL4 reads, the read cycle and its loop, and the copy into the registers.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <set>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/certs_crew.h"
#include "crew/crew.h"
#include "engine/engine.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/log.h"
#include "platform/names.h"
#include "platform/text.h"
#include "safety/rest.h"
#include "safety/safety.h"
#include "sources/pal.h"
#include "sources/sources.h"

namespace brinmar {
namespace {

// An empty list or map leaves no key, which keeps the saved record and the replies short.
template <typename T>
void putNonEmpty(Json& j, const char* k, const T& v) {
  if (!v.empty()) j[k] = v;
}

// Leaves the key out for an absent value, so that a real 0, such as a latitude on the equator,
// stays distinct from no value.
void putOpt(Json& j, const char* k, const std::optional<double>& v) {
  if (v) j[k] = *v;
}

// A whole number, cut toward zero; 0 without one.
int64_t whole(const std::optional<double>& v) {
  // The bound of 9e18 lies just under the largest 64-bit integer, about 9.22e18. Converting a
  // larger value or a NaN would be undefined behaviour.
  if (!v || !std::isfinite(*v) || std::fabs(*v) > 9e18) return 0;
  return static_cast<int64_t>(*v);
}

// "05-Mar-2025" of t in its own zone.
std::string dmy(const Time& t) {
  const Civil c = t.civil();
  char buf[32];
  std::snprintf(buf, sizeof buf, "%02d-%s-%04d", c.day, std::string(monthAbbr(c.month)).c_str(),
                c.year);
  return buf;
}

std::string hms(const Time& t) {
  const Civil c = t.civil();
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", c.hour, c.minute, c.second);
  return buf;
}

// Writes without an exponent, so a large number keeps the look of an identifier. The buffer holds
// the 309 digits of the largest double, and a failed conversion gives empty text.
std::string shortest(double v) {
  char buf[400];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  if (ec != std::errc{}) return {};
  return std::string(buf, p);
}

// Takes exactly ten characters. Callers with a longer time text cut it first.
bool validYMD(std::string_view s) {
  int y = 0, m = 0, d = 0;
  if (s.size() != 10 || s[4] != '-' || s[7] != '-' || !fixedDigits(s, 0, 4, y) ||
      !fixedDigits(s, 5, 2, m) || !fixedDigits(s, 8, 2, d))
    return false;
  if (m < 1 || m > 12 || d < 1) return false;
  static const int mdays[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (d > mdays[m - 1]) return false;
  // The table allows 29 days in February and this line takes them back outside leap years:
  // 2024-02-29 and 2000-02-29 pass, while 1900-02-29 fails, as 1900 divides by 100 but not by 400.
  return !(m == 2 && d == 29 && !((y % 4 == 0 && y % 100 != 0) || y % 400 == 0));
}

// A PAL4 time "YYYY-MM-DDTHH:MM:SS[.frac]" as UTC; none with anything else after it.
std::optional<Time> palUTC(std::string_view s) {
  int y, mo, d, h, mi, se;
  if (s.size() < 19 || s[10] != 'T' || s[13] != ':' || s[16] != ':' || !validYMD(s.substr(0, 10)) ||
      !fixedDigits(s, 0, 4, y) || !fixedDigits(s, 5, 2, mo) || !fixedDigits(s, 8, 2, d) ||
      !fixedDigits(s, 11, 2, h) || !fixedDigits(s, 14, 2, mi) || !fixedDigits(s, 17, 2, se))
    return std::nullopt;
  if (h > 23 || mi > 59 || se > 59) return std::nullopt;
  std::string_view rest = s.substr(19);
  int micro = 0;
  if (!rest.empty()) {
    // A zone suffix such as Z is refused along with a bare dot, so text in another form is never
    // read as UTC by mistake.
    if (rest[0] != '.' || rest.size() < 2) return std::nullopt;
    // Each digit is worth a tenth of the one before: .25 gives 200000 + 50000 = 250000
    // microseconds. After six digits the scale reaches 0 and further digits add nothing, though
    // they must still be digits.
    int scale = 100000;
    for (char c : rest.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      micro += (c - '0') * scale;
      scale /= 10;
    }
  }
  return Time::fromCivil(y, mo, d, h, mi, se, micro);
}

// ETA and its kind: "2025-03-05T14:30:00" as "2025-03-05 14:30"; the zero date as "".
std::string legTime(const std::string& s) {
  // Text that does not have the expected shape is handed on unchanged rather than lost.
  if (s.size() < 16 || s[10] != 'T') return s;
  if (s.starts_with("0001")) return {};
  return s.substr(0, 10) + " " + s.substr(11, 5);
}

}  // namespace

// ---- records as JSON ----

void to_json(Json& j, const PALJob& v) {
  // The key names here and in from_json below must stay in step. They are also the format of
  // pal_data.json, so a renamed key would no longer find the values saved earlier. The same holds
  // for each record pair that follows.
  j = jobject(11);
  j["id"] = v.id;
  j["no"] = v.no;
  j["equip"] = v.equip;
  putText(j, "code", v.code);
  j["title"] = v.title;
  putText(j, "status", v.status);
  putText(j, "priority", v.priority);
  putText(j, "freq", v.freq);
  putText(j, "due", v.due);
  putText(j, "last", v.last);
  putText(j, "state", v.state);
}
void from_json(const Json& j, PALJob& v) {
  jread(j, "id", v.id);
  jread(j, "no", v.no);
  jread(j, "equip", v.equip);
  jread(j, "code", v.code);
  jread(j, "title", v.title);
  jread(j, "status", v.status);
  jread(j, "priority", v.priority);
  jread(j, "freq", v.freq);
  jread(j, "due", v.due);
  jread(j, "last", v.last);
  jread(j, "state", v.state);
}

void to_json(Json& j, const PALDefect& v) {
  j = jobject(11);
  j["no"] = v.no;
  j["title"] = v.title;
  putText(j, "equip", v.equip);
  putText(j, "code", v.code);
  putText(j, "section", v.section);
  putText(j, "status", v.status);
  putText(j, "priority", v.priority);
  putText(j, "issued", v.issued);
  putText(j, "due", v.due);
  putText(j, "rank", v.rank);
  putText(j, "desc", v.desc);
}
void from_json(const Json& j, PALDefect& v) {
  jread(j, "no", v.no);
  jread(j, "title", v.title);
  jread(j, "equip", v.equip);
  jread(j, "code", v.code);
  jread(j, "section", v.section);
  jread(j, "status", v.status);
  jread(j, "priority", v.priority);
  jread(j, "issued", v.issued);
  jread(j, "due", v.due);
  jread(j, "rank", v.rank);
  jread(j, "desc", v.desc);
}

void to_json(Json& j, const PALCounter& v) {
  j = jobject(4);
  j["equip"] = v.equip;
  putText(j, "code", v.code);
  j["hours"] = v.hours;
  putText(j, "date", v.date);
}
void from_json(const Json& j, PALCounter& v) {
  jread(j, "equip", v.equip);
  jread(j, "code", v.code);
  jread(j, "hours", v.hours);
  jread(j, "date", v.date);
}

void to_json(Json& j, const PALCrew& v) {
  j = jobject(13);
  // An id of 0 stands for none, which is also how readRest takes it when it skips such people.
  if (v.empId) j["empId"] = v.empId;
  if (v.tourId) j["tourId"] = v.tourId;
  j["family"] = v.family;
  j["given"] = v.given;
  putText(j, "rank", v.rank);
  putText(j, "nat", v.nat);
  putText(j, "dob", v.dob);
  putText(j, "passport", v.passport);
  putText(j, "passExp", v.passExp);
  putText(j, "seamanBook", v.seamanBook);
  putText(j, "sbExp", v.sbExp);
  putText(j, "signOn", v.signOn);
  putText(j, "relief", v.relief);
}
void from_json(const Json& j, PALCrew& v) {
  jread(j, "empId", v.empId);
  jread(j, "tourId", v.tourId);
  jread(j, "family", v.family);
  jread(j, "given", v.given);
  jread(j, "rank", v.rank);
  jread(j, "nat", v.nat);
  jread(j, "dob", v.dob);
  jread(j, "passport", v.passport);
  jread(j, "passExp", v.passExp);
  jread(j, "seamanBook", v.seamanBook);
  jread(j, "sbExp", v.sbExp);
  jread(j, "signOn", v.signOn);
  jread(j, "relief", v.relief);
}

void to_json(Json& j, const PALCert& v) {
  j = jobject(5);
  j["name"] = v.name;
  putText(j, "type", v.type);
  putText(j, "term", v.term);
  putText(j, "issued", v.issued);
  putText(j, "expires", v.expires);
}
void from_json(const Json& j, PALCert& v) {
  jread(j, "name", v.name);
  jread(j, "type", v.type);
  jread(j, "term", v.term);
  jread(j, "issued", v.issued);
  jread(j, "expires", v.expires);
}

void to_json(Json& j, const PALFuel& v) {
  j = Json{{"grade", v.grade}, {"rob", v.rob}, {"cons", v.cons}};
}
void from_json(const Json& j, PALFuel& v) {
  jread(j, "grade", v.grade);
  jread(j, "rob", v.rob);
  jread(j, "cons", v.cons);
}

void to_json(Json& j, const PALVoyage& v) {
  j = jobject(14);
  putText(j, "leg", v.leg);
  putText(j, "port", v.port);
  putText(j, "eta", v.eta);
  putText(j, "etb", v.etb);
  putText(j, "ets", v.ets);
  putText(j, "logNo", v.logNo);
  putText(j, "logType", v.logType);
  // Written even when no log time was read. palPosRec tests for the zero time before it uses the
  // position.
  j["logUtc"] = v.logUtc;
  putOpt(j, "lat", v.lat);
  putOpt(j, "lon", v.lon);
  putOpt(j, "dist", v.dist);
  putOpt(j, "speed", v.speed);
  putOpt(j, "daysTo", v.daysTo);
  putNonEmpty(j, "fuel", v.fuel);
}
void from_json(const Json& j, PALVoyage& v) {
  jread(j, "leg", v.leg);
  jread(j, "port", v.port);
  jread(j, "eta", v.eta);
  jread(j, "etb", v.etb);
  jread(j, "ets", v.ets);
  jread(j, "logNo", v.logNo);
  jread(j, "logType", v.logType);
  jread(j, "logUtc", v.logUtc);
  jread(j, "lat", v.lat);
  jread(j, "lon", v.lon);
  jread(j, "dist", v.dist);
  jread(j, "speed", v.speed);
  jread(j, "daysTo", v.daysTo);
  jread(j, "fuel", v.fuel);
}

void to_json(Json& j, const PALData& v) {
  j = jobject(10);
  j["at"] = v.at;
  putText(j, "vessel", v.vessel);
  j["jobs"] = v.jobs;
  j["defects"] = v.defects;
  j["counters"] = v.counters;
  j["crew"] = v.crew;
  j["certs"] = v.certs;
  putNonEmpty(j, "rest", v.rest);
  if (v.voyage) j["voyage"] = *v.voyage;
  putNonEmpty(j, "errs", v.errs);
}
void from_json(const Json& j, PALData& v) {
  jread(j, "at", v.at);
  jread(j, "vessel", v.vessel);
  jread(j, "jobs", v.jobs);
  jread(j, "defects", v.defects);
  jread(j, "counters", v.counters);
  jread(j, "crew", v.crew);
  jread(j, "certs", v.certs);
  jread(j, "rest", v.rest);
  jread(j, "voyage", v.voyage);
  jread(j, "errs", v.errs);
}

void to_json(Json& j, const PALApplied& v) {
  j = jobject(5);
  j["added"] = v.added;
  j["updated"] = v.updated;
  j["same"] = v.same;
  // Present only when a merge really took people out, which needs the drop option of applyPALCrew.
  if (v.removed) j["removed"] = v.removed;
  putNonEmpty(j, "skipped", v.skipped);
}

// ---- the lenient row reader ----

std::string palRow::s(std::initializer_list<std::string_view> names) const {
  // Tries the names in order and takes the first that gives text after squeezing, so a blank field
  // falls through to its alternative. Booleans and nulls count as absent. An object or array comes
  // back as its JSON text.
  for (std::string_view name : names) {
    auto it = j.find(std::string(name));
    if (it == j.end() || it->is_null() || it->is_boolean()) continue;
    std::string v;
    if (it->is_string()) {
      v = it->get<std::string>();
    } else if (it->is_number()) {
      v = shortest(it->get<double>());
      // Whole numbers are written from the integer itself, because a double holds them exactly
      // only up to 2^53 and a long id could change its last digits.
      if (it->is_number_integer()) v = it->dump();
    } else {
      v = it->dump();
    }
    v = palSqueeze(v);
    if (!v.empty()) return v;
  }
  return {};
}

// Accepts a number or a text that is a number from end to end once trimmed: "12.5" reads, while
// "12,5", "12 kn" and empty text give none. from_chars does not depend on the locale.
std::optional<double> palRow::n(std::string_view name) const {
  auto it = j.find(std::string(name));
  if (it == j.end()) return std::nullopt;
  if (it->is_number()) return it->get<double>();
  if (!it->is_string()) return std::nullopt;
  const std::string_view t = trimSpace(it->get_ref<const std::string&>());
  double v = 0;
  auto [p, ec] = std::from_chars(t.data(), t.data() + t.size(), v);
  if (t.empty() || ec != std::errc{} || p != t.data() + t.size() || !std::isfinite(v))
    return std::nullopt;
  return v;
}

std::string palRow::d(std::initializer_list<std::string_view> names) const {
  const std::string v = s(names);
  // A date with a time behind it is cut to its first ten characters. Years before 1901 are
  // placeholders and become empty: "0001-01-01T00:00:00" gives no date. Other forms go to
  // normDate.
  if (v.size() >= 10 && validYMD(std::string_view(v).substr(0, 10))) {
    int y = 0;
    fixedDigits(v, 0, 4, y);
    return y >= 1901 ? v.substr(0, 10) : std::string();
  }
  return normDate(v);
}

Result<std::vector<palRow>> palRows(const Json& raw) {
  std::vector<palRow> out;
  // No content counts as an empty list and not as an error.
  if (raw.is_null()) return out;
  if (raw.is_array()) {
    // In a bare array a single element that is not an object fails the whole answer, while the
    // wrapped lists below only pass over such elements.
    for (const Json& e : raw) {
      if (!e.is_object()) return fail("pal_api", "not a list of objects");
      out.push_back(palRow{e});
    }
    return out;
  }
  if (raw.is_object()) {
    // The wrapper's keys are matched without regard to case, and the first non-null one of each
    // name is used. The pointers refer into raw, which stays unchanged here. If both lists exist,
    // the rows of data come before those of items.
    const Json* lists[2] = {nullptr, nullptr};
    for (const auto& [k, v] : raw.items()) {
      const std::string lk = asciiLower(k);
      if (lk == "data" && !lists[0] && !v.is_null()) lists[0] = &v;
      if (lk == "items" && !lists[1] && !v.is_null()) lists[1] = &v;
    }
    if (lists[0] || lists[1]) {
      for (const Json* l : lists) {
        if (!l) continue;
        if (!l->is_array()) return fail("pal_api", "not a list of objects");
        for (const Json& e : *l)
          if (e.is_object()) out.push_back(palRow{e});
      }
      return out;
    }
  }
  return fail("pal_api", "not a list of objects");
}

std::pair<std::string, std::string> palSplitName(std::string_view text) {
  const std::string t(trimSpace(text));
  const size_t comma = t.find(',');
  // A comma separates family from given names. One at the very start does not count, since the
  // family name would be empty.
  if (comma != std::string::npos && comma > 0)
    return {std::string(trimSpace(std::string_view(t).substr(0, comma))),
            std::string(trimSpace(std::string_view(t).substr(comma + 1)))};
  // Without a comma the first word is the family name and the remainder the given names: "Family
  // Given Second" becomes "Family" and "Given Second". A single word leaves the given name empty.
  const std::string sq = palSqueeze(t);
  const size_t sp = sq.find(' ');
  if (sp == std::string::npos) return {t, ""};
  return {sq.substr(0, sp), sq.substr(sp + 1)};
}

// Brings a day of 24, 48 or 96 marks to 48 half-hour cells. An hourly mark fills two cells, so
// index 5 sets 10 and 11. Of two quarter-hour marks either is enough, so index 5 of 96 sets cell
// 2. Characters other than '1' read as '0', and another length gives none.
std::optional<std::string> palCells(std::string_view s) {
  if (s.size() != 24 && s.size() != 48 && s.size() != 96) return std::nullopt;
  std::string cells(48, '0');
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '1') continue;
    if (s.size() == 24) {
      cells[2 * i] = cells[2 * i + 1] = '1';
    } else if (s.size() == 48) {
      cells[i] = '1';
    } else {
      cells[i / 2] = '1';
    }
  }
  return cells;
}

double palPos(std::string_view dir, double deg, double min) {
  // Minutes are added before the sign is applied: 33 degrees 30 minutes S is -33.5, where adding
  // them afterwards would give -32.5. An unknown direction leaves the value positive.
  const double v = deg + min / 60;
  std::string d = asciiLower(trimSpace(dir));
  return d == "s" || d == "w" ? -v : v;
}

// ---- the reads ----

Result<std::vector<PALJob>> palSvc::readJobs(const Time& today) {
  // Asks for jobs due from two years back to 31 days ahead, page by page, and turns the distinct
  // rows into records ordered by due date.
  const Civil c = today.civil();
  const std::string from =
      dmy(Time::fromCivil(c.year - 2, c.month, c.day, 0, 0, 0, 0, today.offsetMin)) + " 00:00:00";
  const std::string to = dmy(today.add(std::chrono::days(31))) + " 00:00:00";
  Json body = jobject(42);
  body["fromDate"] = from;
  body["toDate"] = to;
  body["skip"] = 0;
  // This page size belongs with the step of skip in the loop and the test for a short page. Change
  // all three together.
  body["take"] = 500;
  body["rdoJobType"] = "all";
  body["applyHorizon"] = "Y";
  for (const char* k : {"jobDueCheck", "includeRHrs", "includeOverDueJob", "showOverDueJobTab",
                        "molAllJobPermission", "postponedJob", "e0Alarm", "showNotApprovedJobsTab",
                        "cumulativeWoFlag"})
    body[k] = "N";
  body["showMyJobs"] = false;
  for (const char* k :
       {"jobDue", "jobDueIn", "incidentid", "alternateRankId", "surveyReferenceId", "roundJobsId"})
    body[k] = 0;
  for (const char* k :
       {"roundJobs", "incidentno", "riskAssessment", "criticalToSafety", "workPermit",
        "equipmentCode", "frequencyValue", "jobTitle", "equipCritical", "classReference", "fromDA",
        "untriggeredJob", "operationalCriticalId"})
    body[k] = "";
  for (const char* k : {"selectedDisciplineOptions", "filters1", "dir", "gridField",
                        "safetySubGroupList", "hidetogglebtn", "isEnvCritical"})
    body[k] = nullptr;

  std::vector<palRow> rows;
  std::set<std::string> seen;
  // Twelve pages bound the read at 6000 rows, even if the server keeps sending full ones.
  for (int page = 0; page < 12; ++page) {
    body["skip"] = page * 500;
    auto r = call("POST", "Maintenance/DueJobsTabular/DoDmlDueJobsTabular", body);
    // A failure after the first page keeps what has been read so far. On the first page it leads
    // to the second endpoint below, which takes only the two dates and is read in one go.
    if (!r && page > 0) break;
    if (!r) {
      auto fb = call("POST", "Maintenance/plannedJobsTabular/GetAllDueJobs",
                     Json{{"fromDate", from}, {"toDate", to}});
      if (!fb) return std::unexpected(fb.error());
      auto fr = palRows(*fb);
      if (!fr) return std::unexpected(fr.error());
      rows = std::move(*fr);
      break;
    }
    auto pr = palRows(*r);
    if (!pr) return std::unexpected(pr.error());
    int fresh = 0;
    // The first id present in a row identifies it, so jobs that show up on two pages are taken
    // once.
    for (palRow& row : *pr)
      if (seen.insert(row.s({"jobOrderId", "id", "jobOrderNo"})).second) {
        rows.push_back(std::move(row));
        ++fresh;
      }
    // Ends on a short page, or on one that brought nothing new, which is what a server that
    // ignores skip would send. Moving rows out above does not change the size of the list.
    if (pr->size() < 500 || fresh == 0) break;
  }
  std::vector<PALJob> jobs;
  jobs.reserve(rows.size());
  for (const palRow& r : rows) {
    PALJob j{.id = whole(r.n("jobOrderId")),
             .no = r.s({"jobOrderNo"}),
             .equip = r.s({"equipmentName"}),
             .code = r.s({"equipmentCode"}),
             .title = r.s({"jobTitle"}),
             .status = r.s({"jobStatus", "jobStatusCode"}),
             .priority = r.s({"priority"}),
             .due = r.d({"nextDueDate", "start"}),
             .last = r.d({"lastDoneDate"}),
             .state = r.s({"dueStatus"})};
    const std::string iv = r.s({"interval"}), fq = r.s({"frequency"});
    // An interval of 3 with the frequency "Months" gives "3 Months". Without an interval the
    // frequency stands alone, and without a frequency the result is empty, as a bare number would
    // say nothing.
    j.freq = !iv.empty() && !fq.empty() ? iv + " " + fq : fq;
    jobs.push_back(std::move(j));
  }
  // Dates in year-month-day order compare correctly as text. Empty text sorts lowest, so jobs
  // without a due date come first, and jobs due on the same day keep the server's order.
  std::stable_sort(jobs.begin(), jobs.end(),
                   [](const PALJob& a, const PALJob& b) { return a.due < b.due; });
  return jobs;
}

// The vessel is taken from the claims of the current access token, with "0" when the token does
// not name one.
std::string palSvc::vesselObj() {
  auto claims = jwtClaims(accessTok());
  auto it = claims.find("vessel_object_id");
  return it == claims.end() ? "0" : it->second;
}

Result<std::vector<PALDefect>> palSvc::readDefects() {
  auto r = call("GET",
                "Maintenance/DefectList/GetUnPlanChildProd?pSectionId=0&pVesselObjectId=" +
                    queryEscape(vesselObj()) +
                    "&equipmentCode=&safetyStatusId=0&jobStatusId=0&jobStartDate=&jobEndDate=",
                std::nullopt);
  if (!r) return std::unexpected(r.error());
  auto rows = palRows(*r);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PALDefect> out;
  for (const palRow& w : *rows)
    out.push_back(PALDefect{.no = w.s({"jobOrderCode"}),
                            .title = w.s({"title"}),
                            .equip = w.s({"equipName"}),
                            .code = w.s({"equipCode"}),
                            .section = w.s({"sectionName"}),
                            .status = w.s({"statusName", "statusCode"}),
                            .priority = w.s({"priorityName"}),
                            .issued = w.d({"issueDate"}),
                            .due = w.d({"dueDate"}),
                            .rank = w.s({"rank"}),
                            .desc = w.s({"jobDescription"})});
  return out;
}

Result<std::vector<PALCounter>> palSvc::readCounters() {
  auto r =
      call("GET", "Maintenance/RunningHourProd/GetRunningHourData?autoManual=false", std::nullopt);
  if (!r) return std::unexpected(r.error());
  auto rows = palRows(*r);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PALCounter> out;
  for (const palRow& w : *rows) {
    // The present reading is preferred and the counter reading stands in for it. Rows with
    // neither, or without an equipment name, are dropped, because the copy into the machinery
    // register matches on the name.
    auto h = w.n("presentReading");
    if (!h) h = w.n("counterReading");
    const std::string equip = w.s({"equipName"});
    if (!h || equip.empty()) continue;
    out.push_back(PALCounter{
        .equip = equip, .code = w.s({"code"}), .hours = *h, .date = w.d({"readingDate"})});
  }
  return out;
}

Result<std::vector<PALCrew>> palSvc::readCrew(const Time& today) {
  const Civil c = today.civil();
  const std::string from =
      dmy(Time::fromCivil(c.year, c.month - 9, c.day, 0, 0, 0, 0, today.offsetMin));
  const std::vector<std::pair<std::string, std::string>> q = {
      {"pFromDate", from},         {"pShowTravelDate", "false"}, {"pSortBy", "N"},
      {"pToDate", dmy(today)},     {"pViewType", "LIST"},        {"pfromDashPageName", ""},
      {"pisHighlightExp", "true"}, {"potherOption", ""},         {"pshowActual", "false"},
      {"pshowExp", "true"},        {"pshowFullName", "false"},   {"pshowListforperiod", "false"},
      {"pshowPay", "false"},       {"pshowSupernumary", "true"}, {"pshowplan", "false"}};
  std::string qs;
  for (const auto& [k, v] : q)
    qs += (qs.empty() ? "" : "&") + queryEscape(k) + "=" + queryEscape(v);
  auto r = call("GET", "Crewing/Crewlist/GetCrewlist?" + qs, std::nullopt);
  if (!r) return std::unexpected(r.error());
  auto rows = palRows(*r);
  if (!rows) return std::unexpected(rows.error());
  const std::string t0 = formatDate(today);
  std::vector<PALCrew> out;
  for (const palRow& w : *rows) {
    const std::string rt = w.s({"recordType"});
    // A row without a record type is still taken as a person. Only one with a type other than EMP
    // is skipped.
    if (!rt.empty() && rt != "EMP") continue;
    const std::string off = w.d({"signOffDate"});
    // Someone who signs off today or earlier is no longer aboard, while a later sign-off date
    // keeps the person in the list. Both sides are dates as text, so the comparison follows the
    // calendar.
    if (!off.empty() && off <= t0) continue;
    auto [family, given] = palSplitName(w.s({"empName", "fullName", "name"}));
    // Without a family name there would be nothing to match the crew list on.
    if (family.empty()) continue;
    out.push_back(PALCrew{.empId = whole(w.n("empId")),
                          .tourId = whole(w.n("tourId")),
                          .family = family,
                          .given = given,
                          .rank = w.s({"rankName"}),
                          .nat = w.s({"nationality"}),
                          .dob = w.d({"dob"}),
                          .passport = w.s({"passportNo", "_DocNo"}),
                          .passExp = w.d({"_validUntil"}),
                          .seamanBook = w.s({"seamenBookNo", "seamen_DocNo"}),
                          .sbExp = w.d({"seamen_validUntil"}),
                          .signOn = w.d({"signOnDate"}),
                          .relief = w.d({"reliefDate"})});
  }
  return out;
}

Result<std::vector<PALCert>> palSvc::readCerts() {
  auto r = call("GET",
                "Certification/CertificateDetails/GetCertificateDetailsData?pShowUnassignedItems="
                "false&pShowFavourite=false&pRelatedSurveyFeature=false",
                std::nullopt);
  if (!r) return std::unexpected(r.error());
  auto rows = palRows(*r);
  if (!rows) return std::unexpected(rows.error());
  std::vector<PALCert> out;
  for (const palRow& w : *rows) {
    const std::string name = w.s({"certificateName"});
    if (name.empty()) continue;
    // Only an explicit false removes a certificate. An absent field, or one that is not a boolean,
    // keeps it.
    if (auto a = w.j.find("active"); a != w.j.end() && a->is_boolean() && !a->get<bool>()) continue;
    PALCert c{.name = name,
              .type = w.s({"type"}),
              .term = w.s({"termType"}),
              .issued = w.d({"issuedDate"}),
              .expires = w.d({"dueDate"})};
    // An extension counts only when it moves the expiry later. An empty expiry sorts before any
    // date, so an extension alone also supplies one.
    if (const std::string ext = w.d({"extensionDate"}); !ext.empty() && ext > c.expires)
      c.expires = ext;
    if (c.issued.empty() && c.expires.empty()) continue;
    // The same name in any letter case with the same issue date is one certificate, and the first
    // row wins. A renewal has another issue date and stays as a row of its own.
    const std::string key = asciiLower(name);
    if (std::any_of(out.begin(), out.end(), [&](const PALCert& o) {
          return asciiLower(o.name) == key && o.issued == c.issued;
        }))
      continue;
    out.push_back(std::move(c));
  }
  return out;
}

Result<PALRest> palSvc::readRest(const std::vector<PALCrew>& crew, const Time& today) {
  // Makes two requests for each person with an id, one for the current month and one for the month
  // before, and gathers the days under the person's name. Single failures are tolerated and
  // counted.
  const Civil c = today.civil();
  // The first of the previous month at noon. In January the month passed is 0, which again leaves
  // the roll into the old year to Time::fromCivil.
  const Time prev = Time::fromCivil(c.year, c.month - 1, 1, 12, 0, 0);
  const std::string months[2] = {dmy(today) + " " + hms(today), dmy(prev) + " " + hms(prev)};
  const std::string t0 = formatDate(today);
  PALRest out;
  int failed = 0;
  std::optional<BErr> first;
  for (const PALCrew& p : crew) {
    if (p.empId <= 0) continue;
    std::string key(trimSpace(p.family + " " + p.given));
    // Only the letters a to z are raised, so the bytes of accented UTF-8 letters stay intact.
    for (char& ch : key)
      if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    for (const std::string& m : months) {
      auto r = call("POST", "SeaRoster/MonthlyPlanLog/GetAllSchedules",
                    Json{{"currentDateMnth", m},
                         {"empId", p.empId},
                         {"parentTourId", p.tourId},
                         {"RstrPln", "INACTIVE"}});
      if (!r) {
        if (!first) first = r.error();
        ++failed;
        continue;
      }
      auto rows = palRows(*r);
      if (!rows) continue;
      for (const palRow& w : *rows) {
        auto id = w.n("id");
        if (!id || *id <= 0) continue;
        const std::string date = w.d({"scheduleDate"});
        auto cells = palCells(w.s({"schedule"}));
        // Days after today are plans and not rest already taken, so they are left out along with
        // rows whose date or schedule cannot be read.
        if (date.empty() || !cells || date > t0) continue;
        out[key][date] = *cells;
      }
    }
  }
  // An error is returned only when nothing at all was read. Otherwise the partial result stands,
  // and the log tells how many requests failed.
  if (out.empty() && first) return std::unexpected(*first);
  if (failed) logf("pal: hours of rest: {} request(s) failed", failed);
  return out;
}

Result<std::optional<PALVoyage>> palSvc::readVoyage(const Time& today) {
  // Follows a chain of requests: the current leg, its details, the list of its logs, then the data
  // of the newest log. Only the first must succeed. A failure later on returns what is known by
  // then.
  auto first = call("GET", "Voyage/LogBookVMRC/GetVoyageDetails?pData=", std::nullopt);
  if (!first) return std::unexpected(first.error());
  if (!first->is_object()) return fail("pal_api", "voyage");
  const std::string leg = palRow{*first}.s({"voyageLegId"});
  // A ship without a current leg is a valid answer: success with no voyage, not an error.
  if (leg.empty() || leg == "0") return std::optional<PALVoyage>{};
  const std::string legQ = queryEscape(leg);
  PALVoyage v;
  if (auto d = call("GET", "Voyage/LogBook/GetcurLegDetails?legId=" + legQ, std::nullopt);
      d && d->is_object()) {
    const palRow w{*d};
    v.leg = w.s({"legNumber"});
    v.port = w.s({"portname", "portName"});
    v.eta = legTime(w.s({"eta"}));
    v.etb = legTime(w.s({"etb"}));
    v.ets = legTime(w.s({"ets"}));
  }
  // The log list is asked for with the current time in the form a browser prints a date, always in
  // UTC to agree with the fixed GMT+0000 text.
  const Time u = today.toUTC();
  const Civil c = u.civil();
  static const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  char when[96];
  std::snprintf(when, sizeof when, "%s %s %02d %04d %s GMT+0000 (Coordinated Universal Time)",
                kDays[c.weekday % 7], std::string(monthAbbr(c.month)).c_str(), c.day, c.year,
                hms(u).c_str());
  auto logs = call("GET",
                   "Voyage/LogBookVMRC/GetLogInitialDataVmrc?legid=" + legQ +
                       "&eventcode=&logdate=" + queryEscape(when),
                   std::nullopt);
  std::vector<palRow> list;
  if (logs && logs->is_object())
    if (auto it = logs->find("currentLegLogsList"); it != logs->end() && it->is_array())
      for (const Json& e : *it)
        if (e.is_object()) list.push_back(palRow{e});
  if (list.empty()) return std::optional<PALVoyage>(std::move(v));
  // The newest log must end up last, and dateLocal is compared as text. With equal times the one
  // listed later by the server is used.
  std::stable_sort(list.begin(), list.end(), [](const palRow& a, const palRow& b) {
    return a.s({"dateLocal"}) < b.s({"dateLocal"});
  });
  const palRow& last = list.back();
  v.logNo = last.s({"logNumber"});
  v.logType = last.s({"logType", "logTypeCode"});
  auto data = call("GET",
                   "Voyage/LogBookVMRC/getVMRCLogbookData?appType=VMRC&legId=" + legQ +
                       "&logBookId=" + queryEscape(last.s({"logId"})),
                   std::nullopt);
  if (!data || !data->is_object()) return std::optional<PALVoyage>(std::move(v));
  const palRow w{*data};
  // An unreadable time leaves logUtc zero. The position may still be shown, but palPosRec will not
  // offer it to the position log.
  if (auto t = palUTC(w.s({"dateUTC"}))) v.logUtc = *t;
  auto latD = w.n("latitudeDegree"), lonD = w.n("longitudeDegree");
  if (latD && lonD) {
    const double lat =
        palPos(w.s({"latitudeDirection"}), *latD, w.n("latitudeMinutes").value_or(0));
    const double lon =
        palPos(w.s({"longitudeDirection"}), *lonD, w.n("longitudeMinutes").value_or(0));
    // Exactly 0, 0 is what an unfilled form gives, so it is refused together with values off the
    // globe.
    if (std::fabs(lat) <= 90 && std::fabs(lon) <= 180 && !(lat == 0 && lon == 0)) {
      // Five decimals of a degree are about one metre.
      v.lat = engRound(5, lat);
      v.lon = engRound(5, lon);
    }
  }
  // Both lists go into one map by symbol, so a symbol found in both takes its value from the time
  // list, which is read second.
  std::map<std::string, double> params;
  for (const char* member : {"positionDistData", "positionTimeData"})
    if (auto it = w.j.find(member); it != w.j.end() && it->is_array())
      for (const Json& e : *it) {
        if (!e.is_object()) continue;
        const palRow p{e};
        if (auto val = p.n("paramValue")) params[p.s({"symbol"})] = *val;
      }
  // Looks up a symbol and rounds it. An absent symbol or a result that is not finite gives no
  // value instead of a zero.
  auto param = [&](const char* name, int places) -> std::optional<double> {
    auto it = params.find(name);
    if (it == params.end()) return std::nullopt;
    const double r = engRound(places, it->second);
    return std::isfinite(r) ? std::optional<double>(r) : std::nullopt;
  };
  v.dist = param("DOG_dCnt", 1);
  v.speed = param("SOGcal_avg", 1);
  v.daysTo = param("HrTEOSP", 2);
  if (auto it = w.j.find("fuelSplitUp"); it != w.j.end() && it->is_array())
    for (const Json& e : *it) {
      if (!e.is_object()) continue;
      const palRow f{e};
      const std::string grade = f.s({"gradermk", "gradename"});
      if (grade.empty()) continue;
      // Several rows can share a grade. Their consumption is added up, so 1.2 and 0.35 give 1.55,
      // while the remaining quantity is taken from the last row that has one.
      auto g = std::find_if(v.fuel.begin(), v.fuel.end(),
                            [&](const PALFuel& x) { return x.grade == grade; });
      if (g == v.fuel.end()) g = v.fuel.insert(v.fuel.end(), PALFuel{.grade = grade});
      if (auto rob = f.n("robvalue")) g->rob = engRound(2, *rob);
      if (auto cons = f.n("calculatedMassCons")) g->cons = engRound(3, g->cons + *cons);
    }
  return std::optional<PALVoyage>(std::move(v));
}

// ---- the read cycle ----

palSvc::SyncOut palSvc::Sync() {
  // Held for the whole read, so two reads never overlap. The data mutex mu is taken only for short
  // moments, which lets others look at the last data while the requests run.
  std::lock_guard sync(syncMu);
  if (auto st = direct(); !st) return {std::nullopt, st};
  // A token is obtained before the syncing flag goes up. If that fails, the error is recorded and
  // the data stays as it was.
  if (auto b = bearer(false); !b) {
    setErr(b.error());
    return {std::nullopt, std::unexpected(b.error())};
  }
  {
    std::lock_guard lock(mu);
    syncing = true;
  }
  // Lowers the flag on every way out. It locks mu itself, which works because the blocks below
  // that hold mu end, and release it, before this object is destroyed.
  struct Done {
    palSvc* s;
    ~Done() {
      std::lock_guard lock(s->mu);
      s->syncing = false;
    }
  } done{this};

  const Time today = now();
  PALData d{.at = today};
  auto claims = jwtClaims(accessTok());
  if (auto it = claims.find("vessel_name"); it != claims.end()) d.vessel = it->second;
  // A failed part is recorded by name and the read goes on. The names used here are the ones the
  // block below looks for when it brings old data back, so both places must agree.
  auto note = [&](const char* part, const BErr& e) {
    d.errs[part] = errText(e);
    logf("pal: {}: {}", part, errText(e));
  };
  if (auto r = readJobs(today))
    d.jobs = std::move(*r);
  else
    note("jobs", r.error());
  if (auto r = readDefects())
    d.defects = std::move(*r);
  else
    note("defects", r.error());
  if (auto r = readCounters())
    d.counters = std::move(*r);
  else
    note("counters", r.error());
  if (auto r = readCrew(today))
    d.crew = std::move(*r);
  else
    note("crew", r.error());
  if (auto r = readCerts())
    d.certs = std::move(*r);
  else
    note("certs", r.error());
  // Has to follow readCrew, as the requests are made for each person in d.crew.
  if (auto r = readRest(d.crew, today))
    d.rest = std::move(*r);
  else
    note("rest", r.error());
  if (auto r = readVoyage(today))
    d.voyage = std::move(*r);
  else
    note("voyage", r.error());

  {
    std::lock_guard lock(mu);
    // With at least five of the seven parts failed and no jobs, crew or certificates, the old data
    // is kept whole and returned together with an error. Without earlier data even such a thin
    // read is stored.
    if (d.errs.size() >= 5 && d.jobs.empty() && d.crew.empty() && d.certs.empty() && data) {
      err = "pal_api";
      auto j = d.errs.find("jobs");
      return {data, fail("pal_api", j == d.errs.end() ? "" : j->second)};
    }
    // Each failed part takes its previous content, so one bad request does not empty a list that
    // was there. Its entry in errs remains and marks the part as not fresh.
    if (data) {
      for (const auto& [part, text] : d.errs) {
        if (part == "jobs")
          d.jobs = data->jobs;
        else if (part == "defects")
          d.defects = data->defects;
        else if (part == "counters")
          d.counters = data->counters;
        else if (part == "crew")
          d.crew = data->crew;
        else if (part == "certs")
          d.certs = data->certs;
        else if (part == "rest")
          d.rest = data->rest;
        else if (part == "voyage")
          d.voyage = data->voyage;
      }
    }
    data = d;
    err.clear();
  }
  // Written after mu is released, so a slow disk holds up no reader. If the save fails the new
  // data still serves from memory and the failure is logged.
  if (auto st = saveJSON("pal_data.json", d); !st)
    logf("save pal_data.json: {}", errText(st.error()));
  logf("pal: read {} jobs, {} defects, {} counters, {} crew, {} certificates, rest of {} people",
       d.jobs.size(), d.defects.size(), d.counters.size(), d.crew.size(), d.certs.size(),
       d.rest.size());
  // Runs with syncMu still held and mu free, so a slow callback delays the next read but does not
  // block access to the data.
  if (onSync) onSync(d);
  return {std::move(d), {}};
}

bool palSvc::readDue() {
  std::lock_guard lock(mu);
  // Automatic reads need the direct system chosen, the option switched on and a stored refresh
  // token, since nobody is there to sign in.
  if (cfg.system != "pal4" || !cfg.autoRead || cfg.refresh.empty()) return false;
  // Twelve waits of 30 minutes make 360, so a limit of 359 lets the twelfth wake-up read even if
  // the clocks differ by some seconds. Without any data a read is due at once.
  return !data || sysNow().sub(data->at) >= std::chrono::minutes(359);
}

void palSvc::loop() {
  // The first check comes two minutes after the start, later ones every half hour, as set at the
  // end of the loop.
  auto next = std::chrono::milliseconds(std::chrono::seconds(120));
  for (;;) {
    // A wait function, when set, replaces the timed wait, and its false ends the loop. Otherwise
    // wait_for returns whether stopped was set, so running into the timeout means go on.
    const bool go = wait ? wait(next) : [&] {
      std::unique_lock lock(stopMu);
      return !stopCv.wait_for(lock, next, [&] { return stopped; });
    }();
    if (!go) return;
    if (readDue())
      if (auto r = Sync(); !r.st) logf("pal auto: {}", errText(r.st.error()));
    next = std::chrono::minutes(30);
  }
}

void palSvc::start() {
  std::lock_guard lock(stopMu);
  // A second start while the thread exists does nothing, so there is never more than one loop.
  if (loopThread.joinable()) return;
  stopped = false;
  loopThread = std::thread([this] { loop(); });
}

void palSvc::stop() {
  {
    // The flag is set under stopMu so that the loop cannot miss it between testing it and going to
    // sleep. The lock is released before the join, because the loop needs it to wake. A read in
    // progress is finished first.
    std::lock_guard lock(stopMu);
    stopped = true;
  }
  stopCv.notify_all();
  if (loopThread.joinable()) loopThread.join();
}

// ---- the copy into the registers ----

std::string palNameKey(std::string_view text) {
  // The common form in which names are compared: "LOAD-LINE" and "Load Line" both become "load
  // line". It is used for people and certificates, always on both sides of the comparison.
  std::string t(text);
  for (char& c : t)
    if (c == ',' || c == '.' || c == '-') c = ' ';
  return palSqueeze(asciiLower(t));
}

Result<PALApplied> applyPALCrew(App& a, const std::vector<PALCrew>& list, bool drop) {
  PALApplied out;
  // A full copy, put back if the save fails, so that memory and disk do not part. Call with
  // App::mu held, as palCopyAll does.
  std::vector<CrewMember> before = crewOf(a).crew;
  std::set<std::string> keys;
  for (const PALCrew& p : list) {
    const std::string key = palNameKey(p.family + " " + p.given);
    // Collected for everyone in the list, new or known, since the drop step below removes whoever
    // is not among them.
    keys.insert(key);
    auto m = std::find_if(crewOf(a).crew.begin(), crewOf(a).crew.end(), [&](const CrewMember& c) {
      return palNameKey(c.family + " " + c.given) == key;
    });
    if (m == crewOf(a).crew.end()) {
      CrewMember c{.id = newID(),
                   .family = p.family,
                   .given = p.given,
                   .rank = p.rank,
                   .nationality = p.nat,
                   .dob = p.dob,
                   .seamanBook = p.seamanBook,
                   .sbExp = p.sbExp};
      // The document fields are filled only when there is a passport number, so a new member
      // without one is not given an empty passport.
      if (!p.passport.empty()) {
        c.docType = "Passport";
        c.docNo = p.passport;
        c.docExp = p.passExp;
      }
      crewOf(a).crew.push_back(std::move(c));
      ++out.added;
      continue;
    }
    bool changed = false;
    // Takes over a value only if PAL4 has one and it differs. An empty field there never erases
    // what was entered here.
    auto take = [&changed](std::string& field, const std::string& v) {
      if (!v.empty() && field != v) {
        field = v;
        changed = true;
      }
    };
    take(m->rank, p.rank);
    take(m->nationality, p.nat);
    take(m->dob, p.dob);
    take(m->seamanBook, p.seamanBook);
    take(m->sbExp, p.sbExp);
    // A member whose document is of another type keeps it. Otherwise a passport number would end
    // up under, say, a seaman's book.
    if (!p.passport.empty() && (m->docType.empty() || asciiLower(m->docType) == "passport")) {
      take(m->docType, "Passport");
      take(m->docNo, p.passport);
      take(m->docExp, p.passExp);
    }
    ++(changed ? out.updated : out.same);
  }
  // An empty list never clears the crew, as it may only mean that the read failed or returned
  // nothing.
  if (drop && !list.empty()) {
    const size_t before = crewOf(a).crew.size();
    std::erase_if(crewOf(a).crew, [&](const CrewMember& c) {
      return !keys.contains(palNameKey(c.family + " " + c.given));
    });
    out.removed = static_cast<int>(before - crewOf(a).crew.size());
  }
  // The file is written only when something changed. A failed save restores the old list and
  // passes the error on.
  if (out.added + out.updated + out.removed > 0)
    if (auto st = a.save("crew.json"); !st) {
      crewOf(a).crew = std::move(before);
      return std::unexpected(st.error());
    }
  return out;
}

Result<PALApplied> applyPALCerts(App& a, const std::vector<PALCert>& list) {
  PALApplied out;
  std::vector<Cert> before = crewOf(a).certs;
  const Time t = now();
  for (const PALCert& p : list) {
    const std::string key = palNameKey(p.name);
    auto c = std::find_if(crewOf(a).certs.begin(), crewOf(a).certs.end(),
                          [&](const Cert& x) { return palNameKey(x.name) == key; });
    if (c == crewOf(a).certs.end()) {
      Cert n{.id = newID(), .name = p.name, .issued = p.issued, .expires = p.expires, .updated = t};
      // An issue date without an expiry is taken as a certificate that does not run out.
      n.permanent = !p.issued.empty() && p.expires.empty();
      crewOf(a).certs.push_back(std::move(n));
      ++out.added;
      continue;
    }
    bool changed = false;
    // The issue date only moves forward. Since dates compare as text, the two conditions together
    // mean strictly later, and an empty local date counts as earlier.
    if (!p.issued.empty() && p.issued >= c->issued && p.issued != c->issued) {
      c->issued = p.issued;
      changed = true;
    }
    // By now c->issued may already be the new date, so the middle test holds for the same or a
    // newer certificate. For an older one the expiry is taken only if it is later: issued 2020 and
    // expiring 2025 changes nothing on a local one issued 2024 and expiring 2029.
    if (!p.expires.empty() &&
        (c->expires.empty() || p.issued >= c->issued || p.expires > c->expires)) {
      if (c->expires != p.expires) {
        c->expires = p.expires;
        changed = true;
      }
      // A real expiry date contradicts both flags, so they are cleared even when the date itself
      // was already right.
      if (c->permanent || c->noDate) {
        c->permanent = c->noDate = false;
        changed = true;
      }
    }
    if (changed) {
      c->updated = t;
      ++out.updated;
    } else {
      ++out.same;
    }
  }
  if (out.added + out.updated > 0)
    if (auto st = a.save("certs.json"); !st) {
      crewOf(a).certs = std::move(before);
      return std::unexpected(st.error());
    }
  return out;
}

Result<PALApplied> applyPALCounters(App& a, const std::vector<PALCounter>& list) {
  PALApplied out;
  // A reference into the register, so the changes below act on it directly. The copy on the next
  // line is what a failed save puts back.
  MachBook& b = engOf(a).Mach;
  MachBook before = b;
  // machineByName's rule (the first machine of the same keyNorm'ed name) through one index, as
  // a copy meets every machine of the ship.
  std::map<std::string, size_t> byName;
  // emplace does not replace an existing key, so the first machine of a name wins. Positions are
  // stored rather than pointers, because adding a machine may move the vector's elements.
  for (size_t i = 0; i < b.machines.size(); ++i)
    if (std::string k = keyNorm(b.machines[i].name); !k.empty()) byName.emplace(std::move(k), i);
  for (const PALCounter& p : list) {
    // A reading needs a day and a finite number, otherwise it is listed as skipped and touches no
    // machine.
    if (p.date.empty() || !std::isfinite(p.hours)) {
      out.skipped.push_back(p.equip + ": no date");
      continue;
    }
    const std::string key = keyNorm(p.equip);
    auto found = key.empty() ? byName.end() : byName.find(key);
    EngMachine* m = found == byName.end() ? nullptr : &b.machines[found->second];
    // The same date with the same hours was copied before. The small tolerance absorbs rounding
    // from the passage through text.
    if (m && m->date == p.date && std::fabs(m->hours - p.hours) < 1e-9) {
      ++out.same;
      continue;
    }
    std::string id;
    if (!m) {
      b.machines.push_back(
          EngMachine{.id = newID(), .name = p.equip, .group = guessMachGroup(p.equip)});
      id = b.machines.back().id;
      // Indexed at once, so a second counter of the same name in this list meets the new machine
      // instead of adding another.
      if (!key.empty()) byName.emplace(key, b.machines.size() - 1);
      ++out.added;
    } else {
      id = m->id;
    }
    // The reading goes in by machine id. One that is refused is reported with its reason. A new
    // machine counts as added and its accepted reading as updated, so one row can raise both.
    if (auto r = b.addReading(id, p.date, p.hours); !r)
      out.skipped.push_back(p.equip + ": " + errText(r.error()));
    else
      ++out.updated;
  }
  if (out.added + out.updated > 0)
    if (auto st = a.save("machinery.json"); !st) {
      b = std::move(before);
      return std::unexpected(st.error());
    }
  return out;
}

Result<PALApplied> applyPALRest(App& a, const PALRest& rest) {
  PALApplied out;
  // Nothing to copy, so the store and the marks file are left alone.
  if (rest.empty()) return out;
  RestStore& store = restOf(a);
  RestStore before = store;
  std::string earliest;  // the days from it on are compared and set held
  for (const auto& [person, days] : rest)
    for (const auto& [date, cells] : days)
      if (isRestDate(date) && (earliest.empty() || date < earliest)) earliest = date;
  // The store must have the days from that date on ready before they are compared, so a failure
  // here ends the copy before anything has changed.
  if (auto st = store.warm(earliest); !st) return std::unexpected(st.error());
  // For each person id and date, the cells as last copied. They tell a day that still holds the
  // copy from one edited here since: with mark A and day A, a new B from PAL4 is written, but with
  // mark A and day C the edit stays.
  std::map<std::string, std::string> marks;
  loadJSON("pal_rest_copied.json", marks);
  std::map<std::string, std::string> ids;
  // Names are matched through the same key on both sides, so the capitals used by readRest do not
  // matter.
  for (const CrewMember& c : crewOf(a).crew) ids[palNameKey(c.family + " " + c.given)] = c.id;
  for (const auto& [person, days] : rest) {
    auto id = ids.find(palNameKey(person));
    if (id == ids.end()) {
      out.skipped.push_back(person + ": not in the crew list");
      continue;
    }
    for (const auto& [date, cells] : days) {
      const std::string markKey = id->second + "|" + date;
      const RestDays* have = store.daysOf(id->second);
      const RestDay* day = nullptr;
      if (have)
        if (auto it = have->find(date); it != have->end()) day = &it->second;
      // Creates an empty mark when there is none. Those still empty at the end are erased before
      // saving.
      std::string& mark = marks[markKey];
      // Equal cells also renew the mark, so a day that was entered here and agrees with PAL4
      // follows its later changes.
      if (day && day->c == cells) {
        mark = cells;
        ++out.same;
        continue;
      }
      if (day && day->c != mark) {  // changed in the program since the last copy
        ++out.same;
        continue;
      }
      const bool existed = day != nullptr;
      // Only the cells are replaced and the day's other two fields are carried over. They are
      // copied before setDay, as day points into the store that is about to change.
      RestDay next{.c = cells, .x = day ? day->x : "", .n = day ? day->n : ""};
      // A refused day keeps its old mark and is not counted, so the next copy tries it again.
      if (!store.setDay(id->second, date, std::move(next))) continue;
      mark = cells;
      ++(existed ? out.updated : out.added);
    }
  }
  std::erase_if(marks, [](const auto& kv) { return kv.second.empty(); });
  if (out.added + out.updated > 0) {
    snapPeople(a);
    // The marks are saved only after this succeeds. If they were written first, a failed save
    // would leave marks for days that were put back.
    if (auto st = saveSafety(a, {"rest.json"}); !st) {
      store = std::move(before);
      return std::unexpected(st.error());
    }
  }
  (void)saveJSON("pal_rest_copied.json", marks);  // a lost mark only makes a day look changed
  return out;
}

std::optional<PosRec> palPosRec(const std::optional<PALVoyage>& v, const Time& t) {
  if (!v || !v->lat || !v->lon || v->logUtc.isZero()) return std::nullopt;
  // 604800 seconds are seven days. An older log says nothing useful about where the ship is now.
  if (t.sub(v->logUtc) > std::chrono::seconds(604800)) return std::nullopt;
  PosRec r;
  // Reduced to whole seconds, dropping any fraction that palUTC read.
  r.t = Time::fromUnix(v->logUtc.unix());
  r.lat = *v->lat;
  r.lon = *v->lon;
  // -1 stands for no speed. Averages outside 0 to 50 kn are treated as absent, and the course is
  // always unknown, as the log data read here has none.
  r.sog = v->speed && *v->speed >= 0 && *v->speed <= 50 ? *v->speed : -1;
  r.cog = -1;
  r.src = "pms";
  r.note = std::string(trimSpace("PAL " + asciiLower(v->logType) + " " + v->logNo));
  return r;
}

std::map<std::string, PALApplied> palCopyAll(App& a, const PALData& d) {
  std::map<std::string, PALApplied> out;
  // Looked up under the lock and used after it.
  gpsSvc* gps = nullptr;
  {
    std::lock_guard lock(a.mu);
    // A merge whose save fails is logged by the save, put back and tried by the next sync.
    if (auto r = applyPALCrew(a, d.crew, false)) out["crew"] = std::move(*r);
    if (auto r = applyPALCerts(a, d.certs)) out["certs"] = std::move(*r);
    if (auto r = applyPALCounters(a, d.counters)) out["counters"] = std::move(*r);
    // Comes after the crew merge because days are matched to people by the crew list, so someone
    // added in this same pass already gets their hours.
    if (auto r = applyPALRest(a, d.rest)) out["rest"] = std::move(*r);
    gps = navd(a)->gps.get();
  }
  // The position log has its own lock: offered after App::mu is let go.
  if (auto rec = palPosRec(d.voyage, now()); rec && gps) {
    const std::vector<AddResult> r = gps->AddBatch({*rec});
    // A position that was not added, for example because it is already there, still gives an
    // entry, with a count of 0.
    out["position"] = PALApplied{.added = !r.empty() && r[0].added ? 1 : 0};
  }
  std::string line;
  for (const char* k : {"crew", "certs", "counters", "rest", "position"}) {
    auto it = out.find(k);
    // Parts that were skipped or brought nothing new are left out, and if that leaves the line
    // empty nothing is logged.
    if (it == out.end() || it->second.added + it->second.updated <= 0) continue;
    line += (line.empty() ? "" : ", ") +
            fmt::format("{} +{} ~{}", k, it->second.added, it->second.updated);
  }
  if (!line.empty()) logf("pal: copied into Brinmar: {}", line);
  return out;
}

}  // namespace brinmar
