// The routes of new reports, the fill-all button (offline) and the mail summary, served by
// the real handler on a loopback port: /api/report/new and /api/report/fill with 2,000 stored
// reports and /api/mail/summary of a 200 KB mail, median and p99 of RUNS calls each, beside
// curl timing /api/ping in the same run (the floor of one request).
//
//   replies_bench [RUNS=200]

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
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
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
  fmt::print("{:<36} median {:8.3f} ms   p99 {:8.3f} ms   ({} calls)\n", what, med, p99, ms.size());
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  std::string data = (std::filesystem::temp_directory_path() / "replies-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  setDataFlag(data);
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto app = newApp();
  {
    std::lock_guard lock(app->mu);
    const Time last = now();
    for (int i = 0; i < 2000; i++) {
      const Time t = last.add(-std::chrono::hours(24) * (i + 1));
      reportsOf(*app).reports.push_back({.id = fmt::format("{:016x}", i),
                                         .type = i % 50 == 49 ? "departure" : "noon",
                                         .when = t,
                                         .fields = {{"latD", "10"},
                                                    {"latM", fmt::format("{}", i % 60)},
                                                    {"latH", "N"},
                                                    {"lonD", fmt::format("{}", 100 - i % 90)},
                                                    {"lonM", "0"},
                                                    {"lonH", "E"},
                                                    {"rob_vlsfo", fmt::format("{:.1f}", 800.0 + i)},
                                                    {"voy", "12W"}}});
    }
    std::string body;
    while (body.size() < 200 * 1024)
      body +=
          "Please advise your ETA Singapore and ROB by 1600 LT tomorrow. Kindly send the "
          "crew list and ship's particulars before arrival.\n\n";
    mailOf(*app).cache.inbox.push_back({.id = "big",
                                        .subject = "Pre-arrival",
                                        .senderName = "Olga Lindqvist",
                                        .received = now(),
                                        .body = body});
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.at = now();
  }
  RouteHost host;
  if (!host.start(*app)) return 1;
  httplib::Client& c = *host.client;
  c.set_tcp_nodelay(true);  // a POST goes out in two sends: no wait for a delayed ACK
  const httplib::Headers& h = host.headers;
  auto time = [&](const std::string& what, auto&& call) {
    std::vector<double> ms;
    for (int i = 0; i < runs; i++) {
      const auto t0 = Clock::now();
      auto r = call();
      ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
      if (!r || r->status != 200) {
        fmt::print("{}: failed\n", what);
        return;
      }
    }
    print(what, ms);
  };
  time("GET /api/report/new?type=noon", [&] { return c.Get("/api/report/new?type=noon", h); });
  const std::string fill =
      R"({"type":"noon","online":false,"fields":{"date":"2026-03-10","time":"12:00","latD":"3",)"
      R"("latM":"0","latH":"N","lonD":"89","lonM":"0","lonH":"E"}})";
  time("POST /api/report/fill (offline)",
       [&] { return c.Post("/api/report/fill", h, fill, "application/json"); });
  time("GET /api/mail/summary (200 KB)", [&] { return c.Get("/api/mail/summary?id=big", h); });
  const std::vector<double> ping = curlPings(host.listener.port(), host.token, runs);
  if (!ping.empty()) print("curl /api/ping (the floor)", ping);
  host.listener.stop();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
