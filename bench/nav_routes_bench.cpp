// The navigation and statement-of-facts views served by the real handler on a loopback port:
// /api/nav/sources and /api/nav/overview over 20,000 position-log records, 2,000 reports and a
// loaded route, and the /api/sof view of a port call with 800 of its agent's mails beside them,
// p50 and p95 of RUNS calls each, beside curl timing /api/ping in the same run.
//
//   nav_routes_bench [RUNS=200]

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
#include "bench/timing.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/gps.h"
#include "nav/nav.h"
#include "platform/listener.h"
#include "reports/report.h"
#include "shell/served.h"
#include "shell/server.h"
#include "voyage/sof.h"
#include "voyage/voyage.h"

namespace {

using namespace brinmar;
using std::chrono::hours;
using std::chrono::minutes;

// The parse result is dereferenced unchecked, so pass only well-formed RFC 3339 text.
Time T(const char* s) { return *parseRFC3339(s); }

void print(const std::string& what, const std::vector<double>& ms) {
  fmt::print("{:<46} p50 {:8.3f} ms   p95 {:8.3f} ms   ({} calls)\n", what, pct(ms, 0.5),
             pct(ms, 0.95), ms.size());
}

// The caller must hold a.mu, as main does. Ids and addresses tie the data together: the call's
// agent is the group's id, and the mails come from the group's address.
void fill(App& a) {
  a.profile.tz = 180;
  a.profile.groups = {
      Group{.id = "g-agt", .kind = "agent", .name = "Agency", .emails = {"ops@agency.example"}}};
  reportsOf(a).ports = {PortCall{.id = "pc",
                                 .port = "Novo",
                                 .tz = 180,
                                 .agent = "g-agt",
                                 .ata = T("2026-03-05T10:00:00Z"),
                                 .atd = T("2026-03-08T10:00:00Z"),
                                 .status = "departed"}};
  // 2,000 reports an hour apart, a quarter of them of the call's port, newest first.
  const char* kTypes[] = {"noon", "arrival", "departure", "nor", "anchor"};
  // From i = 0 at 06:00Z on 10 March back to i = 1999, 1,999 hours earlier. Four and five share no
  // factor, so the 500 reports for Novo spread evenly over the five types, 100 of each.
  for (int i = 0; i < 2000; ++i) {
    const Time t = T("2026-03-10T06:00:00Z").add(-minutes(60 * i));
    std::map<std::string, std::string> f = {{"port", i % 4 ? "Elsewhere" : "Novo"},
                                            {"tz", "180"},
                                            {"latD", "10"},
                                            {"latM", std::to_string(i % 60)},
                                            {"latH", "N"},
                                            {"lonD", std::to_string(20 + i % 90)},
                                            {"lonM", "0"},
                                            {"lonH", "E"},
                                            {"rob_vlsfo", "800"},
                                            {"afDate", formatDate(t.in(180))},
                                            {"afTime", "10:00"}};
    // Novo reports have i divisible by 4, so none of them carries a distance.
    if (i % 2) f["dist"] = "280";
    reportsOf(a).reports.push_back(
        Report{.id = fmt::format("r{}", i), .type = kTypes[i % 5], .when = t, .fields = f});
  }
  // 800 mails of the agent within the call's window, 4,000 characters each.
  for (int i = 0; i < 800; ++i) {
    std::string body = fmt::format("Dear Captain,\nVessel {} at berth, cargo progressing.\n", i);
    // Stops at the first length of 4,000 or more, so the closing NOR line lies behind all the
    // filler.
    while (body.size() < 4000)
      body += "Kindly confirm the ETA and advise the arrival draft and the cargo quantity.\n";
    body += "NOR accepted at 09:45 LT. Free pratique granted.\n";
    // Nine minutes apart, the mails run from 34 hours before arrival to 23:51Z on 8 March, almost
    // 14 hours after departure.
    mailOf(a).files.push_back(MailItem{.id = fmt::format("m{}", i),
                                       .folder = "file",
                                       .subject = "Novo: vessel's status",
                                       .senderAddr = "ops@agency.example",
                                       .received = T("2026-03-04T00:00:00Z").add(minutes(9 * i)),
                                       .body = std::move(body)});
  }
  navData* n = navd(a);
  n->route = demoRoute(T("2026-02-24T16:00:00Z"));
  SOF s = newSOF(a, &reportsOf(a).ports[0]);
  // A fixed id, because main asks for /api/sof?id=sof.
  s.id = "sof";
  sofsOf(a).push_back(std::move(s));
  gpsSvc& g = *n->gps;
  // g.mu is taken while the caller holds a.mu; code that needs both must keep this order or risk a
  // deadlock.
  std::lock_guard glock(g.mu);
  g.log.clear();
  // Oldest first, ending at 11:55Z. Speed switches every 300 records, or 25 hours: 0 to 299 at 11
  // kn, 300 to 599 at 0.1 kn, and the last record is at 11 again.
  for (int i = 0; i < 20000; ++i)
    g.log.push_back({.t = T("2026-03-10T12:00:00Z").add(-minutes(5 * (20000 - i))),
                     .lat = -20 + i * 1e-3,
                     .lon = 40 + i * 1e-3,
                     .sog = (i / 300) % 2 ? 0.1 : 11,
                     .cog = 45});
}

}  // namespace

int main(int argc, char** argv) {
  // Text that is no number reads as 0 and so gives 10 runs.
  const int runs = argc > 1 ? std::max(10, std::atoi(argv[1])) : 200;
  // mkdtemp replaces the X's in place, so the string must be writable and afterwards names the
  // directory to remove.
  std::string data = (std::filesystem::temp_directory_path() / "nav-routes-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  setDataFlag(data);
  // Five minutes after the newest log record.
  setClock(T("2026-03-10T12:00:00Z"));
  auto app = newApp();
  {
    // Released before the host starts, so requests that take the same mutex aren't held up.
    std::lock_guard lock(app->mu);
    fill(*app);
  }
  RouteHost host;
  if (!host.start(*app)) return 1;
  httplib::Client& c = *host.client;
  const httplib::Headers& h = host.headers;
  int failed = 0;
  auto time = [&](const std::string& what, const std::string& path) {
    bool ok = true;
    const std::vector<double> ms = timeRounds(runs, [&](int) {
      auto r = c.Get(path, h);
      // One failed call or other status marks the route as failed; its remaining rounds still run,
      // but no times are printed.
      ok = ok && r && r->status == 200;
    });
    if (!ok) {
      fmt::print("{}: failed\n", what);
      ++failed;
      return;
    }
    print(what, ms);
  };
  time("GET /api/nav/sources (20,000 records)", "/api/nav/sources");
  time("GET /api/nav/overview (20,000 rec, 2,000 rep)", "/api/nav/overview");
  time("GET /api/sof?id= (2,000 rep, 800 mails)", "/api/sof?id=sof");
  const std::vector<double> ping = curlPings(host.listener.port(), host.token, runs);
  // An empty result only drops this line; the exit code depends on the three routes.
  if (!ping.empty()) print("curl /api/ping (the floor)", ping);
  // The listener stops before the app it serves is destroyed, and the data directory goes last.
  host.listener.stop();
  app.reset();
  std::filesystem::remove_all(data);
  return failed ? 1 : 0;
}
