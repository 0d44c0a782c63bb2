// The cost of the outside positions and the route readers as the log grows: AddBatch of 1,000
// records into 20,000, posSources with drAt over 20,000 records and 2,000 reports (the page
// asks for it every few seconds; target p95 under 50 ms), and ParseRoute of a 100,000-point
// GPX beside `gpsbabel -i gpx -f big.gpx -o csv -F /dev/null` in the same run.
//
//   nav_bench [RUNS=50]

#include <fmt/format.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "nav/navsrc.h"
#include "nav/route.h"
#include "platform/files.h"
#include "platform/process.h"
#include "reports/report.h"

namespace {

using namespace brinmar;
namespace fs = std::filesystem;

void show(const char* what, const std::vector<double>& ms) {
  std::printf("%-44s p50 %8.2f ms  p95 %8.2f ms  max %8.2f ms\n", what, pct(ms, 0.5), pct(ms, 0.95),
              pct(ms, 1));
}

// 20,000 receiver records every 5 minutes up to the clock, along 0° north at 4 kn.
std::vector<PosRec> bigLog(const Time& end) {
  std::vector<PosRec> log;
  for (int i = 0; i < 20000; ++i) {
    const double h = (20000 - i) / 12.0;
    log.push_back({.t = end.add(-std::chrono::minutes(5 * (20000 - i))),
                   .lat = -56 + (20000 / 12.0 - h) * 4 / 60,
                   .lon = 0,
                   .sog = 4,
                   .cog = 0});
  }
  return log;
}

std::string bigGPX(int points) {
  std::string s =
      "<?xml version=\"1.0\"?>\n<gpx version=\"1.1\" "
      "creator=\"bench\"><trk><name>Big</name><trkseg>\n";
  for (int i = 0; i < points; ++i)
    s += fmt::format("<trkpt lat=\"{:.6f}\" lon=\"{:.6f}\"><name>P{}</name></trkpt>\n",
                     -60 + 120.0 * i / points, -179 + 358.0 * i / points, i);
  return s + "</trkseg></trk></gpx>\n";
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 50;
  const fs::path dir = fs::temp_directory_path() / fmt::format("nav_bench_{}", ::getpid());
  fs::create_directories(dir / "data");
  resetDataDirForTest((dir / "data").string());
  const Time T = *parseRFC3339("2026-03-10T12:00:00Z");
  setClock(T);
  auto app = newApp();
  navData* n = navd(*app);
  gpsSvc& g = *n->gps;
  const std::vector<PosRec> base = bigLog(T);

  // AddBatch: 1,000 manual records between the logged ones (150 s from either neighbour).
  std::vector<PosRec> batch;
  for (int i = 0; i < 1000; ++i) {
    PosRec r = base[size_t(19000 + i)];
    r.t = r.t.add(std::chrono::seconds(-150));
    r.src = "manual";
    batch.push_back(r);
  }
  // Each round starts from the same newest n records; only AddBatch is timed.
  for (size_t size : {5000, 10000, 20000}) {
    const std::vector<PosRec> start(base.end() - std::ptrdiff_t(size), base.end());
    std::vector<double> addMs;
    for (int i = 0; i < runs; ++i) {
      {
        std::lock_guard lock(g.mu);
        g.log = start;
      }
      const auto t0 = std::chrono::steady_clock::now();
      size_t added = 0;
      for (const AddResult& a : g.AddBatch(batch)) added += a.added;
      addMs.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
      if (added != 1000) {
        std::fprintf(stderr, "AddBatch added %zu of 1000\n", added);
        return 1;
      }
    }
    show(fmt::format("AddBatch 1,000 into {} (poslog.json incl.)", size).c_str(), addMs);
  }

  {
    std::lock_guard lock(g.mu);
    g.log = base;
  }
  Route r{.speed = 10, .wps = {{-60, 0}, {0, 0}, {60, 0, "End"}}};
  r.finish();
  size_t chosen = 0;
  {
    std::lock_guard lock(app->mu);
    n->route = r;
    for (int i = 0; i < 2000; ++i)
      reportsOf(*app).reports.push_back(
          {.id = fmt::format("{:016x}", i),
           .type = i % 3 ? "noon" : "anchor",
           .when = T.add(-std::chrono::hours(24) * (i + 1) - std::chrono::hours(5)),
           .fields = {{"latD", "10"},
                      {"latM", "0"},
                      {"latH", "N"},
                      {"lonD", "0"},
                      {"lonM", "0"},
                      {"lonH", "E"}}});
  }
  // The newest record 4 hours old: nothing is fresh and the view dead-reckons.
  setClock(T.add(std::chrono::hours(4)));
  show("posSources + drAt, 20,000 records, 2,000 reports", timeRounds(runs, [&](int) {
         std::lock_guard lock(app->mu);
         auto rows = posSources(*app);
         chosen += rows.back().kind == "dr" && rows.back().chosen;
       }));
  if (chosen != size_t(runs)) std::fprintf(stderr, "dead reckoning not chosen\n");

  const std::string gpx = bigGPX(100000);
  const std::string file = (dir / "big.gpx").string();
  if (!writeSync(file, gpx)) return 1;
  size_t wps = 0;
  show("ParseRoute of a 100,000-point GPX", timeRounds(std::max(3, runs / 10), [&](int) {
         auto route = ParseRoute("big.gpx", gpx);
         wps = route ? route->wps.size() : 0;
       }));
  if (wps != 100000) std::fprintf(stderr, "ParseRoute read %zu points\n", wps);
  show("gpsbabel -i gpx -f big.gpx -o csv (process)", timeRounds(std::max(3, runs / 10), [&](int) {
         auto out = runOutput({"gpsbabel", "-i", "gpx", "-f", file, "-o", "csv", "-F", "/dev/null"},
                              1 << 20);
         if (!out) std::fprintf(stderr, "gpsbabel: %s\n", out.error().text().c_str());
       }));
  app.reset();
  setClock(Time{});
  resetDataDirForTest("");
  fs::remove_all(dir);
  return 0;
}
