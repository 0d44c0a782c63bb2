/*
 * Completes a report form and records where each value came from. autoFill takes the report time
 * from the form, looks up the previous report, then lets its sources write in turn: dead
 * reckoning, distance, port call, latest arrival and fuel. They write through one shared filler,
 * which leaves a field that already has text, so a typed entry beats them all and an earlier
 * source beats a later one. The order also matters because the distance is measured to the
 * position that dead reckoning may just have put in.
 */
#include "voyage/autofill.h"

#include <fmt/format.h>

#include <cmath>

#include "core/clock.h"
#include "core/demo.h"
#include "core/numbers.h"
#include "core/portcalls.h"
#include "core/state.h"
#include "platform/text.h"
#include "reports/rctx.h"
#include "reports/report.h"

namespace brinmar {

void to_json(Json& j, const AutoNote& n) {
  j = Json::object();
  j["code"] = n.code;
  putIf(j, "args", n.args, !n.args.empty());
  j["level"] = n.level;
}

void to_json(Json& j, const AutoPrev& p) {
  j = Json{{"lat", p.lat}, {"lon", p.lon}, {"when", p.when}, {"type", p.type}, {"txt", p.txt}};
  j["pos"] = p.pos ? Json(*p.pos) : Json(nullptr);
}

void to_json(Json& j, const AutoInfo& i) {
  j = Json::object();
  j["src"] = i.src;
  j["notes"] = i.notes.empty() ? Json::array() : Json(i.notes);
  if (i.prev) j["prev"] = *i.prev;
  putIf(j, "lng", true, i.lng);
  if (i.pos) j["pos"] = *i.pos;
  if (i.dr) j["dr"] = *i.dr;
}

// 12345.67 to one decimal comes out as "12345.7".
std::string fmtPlain(int dec, double v) {
  std::string s = fmtNum(dec, v);
  std::erase(s, ',');
  return s;
}

std::optional<std::map<std::string, std::string>> posFieldsSafe(double lat, double lon) {
  // The finite test is needed beside the bounds, because NaN compares false with everything and
  // would slip past them. The bounds are loose: a latitude of 95 still goes through.
  if (!std::isfinite(lat) || !std::isfinite(lon) || std::fabs(lat) > 600 || std::fabs(lon) > 600)
    return std::nullopt;
  return posFields(lat, lon);
}

std::string consByText(const ConsT& t) {
  std::string out;
  // An entry under a name outside the two lists is left out, as are amounts of zero or less.
  for (const std::string& c : fuelConsumers()) {
    auto ci = t.find(c);
    if (ci == t.end()) continue;
    for (const std::string& g : fuelGrades()) {
      auto gi = ci->second.find(g);
      if (gi == ci->second.end() || gi->second <= 0) continue;
      if (!out.empty()) out += " / ";
      out += toUpper(c) + " " + fmtPlain(1, gi->second) + " " + toUpper(g);
    }
  }
  return out;
}

namespace {

using Form = std::map<std::string, std::string>;

struct filler {
  Form& f;
  AutoInfo& info;
  // Writes a non-empty value into a blank field and names its source.
  void operator()(const std::string& key, const std::string& v, const char* src) {
    // Returns before f[key] can create the field, so an unknown value leaves neither an empty
    // field nor a source.
    if (v.empty()) return;
    auto it = f.find(key);
    if (it != f.end() && !trimSpace(it->second).empty()) return;
    f[key] = v;
    info.src[key] = src;
  }
};

bool posKind(std::string_view k) {
  return k == "noon" || k == "arrival" || k == "departure" || k == "anchor";
}

// Tries the sources in turn: a log entry for T gives "eng" values, else an estimate gives "est"
// values, else a note says there is neither. Consumption needs the previous report as the start of
// its period, so without P only the ROB is filled.
void autoFuel(App& a, AutoInfo& info, filler& fill, const Time& T, const Report* P) {
  static const std::vector<std::string> robGrades = {"hfo", "vlsfo", "mgo", "lng", "lo", "fw"};
  auto robs = [&](const GradeT& rob, const char* src) {
    for (const std::string& g : robGrades)
      if (auto it = rob.find(g); it != rob.end())
        fill("rob_" + g, fmtPlain(g == "lo" ? 0 : 1, it->second), src);
  };
  if (const std::optional<FuelDay> E = fuelROBAt(a, T)) {
    robs(E->rob, "eng");
    if (auto it = E->rob.find("lng"); it != E->rob.end() && it->second > 0) info.lng = true;
    info.notes.push_back({"eng.day", {E->date, E->time}, "info"});
  } else {
    // The estimate carries an older entry forward at its daily burn: 777 with a burn of 28 a day
    // is 756.0 after 18 hours.
    const FuelEst S = fuelEstimate(a, T);
    if (S.ok) {
      robs(S.rob, "est");
      auto burn = [&S](const char* g) {
        auto it = S.burn.find(g);
        return it == S.burn.end() ? 0.0 : it->second;
      };
      info.notes.push_back({"eng.est", {S.txt, fmtPlain(1, burn("vlsfo") + burn("hfo"))}, "warn"});
      if (!P) return;
      const GradeT cons = S.consSince(P->when, T);
      if (cons.empty()) return;
      fill("consBy", consByText(S.split(cons)), "est");
      // Returning here keeps an estimate from filling the cons_ fields; those come from fuelUse
      // alone.
      return;
    }
    info.notes.push_back({"eng.none", {}, "warn"});
  }
  if (!P) return;
  const FuelUse U = fuelUse(a, P->when, T);
  if (U.days < 1) return;
  for (const std::string& g : fuelGrades())
    if (auto it = U.byGrade.find(g); it != U.byGrade.end() && it->second > 0)
      fill("cons_" + g, fmtPlain(1, it->second), "eng");
  fill("consBy", consByText(U.byCons), "eng");
}

}  // namespace

AutoInfo autoFill(App& a, const std::string& type, Form& f) {
  AutoInfo info;
  if (auto it = f.find("sample"); it != f.end() && it->second == "1") return info;
  filler fill{f, info};
  const fields F{f};
  const TimeRead tr = F.lt("date", "time", F.tz(a.profile.tz));
  // A missing or unreadable report time falls back to the present.
  const Time T = tr.present && !tr.bad ? tr.t : now();
  if (navReady(a)) info.lng = fuelLNG(a);

  const Report* P = prevWithROB(reportsOf(a).reports, T, "");
  std::optional<std::pair<double, double>> pPos;
  if (P) {
    AutoPrev prev{.when = P->when, .type = P->type};
    pPos = posOf(fields{P->fields});
    if (pPos) {
      prev.lat = pPos->first;
      prev.lon = pPos->second;
      prev.txt = posText(pPos->first, pPos->second);
      prev.pos = posFieldsSafe(pPos->first, pPos->second);
    } else if (P->type == "departure") {
      prev.txt = std::string(fields{P->fields}.s("port"));
    }
    info.prev = std::move(prev);
  }

  const bool hasPos = !F.s("latD").empty() && !F.s("lonD").empty();
  if ((type == "noon" || type == "anchor") && !hasPos) {
    if (auto D = drAt(a, T)) {
      if (auto pf = posFieldsSafe(D->lat, D->lon))
        for (const auto& [k, v] : *pf) fill(k, v, "dr");
      // Rounded before the turn into 0-360, so 359.6 is written "000", never "360".
      const double c = std::fmod(std::fmod(std::round(D->course), 360) + 360, 360);
      fill("course", fmt::format("{:03.0f}", c), "dr");
      info.pos = AutoPos{.lat = D->lat, .lon = D->lon, .when = T, .src = "dr"};
      info.notes.push_back({"gps.dr",
                            {fmtPlain(1, D->ageH), posText(D->fixLat, D->fixLon)},
                            D->warn ? "warn" : "info"});
      info.dr = *D;
    } else {
      info.notes.push_back({"gps.none", {}, "info"});
    }
  }

  // Measured only from one noon to the next. The form is read again here, so a position just
  // filled in counts; 3N to 4N on one meridian gives 60.0.
  if (type == "noon" && P && P->type == "noon" && pPos)
    if (auto here = posOf(fields{f}))
      fill("dist", fmtPlain(1, rhumbNM(pPos->first, pPos->second, here->first, here->second)),
           "calc");

  if (const PortCall* call = currentPort(a); call && !trimSpace(call->port).empty()) {
    if (type == "noon") fill("to", call->port, "report");
    if (type == "anchor" || type == "bunker" || type == "arrival")
      fill("port", call->port, "report");
  }

  if (type == "anchor")
    if (const Report* arr = latestOf(reportsOf(a).reports, {"arrival"}))
      for (const char* k : {"anchDate", "anchTime", "anchorage"})
        if (auto it = arr->fields.find(k); it != arr->fields.end()) fill(k, it->second, "report");

  // A bunker report gets its port above but no fuel figures.
  if (posKind(type)) autoFuel(a, info, fill, T, P);
  return info;
}

}  // namespace brinmar
