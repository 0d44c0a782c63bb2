// The global search served by the real handler on a loopback port: GET
// /api/search?q=ballast+pump+singapore over 5,000 cached mails of about 20 KB and 2,000 stored
// reports, median and p95 of RUNS calls, beside ripgrep (`rg -i -c` of the three words) over the
// same texts written as one file per record, in the same run.
//
//   search_bench [RUNS=30]

#include <fmt/format.h>
#include <httplib.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/route_host.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "platform/json.h"
#include "platform/listener.h"
#include "platform/process.h"
#include "reports/report.h"
#include "shell/served.h"
#include "shell/server.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

// With kMailBytes this makes about 100 MB of mail text, held in the cache and written to disk a
// second time for ripgrep.
constexpr int kMails = 5000, kReports = 2000;
constexpr size_t kMailBytes = 20 * 1024;

// Takes the times by value because it sorts them, and needs at least one. With 30 runs the median
// is ms[15], the upper of the middle two, and p95 is ms[28], the second slowest; with 5 runs p95
// is ms[4], the slowest.
void print(const std::string& what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double med = ms[ms.size() / 2];
  const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  fmt::print("{:<44} median {:9.2f} ms   p95 {:9.2f} ms   ({} runs)\n", what, med, p95, ms.size());
}

// A mail body of about 20 KB of ship's correspondence; every 25th names all three words.
std::string bodyOf(int i) {
  static const std::vector<std::string> lines = {
      "Please advise your ETA and ROB of VLSFO and MGO by 1600 LT tomorrow.",
      "Kindly send the crew list and ship's particulars before arrival at the pilot station.",
      "The surveyor will attend on arrival; please arrange safe gangway and means of access.",
      "Пожалуйста, подтвердите время прихода и остатки топлива до конца дня.",
      "Bunker delivery is planned at anchorage, barge alongside about two hours after NOR.",
      "Noted with thanks; the cargo plan will follow once the terminal confirms the berth.",
      "Fresh water and provisions can be supplied by the agent, please confirm quantities.",
      "We refer to the company circular on garbage management and the updated checklist."};
  std::string b = fmt::format("Dear Captain,\n\nRef mail {}.\n", i);
  // The mail number seeds a multiplicative generator whose size_t overflow wraps harmlessly, so
  // mail i has the same text in every run. The line is picked from bit 16 upwards because the
  // lowest bits of such a generator repeat after a few steps. The loop stops at the first line
  // that reaches kMailBytes, so the body runs over by less than one line.
  for (size_t k = size_t(i); b.size() < kMailBytes; k = k * 1103515245 + 12345)
    b += lines[(k >> 16) % lines.size()] + (k % 3 ? " " : "\n");
  // None of the filler lines holds a searched word, so exactly 200 of the 5,000 mails match.
  if (i % 25 == 0) b += "\nThe ballast pump overhaul is due before Singapore.\n";
  return b + "\nBest regards,\nOperations\n";
}

}  // namespace

int main(int argc, char** argv) {
  // At least 5 runs; an argument that is not a number reads as 0 and so also gives 5.
  const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
  std::string data = (std::filesystem::temp_directory_path() / "search-bench-XXXXXX").string();
  // mkdtemp replaces the XXXXXX inside the string itself, so data names the real folder only from
  // here on.
  if (!::mkdtemp(data.data())) return 1;
  const std::filesystem::path files = std::filesystem::path(data) / "texts";
  std::filesystem::create_directories(files);
  // The data folder and the clock are set before newApp, so the app is created under both, and the
  // fixed clock gives the records the same dates in every run.
  setDataFlag(data);
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto app = newApp();
  {
    // Held only while the stores are filled: the block ends before the listener starts answering
    // on other threads.
    std::lock_guard lock(app->mu);
    const Time last = now();
    // Newest first, 7 minutes apart: the last mail is 34,993 minutes, about 24 days, before the
    // clock.
    for (int i = 0; i < kMails; i++) {
      MailItem m{.id = fmt::format("m{}", i),
                 .folder = "inbox",
                 .subject = fmt::format("Voyage {} instructions", i),
                 .senderName = "Halvard Operations",
                 .senderAddr = "ops@halvard.example",
                 .to = "master@tern.example",
                 .received = last.add(-std::chrono::minutes(7) * i),
                 .body = bodyOf(i),
                 .source = "outlook"};
      // Written before m is moved into the cache. The temporary stream closes at the end of the
      // statement, so the file is complete when ripgrep reads it.
      std::ofstream(files / (m.id + ".txt")) << m.subject << '\n'
                                             << m.senderName << '\n'
                                             << m.senderAddr << '\n'
                                             << m.to << '\n'
                                             << m.body;
      mailOf(*app).cache.inbox.push_back(std::move(m));
    }
    // One report a day going back from yesterday. Every 10th names SINGAPORE and every 40th the
    // BALLAST PUMP too, so 50 reports hold all three words and 150 more hold only the port.
    for (int i = 0; i < kReports; i++) {
      Report r{
          .id = fmt::format("r{:05}", i),
          .type = "noon",
          .when = last.add(-std::chrono::hours(24) * (i + 1)),
          .subject = fmt::format("MV NORTHERN TERN - NOON REPORT {}", i),
          .text = fmt::format(
              "POSITION         : 01-12.0N 085-08.0E\nCOURSE / SPEED   : 062 / 12.1 KN\n"
              "NEXT PORT        : {}\nROB VLSFO / MGO  : {} / 85.0 MT\nREMARKS          : {}\n",
              i % 10 ? "COLOMBO" : "SINGAPORE", 800 + i,
              i % 40 ? "NIL" : "BALLAST PUMP NO.2 UNDER REPAIR")};
      std::ofstream(files / (r.id + ".txt")) << r.subject << '\n' << r.text;
      reportsOf(*app).reports.push_back(std::move(r));
    }
    mailOf(*app).cache.scanned = true;
    mailOf(*app).cache.at = now();
  }
  // Declared after app, which its server refers to, so it is destroyed first.
  RouteHost host;
  if (!host.start(*app)) return 1;
  httplib::Client& c = *host.client;
  c.set_url_encode(false);  // the query goes out as written, "+" included
  const httplib::Headers& h = host.headers;

  std::vector<double> ms;
  size_t hits = 0;
  for (int i = 0; i < runs; i++) {
    const auto t0 = Clock::now();
    auto r = c.Get("/api/search?q=ballast+pump+singapore", h);
    // The time covers the whole round trip with the body received; parsing the JSON below is left
    // out.
    ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!r || r->status != 200) {
      fmt::print("search: failed\n");
      return 1;
    }
    const auto j = jsonParse(r->body);
    hits = j ? j->size() : 0;
  }
  print(fmt::format("GET /api/search ({} hits)", hits), ms);

  std::vector<double> rg;
  for (int i = 0; i < runs; i++) {
    const auto t0 = Clock::now();
    // Each run starts a new process, so its start-up is part of the time. Several -e patterns
    // match a line holding any one of them, so ripgrep also counts the reports that name only
    // SINGAPORE.
    auto out = runOutput(
        {"rg", "-i", "-c", "-e", "ballast", "-e", "pump", "-e", "singapore", files.string()},
        64 << 20);
    rg.push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
    if (!out) {
      fmt::print("rg: not run ({})\n", out.error().detail);
      break;
    }
  }
  if (!rg.empty()) print("rg -i -c over the same texts as files", rg);
  // Serving ends before the data folder is deleted; remove_all with an error code does not throw
  // if that fails.
  host.listener.stop();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
