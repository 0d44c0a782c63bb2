// The weather service's sampling and the route-weather route: `At` on a cache miss (each call
// needs grids the cache no longer holds) and on a hit, and /api/wx/route with a pack of 20
// steps (2 × 20 grids of 60 × 60 cells) over 20,000 position records, served by the real
// handler on a loopback port; median and p99 of RUNS calls each, beside curl timing /api/ping
// in the same run.
//
//   wx_bench [RUNS=200]

#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/curl_ping.h"
#include "bench/route_host.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "platform/listener.h"
#include "platform/process.h"
#include "shell/served.h"
#include "shell/server.h"
#include "voyage/weather.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;
namespace fs = std::filesystem;

void print(const std::string& what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double med = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  fmt::print("{:<44} median {:8.3f} ms   p99 {:8.3f} ms   ({} calls)\n", what, med, p99, ms.size());
}

// A pack of 20 six-hourly steps from 2 h ago over 30°N..0° 60°E..90°E, written as the service
// would leave it.
void writePack(const Time& now) {
  const std::string dir = wxDir();
  (void)makeDirs(dir, 0755);
  wxPack p{.run = "bench", .box = {30, 0, 60, 90}, .fetched = now, .files = "pack-1"};
  for (int i = 0; i < 20; ++i) {
    wxPackStep st{.s = i, .t = now.unixMilli() + (int64_t(i) * 6 - 2) * 3600000};
    for (size_t set = 0; set < wxPackSets.size(); ++set) {
      wxGridHdr h{
          .la1 = 30, .lo1 = 60, .d = 0.5, .nj = 60, .ni = 60, .scale = {}, .missing = -32768};
      std::string body;
      for (std::string_view n : wxPackSets[set]) {
        h.names.emplace_back(n);
        h.scale.push_back(100);
        for (int c = 0; c < 3600; ++c) {
          const int16_t raw = int16_t((c * 7 + i * 13) % 2000 - 1000);
          body.push_back(char(raw & 0xff));
          body.push_back(char((raw >> 8) & 0xff));
        }
      }
      (void)writeSync(fmt::format("{}/pack-1-{}-{}.bin", dir, i, set), body);
      st.sets.push_back(h);
    }
    p.steps.push_back(st);
  }
  (void)writeSync(dir + "/pack.json", jsonText(Json(p)));
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  std::string data = (fs::temp_directory_path() / "wx-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  setDataFlag(data);
  const Time now = *parseRFC3339("2026-03-10T12:00:00Z");
  setClock(now);
  writePack(now);
  auto app = newApp();
  wxSvc* wx = nullptr;
  {
    std::lock_guard lock(app->mu);
    navData* n = navd(*app);
    Route r{.wps = {{5, 62}, {15, 75}, {25, 88}}};
    r.finish();
    n->route = r;
    wx = &wxOf(*app);
    std::lock_guard glock(n->gps->mu);
    for (int i = 20000; i >= 1; --i)
      n->gps->log.push_back({.t = now.add(-std::chrono::minutes(2) * i),
                             .lat = 5 + 10.0 * (20000 - i) / 20000,
                             .lon = 62 + 13.0 * (20000 - i) / 20000,
                             .sog = 12,
                             .cog = 50});
  }
  const auto timeAt = [&](const std::string& what, bool miss) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i) {
      const Time t =
          Time::fromUnixMilli(now.unixMilli() + (int64_t(miss ? i % 20 : 3) * 6 - 2) * 3600000);
      const auto t0 = Clock::now();
      auto w = wx->At(t, 12.3, 70.1);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!w) {
        fmt::print("{}: no weather\n", what);
        return;
      }
    }
    print(what, ms);
  };
  timeAt("At, cache miss (2 grids read and decoded)", true);
  timeAt("At, cache hit", false);

  RouteHost host;
  if (!host.start(*app)) return 1;
  httplib::Client& c = *host.client;
  const httplib::Headers& h = host.headers;
  std::vector<double> ms;
  size_t rows = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t0 = Clock::now();
    auto r = c.Get("/api/wx/route", h);
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!r || r->status != 200) {
      fmt::print("/api/wx/route: failed\n");
      return 1;
    }
    if (i == 0) rows = (*jsonParse(r->body))["rows"].size();
  }
  print(fmt::format("GET /api/wx/route ({} rows, 20,000 records)", rows), ms);
  const std::vector<double> ping = curlPings(host.listener.port(), host.token, runs);
  if (!ping.empty()) print("curl /api/ping (the floor)", ping);
  host.listener.stop();
  std::error_code ec;
  fs::remove_all(data, ec);
  return 0;
}
