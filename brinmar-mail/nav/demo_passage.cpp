#include "nav/demo_passage.h"

#include <algorithm>
#include <iterator>

#include "core/numbers.h"
#include "nav/gpssim.h"
#include "nav/nav.h"
#include "reports/report.h"

namespace brinmar {
namespace {

// The weather of the noons before the passage points, by days ago from 4.
struct DemoWx {
  const char* dir;
  int bf, sea;
};
constexpr DemoWx kDemoWx[] = {{"S", 3, 2},   {"ESE", 4, 3}, {"SE", 4, 3}, {"SE", 5, 4},
                              {"ESE", 6, 5}, {"SE", 5, 4},  {"SE", 5, 4}, {"SSE", 4, 3},
                              {"S", 5, 4},   {"SW", 6, 5},  {"SW", 5, 4}, {"SW", 5, 4}};

// The distance along the track from its start to where it has the ship at `t`.
double runTo(const nmeaSim& track, const Time& t) {
  const std::vector<simPoint>& p = track.path;
  double run = 0;
  for (size_t i = 0; i + 1 < p.size() && p[i].t < t; ++i) {
    if (t < p[i + 1].t) {
      const simState s = track.At(t);
      return run + rhumbNM(p[i].lat, p[i].lon, s.lat, s.lon);
    }
    run += rhumbNM(p[i].lat, p[i].lon, p[i + 1].lat, p[i + 1].lon);
  }
  return run;
}

}  // namespace

std::vector<DemoDay> demoPassage(const Time& now) {
  const Time dep = demoDeparture(now);
  const nmeaSim track{.path = demoTrack(now)};
  const Route route = demoRoute(dep);
  // The zone the ship keeps, by days ago: clocks go on an hour as she goes east.
  const auto zone = [](int k) { return k <= 3 ? demoNoons[3 - k].tz : k >= 10 ? 180 : 240; };
  // The remains on board are known at the departure and the passage points; the days between
  // burn evenly by the hour.
  struct Mark {
    Time t;
    double vlsfo, mgo, lo, fw;
  };
  std::vector<Mark> marks = {{dep, demo::kDepVlsfo, demo::kDepMgo, demo::kDepLo, demo::kDepFw}};
  for (int k = 3; k >= 1; --k) {
    const DemoNoon& n = demoNoons[3 - k];
    marks.push_back({noonAt(now, k, n.tz), n.robVlsfo, n.robMgo, n.robLo, n.robFw});
  }
  const auto robAt = [&marks](const Time& t) {
    size_t i = 1;
    while (i + 1 < marks.size() && t > marks[i].t) ++i;
    const Mark &a = marks[i - 1], &b = marks[i];
    const double f = double(t.sub(a.t).count()) / double(b.t.sub(a.t).count());
    const auto mid = [f](double x, double y) { return x + (y - x) * f; };
    return Mark{t, engRound(1, mid(a.vlsfo, b.vlsfo)), engRound(1, mid(a.mgo, b.mgo)),
                engRound(0, mid(a.lo, b.lo)), engRound(1, mid(a.fw, b.fw))};
  };

  std::vector<DemoDay> out;
  Mark prev = marks[0];
  double prevRun = 0;
  // From 15 days back: the departure counts on the port's date, the noons on the ship's, which
  // is a day ahead from 18:00 to 22:00 UTC.
  for (int k = 15; k >= 1; --k) {
    const int tz = zone(k);
    const Time t = noonAt(now, k, tz);
    if (t <= dep || t > now) continue;
    DemoDay d{.daysAgo = k, .tz = tz, .t = t};
    const simState s = track.At(t);
    d.lat = k <= 3 ? demoNoons[3 - k].lat : s.lat;
    d.lon = k <= 3 ? demoNoons[3 - k].lon : s.lon;
    // The course made good towards the next point of the track.
    d.course = track.At(t.add(std::chrono::minutes(1))).cog;
    const double run = runTo(track, t);
    d.steam = engRound(1, double(t.sub(prev.t).count()) / 3.6e9);
    d.dist = engRound(1, engRound(1, run) - engRound(1, prevRun));
    if (auto p = route.Progress(d.lat, d.lon)) d.dtg = engRound(1, p->dtg);
    const Mark rob = robAt(t);
    const double burn = engRound(1, prev.vlsfo - rob.vlsfo);
    d.ae = engRound(1, 3.3 * d.steam / 24);
    d.blr = engRound(1, 1.3 * d.steam / 24);
    d.me = engRound(1, burn - d.ae - d.blr);
    d.oth = engRound(1, prev.mgo - rob.mgo);
    d.robVlsfo = rob.vlsfo;
    d.robMgo = rob.mgo;
    d.robLo = rob.lo;
    d.robFw = rob.fw;
    if (k <= 3) {
      const DemoNoon& n = demoNoons[3 - k];
      d.windDir = n.windDir;
      d.windBf = n.windBf;
      d.sea = n.sea;
    } else {
      const DemoWx& w = kDemoWx[std::min<size_t>(k - 4, std::size(kDemoWx) - 1)];
      d.windDir = w.dir;
      d.windBf = w.bf;
      d.sea = w.sea;
    }
    out.push_back(d);
    prev = rob;
    prevRun = run;
  }
  return out;
}

}  // namespace brinmar
