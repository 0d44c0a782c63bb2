#include "nav/gpssim.h"

#include "nav/navdr.h"
#include "reports/report.h"

namespace brinmar {

simState nmeaSim::At(const Time& t) const {
  if (path.size() < 2) {
    if (path.empty()) return {3.4, 89.3, 62, 12};
    return {path[0].lat, path[0].lon, 62, 12};
  }
  size_t i = 0;
  while (i < path.size() - 2 && t > path[i + 1].t) ++i;
  const simPoint &a = path[i], &b = path[i + 1];
  const double course = rhumbCourse(a.lat, a.lon, b.lat, b.lon);
  const double dist = rhumbNM(a.lat, a.lon, b.lat, b.lon);
  const double hours = std::chrono::duration<double, std::ratio<3600>>(b.t.sub(a.t)).count();
  const double speed = hours > 0 ? dist / hours : 0;
  const double run = speed * std::chrono::duration<double, std::ratio<3600>>(t.sub(a.t)).count();
  auto [lat, lon] = drPos(a.lat, a.lon, course, run);
  return {lat, lon, course, speed};
}

}  // namespace brinmar
