// The history workbook as the reports page downloads it: GET /api/reports/export.xlsx with
// 2,000 and then 20,000 stored reports (noon reports with positions, ROB and distance to go, an
// arrival every fiftieth), served by the real handler on a loopback port; median and p95 of
// RUNS calls and the workbook's size for each, and how the time grew. Three series per count:
// cold (the oldest report changed before each call, so no kept deflate state applies), repeat
// (the same history again) and appended (a new report added before each call); the last
// workbook is then checked against a cold export of the same history.
//
//   reports_xlsx [RUNS=20]

#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/route_host.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/listener.h"
#include "reports/deflate_kept.h"
#include "reports/report.h"
#include "shell/served.h"
#include "shell/server.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

// Newest first, as the history is stored: one a day back from `last`.
void fill(App& a, const Time& last, int count) {
  reportsOf(a).reports.clear();
  for (int i = 0; i < count; i++) {
    const Time t = last.add(-std::chrono::hours(24) * i);
    const Civil c = t.in(480).civil();
    const bool arrival = i % 50 == 25;
    reportsOf(a).reports.push_back(
        {.id = fmt::format("r{:05d}", i),
         .type = arrival ? "arrival" : "noon",
         .created = t.add(std::chrono::minutes(20)),
         .when = t,
         .fields = {{"date", fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day)},
                    {"time", fmt::format("{:02d}:{:02d}", c.hour, c.minute)},
                    {"tz", "480"},
                    {"latD", fmt::format("{}", 1 + i % 20)},
                    {"latM", fmt::format("{}.5", i % 60)},
                    {"latH", "N"},
                    {"lonD", fmt::format("{}", 100 + i % 40)},
                    {"lonM", "12.0"},
                    {"lonH", "E"},
                    {"course", "245"},
                    {"dtg", fmt::format("{}", 4000 - i)},
                    {"windDir", "SW"},
                    {"windBf", "5"},
                    {"sea", "4"},
                    {"rob_vlsfo", fmt::format("{:.1f}", 400.0 + i * 0.7)},
                    {"rob_mgo", "92.1"},
                    {"rob_lo", "1180"},
                    {"rob_fw", "145"},
                    {"port", arrival ? "Singapore" : ""}},
         .subject = fmt::format("MV OCEAN STAR / Noon Report / {:02d}", c.day),
         .to = {"ops@owner.example", "chartering@charterer.example"},
         .cc = {"tech@owner.example"},
         .status = i % 3 ? "copied" : "draft"});
  }
}

Report& oldest(App& a) { return reportsOf(a).reports.back(); }

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 20;
  std::string data = (std::filesystem::temp_directory_path() / "reports-xlsx-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  setDataFlag(data);
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto app = newApp();
  {
    std::lock_guard lock(app->mu);
    app->profile.vessel = "Ocean Star";
  }
  RouteHost host;
  if (!host.start(*app)) return 1;
  httplib::Client& c = *host.client;
  const httplib::Headers& h = host.headers;
  double first = 0;
  auto get = [&](std::string& body) {
    const auto t0 = Clock::now();
    auto r = c.Get("/api/reports/export.xlsx", h);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    if (!r || r->status != 200) return -1.0;
    body = std::move(r->body);
    return ms;
  };
  for (const int count : {2000, 20000}) {
    {
      std::lock_guard lock(app->mu);
      fill(*app, now(), count);
    }
    std::string last;
    for (const std::string_view series : {"cold", "repeat", "appended"}) {
      std::vector<double> ms;
      for (int i = 0; i < runs; i++) {
        {
          std::lock_guard lock(app->mu);
          if (series == "cold") {
            oldest(*app).fields["sea"] = fmt::format("{}", i);
            oldest(*app).subject = fmt::format("Noon report {}", i);
          } else if (series == "appended") {
            Report r = reportsOf(*app).reports.front();
            r.id = fmt::format("n{:05d}", i);
            r.when = r.when.add(std::chrono::hours(24));
            r.created = r.created.add(std::chrono::hours(24));
            reportsOf(*app).reports.insert(reportsOf(*app).reports.begin(), std::move(r));
          }
        }
        const double t = get(last);
        if (t < 0) {
          fmt::print("GET /api/reports/export.xlsx: failed\n");
          return 1;
        }
        ms.push_back(t);
      }
      std::sort(ms.begin(), ms.end());
      const double median = ms[ms.size() / 2];
      if (first == 0) first = median;
      fmt::print(
          "GET /api/reports/export.xlsx, {} reports, {}: median {:.1f} ms, p95 {:.1f} ms, {} "
          "calls, {} bytes{}\n",
          count, series, median, ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.size(),
          last.size(),
          count == 2000 || series != "cold" ? std::string()
                                            : fmt::format(" ({:.1f}x the 2,000)", median / first));
    }
    dropKeptDeflates();
    std::string cold;
    if (get(cold) < 0 || cold != last) {
      fmt::print("the appended workbook differs from a cold export of the same history\n");
      return 1;
    }
  }
  host.listener.stop();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
