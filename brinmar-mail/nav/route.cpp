/*
 * Turns route files of four formats into one Route, works out its derived values and places a ship
 * against it. ParseRoute picks a reader by extension or content; the readers only collect
 * waypoints and whatever names, speeds and departure time they find. ParseRoute then filters and
 * wraps the positions and calls finish(), which needs the final waypoint list. Progress finds the
 * nearest leg and the distance run along the route, and DRFrom starts from that result and walks
 * on leg by leg. A leg carries the index of the waypoint it ends at, so leg k joins wps[k - 1] and
 * wps[k], and k starts at 1.
 */
#include "nav/route.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <map>
#include <numbers>
#include <pugixml.hpp>

#include "core/clock.h"
#include "core/numbers.h"
#include "nav/navdr.h"
#include "platform/text.h"
#include "reports/report.h"
#include "reports/xlsx.h"

namespace brinmar {
namespace {

// Strips spaces, tabs and whole copies of `cut` from both ends, in whatever order they occur.
// `cut` is compared as a string and not as a set of characters, so a multi-byte dash goes as a
// unit.
std::string trimmed(const std::string& s, std::string_view cut) {
  size_t b = 0, e = s.size();
  auto starts = [&](size_t at) {
    for (std::string_view c : {std::string_view(" "), std::string_view("\t"), cut})
      if (!c.empty() && s.compare(at, c.size(), c) == 0) return c.size();
    return size_t(0);
  };
  // `at` is one past the last byte kept. The size test comes first because at - c.size() is
  // unsigned and would wrap round.
  auto ends = [&](size_t at) {
    for (std::string_view c : {std::string_view(" "), std::string_view("\t"), cut})
      if (!c.empty() && at >= c.size() && s.compare(at - c.size(), c.size(), c) == 0)
        return c.size();
    return size_t(0);
  };
  while (b < e)
    if (size_t n = starts(b)) {
      b += n;
    } else {
      break;
    }
  while (e > b)
    if (size_t n = ends(e)) {
      e -= n;
    } else {
      break;
    }
  return s.substr(b, e - b);
}

// k is an index from 0 while the made-up name counts from 1: an unnamed wps[1] is "WP2".
std::string wpName(const Route& r, size_t k) {
  return r.wps[k].name.empty() ? "WP" + std::to_string(k + 1) : r.wps[k].name;
}

std::string trim(std::string_view s) { return std::string(trimSpace(s)); }

// A decimal number that is the whole text, as it stands.
std::optional<double> exactNum(std::string_view s) {
  // std::from_chars takes a minus sign but no plus sign.
  if (s.starts_with('+')) s.remove_prefix(1);
  double v = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  // from_chars stops quietly at the first character it cannot use, so the end has to be compared
  // too: "12kn" is refused here, and " 42" already fails on its leading space.
  if (ec != std::errc{} || end != s.data() + s.size() || s.empty()) return std::nullopt;
  return v;
}

// A value of the wrong type throws and fails the whole file with route_bad, while a waypoint whose
// lat or lon is missing or null is only skipped.
Result<Route> parseBXNav(std::string_view data) {
  std::string err;
  auto j = jsonParse(data, &err);
  if (!j) return fail("route_bad", err);
  Route r;
  r.format = "bxnav";
  try {
    if (!j->is_object()) throw Json::type_error::create(302, "route is not an object", &*j);
    jread(*j, "name", r.name);
    // An absent or null place leaves both strings empty, and finish() may later fill the name from
    // an end waypoint.
    auto place = [&](std::string_view key, std::string& name, std::string& cty) {
      const Json* p = jfind(*j, key);
      if (!p || p->is_null()) return;
      if (!p->is_object())
        throw Json::type_error::create(302, std::string(key) + " is not an object", p);
      jread(*p, "name", name);
      jread(*p, "cty", cty);
    };
    place("from", r.from, r.fromCty);
    place("to", r.to, r.toCty);
    if (const Json* e = jfind(*j, "etd"); e && !e->is_null()) {
      const double ms = e->get<double>();
      // etd is in Unix milliseconds; zero or a negative number counts as no departure time.
      if (ms > 0) r.etd = Time::fromUnixMilli(int64_t(ms));
    }
    if (const Json* d = jfind(*j, "defaults"); d && !d->is_null()) {
      if (!d->is_object()) throw Json::type_error::create(302, "defaults is not an object", d);
      jread(*d, "speed", r.speed);
    }
    if (const Json* w = jfind(*j, "wps"); w && !w->is_null()) {
      if (!w->is_array()) throw Json::type_error::create(302, "wps is not an array", w);
      for (const Json& x : *w) {
        if (!x.is_object()) throw Json::type_error::create(302, "waypoint is not an object", &x);
        const Json *la = jfind(x, "lat"), *lo = jfind(x, "lon");
        RouteWP p;
        jread(x, "name", p.name);
        if (!la || !lo || la->is_null() || lo->is_null()) continue;
        p.lat = la->get<double>();
        p.lon = lo->get<double>();
        p.name = trim(p.name);
        // routeNum gives 0 instead of throwing, so an odd speed such as true means "not given" and
        // does not cost the file. The string "11,5" gives 11.5.
        if (const Json* sp = jfind(x, "speed")) p.speed = routeNum(*sp);
        r.wps.push_back(std::move(p));
      }
    }
  } catch (const Json::exception& e) {
    return fail("route_bad", e.what());
  }
  return r;
}

// The children named `name`, a namespace prefix ignored.
std::vector<pugi::xml_node> kids(const pugi::xml_node& n, std::string_view name) {
  std::vector<pugi::xml_node> out;
  for (pugi::xml_node c : n.children()) {
    std::string_view cn = c.name();
    // Only the part after the first colon is compared, so "rtz:waypoint" matches "waypoint"
    // whatever the prefix is bound to.
    if (const size_t colon = cn.find(':'); colon != std::string_view::npos)
      cn.remove_prefix(colon + 1);
    if (c.type() == pugi::node_element && cn == name) out.push_back(c);
  }
  return out;
}

// Without a match this is pugixml's null node, whose attributes and text read as empty strings.
// Callers rely on that to chain lookups without checking each step.
pugi::xml_node kid(const pugi::xml_node& n, std::string_view name) {
  auto k = kids(n, name);
  return k.empty() ? pugi::xml_node() : k.front();
}

// The nodes are handles into the document's memory, so the caller has to keep the returned
// document alive while it uses them.
Result<pugi::xml_document> parseXML(std::string_view data) {
  pugi::xml_document doc;
  // The default parse: no DTD, no entities beyond XML's own.
  const pugi::xml_parse_result res = doc.load_buffer(data.data(), data.size());
  if (!res) return fail("route_bad", fmt::format("{} at offset {}", res.description(), res.offset));
  return doc;
}

// A missing attribute reads as "", which exactNum refuses, so absent and malformed coordinates
// both give no point. The range is not tested here; ParseRoute does that for all formats.
std::optional<RouteWP> xmlPoint(const pugi::xml_node& at, const char* latAttr,
                                const char* lonAttr) {
  auto la = exactNum(at.attribute(latAttr).value()), lo = exactNum(at.attribute(lonAttr).value());
  if (!la || !lo) return std::nullopt;
  return RouteWP{.lat = *la, .lon = *lo};
}

// Waypoints keep document order; neither their ids nor the schedule's waypointId are consulted.
Result<Route> parseRTZ(std::string_view data) {
  auto doc = parseXML(data);
  if (!doc) return std::unexpected(doc.error());
  const pugi::xml_node root = doc->document_element();
  Route r;
  r.format = "rtz";
  r.name = kid(root, "routeInfo").attribute("routeName").value();
  for (pugi::xml_node ws : kids(root, "waypoints"))
    for (pugi::xml_node w : kids(ws, "waypoint")) {
      const pugi::xml_node pos = kid(w, "position");
      auto p = xmlPoint(pos, "lat", "lon");
      if (!p) continue;
      p->name = trim(w.attribute("name").value());
      // The waypoint's own leg element gives the speed of the leg ending there. Anything unparsed
      // or not above 0 leaves the speed at 0, and legSpeed then falls back.
      if (auto v = exactNum(kid(w, "leg").attribute("speedMax").value()); v && *v > 0)
        p->speed = *v;
      r.wps.push_back(std::move(*p));
    }
  // The first scheduled ETD only, even when it does not parse.
  [&] {
    // The lambda is there for its return, which leaves all four loops at once.
    for (pugi::xml_node ss : kids(root, "schedules"))
      for (pugi::xml_node sc : kids(ss, "schedule"))
        for (pugi::xml_node c : kids(sc, "calculated"))
          for (pugi::xml_node e : kids(c, "scheduleElement")) {
            const std::string_view etd = e.attribute("etd").value();
            // An element without an etd does not count as the first, so the search goes on.
            if (etd.empty()) continue;
            if (auto t = parseRFC3339(etd); t && !t->isZero()) r.etd = *t;
            return;
          }
  }();
  // A name with exactly one en dash is split into the two ports: "Yokohama – Vancouver" gives from
  // "Yokohama" and to "Vancouver". With none or several the split would be ambiguous, and from and
  // to stay empty for finish().
  const std::string_view dash = "–";
  if (const size_t d = r.name.find(dash);
      d != std::string::npos && r.name.find(dash, d + dash.size()) == std::string::npos) {
    r.from = trim(std::string_view(r.name).substr(0, d));
    r.to = trim(std::string_view(r.name).substr(d + dash.size()));
  }
  return r;
}

// Point times are not read, so a GPX route has no etd and therefore no planEta. A route holding
// any rtept is final: if none of its points parse, the tracks are not tried and ParseRoute fails
// with route_nowp.
Result<Route> parseGPX(std::string_view data) {
  auto doc = parseXML(data);
  if (!doc) return std::unexpected(doc.error());
  const pugi::xml_node root = doc->document_element();
  Route r;
  r.format = "gpx";
  auto add = [&](const pugi::xml_node& pt) {
    if (auto p = xmlPoint(pt, "lat", "lon")) {
      p->name = trim(kid(pt, "name").text().get());
      r.wps.push_back(std::move(*p));
    }
  };
  // The first route with points, else the first track with points.
  for (pugi::xml_node rte : kids(root, "rte"))
    if (kid(rte, "rtept")) {
      r.name = kid(rte, "name").text().get();
      for (pugi::xml_node pt : kids(rte, "rtept")) add(pt);
      return r;
    }
  for (pugi::xml_node trk : kids(root, "trk")) {
    bool any = false;
    for (pugi::xml_node seg : kids(trk, "trkseg")) any = any || kid(seg, "trkpt");
    if (!any) continue;
    r.name = kid(trk, "name").text().get();
    // The segments of the chosen track are joined into one waypoint list, in document order.
    for (pugi::xml_node seg : kids(trk, "trkseg"))
      for (pugi::xml_node pt : kids(seg, "trkpt")) add(pt);
    break;
  }
  return r;
}

Result<Route> parseRouteCSV(std::string_view data) {
  const std::string_view head = data.substr(0, 500);
  const auto count = [&](char c) { return std::count(head.begin(), head.end(), c); };
  // The more frequent separator in the first 500 bytes wins, and a tie goes to the comma. Decimal
  // commas are counted as well, so a semicolon file needs more semicolons than those.
  const auto rows = ReadDelimited(data, count(';') > count(',') ? ';' : ',');
  if (rows.size() < 2) return fail("route_bad", "csv");
  std::map<std::string, size_t> col;
  // Headers are matched trimmed and in lower case; if one is repeated, the last column wins.
  for (size_t i = 0; i < rows[0].size(); ++i) col[toLower(trimSpace(rows[0][i]))] = i;
  // The order of `names` is the priority: "lat (dec)" is taken before "latitude", and that before
  // "lat".
  auto find = [&](std::initializer_list<const char*> names) -> std::optional<size_t> {
    for (const char* n : names)
      if (auto it = col.find(n); it != col.end()) return it->second;
    return std::nullopt;
  };
  const auto cLat = find({"lat (dec)", "latitude", "lat"}),
             cLon = find({"lon (dec)", "longitude", "lon"});
  const auto cName = find({"name"}), cSpeed = find({"speed kn", "speed"}),
             cTime = find({"eta utc", "eta"});
  if (!cLat || !cLon) return fail("route_bad", "csv columns");
  Route r;
  r.format = "csv";
  for (size_t i = 1; i < rows.size(); ++i) {
    const auto& row = rows[i];
    // A column that was not found and a row too short to reach it both read as empty.
    auto cell = [&](std::optional<size_t> c) -> std::string_view {
      return c && *c < row.size() ? trimSpace(row[*c]) : std::string_view();
    };
    auto la = engNum(cell(cLat)), lo = engNum(cell(cLon));
    if (!la || !lo) continue;
    RouteWP p{.lat = *la, .lon = *lo, .name = std::string(cell(cName))};
    if (auto v = engNum(cell(cSpeed)); v && *v > 0) p.speed = *v;
    // Only the first accepted waypoint can set the departure, so this has to run before the
    // push_back below. If its time does not parse, later rows are not tried.
    if (r.wps.empty())
      if (auto t = parseRFC3339(cell(cTime)); t && !t->isZero()) r.etd = *t;
    r.wps.push_back(std::move(p));
  }
  return r;
}

}  // namespace

// Every comma becomes a point, so a comma is never a thousands separator: "1,234" reads as 1.234,
// and "1,234.5" turns into "1.234.5" and gives 0.
double routeNum(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (!v.is_string()) return 0;
  std::string s = v.get<std::string>();
  std::replace(s.begin(), s.end(), ',', '.');
  return exactNum(s).value_or(0);
}

// lat * pi / 360 is half the latitude in radians. Latitude 60 gives about 75.5, and the value
// grows without bound towards the poles.
double mercY(double lat) {
  return std::log(std::tan(std::numbers::pi / 4 + lat * std::numbers::pi / 360)) * 180 /
         std::numbers::pi;
}

Result<Route> ParseRoute(std::string_view name, std::string_view data) {
  // The byte order mark has to go first, or the tests on the leading '{' and '<' below would miss.
  if (data.starts_with("\xEF\xBB\xBF")) data.remove_prefix(3);
  std::string ext;
  // A dot followed later by a slash belongs to a directory: "dir.rtz/route" has no extension and
  // is judged by content alone.
  if (const size_t dot = name.rfind('.');
      dot != std::string_view::npos && name.find_first_of("/\\", dot) == std::string_view::npos)
    ext = asciiLower(name.substr(dot));
  data = trimSpace(data);
  // The order decides mixed cases. Content starting with '{' is JSON even in a ".gpx" file, and
  // "<gpx" must be looked for before the bare '<', which sends any other XML to the RTZ reader.
  Result<Route> r = ext == ".json" || data.starts_with('{') ? parseBXNav(data)
                    : ext == ".gpx" || data.substr(0, 400).find("<gpx") != std::string_view::npos
                        ? parseGPX(data)
                    : ext == ".rtz" || ext == ".xml" || data.starts_with('<') ? parseRTZ(data)
                                                                              : parseRouteCSV(data);
  if (!r) return r;
  std::erase_if(r->wps, [](RouteWP& w) {
    // The test is negated so that a NaN, which fails every comparison, is dropped too. Longitudes
    // up to a full turn pass and are wrapped below: 190 becomes -170 and -200 becomes 160, while
    // 361 is dropped.
    if (!(w.lat >= -90 && w.lat <= 90 && w.lon >= -360 && w.lon <= 360)) return true;
    if (w.lon > 180) w.lon -= 360;
    if (w.lon < -180) w.lon += 360;
    return false;
  });
  // Counted after the filter, so a file with two points of which one is out of range fails here.
  if (r->wps.size() < 2) return fail("route_nowp");
  r->file = std::string(name);
  r->imported = now();
  r->finish();
  return r;
}

// Projects the position onto each leg on the Mercator plane, where a rhumb line is straight, then
// measures the distance to that foot point in NM and keeps the nearest leg.
std::optional<RouteProgress> Route::Progress(double lat, double lon) const {
  if (wps.size() < 2) return std::nullopt;
  std::vector<double> len(wps.size(), 0);
  double total = 0;
  for (size_t k = 1; k < wps.size(); ++k) {
    len[k] = rhumbNM(wps[k - 1].lat, wps[k - 1].lon, wps[k].lat, wps[k].lon);
    total += len[k];
  }
  // Brings a difference of two longitudes to the short way round: from 178.5 to -179.5 is -358,
  // which becomes 2. One turn is enough while both lie within ±180.
  const auto wrap = [](double d) { return d > 180 ? d - 360 : d < -180 ? d + 360 : d; };
  size_t best = 0;
  double bestD = 0, bestF = 0, bestSide = 0;
  const double py0 = mercY(lat);
  for (size_t k = 1; k < wps.size(); ++k) {
    const RouteWP &A = wps[k - 1], &B = wps[k];
    const double dx = wrap(B.lon - A.lon), px = wrap(lon - A.lon);
    const double dy = mercY(B.lat) - mercY(A.lat), py = py0 - mercY(A.lat);
    const double den = dx * dx + dy * dy;
    // Two waypoints at the same place give den 0, and f = 0 avoids the division. The clamp keeps
    // the foot point between the leg's ends.
    const double f = den == 0 ? 0 : std::clamp((py * dy + px * dx) / den, 0.0, 1.0);
    auto [fl, fo] = drPos(A.lat, A.lon, rhumbCourse(A.lat, A.lon, B.lat, B.lon), f * len[k]);
    const double d = rhumbNM(lat, lon, fl, fo);
    // The margin lets the earlier leg win a tie, so a ship exactly on a shared waypoint is still
    // on the leg that ends there.
    if (best == 0 || d < bestD - 1e-9) {
      best = k;
      bestD = d;
      bestF = f;
      // Cross product of leg and position, positive to port. On a leg due north dx is 0, so a ship
      // to the east gives -dy * px, which is negative.
      bestSide = dx * py - dy * px;
    }
  }
  RouteProgress p;
  p.leg = int(best);
  double along = 0;
  for (size_t k = 1; k < best; ++k) along += len[k];
  along += bestF * len[best];
  // The rest of the current leg is timed at that leg's speed; the whole legs after it follow
  // below.
  double hrs = (1 - bestF) * len[best] / legSpeed(best);
  for (size_t k = best + 1; k < wps.size(); ++k) hrs += len[k] / legSpeed(k);
  // The size is the distance to the clamped foot point, so beyond the end of the route it includes
  // the overshoot.
  p.xtd = engRound(1, bestSide > 0 ? -bestD : bestD);
  // DRFrom subtracts leg lengths from this; the value rounded to 0.1 NM would shift its starting
  // point.
  p.alongRaw = along;
  p.along = engRound(1, along);
  p.dtg = engRound(1, std::max(0.0, total - along));
  p.nextWp = wpName(*this, best);
  p.planHrs = engRound(2, hrs);
  return p;
}

// Speeds count only when above 0, so the result is always positive and can be divided by. k is not
// range-checked.
double Route::legSpeed(size_t k) const {
  return wps[k].speed > 0 ? wps[k].speed : speed > 0 ? speed : 12;
}

// Spends the hours between the two times leg by leg, starting at the foot point of the fix. With
// two 60 NM legs at 10 kn and a fix 30 NM along, 5 hours use 3 to finish leg 1 and the other 2
// reach 20 NM into leg 2.
std::optional<RouteRun> Route::DRFrom(const Time& from, const Time& to, double lat, double lon,
                                      double spd) const {
  if (wps.size() < 2 || to < from) return std::nullopt;
  auto p = Progress(lat, lon);
  if (!p) return std::nullopt;
  size_t i = size_t(p->leg);
  const auto len = [&](size_t k) {
    return rhumbNM(wps[k - 1].lat, wps[k - 1].lon, wps[k].lat, wps[k].lon);
  };
  double before = 0;
  for (size_t k = 1; k < i; ++k) before += len(k);
  // The distance already covered on leg i; the max absorbs a tiny negative left by the
  // subtraction.
  double off = std::max(0.0, p->alongRaw - before);
  double H = std::chrono::duration<double, std::ratio<3600>>(to.sub(from)).count();
  for (;;) {
    const double l = len(i), s = spd > 0 ? spd : legSpeed(i);
    const double need = std::max(0.0, l - off) / s;
    // Time that exactly completes a leg stays on it, at its end. The loop ends because i only
    // grows and the last leg always returns.
    if (H > need && i + 1 < wps.size()) {
      H -= need;
      off = 0;
      ++i;
      continue;
    }
    const RouteWP &A = wps[i - 1], &B = wps[i];
    const double course = rhumbCourse(A.lat, A.lon, B.lat, B.lon);
    // Only the last leg gets here with time left over, since earlier ones continue above.
    if (H > need) return RouteRun{B.lat, B.lon, course, int(i), true};
    auto [la, lo] = drPos(A.lat, A.lon, course, std::min(l, s * H + off));
    return RouteRun{la, lo, course, int(i), false};
  }
}

void to_json(Json& j, const RouteProgress& p) {
  j = Json{{"leg", p.leg}, {"xtd", p.xtd},       {"along", p.along},
           {"dtg", p.dtg}, {"nextWp", p.nextWp}, {"planHrs", p.planHrs}};
}

// The list decides, not EU membership as such: Norway and Iceland are on it. Any other non-blank
// name gives {false, true}.
std::pair<bool, bool> euCountry(std::string_view name) {
  static constexpr std::array<std::string_view, 25> kEU = {
      "Austria",   "Belgium", "Bulgaria",    "Croatia", "Cyprus",   "Denmark", "Estonia",
      "Finland",   "France",  "Germany",     "Greece",  "Ireland",  "Italy",   "Latvia",
      "Lithuania", "Malta",   "Netherlands", "Poland",  "Portugal", "Romania", "Slovenia",
      "Spain",     "Sweden",  "Norway",      "Iceland"};
  name = trimSpace(name);
  if (name.empty()) return {false, false};
  for (std::string_view c : kEU)
    if (equalFold(name, c)) return {true, true};
  return {false, true};
}

// May be called again after an edit: total and planEta are rebuilt, but a from, to or name already
// filled is kept.
void Route::finish() {
  double sum = 0, hours = 0;
  for (size_t k = 1; k < wps.size(); ++k) {
    const double d = rhumbNM(wps[k - 1].lat, wps[k - 1].lon, wps[k].lat, wps[k].lon);
    const double v = legSpeed(k);
    sum += d;
    hours += d / v;
  }
  total = engRound(1, sum);
  // Cleared first so that a route whose etd was removed does not keep a stale arrival.
  planEta.reset();
  if (etd) {
    // Legs of 60 NM at 12 and 11.5 kn take 10.217 hours, which is 613.04 minutes and rounds to
    // 613.
    const auto mins = std::llround(hours * 60);
    planEta = etd->add(std::chrono::minutes(mins));
  }
  if (!wps.empty()) {
    if (from.empty()) from = wps.front().name;
    if (to.empty()) to = wps.back().name;
  }
  name = trimmed(name, "");
  // Needs from and to filled above. Trimming the dash handles a missing side: "Santos – " becomes
  // "Santos", and with both missing nothing is left and the next line applies.
  if (name.empty()) name = trimmed(from + " – " + to, "–");
  if (name.empty()) name = "Route";
}

void to_json(Json& j, const RouteWP& w) {
  j = Json{{"lat", w.lat}, {"lon", w.lon}};
  putIf(j, "name", w.name, !w.name.empty());
  putIf(j, "speed", w.speed, w.speed != 0);
}

void from_json(const Json& j, RouteWP& w) {
  jread(j, "lat", w.lat);
  jread(j, "lon", w.lon);
  jread(j, "name", w.name);
  jread(j, "speed", w.speed);
}

void to_json(Json& j, const Route& r) {
  j = jobject(13);
  j["name"] = r.name;
  putIf(j, "from", r.from, !r.from.empty());
  putIf(j, "to", r.to, !r.to.empty());
  putIf(j, "fromCty", r.fromCty, !r.fromCty.empty());
  putIf(j, "toCty", r.toCty, !r.toCty.empty());
  if (r.etd) j["etd"] = *r.etd;
  j["speed"] = r.speed;
  j["wps"] = r.wps;
  putIf(j, "file", r.file, !r.file.empty());
  putIf(j, "format", r.format, !r.format.empty());
  j["imported"] = r.imported;
  j["total"] = r.total;
  if (r.planEta) j["planEta"] = *r.planEta;
}

// total and planEta are taken as stored; nothing is recomputed here, so code that changes the
// waypoints afterwards has to call finish().
void from_json(const Json& j, Route& r) {
  jread(j, "name", r.name);
  jread(j, "from", r.from);
  jread(j, "to", r.to);
  jread(j, "fromCty", r.fromCty);
  jread(j, "toCty", r.toCty);
  jread(j, "etd", r.etd);
  jread(j, "speed", r.speed);
  jread(j, "wps", r.wps);
  jread(j, "file", r.file);
  jread(j, "format", r.format);
  jread(j, "imported", r.imported);
  jread(j, "total", r.total);
  jread(j, "planEta", r.planEta);
}

}  // namespace brinmar
