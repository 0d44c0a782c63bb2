// The history workbook as the reports page downloads it: GET /api/reports/export.xlsx with
// 2,000 and then 20,000 stored reports (noon reports with positions, ROB and distance to go, an
// arrival every fiftieth), served by the real handler on a loopback port; median and p95 of
// RUNS calls and the workbook's size for each, and how the time grew.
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

#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/listener.h"
#include "shell/served.h"
#include "shell/server.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

// Newest first, as the history is stored: one a day back from `last`.
void fill(App& a, const Time& last, int count) {
  a.reports.clear();
  for (int i = 0; i < count; i++) {
    const Time t = last.add(-std::chrono::hours(24) * i);
    const Civil c = t.in(480).civil();
    const bool arrival = i % 50 == 25;
    a.reports.push_back(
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
  const std::string token(48, 'b');
  HttpListener listener;
  if (!listener.bind(0)) return 1;
  server s(*app, token, listener.port(), false, "k");
  listener.serve(servedHandler(s, std::nullopt));
  httplib::Client c("127.0.0.1", listener.port());
  c.set_keep_alive(true);
  c.set_read_timeout(std::chrono::seconds(120));
  const httplib::Headers h = {{"X-BQX", token}};
  double first = 0;
  for (const int count : {2000, 20000}) {
    {
      std::lock_guard lock(app->mu);
      fill(*app, now(), count);
    }
    std::vector<double> ms;
    size_t bytes = 0;
    for (int i = 0; i < runs; i++) {
      const auto t0 = Clock::now();
      auto r = c.Get("/api/reports/export.xlsx", h);
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!r || r->status != 200) {
        fmt::print("GET /api/reports/export.xlsx: failed\n");
        return 1;
      }
      bytes = r->body.size();
    }
    std::sort(ms.begin(), ms.end());
    const double median = ms[ms.size() / 2];
    if (first == 0) first = median;
    fmt::print(
        "GET /api/reports/export.xlsx, {} reports: median {:.1f} ms, p95 {:.1f} ms, {} calls, "
        "{} bytes{}\n",
        count, median, ms[std::min(ms.size() - 1, ms.size() * 95 / 100)], ms.size(), bytes,
        count == 2000 ? std::string() : fmt::format(" ({:.1f}x the 2,000)", median / first));
  }
  listener.stop();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
