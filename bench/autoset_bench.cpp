// The attention feed and the profile save served by the real handler on a loopback port, over
// 5,000 inbox and 2,000 sent mails (500 of the inbox asking for something by a date), 300
// certificates, 100 crew members and 1,000 maintenance jobs: median and p95 of RUNS calls of
// GET /api/ui/news and POST /api/profile (which runs the automatic set-up), the first profile
// save timed alone, beside curl timing GET /api/ping.
//
//   autoset_bench [RUNS=30]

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
#include "crew/crew.h"
#include "engine/eng_pms.h"
#include "engine/engine.h"
#include "platform/json.h"
#include "platform/listener.h"
#include "reports/report.h"
#include "shell/served.h"
#include "shell/server.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

// kAsks must not be more than kInbox: fill() divides them to get the step between asking mails,
// here 10, and a step of 0 could not be used as a divisor.
constexpr int kInbox = 5000, kSent = 2000, kAsks = 500, kCerts = 300, kCrew = 100, kJobs = 1000;

// Sorts its own copy and needs at least one value. The p95 is the value at index size * 95 / 100:
// with 30 runs index 28, the second slowest; with 5 runs index 4, the slowest.
void print(const std::string& what, std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  const double med = ms[ms.size() / 2];
  const double p95 = ms[std::min(ms.size() - 1, ms.size() * 95 / 100)];
  fmt::print("{:<44} median {:9.2f} ms   p95 {:9.2f} ms   ({} runs)\n", what, med, p95, ms.size());
}

// Text that depends only on i, so each run of the bench has the same mails. Whole sentences are
// added until `bytes` is reached, so the result may be longer by part of a sentence.
std::string filler(int i, size_t bytes) {
  static const std::vector<std::string> lines = {
      "Kindly send the crew list and ship's particulars before arrival at the pilot station.",
      "The surveyor will attend on arrival; please arrange safe gangway and means of access.",
      "Bunker delivery is planned at anchorage, barge alongside about two hours after NOR.",
      "Noted with thanks; the cargo plan will follow once the terminal confirms the berth."};
  std::string b;
  // A linear congruential step picks the sentences. The line is chosen from k >> 16 because the
  // lowest bits of such a generator repeat after a few steps. The unsigned product may wrap, which
  // is well defined.
  for (size_t k = size_t(i); b.size() < bytes; k = k * 1103515245 + 12345)
    b += lines[(k >> 16) % lines.size()] + (k % 3 ? " " : "\n");
  return b;
}

// Puts the whole test load into the state; the caller must hold App::mu. All dates count from the
// fixed clock, so the same items are due or expired on every run.
void fill(App& a) {
  const Time t = now();
  for (int i = 0; i < kInbox; i++) {
    // True for every tenth mail, which makes 500 of 5,000; these get the extra sentence with a
    // request and a time.
    const bool asks = i % (kInbox / kAsks) == 0;
    // Seven minutes apart, newest first, so the mails reach back about 24 days. Every fiftieth
    // subject names Rotterdam, the port of the planned call added at the end.
    mailOf(a).cache.inbox.push_back(
        MailItem{.id = fmt::format("in{}", i),
                 .folder = "inbox",
                 .subject = i % 50 == 0 ? fmt::format("Rotterdam berth schedule {}", i)
                                        : fmt::format("Voyage {} instructions", i),
                 .senderName = "Halvard Operations",
                 .senderAddr = fmt::format("ops{}@halvard.example", i % 40),
                 .to = "master@tern.example",
                 .received = t.add(-std::chrono::minutes(7) * i),
                 .body = "Dear Captain,\n\n" + filler(i, 3000) +
                         (asks ? "\nPlease send the ROB figures by 1600 LT tomorrow.\n" : "") +
                         "\nBest regards,\nOperations\n",
                 .source = "outlook"});
  }
  // Every third mail is a noon report. The bodies end with the master's name, the ship, its IMO
  // number and call sign, none of which fill() puts into the profile itself.
  for (int i = 0; i < kSent; i++)
    mailOf(a).cache.sent.push_back(MailItem{
        .id = fmt::format("out{}", i),
        .folder = "sent",
        .subject = i % 3 ? fmt::format("Re: voyage {}", i) : "MV NORTHERN TERN - Noon report",
        .senderAddr = "master@tern.example",
        .to = fmt::format("Ops <ops{}@halvard.example>", i % 40),
        .cc = "tech@halvard.example",
        .received = t.add(-std::chrono::minutes(20) * i),
        .body = "Good day,\n\n" + filler(i, 1500) +
                "\nPosition 01-12.0N 085-08.0E\nLT (UTC+5)\n\nBest regards,\nCapt. Ivan Petrov\n"
                "Master, MV Northern Tern\nIMO 9074729 / Call sign 9V1234\n",
        .source = "outlook"});
  // The lists were filled by hand, so the cache is also marked as scanned at the current clock
  // time and its generation is moved on.
  mailOf(a).cache.scanned = true;
  mailOf(a).cache.at = t;
  mailOf(a).cache.gen++;
  // Expiry runs from 20 days ago (c0) to 279 days ahead (c299): the first 20 certificates have run
  // out, c20 ends today and the rest are still valid.
  for (int i = 0; i < kCerts; i++)
    crewOf(a).certs.push_back(
        Cert{.id = fmt::format("c{}", i),
             .name = fmt::format("Certificate {}", i),
             .expires = formatDate(t.add(std::chrono::hours(24) * (i % 400 - 20)))});
  // The two expiry dates move apart at 7 and 11 days a member: both are today for m0, and 693 and
  // 1,089 days ahead for m99. Only the first member is the Master.
  for (int i = 0; i < kCrew; i++)
    crewOf(a).crew.push_back(
        CrewMember{.id = fmt::format("m{}", i),
                   .family = fmt::format("Family{}", i),
                   .given = "Given",
                   .rank = i == 0 ? "Master" : "AB",
                   .docExp = formatDate(t.add(std::chrono::hours(24) * (i * 7))),
                   .sbExp = formatDate(t.add(std::chrono::hours(24) * (i * 11)))});
  // The machines come first because the jobs name them by id; with i % 20 each of the 20 gets 50
  // jobs.
  for (int i = 0; i < 20; i++)
    engOf(a).Mach.machines.push_back(
        EngMachine{.id = fmt::format("e{}", i), .name = fmt::format("Machine {}", i)});
  for (int i = 0; i < kJobs; i++) {
    MaintJob j;
    j.id = fmt::format("j{}", i);
    j.machine = fmt::format("e{}", i % 20);
    j.title = fmt::format("Job {}", i);
    // The intervals go round from 1 to 12 while the last dates go back 0 to 399 days, which mixes
    // recent and old jobs: j300 has interval 1 and was last done 300 days ago, j11 has interval 12
    // and was done 11 days ago.
    j.everyM = 1 + i % 12;
    j.lastDate = formatDate(t.add(-std::chrono::hours(24) * (i % 400)));
    engOf(a).Mach.jobs.push_back(std::move(j));
  }
  reportsOf(a).ports.push_back(PortCall{.id = "p1", .port = "Rotterdam", .status = "planned"});
  a.profile.setupDone = true;
}

}  // namespace

int main(int argc, char** argv) {
  // At least 5 runs, also when the argument is not a number and atoi gives 0.
  const int runs = argc > 1 ? std::max(5, std::atoi(argv[1])) : 30;
  std::string data = (std::filesystem::temp_directory_path() / "autoset-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) return 1;
  // The data folder and the clock are set before newApp and fill, so the state starts in the new
  // folder and its dates count from the fixed time.
  setDataFlag(data);
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto app = newApp();
  {
    // Held for the filling only and released before the host starts, so the requests below do not
    // find it taken by this thread.
    std::lock_guard lock(app->mu);
    fill(*app);
  }
  RouteHost host;
  if (!host.start(*app, std::chrono::seconds(300))) return 1;
  httplib::Client& c = *host.client;
  const httplib::Headers& h = host.headers;

  // The profile as it stands before any save; every POST below sends this same text.
  std::string profile;
  {
    std::lock_guard lock(app->mu);
    profile = jsonText(Json(app->profile));
  }
  // `body` goes both ways: for a POST it is the request, and on return it holds the answer.
  // Callers therefore pass a fresh copy, since a second POST with the same string would send back
  // the previous answer.
  const auto timed = [&](const char* method, const char* path, std::string& body) {
    const auto t0 = Clock::now();
    auto r = std::string_view(method) == "POST" ? c.Post(path, h, body, "application/json")
                                                : c.Get(path, h);
    // Stops before the status is checked and the answer is copied, so the time is that of the
    // request alone.
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    // No answer, or a status other than 200, ends the program, so a failed call never counts as a
    // fast one.
    if (!r || r->status != 200) {
      fmt::print("{} {}: failed\n", method, path);
      std::exit(1);
    }
    body = r->body;
    return ms;
  };

  // Timed apart from the loop, because a single slow first save among the repeated ones would blur
  // their figures.
  std::string first = profile;
  fmt::print("{:<44} {:9.2f} ms\n", "POST /api/profile, first (reads the mail)",
             timed("POST", "/api/profile", first));
  std::vector<double> save, news;
  for (int i = 0; i < runs; i++) {
    std::string b = profile;
    save.push_back(timed("POST", "/api/profile", b));
  }
  // Taken from the answer, outside the timed part, to show in the printed line how many items the
  // feed held. An answer that does not parse leaves the count as it was.
  size_t items = 0;
  for (int i = 0; i < runs; i++) {
    std::string b;
    news.push_back(timed("GET", "/api/ui/news", b));
    if (auto j = jsonParse(b)) items = (*j)["total"].get<size_t>();
  }
  print("POST /api/profile", save);
  print(fmt::format("GET /api/ui/news ({} items)", items), news);
  const std::vector<double> ping = curlPings(host.listener.port(), host.token, runs);
  // The check matters because print() reads the middle value and cannot take an empty list.
  if (!ping.empty()) print("curl GET /api/ping", ping);
  // Stopped before the data folder is removed, so that no request is served while its files go
  // away.
  host.listener.stop();
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
