/*
 * Builds the demo ship's report history and the starting fields of a new report form.
 * addDemoReport renders a field map against the reports already stored and files the result as a
 * draft, so seedReports adds the departure first and then the noons in the order of the passage.
 * newReportFields goes the other way: it reads the latest stored reports and the current port call
 * back into a flat field map. Both sides use the report list in App, so a.mu must stay held
 * throughout; the pointers newReportFields takes into that list would dangle if a report were
 * added meanwhile.
 */
#include "reports/report_demo.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <initializer_list>
#include <utility>

#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "platform/names.h"
#include "reports/portcalls.h"
#include "reports/render.h"
#include "reports/report.h"
#include "reports/sent_reports.h"

namespace brinmar {
namespace {

// Shortest decimal form: "3960", not "3960.0".
std::string num(double v) { return fmt::format("{}", v); }

// The instant cut down to a whole 10 minutes of UTC.
Time to10(const Time& t) {
  const auto ten = std::chrono::duration_cast<Micros>(std::chrono::minutes(10));
  const auto since = t.utc.time_since_epoch();
  // The doubled remainder rounds towards the past on both sides of the epoch: for -3 min, -3 % 10
  // is -3, plus 10 is 7, and -3 - 7 gives -10. A plain remainder would give 0, which is later than
  // the instant. The display offset is kept.
  return {SysMicros(since - (since % ten + ten) % ten), t.offsetMin};
}

}  // namespace

void addDemoReport(App& a, const std::string& type, std::map<std::string, std::string> fields,
                   const Time& created) {
  // Rendering comes before the push, so the report sees only the ones filed earlier as its
  // history, and before `fields` is moved from below.
  const RenderResult rr = RenderReport(type, fields, a.profile, reportsOf(a).reports);
  Report r{.id = newID(),
           .type = type,
           .created = created,
           .when = rr.when,
           .fields = std::move(fields),
           .subject = rr.subject,
           .text = rr.text,
           .html = rr.html,
           .to = resolveGroups(a.profile, rr.to),
           .cc = resolveGroups(a.profile, rr.cc),
           .status = "draft",
           .eta = rr.eta,
           .port = rr.port};
  reportsOf(a).reports.push_back(std::move(r));
  // Stable, so of reports with equal `when` the one added first stays in front, which is also the
  // one latestOf picks.
  std::stable_sort(reportsOf(a).reports.begin(), reportsOf(a).reports.end(),
                   [](const Report& x, const Report& y) { return x.when > y.when; });
}

Status seedReports(App& a, const Time& now, const std::vector<DemoDay>& passage, double routeNM) {
  reportsOf(a).reports.clear();
  const Time departure = demoDeparture(now);
  // The last line is let go 80 minutes before departure. Both instants are written below in zone
  // 120, the same as the "tz" field, because the form's date and time texts carry no zone of their
  // own.
  const Time lastLine = departure.add(-std::chrono::minutes(80));
  addDemoReport(a, "departure",
                {{"voy", "2611"},
                 {"port", "Richards Bay"},
                 {"tz", "120"},
                 {"draftF", "12.45"},
                 {"draftA", "12.85"},
                 {"cargo", "Steam coal in bulk"},
                 {"cargoQty", "64500"},
                 {"rob_hfo", "0"},
                 {"rob_vlsfo", num(demo::kDepVlsfo)},
                 {"rob_mgo", num(demo::kDepMgo)},
                 {"rob_lo", num(demo::kDepLo)},
                 {"rob_fw", num(demo::kDepFw)},
                 {"nextPort", "Singapore"},
                 {"dtg", fmt::format("{:.0f}", routeNM)},
                 {"plSpd", "12.5"},
                 {"llDate", ymd(lastLine, 120)},
                 {"llTime", hm(lastLine, 120)},
                 {"date", ymd(departure, 120)},
                 {"time", hm(departure, 120)}},
                departure.add(std::chrono::minutes(30)));

  for (const DemoDay& d : passage) {
    // Date, time and "tz" must come from the same d.tz, or the report would be read back at
    // another instant: 12:00 with tz 120 is 10:00 UTC. The course is padded to three digits, 62
    // becoming "062".
    std::map<std::string, std::string> f = {
        {"voy", "2611"},
        {"from", "Richards Bay"},
        {"to", "Singapore"},
        {"course", fmt::format("{:03.0f}", d.course)},
        {"plSpd", "12.5"},
        {"swellDir", "SW"},
        {"swellH", "2.0"},
        {"rob_hfo", "0"},
        {"remarks", "All well on board."},
        {"date", ymd(d.t, d.tz)},
        {"time", hm(d.t, d.tz)},
        {"tz", std::to_string(d.tz)},
        {"dist", fmt::format("{:.1f}", d.dist)},
        {"dtg", fmt::format("{:.1f}", d.dtg)},
        {"windDir", d.windDir},
        {"windBf", std::to_string(d.windBf)},
        {"sea", std::to_string(d.sea)},
        {"rob_vlsfo", num(d.robVlsfo)},
        {"rob_mgo", num(d.robMgo)},
        {"rob_lo", num(d.robLo)},
        {"rob_fw", num(d.robFw)},
    };
    // merge adds only keys that are not there yet, so a position field could not replace one set
    // above.
    f.merge(posFields(d.lat, d.lon));
    // The steaming time is left to the report, which counts it from the previous one: typed, the
    // first noon after a counter reading would also bring the hours before it.
    addDemoReport(a, "noon", std::move(f), d.t.add(std::chrono::minutes(25)));
  }
  // A failed save is returned to the caller, but the list in memory has already been replaced by
  // then.
  return a.save("reports.json");
}

std::map<std::string, std::string> newReportFields(App& a, const std::string& type,
                                                   const std::map<std::string, std::string>& pre,
                                                   bool sample) {
  using F = std::map<std::string, std::string>;
  // Values enter f in two ways: a direct assignment replaces what is there, while fill keeps the
  // first text that is not empty. For filled fields the order of the calls is therefore the order
  // of preference.
  F f;
  auto get = [&f](const std::string& k) -> std::string {
    auto it = f.find(k);
    return it == f.end() ? std::string() : it->second;
  };
  auto fill = [&f](const std::string& k, const std::string& v) {
    if (!v.empty() && f[k].empty()) f[k] = v;
  };
  // Accepts nullptr, so callers need not check whether a departure or arrival exists. Keys the
  // report lacks are skipped.
  auto copy = [&fill](const Report* r, std::initializer_list<const char*> keys) {
    if (!r) return;
    for (const char* k : keys)
      if (auto it = r->fields.find(k); it != r->fields.end()) fill(k, it->second);
  };
  const int tz = a.profile.tz;
  const Time t = now();
  auto setDTz = [&f](const char* dk, const char* tk, const Time& at, int zone) {
    f[dk] = ymd(at, zone);
    f[tk] = hm(at, zone);
  };
  auto setDT = [&setDTz, tz](const char* dk, const char* tk, const Time& at) {
    setDTz(dk, tk, at, tz);
  };
  // The offsets used below are multiples of ten, so cutting to 10 minutes keeps their spacing: at
  // 10:37, ago(120) is 08:30 and ago(90) is 09:00.
  auto ago = [&t](int minutes) {
    return to10(t.add(-std::chrono::duration_cast<Micros>(std::chrono::minutes(minutes))));
  };

  f["tz"] = std::to_string(tz);
  const Report* noon = latestOf(reportsOf(a).reports, {"noon"});
  const Report* dep = latestOf(reportsOf(a).reports, {"departure"});
  const Report* arr = latestOf(reportsOf(a).reports, {"arrival"});
  const Report* any = latestOf(reportsOf(a).reports, {"noon", "departure", "arrival"});
  const PortCall* call = currentPort(a);
  copy(any, {"voy"});
  // The sent mail is searched only when no stored report gives a voyage number.
  if (get("voy").empty()) fill("voy", voyFromSent(mailOf(a).cache.sent));
  const std::string portName = call ? call->port : "";

  if (type == "eta") {
    auto h = pre.find("hours");
    f["hours"] = h == pre.end() ? "" : h->second;
    fill("port", portName);
    if (call) {
      // The ETA is given in the port's zone, so "tz" must change along with the date and time.
      f["tz"] = std::to_string(call->tz);
      if (call->eta) setDTz("etaDate", "etaTime", *call->eta, call->tz);
      // Hours passed in `pre` win over the plan. Otherwise the first due notice is taken, and the
      // first planned one only if none is due: with planned 72, due 48, planned 24 the loop first
      // stores 72, then replaces it by 48 and stops.
      if (f["hours"].empty())
        for (const NoticeSlot& s : noticePlan(a, call)) {
          if (s.status == "due") {
            f["hours"] = std::to_string(s.hours);
            break;
          }
          if (s.status == "planned" && f["hours"].empty()) f["hours"] = std::to_string(s.hours);
        }
    }
    if (f["hours"].empty()) f["hours"] = "72";
    copy(dep, {"cargo", "cargoQty", "draftF", "draftA"});
    fill("reqBerth", "1");
    fill("reqPilot", "1");
    fill("place", "pilot station");
  } else if (type == "nor") {
    setDT("date", "time", to10(t));
    f["op"] = "discharge";
    fill("port", portName);
    if (arr) {
      copy(arr, {"port", "anchDate", "anchTime"});
      setDT("arrDate", "arrTime", arr->when);
    }
    // The cargo details come from the last departure, and the sample values below fill only what
    // is still empty.
    copy(dep, {"cargo", "cargoQty"});
    if (sample) {
      setDT("arrDate", "arrTime", ago(120));
      fill("place", "Eastern Anchorage");
      fill("cpDate",
           formatDate(t.add(-std::chrono::duration_cast<Micros>(std::chrono::hours(24 * 30)))));
      fill("cargo", "Steam coal in bulk");
      fill("cargoQty", "64500");
    }
  } else if (type == "noon") {
    const Civil c = t.in(tz).civil();
    // Noon is 12:00 on the ship's own calendar day, whatever the hour now. With tz 480, 20:00 UTC
    // on 4 March is already 04:00 on 5 March, so the report is dated 5 March.
    setDT("date", "time", Time::fromCivil(c.year, c.month, c.day, 12, 0, 0, 0, tz));
    // A noon later than the last departure belongs to the running passage and hands on its route.
    // After a newer departure, or one at the same time, the route is taken from that departure
    // instead: its port becomes "from" and its nextPort becomes "to".
    if (noon && (!dep || noon->when > dep->when)) {
      copy(noon, {"from", "to", "course", "plSpd"});
    } else if (dep) {
      auto v = [dep](const char* k) {
        auto it = dep->fields.find(k);
        return it == dep->fields.end() ? std::string() : it->second;
      };
      fill("from", v("port"));
      fill("to", v("nextPort"));
      fill("plSpd", v("plSpd"));
    }
    if (sample) {
      const DemoNoon& d = demoNoons[3];
      for (const auto& [k, v] : posFields(d.lat, d.lon)) fill(k, v);
      fill("course", "062");
      fill("swellDir", "SW");
      fill("swellH", "2.5");
      fill("rob_hfo", "0");
      fill("remarks", "All well on board. Crew change list sent to Singapore agent.");
      fill("windDir", d.windDir);
      fill("windBf", std::to_string(d.windBf));
      fill("sea", std::to_string(d.sea));
      fill("rob_vlsfo", num(d.robVlsfo));
      fill("rob_mgo", num(d.robMgo));
      fill("rob_lo", num(d.robLo));
      fill("rob_fw", num(d.robFw));
    }
  } else if (type == "bunker") {
    setDT("date", "time", to10(t));
    f["grade"] = "vlsfo";
    fill("port", portName);
    if (sample) {
      fill("qty", "600");
      fill("bdn", "BDN-SG-240117");
      fill("supplier", "Straits Marine Fuels / barge SMF TERN");
      fill("density", "0.9412");
      fill("sulphur", "0.48");
    }
  } else if (type == "arrival") {
    setDT("date", "time", to10(t));
    // The destination named at departure is preferred to the port of the current call.
    if (dep)
      if (auto it = dep->fields.find("nextPort"); it != dep->fields.end()) fill("port", it->second);
    fill("port", portName);
    if (sample) {
      setDT("date", "time", ago(120));
      setDT("anchDate", "anchTime", ago(90));
      for (const auto& [k, v] : F{{"anchorage", "Eastern Anchorage"},
                                  {"draftF", "12.40"},
                                  {"draftA", "12.80"},
                                  {"rob_hfo", "0"},
                                  {"rob_vlsfo", "702.8"},
                                  {"rob_mgo", "88.9"},
                                  {"rob_lo", "3840"},
                                  {"rob_fw", "152.0"},
                                  {"dist", "5598"}})
        fill(k, v);
    }
  } else if (type == "departure") {
    setDT("date", "time", to10(t));
    copy(arr, {"port"});
    fill("port", portName);
    copy(dep, {"cargo", "cargoQty"});
    if (sample) {
      fill("port", "Singapore");
      setDT("llDate", "llTime", ago(80));
      // Assigned rather than filled: the cargo copied from the last departure would otherwise
      // survive and contradict the ballast example.
      for (const auto& [k, v] : F{{"draftF", "6.10"},
                                  {"draftA", "7.85"},
                                  {"cargo", "In ballast"},
                                  {"cargoQty", "0"},
                                  {"nextPort", "Port Hedland"},
                                  {"dtg", "2214"},
                                  {"plSpd", "13"},
                                  {"rob_hfo", "0"},
                                  {"rob_vlsfo", "1282.4"},
                                  {"rob_mgo", "86.1"},
                                  {"rob_lo", "3790"},
                                  {"rob_fw", "240"}})
        f[k] = v;
    }
  }
  // Empty entries are dropped before `pre` is laid over the rest, so an empty value in `pre` stays
  // and blanks a carried one.
  std::erase_if(f, [](const auto& kv) { return kv.second.empty(); });
  for (const auto& [k, v] : pre)
    if (k != "sample" && k != "hours") f[k] = v;
  return f;
}

}  // namespace brinmar
