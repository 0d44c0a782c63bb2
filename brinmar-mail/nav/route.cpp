#include "nav/route.h"

#include <cmath>

#include "engine/numbers.h"
#include "reports/report.h"

namespace brinmar {
namespace {

std::string trimmed(const std::string& s, std::string_view cut) {
  size_t b = 0, e = s.size();
  auto starts = [&](size_t at) {
    for (std::string_view c : {std::string_view(" "), std::string_view("\t"), cut})
      if (!c.empty() && s.compare(at, c.size(), c) == 0) return c.size();
    return size_t(0);
  };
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

}  // namespace

void Route::finish() {
  double sum = 0, hours = 0;
  for (size_t k = 1; k < wps.size(); ++k) {
    const double d = rhumbNM(wps[k - 1].lat, wps[k - 1].lon, wps[k].lat, wps[k].lon);
    const double v = wps[k].speed > 0 ? wps[k].speed : speed > 0 ? speed : 12;
    sum += d;
    hours += d / v;
  }
  total = engRound(1, sum);
  planEta.reset();
  if (etd) {
    const auto mins = std::llround(hours * 60);
    planEta = etd->add(std::chrono::minutes(mins));
  }
  if (!wps.empty()) {
    if (from.empty()) from = wps.front().name;
    if (to.empty()) to = wps.back().name;
  }
  name = trimmed(name, "");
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
