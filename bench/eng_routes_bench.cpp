// The machinery view, the passages and the fuel log served by the real handler on a loopback
// port: /api/eng/mach with 100 machines, 10,000 readings and 1,000 jobs, /api/fuel/passages and
// /api/nav/overview over three years of reports (1,100 noon reports, half of them without
// "dist", each of those rendered) and /api/fuel/days over three years of daily entries
// (its pre-filled proposal included), median and p99 of RUNS calls each, beside curl timing
// /api/ping in the same run; the machinery and passages again with their data changed before each
// call (nothing kept can serve it); then the demo's engine seeding (seedEngine, its six file writes
// included) run RUNS times.
//
//   eng_routes_bench [RUNS=200]

#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/curl_ping.h"
#include "bench/route_host.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "engine/eng_demo.h"
#include "engine/fuellog.h"
#include "nav/nav.h"
#include "platform/listener.h"
#include "platform/process.h"
#include "reports/report.h"
#include "shell/served.h"
#include "shell/server.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

void print(const std::string& what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double med = ms[ms.size() / 2];
  const double p99 = ms[std::min(ms.size() - 1, ms.size() * 99 / 100)];
  fmt::print("{:<40} median {:8.3f} ms   p99 {:8.3f} ms   ({} calls)\n", what, med, p99, ms.size());
}

std::string day(const Time& t) { return formatDate(t); }

void fill(App& a) {
  const Time today = *parseRFC3339("2026-03-10T00:00:00Z");
  MachBook& m = engOf(a).Mach;
  for (int i = 0; i < 100; i++) {
    const std::string id = fmt::format("m{:03d}", i);
    m.machines.push_back({.id = id,
                          .name = fmt::format("Machine {}", i),
                          .group = i == 0  ? "me"
                                   : i < 5 ? "dg"
                                           : "other",
                          .hours = 100.0 * 12 * 100,
                          .date = day(today.add(-std::chrono::hours(24)))});
    for (int k = 100; k >= 1; k--)
      m.readings.push_back(
          {id, day(today.add(-std::chrono::hours(24) * k)), 100.0 * 12 * (100 - k)});
    for (int j = 0; j < 10; j++)
      m.jobs.push_back({.id = fmt::format("{}-j{}", id, j),
                        .machine = id,
                        .title = fmt::format("Job {}", j),
                        .everyH = 500.0 * (j + 1),
                        .everyM = j % 3 == 0 ? 6 : 0,
                        .lastDate = day(today.add(-std::chrono::hours(24) * 30 * j)),
                        .lastH = 100.0 * 12 * 50});
  }
  // Three years: a departure every 30 days and a noon report a day in between.
  const Time end = *parseRFC3339("2026-03-10T12:00:00Z");
  int noons = 0;
  for (int d = 1140; d >= 1 && noons < 1100; d--) {
    const Time t = end.add(-std::chrono::hours(24) * d);
    if (d % 30 == 0) {
      reportsOf(a).reports.push_back(
          {.id = fmt::format("d{}", d),
           .type = "departure",
           .when = t,
           .fields = {{"port", "Port " + std::to_string(d)}, {"rob_vlsfo", "900"}}});
      continue;
    }
    std::map<std::string, std::string> f = {
        {"latD", "10"},  {"latM", std::to_string(d % 60)},
        {"latH", "N"},   {"lonD", std::to_string(100 - d % 90)},
        {"lonM", "0"},   {"lonH", "E"},
        {"steam", "24"}, {"rob_vlsfo", fmt::format("{:.1f}", 900.0 - d % 30 * 25)}};
    if (noons % 2 == 0) f["dist"] = "300";
    reportsOf(a).reports.push_back(
        {.id = fmt::format("n{}", d), .type = "noon", .when = t, .fields = f});
    noons++;
  }
  std::reverse(reportsOf(a).reports.begin(),
               reportsOf(a).reports.end());  // newest first, as stored

  // Three years of the daily fuel log at noon UTC+4.
  std::vector<FuelDay>& days = fuelOf(a).days;
  for (int d = 1095; d >= 1; d--) {
    const Time t = end.add(-std::chrono::hours(24) * d);
    FuelDay fd{.id = fmt::format("fd{}", d),
               .date = formatDate(t),
               .time = "12:00",
               .tz = 240,
               .cons = {{"me", {{"vlsfo", 24.5}}}, {"ae", {{"vlsfo", 3.1}}}, {"oth", {{"mgo", 0.4}}}},
               .rob = {{"vlsfo", 800.0 + d % 30}, {"mgo", 90}, {"lo", 4000}, {"fw", 200}},
               .saved = t};
    fd.normalize(240);
    days.push_back(std::move(fd));
  }
  sortFuelDays(days);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  std::string data = (std::filesystem::temp_directory_path() / "eng-routes-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  setDataFlag(data);
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto app = newApp();
  {
    std::lock_guard lock(app->mu);
    fill(*app);
    navd(*app);
  }
  RouteHost host;
  if (!host.start(*app)) return 1;
  httplib::Client& c = *host.client;
  const httplib::Headers& h = host.headers;
  // `change`, when given, alters the data under the lock before each call, so that nothing kept
  // from the call before can serve it.
  auto time = [&](const std::string& what, const std::string& path,
                  const std::function<void(App&, int)>& change = {}) {
    std::vector<double> ms;
    for (int i = 0; i < runs; i++) {
      if (change) {
        std::lock_guard lock(app->mu);
        change(*app, i);
      }
      const auto t0 = Clock::now();
      auto r = c.Get(path, h);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!r || r->status != 200) {
        fmt::print("{}: failed\n", what);
        return;
      }
    }
    print(what, ms);
  };
  time("GET /api/eng/mach (100/10,000/1,000)", "/api/eng/mach");
  time("GET /api/fuel/passages (1,100 noons)", "/api/fuel/passages");
  time("GET /api/nav/overview (1,100 noons)", "/api/nav/overview");
  time("GET /api/fuel/days (1,095 entries)", "/api/fuel/days");
  time("GET /api/eng/mach, a reading changed", "/api/eng/mach",
       [](App& a, int i) { engOf(a).Mach.readings[0].hours = i; });
  time("GET /api/fuel/passages, a noon changed", "/api/fuel/passages",
       [](App& a, int i) { reportsOf(a).reports[1].fields["steam"] = std::to_string(20 + i % 4); });
  const std::vector<double> ping = curlPings(host.listener.port(), host.token, runs);
  if (!ping.empty()) print("curl /api/ping (the floor)", ping);
  {
    std::vector<double> ms;
    std::lock_guard lock(app->mu);
    for (int i = 0; i < runs; i++) {
      const auto t0 = Clock::now();
      seedEngine(*app, now());
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      std::erase_if(reportsOf(*app).reports, [](const Report& r) { return r.type == "bunker"; });
    }
    print("seedEngine (the demo's engine room)", ms);
  }
  host.listener.stop();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
