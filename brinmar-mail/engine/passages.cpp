/*
 * Turns the report history into sea passages, each with distance, fuel, CO2 and EU estimates, and
 * writes them as JSON, CSV and XLSX. A walk through the reports in time order opens a passage at a
 * departure and closes it at the next arrival or departure; each one is then filled in from the
 * engine log or, failing that, from the reported fuel on board. A scope set by the user is kept in
 * the fuel log and wins over the one derived from the route. Distances rendered for noon reports
 * are kept between calls in one shared memo, whose mutex is taken after a.mu.
 */
#include "engine/passages.h"

#include <fmt/format.h>

#include <algorithm>
#include <mutex>

#include "core/clock.h"
#include "core/numbers.h"
#include "core/state.h"
#include "engine/engine.h"
#include "nav/nav.h"
#include "nav/route.h"
#include "platform/gate.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/render.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {

namespace {

// Per gram of fuel: lcv is in MJ, ch4 and n2o in grams emitted. wtt is in grams of CO2 equivalent
// per MJ, and slip is the fraction of the fuel that escapes unburnt.
struct EUFactor {
  double lcv, wtt, ch4, n2o, slip;
};

const std::map<std::string, EUFactor>& fuelEU() {
  static const std::map<std::string, EUFactor> f = {
      {"hfo", {0.0405, 13.5, 0.00005, 0.00018, 0}},
      {"vlsfo", {0.041, 13.2, 0.00005, 0.00018, 0}},
      {"mgo", {0.0427, 14.4, 0.00005, 0.00018, 0}},
      {"lng", {0.0491, 18.5, 0, 0.00011, 0.031}},
  };
  return f;
}

// Grams of CO2 that one gram of each gas counts for.
constexpr double kGWPCH4 = 25, kGWPN2O = 298;

std::string stampUTC(const Time& t) {
  const Civil c = t.toUTC().civil();
  return fmt::format("{:04d}-{:02d}-{:02d} {:02d}:{:02d}", c.year, c.month, c.day, c.hour,
                     c.minute);
}

// fmtNum without thousands separators; empty for 0 when `blankZero`.
std::string num(int dec, double v, bool blankZero = true) {
  if (blankZero && v == 0) return "";
  std::string s = fmtNum(dec, v);
  std::erase(s, ',');
  return s;
}

// Both names non-empty after trimming and, in lower case, one inside the other.
bool namesMatch(std::string_view a, std::string_view b) {
  const std::string x = toLower(trimSpace(a)), y = toLower(trimSpace(b));
  // An empty string is found inside every other, so without this test an unnamed port would match
  // any route.
  if (x.empty() || y.empty()) return false;
  return x.find(y) != std::string::npos || y.find(x) != std::string::npos;
}

// E is the end of the passage, or the present for an open one; A is the distance and T the
// destination, if one is known. The scope is worked out last because it needs the key, both ports
// and the CO2 already in place.
Passage makePassage(App& a, const HistoryIndex& idx, const Report& D, const Time& E, bool open,
                    double A, const std::optional<std::string>& T) {
  const fields fd{D.fields};
  Passage p{.key = D.id,
            .from = std::string(fd.s("port")),
            .to = T.value_or(""),
            .cosp = D.when,
            .open = open,
            .voy = std::string(fd.s("voy"))};
  // An open passage has no end time, although its hours, speed and fuel are reckoned up to E.
  if (!open) p.eosp = E;
  // The difference counts microseconds, 3.6e9 to the hour.
  p.hours = engRound(1, double(E.sub(D.when).count()) / 3.6e9);
  p.dist = engRound(1, A);
  // Works on the rounded figures, so 400 miles in 36.3 hours gives 11.02. A passage under three
  // minutes rounds to 0 hours and gets no speed, which avoids the division by zero.
  if (p.hours > 0) p.avgSpd = engRound(2, p.dist / p.hours);

  const FuelUse u = fuelUse(a, D.when, E);
  // A single log entry in the span is enough to prefer the log; the two sources are never mixed
  // within one passage.
  if (u.days > 0) {
    p.fuel = u.byGrade;
    p.byCons = u.byCons;
    p.fuelSrc = "eng";
  } else if (const Report* D0 = reportAt(a, "departure", D.when)) {
    // The extra minute takes in a report stamped exactly at E, such as the arrival itself.
    const Report* L = idx.prevWithROB(E.add(std::chrono::minutes(1)), "");
    // If the departure is still the last report with fuel figures, there is nothing to subtract
    // and the fuel source stays unset.
    if (L && L->id != D0->id) {
      const auto B = idx.bunkeredBetween(D0->when, L->when);
      const fields f0{D0->fields}, fl{L->fields};
      for (const char* g : {"hfo", "vlsfo", "mgo"}) {
        const std::string k = std::string("rob_") + g;
        const NumRead r0 = f0.num(k), rl = fl.num(k);
        // A grade needs a figure in both reports; taking a missing one as zero would show the
        // whole tank as burnt or bunkered.
        if (!r0.present || !rl.present) continue;
        const auto b = B.find(g);
        // With 500 at departure, 200 bunkered and 620 in the last report, 80 was used. The count
        // ends at that report, which on an open passage may be well before E.
        const double v = engRound(1, r0.v + (b == B.end() ? 0 : b->second) - rl.v);
        if (v > 0) p.fuel[g] = v;
      }
      p.fuelSrc = "rob";
    }
  }
  if (!p.fuel.empty()) {
    p.co2 = co2Of(p.fuel);
    p.euInt = fuelEUIntensity(p.fuel);
  }
  std::tie(p.scope, p.scopeSrc) = etsScope(a, p);
  // The -1 stands for an unknown scope and leaves etsCo2 unset, whereas "none" sets it to 0. The
  // exports show the difference as a blank against a zero.
  const double share = p.scope == "full" ? 1 : p.scope == "half" ? 0.5 : p.scope == "none" ? 0 : -1;
  if (share >= 0) p.etsCo2 = engRound(1, p.co2 * share);
  return p;
}

// Offsets are compared beside the times because equal instants can be written in different zones.
// A new Report field that affects rendering has to be added here, or the memo would keep outdated
// distances.
bool sameReport(const Report& x, const Report& y) {
  return x.id == y.id && x.type == y.type && x.created == y.created &&
         x.created.offsetMin == y.created.offsetMin && x.when == y.when &&
         x.when.offsetMin == y.when.offsetMin && x.fields == y.fields && x.subject == y.subject &&
         x.text == y.text && x.html == y.html && x.to == y.to && x.cc == y.cc &&
         x.status == y.status && x.eta == y.eta &&
         (!x.eta || x.eta->offsetMin == y.eta->offsetMin) && x.port == y.port;
}

// The distances rendered for noon reports without "dist", by index in the reports they came
// from: kept while the reports and the profile are equal to the copies taken with them, else
// dropped. Rendering depends on nothing else.
class NoonDists {
 public:
  // Call under a.mu, before any look-up for this state.
  void check(const App& a) {
    std::string prof = Json(a.profile).dump();
    // The cheap tests come first; the reports are compared one by one only when their number and
    // the profile agree.
    if (reports_.size() == reportsOf(a).reports.size() && prof == profile_ &&
        std::ranges::equal(reports_, reportsOf(a).reports, sameReport))
      return;
    reports_ = reportsOf(a).reports;
    profile_ = std::move(prof);
    // One changed report drops every distance, since each rendering is given the whole history and
    // not just its own report.
    dist_.assign(reportsOf(a).reports.size(), std::nullopt);
  }
  // The rendered "dist" of reportsOf(a).reports[i], 0 when it renders none.
  double at(const App& a, size_t i, const HistoryIndex& idx) {
    // No value means not rendered yet, while 0 means rendered without a readable distance, so a
    // fruitless rendering is not repeated.
    if (!dist_[i]) {
      const Report& r = reportsOf(a).reports[i];
      const RenderResult rr =
          RenderValues("noon", r.fields, a.profile, reportsOf(a).reports, r.id, &idx);
      double v = 0;
      if (auto c = rr.computed.find("dist"); c != rr.computed.end())
        if (auto n = engNum(c->second)) v = *n;
      dist_[i] = v;
    }
    return *dist_[i];
  }

 private:
  std::vector<Report> reports_;
  std::string profile_;
  std::vector<std::optional<double>> dist_;
};

std::mutex noonDistsMu;  // taken after a.mu
// One memo for the whole process, holding the last state it was checked against.
NoonDists noonDists;

}  // namespace

void to_json(Json& j, const Passage& p) {
  j = jobject(21);
  j["key"] = p.key;
  j["from"] = p.from;
  j["to"] = p.to;
  j["cosp"] = p.cosp;
  putIf(j, "eosp", p.eosp, p.eosp.has_value());
  j["open"] = p.open;
  j["hours"] = p.hours;
  j["dist"] = p.dist;
  j["distSrc"] = p.distSrc;
  j["avgSpd"] = p.avgSpd;
  // Creates the member even for a passage without fuel, which the loop alone would leave out.
  j["fuel"] = Json::object();
  for (const auto& [g, v] : p.fuel) j["fuel"][g] = v;
  j["fuelSrc"] = p.fuelSrc;
  putIf(j, "byCons", p.byCons, !p.byCons.empty());
  j["co2"] = p.co2;
  j["scope"] = p.scope;
  j["scopeSrc"] = p.scopeSrc;
  putIf(j, "etsCo2", p.etsCo2, p.etsCo2.has_value());
  putIf(j, "euInt", p.euInt, p.euInt.has_value());
  j["euTarget"] = p.euTarget;
  putText(j, "voy", p.voy);
}

double fuelEUIntensity(const GradeT& fuel) {
  double energy = 0, emis = 0;
  for (const auto& [g, m] : fuel) {
    const auto f = fuelEU().find(g);
    // A grade without factors adds neither energy nor emissions, so it does not dilute the result.
    // The negated test also skips NaN.
    if (f == fuelEU().end() || !(m > 0)) continue;
    const auto cf = fuelCf().find(g);
    const double Cf = cf == fuelCf().end() ? 0 : cf->second;
    const EUFactor& x = f->second;
    const double M = m * 1e6;
    energy += M * x.lcv;
    // Only the unslipped part is burnt; the slipped part counts as methane, for LNG 0.031 x 25 =
    // 0.775 g per gram of fuel.
    emis += M * ((Cf + kGWPCH4 * x.ch4 + kGWPN2O * x.n2o) * (1 - x.slip) + kGWPCH4 * x.slip) +
            x.wtt * x.lcv * M;
  }
  return energy > 0 ? engRound(2, emis / energy) : 0;
}

// Returns the first match in list order. The pointer leads into the report list and holds only
// until that list changes.
const Report* reportAt(App& a, std::string_view type, const Time& when) {
  for (const Report& r : reportsOf(a).reports)
    if (r.type == type && r.when == when) return &r;
  return nullptr;
}

std::pair<std::string, std::string> etsScope(App& a, const Passage& p) {
  const fuelBook& log = fuelOf(a);
  if (auto it = log.scopes.find(p.key); it != log.scopes.end() && !it->second.empty())
    return {it->second, "user"};
  const std::optional<Route>& r = navd(a)->route;
  // The current route speaks only for a passage whose two ports both match it; other passages stay
  // without a scope until the user sets one.
  if (r && namesMatch(r->from, p.from) && namesMatch(r->to, p.to)) {
    const auto [fromEU, fromOK] = euCountry(r->fromCty);
    const auto [toEU, toOK] = euCountry(r->toCty);
    // An unrecognised country gives no scope at all instead of passing for one outside the EU.
    if (fromOK && toOK)
      return {fromEU && toEU ? "full" : !fromEU && !toEU ? "none" : "half", "route"};
  }
  return {};
}

std::vector<Passage> passages(App& a) {
  // Sorts pointers and leaves the list itself alone, because the memo is addressed by position in
  // that list. Reports of the same time keep their list order.
  std::vector<const Report*> reps;
  reps.reserve(reportsOf(a).reports.size());
  for (const Report& r : reportsOf(a).reports) reps.push_back(&r);
  std::ranges::stable_sort(reps,
                           [](const Report* x, const Report* y) { return x->when < y->when; });

  // The previous-report look-ups of every rendering and passage by search.
  const HistoryIndex idx(reportsOf(a).reports);
  // Held to the end, since the loop below both reads and fills the memo; check has to run before
  // the first look-up.
  std::lock_guard memo(noonDistsMu);
  noonDists.check(a);
  std::vector<Passage> out;
  const Report* D = nullptr;
  double A = 0;
  std::optional<std::string> T;
  // D is the departure now open, A the miles summed since and T the destination so far. Reports
  // before the first departure belong to no passage.
  for (const Report* r : reps) {
    const fields f{r->fields};
    if (r->type == "departure") {
      // A second departure without an arrival between closes the earlier passage at its own time.
      if (D) out.push_back(makePassage(a, idx, *D, r->when, false, A, T));
      D = r;
      A = 0;
      T.reset();
      if (auto it = r->fields.find("nextPort"); it != r->fields.end() && !it->second.empty())
        T = it->second;
    } else if (r->type == "noon" && D) {
      // A stated distance counts even when it is zero; only a missing one is rendered.
      if (const NumRead d = f.num("dist"); d.present) {
        A += d.v;
      } else {
        A += noonDists.at(a, size_t(r - reportsOf(a).reports.data()), idx);
      }
      // A noon report names the destination only if neither the departure nor an earlier noon
      // report did, while the arrival port below replaces any of them.
      if (auto it = r->fields.find("to");
          !T && it != r->fields.end() && !trimSpace(it->second).empty())
        T = it->second;
    } else if (r->type == "arrival" && D) {
      if (auto it = r->fields.find("port"); it != r->fields.end() && !it->second.empty())
        T = it->second;
      const NumRead d = f.num("dist");
      // The distance stated on arrival is the total for the passage and replaces the sum of the
      // noon figures.
      out.push_back(makePassage(a, idx, *D, r->when, false, d.present ? d.v : A, T));
      D = nullptr;
      A = 0;
    }
  }
  if (D) out.push_back(makePassage(a, idx, *D, now(), true, A, T));
  std::ranges::stable_sort(out, [](const Passage& x, const Passage& y) { return x.cosp > y.cosp; });
  return out;
}

Json passagesView(App& a) {
  Json j = jobject(3);
  j["passages"] = passages(a);
  j["cf"] = Json::object();
  for (const auto& [g, v] : fuelCf()) j["cf"][g] = v;
  j["euTarget"] = kEUTarget;
  return j;
}

// Any scope other than the three known ones removes the user's choice, so etsScope goes back to
// the route. An empty key changes nothing and succeeds.
Status setPassageScope(App& a, const std::string& key, const std::string& scope) {
  if (key.empty()) return {};
  fuelBook& log = fuelOf(a);
  std::map<std::string, std::string> before = log.scopes;
  if (scope == "full" || scope == "half" || scope == "none")
    log.scopes[key] = scope;
  else
    log.scopes.erase(key);
  if (auto st = saveFuelLog(a); !st) {
    // If saving fails, the old scopes return, so that memory does not hold a choice the file
    // lacks.
    log.scopes = std::move(before);
    return st;
  }
  return {};
}

// The order must match the cells built in passageRows, and the grade columns those of the
// consumption sheet's own header in spirit only, as that one is separate.
const std::vector<std::string>& passageHead() {
  static const std::vector<std::string> h = {"Voyage",
                                             "From",
                                             "To",
                                             "COSP (UTC)",
                                             "EOSP (UTC)",
                                             "Hours",
                                             "Distance NM",
                                             "Distance source",
                                             "Avg speed kn",
                                             "HFO MT",
                                             "VLSFO MT",
                                             "MGO/MDO MT",
                                             "LNG/BOG MT",
                                             "Fuel source",
                                             "CO2 MT (IMO Cf)",
                                             "EU ETS scope",
                                             "EU ETS CO2 MT (estimate)",
                                             "FuelEU GHG intensity gCO2eq/MJ (estimate)"};
  return h;
}

std::vector<std::vector<std::string>> passageRows(const std::vector<Passage>& ps) {
  std::vector<std::vector<std::string>> rows = {passageHead()};
  rows.reserve(ps.size() + 3);
  for (const Passage& p : ps) {
    auto amount = [&p](const char* g) {
      auto it = p.fuel.find(g);
      return num(1, it == p.fuel.end() ? 0 : it->second);
    };
    // The estimates print a real zero and leave a blank only when unset; the other figures are
    // blank at zero.
    rows.push_back({p.voy, p.from, p.to, stampUTC(p.cosp), p.eosp ? stampUTC(*p.eosp) : "(open)",
                    num(1, p.hours), num(1, p.dist), p.distSrc, num(2, p.avgSpd), amount("hfo"),
                    amount("vlsfo"), amount("mgo"), amount("lng"), p.fuelSrc, num(1, p.co2),
                    p.scope, p.etsCo2 ? num(1, *p.etsCo2, false) : "",
                    p.euInt ? num(2, *p.euInt, false) : ""});
  }
  rows.push_back({});
  // The factors are written out in this text, so a change to fuelCf has to be repeated here.
  rows.push_back(
      {"CO2 = fuel x IMO Cf (HFO 3.114, VLSFO/LFO 3.151, MGO/MDO 3.206, LNG 2.750 "
       "t/t). EU ETS and FuelEU figures are ESTIMATES by standard default factors, "
       "not verified emissions."});
  return rows;
}

std::string passagesCSV(const std::vector<Passage>& ps) {
  // The byte order mark tells spreadsheet programs that the text is UTF-8.
  std::string out = "\xEF\xBB\xBF";
  for (const std::vector<std::string>& row : passageRows(ps)) {
    for (size_t i = 0; i < row.size(); i++) {
      if (i) out += ',';
      const std::string cell = CSVSafe(row[i]);
      // A lone CR splits a row in every reader, so it is quoted like LF.
      if (cell.find_first_of(",\"\n\r") == std::string::npos) {
        out += cell;
        continue;
      }
      out += '"';
      for (char c : cell) {
        // A quote inside a quoted cell is doubled, so 5" becomes "5""".
        if (c == '"') out += '"';
        out += c;
      }
      out += '"';
    }
    out += "\r\n";
  }
  return out;
}

std::string passagesXLSX(const std::vector<Passage>& ps, const std::vector<FuelDay>& days) {
  Sheet pass{.Name = "Passages", .Rows = passageRows(ps), .Bold = {{0, true}}};
  Sheet cons{.Name = "Daily consumption",
             .Rows = {{"Date", "Time", "TZ", "Consumer", "HFO MT", "VLSFO MT", "MGO/MDO MT",
                       "LNG/BOG MT", "Note"}},
             .Bold = {{0, true}}};
  // One row for each day and consumer with figures, in the order of fuelConsumers; a consumer
  // missing from that list gets no row. The day's note is repeated on each of its rows.
  for (const FuelDay& d : days)
    for (const std::string& c : fuelConsumers()) {
      auto it = d.cons.find(c);
      if (it == d.cons.end() || it->second.empty()) continue;
      std::vector<std::string> row = {d.date, d.time, tzLabel(d.tz), toUpper(c)};
      for (const char* g : {"hfo", "vlsfo", "mgo", "lng"}) {
        auto v = it->second.find(g);
        row.push_back(v == it->second.end() || v->second == 0 ? "" : engQ(2, v->second));
      }
      row.push_back(d.note);
      cons.Rows.push_back(std::move(row));
    }
  return WriteXLSX({pass, cons});
}

}  // namespace brinmar
