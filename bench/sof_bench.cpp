// Built in the test tree (tests/sof_docs.sh runs its "docs" mode).
// Statements of facts and positions from mail on a demo ship of their own data folder:
//
//   sof_bench docs DIR                 the demo statement as DIR/sof.pdf and DIR/sof.docx, the
//                                      same with 60 events as DIR/sof60.pdf, and one whose
//                                      remarks hold "&", "<" and a line feed as DIR/marks.docx
//   sof_bench mailpos DIR [N=800] [CHARS=20000] [ROUNDS=5]
//                                      mailPosRun over N own and incoming mails of CHARS
//                                      characters (their bodies also written to DIR for
//                                      ripgrep), then one mail of a 1 MB line of digits
//   sof_bench suggest [ROUNDS=40]      sofSuggest with 2,000 reports, 20,000 position-log
//                                      records and 800 mails of the call's agent

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/timing.h"
#include "bridge/mail_state.h"
#include "core/clock.h"
#include "core/demo.h"
#include "core/state.h"
#include "core/store.h"
#include "nav/mailpos.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "reports/report.h"
#include "voyage/sof.h"

namespace {

using namespace brinmar;
namespace fs = std::filesystem;
using std::chrono::minutes;

// For well-formed literals only: the parse result is dereferenced without a check.
Time T(const char* s) { return *parseRFC3339(s); }

// A fresh data folder under the system's temporary folder, the clock at the demo's now.
std::unique_ptr<App> freshApp(bool demo) {
  // The process id keeps runs side by side apart, and dropApp builds the same name again to find
  // the folder. Anything left there under the same id is removed before newApp starts on it.
  const fs::path dir = fs::temp_directory_path() / fmt::format("brinmar-sof-{}", ::getpid());
  fs::remove_all(dir);
  fs::create_directories(dir);
  resetDataDirForTest(dir.string());
  setClock(T("2026-03-10T12:00:00Z"));
  auto a = newApp();
  if (demo) {
    std::lock_guard lock(a->mu);
    // A failed seed is only printed and the App is still returned; docs() then stops when it finds
    // no demo statement.
    if (auto st = seedDemo(*a); !st) fmt::print(stderr, "demo: {}\n", st.error().text());
    navd(*a)->gps->Stop();
  }
  return a;
}

// Destroys the App before its folder is removed, and leaves the caller's pointer null.
void dropApp(std::unique_ptr<App>& a) {
  a.reset();
  const fs::path dir = fs::temp_directory_path() / fmt::format("brinmar-sof-{}", ::getpid());
  resetDataDirForTest("");
  fs::remove_all(dir);
}

// Reports its own failure, so callers can chain several writes with || and just return 1.
bool put(const fs::path& p, std::string_view bytes) {
  if (writeSync(p.string(), bytes)) return true;
  fmt::print(stderr, "sof_bench: cannot write {}\n", p.string());
  return false;
}

// Copies the profile and the demo statement out of the App, drops the App, and renders every
// document from the copies.
int docs(const fs::path& dir) {
  auto a = freshApp(true);
  SOF s;
  Profile p;
  {
    // The block ends the lock before dropApp destroys the App and the mutex in it.
    std::lock_guard lock(a->mu);
    p = a->profile;
    const SOF* d = sofByID(*a, "sof-rbay");
    if (!d) {
      fmt::print(stderr, "sof_bench: no demo statement\n");
      return 1;
    }
    // d points into the App's state, so the statement must be copied before the App goes.
    s = *d;
  }
  dropApp(a);
  fs::create_directories(dir);
  auto docx = SOFDOCX(p, s);
  if (!docx) {
    fmt::print(stderr, "sof_bench: {}\n", docx.error().text());
    return 1;
  }
  if (!put(dir / "sof.pdf", SOFPDF(p, s)) || !put(dir / "sof.docx", *docx)) return 1;
  SOF many = s;
  // Adds 41 events, which makes 60 when the demo statement has 19. Times count from the last event
  // of s, not of the growing copy: x19 comes 190 minutes after it and x20 200 minutes after. Every
  // third one, such as x21, is a stoppage with an empty label, and every fourth, such as x20, has
  // the long note. The statement needs at least one event of its own for back().
  for (int i = 19; i < 60; ++i)
    many.events.push_back(
        {.id = fmt::format("x{}", i),
         .code = i % 3 ? "other" : "stoppage",
         .label = i % 3 ? fmt::format("Shifting and waiting {}", i) : "",
         .when = s.events.back().when.add(minutes(10 * i)),
         .note = i % 4 ? "" : "Long remark that wraps onto a second line of its row"});
  // Starts again from the demo statement, so the extra events stay out of this document.
  SOF marks = s;
  marks.remarks = "Draft A & B < 12.5 m\nSecond line";
  auto marksDocx = SOFDOCX(p, marks);
  if (!marksDocx) return 1;
  if (!put(dir / "sof60.pdf", SOFPDF(p, many)) || !put(dir / "marks.docx", *marksDocx)) return 1;
  fmt::print("sof_bench: documents in {}\n", dir.string());
  return 0;
}

// A mail body of about `chars` characters: report lines, agents' prose and one position line.
std::string body(std::mt19937& rng, size_t chars, bool own, int i) {
  static const char* kLines[] = {
      "ROB VLSFO 1180.5 MT MGO 96.2 MT, LO 4200 L, FW 210 MT",
      "Please note the berthing prospects remain subject to the terminal's line-up.",
      "Vessel to proceed to the outer anchorage and tender NOR on arrival at the pilot station.",
      "Weather: wind SW 5, sea moderate, swell 2.0 m, expected to ease by tomorrow 1200 LT.",
      "Kindly confirm the ETA and advise the arrival draft, the cargo quantity and the ISPS level.",
      "Судно следует в порт назначения, расчетное время прибытия 12 марта 0800 по местному.",
      "NEXT WAYPOINT 06-06.0N 094-54.0E, distance to go 1230 NM, average speed 12.4 kn",
  };
  std::string b = own ? "NOON REPORT\n" : "Dear Captain,\n";
  // The remainders keep degrees and minutes in range while the position changes from mail to mail:
  // i = 7 gives "POSN 07-07.7N 047-07.7E" and "062/12.7". Latitudes stay below 20 and longitudes
  // between 40 and 99 degrees.
  b += fmt::format("POSN {:02d}-{:02d}.{}N {:03d}-{:02d}.{}E 1200 LT\nCOURSE/SPEED 062/12.{}\n",
                   i % 20, i % 60, i % 10, 40 + i % 60, i % 60, i % 10, i % 10);
  while (b.size() < chars) b += std::string(kLines[rng() % std::size(kLines)]) + "\n";
  // Cuts to exactly chars bytes, so a Cyrillic letter counts as two and the last line can end
  // early. The position stands at the top, so only a very small chars would cut into it.
  b.resize(chars);
  return b;
}

int mailpos(const fs::path& dir, int n, size_t chars, int rounds) {
  auto a = freshApp(false);
  // A fixed seed gives the same bodies on every run, so timings can be compared.
  std::mt19937 rng(7);
  fs::create_directories(dir);
  {
    // Held only while the state is filled; the timed calls below run after the block has released
    // it.
    std::lock_guard lock(a->mu);
    a->profile.vessel = "Blue Heron";
    a->profile.imo = "9123456";
    // The account is the sender of the own mails below, and the agent group's address the sender
    // of the incoming ones. The two must stay in step.
    a->profile.account = "master@heron.example";
    a->profile.tz = 180;
    a->profile.groups = {Group{.id = "g", .kind = "agent", .emails = {"ops@agency.example"}}};
    for (int i = 0; i < n; ++i) {
      // Even numbers are own noon reports, odd ones the agent's mails. Times run from oldest to
      // newest, ten minutes apart: with 800 mails, m0 is 8,000 minutes old and m799 ten.
      const bool own = i % 2 == 0;
      MailItem m{.id = fmt::format("m{}", i),
                 .folder = "file",
                 .subject = own ? "NOON REPORT" : "BLUE HERON / IMO 9123456 - port information",
                 .senderAddr = own ? "master@heron.example" : "ops@agency.example",
                 .received = now().add(-minutes(10 * (n - i))),
                 .body = body(rng, chars, own, i)};
      // Written before the item is moved into the App, while m still holds its body.
      if (!put(dir / fmt::format("m{:04d}.txt", i), m.body)) return 1;
      mailOf(*a).files.push_back(std::move(m));
    }
  }
  size_t found = 0;
  const std::vector<double> ms = timeRounds(rounds, [&](int) { found = mailPosRun(*a).size(); });
  fmt::print(
      "sof_bench: mailPosRun over {} mails of {} characters: p50 {:.1f} ms, max {:.1f} ms "
      "over {} rounds ({} positions)\n",
      n, chars, pct(ms, 0.5), pct(ms, 1), rounds, found);
  // 1 << 20 is 1,048,576 digits with no break, a long run for the position search to get through.
  const MailItem digits{.id = "d",
                        .folder = "sent",
                        .subject = "NOON REPORT",
                        .received = now(),
                        .body = "POSN " + std::string(1 << 20, '7')};
  Profile p;
  {
    // The profile is copied under the lock, so the rounds below work on a copy of their own.
    std::lock_guard lock(a->mu);
    p = a->profile;
  }
  const std::vector<double> dm = timeRounds(3, [&](int) { (void)extractMailPos(digits, p); });
  fmt::print("sof_bench: one mail of a 1 MB line of digits: p50 {:.1f} ms\n", pct(dm, 0.5));
  dropApp(a);
  return 0;
}

int suggest(int rounds) {
  auto a = freshApp(false);
  SOF s;
  {
    std::lock_guard lock(a->mu);
    // The group's id is the port call's agent and its address the sender of the mails below; these
    // two links tie the 800 mails to the call.
    a->profile.groups = {
        Group{.id = "g-agt", .kind = "agent", .name = "Agency", .emails = {"ops@agency.example"}}};
    reportsOf(*a).ports = {PortCall{.id = "pc",
                                    .port = "Novo",
                                    .tz = 180,
                                    .agent = "g-agt",
                                    .ata = T("2026-03-05T10:00:00Z"),
                                    .atd = T("2026-03-08T10:00:00Z"),
                                    .status = "departed"}};
    const char* kTypes[] = {"noon", "arrival", "departure", "nor", "anchor"};
    for (int i = 0; i < 2000; ++i) {
      // One report an hour, going back from 9 March 00:00. The call lasts from 5 March 10:00 to 8
      // March 10:00, so r14 to r86 fall within it and the rest lie outside.
      const Time t = T("2026-03-09T00:00:00Z").add(-minutes(60 * i));
      // Types repeat every five reports and the port Novo every four, so each type occurs both
      // with the call's port and with another.
      reportsOf(*a).reports.push_back(Report{.id = fmt::format("r{}", i),
                                             .type = kTypes[i % 5],
                                             .when = t,
                                             .fields = {{"port", i % 4 ? "Elsewhere" : "Novo"},
                                                        {"tz", "180"},
                                                        {"afDate", formatDate(t.in(180))},
                                                        {"afTime", "10:00"},
                                                        {"anchDate", formatDate(t.in(180))},
                                                        {"anchTime", "04:00"}}});
    }
    gpsSvc& g = *navd(*a)->gps;
    // The log has a mutex of its own, taken here while the App's is already held.
    std::lock_guard glock(g.mu);
    // Starts from an empty log, so the count is exactly the 20,000 records added below.
    g.log.clear();
    for (int i = 0; i < 20000; ++i) {
      // Oldest first, five minutes apart: about 69 days of records, the last at 23:55 on 9 March.
      const Time t = T("2026-03-10T00:00:00Z").add(-minutes(5 * (20000 - i)));
      // The speed changes every 300 records, so 25 hours at 11 are followed by 25 hours at 0.1,
      // which gives the log many stops and starts.
      g.log.push_back({.t = t, .lat = 10, .lon = 20 + i * 1e-4, .sog = (i / 300) % 2 ? 0.1 : 11});
    }
    std::mt19937 rng(3);
    // Nine minutes apart from 4 March 00:00, the mails reach 8 March 23:51 and so cover the whole
    // call. The NOR line is added after body() has cut its text, so it is whole in every mail.
    for (int i = 0; i < 800; ++i)
      mailOf(*a).files.push_back(MailItem{
          .id = fmt::format("m{}", i),
          .folder = "file",
          .subject = "Novo: vessel's status",
          .senderAddr = "ops@agency.example",
          .received = T("2026-03-04T00:00:00Z").add(minutes(9 * i)),
          .body =
              body(rng, 4000, false, i) + "\nNOR accepted at 09:45 LT. Free pratique granted.\n"});
    s = newSOF(*a, &reportsOf(*a).ports[0]);
  }
  size_t got = 0;
  const std::vector<double> ms = timeRounds(rounds, [&](int) { got = sofSuggest(*a, s).size(); });
  fmt::print(
      "sof_bench: sofSuggest with 2000 reports, 20000 log records, 800 mails: p50 {:.1f} ms, "
      "p95 {:.1f} ms over {} rounds ({} suggestions)\n",
      pct(ms, 0.5), pct(ms, 0.95), rounds, got);
  dropApp(a);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  // A missing argument gives the default; zero, a negative number or text that is no number gives
  // 1, so no count falls below one.
  const auto arg = [&](int i, int def) { return argc > i ? std::max(1, std::atoi(argv[i])) : def; };
  if (mode == "docs" && argc > 2) return docs(argv[2]);
  if (mode == "mailpos" && argc > 2)
    return mailpos(argv[2], arg(3, 800), size_t(arg(4, 20000)), arg(5, 5));
  // Takes no DIR, so its rounds are the second argument and not the third as in the other form
  // with a folder.
  if (mode == "suggest") return suggest(arg(2, 40));
  fmt::print(stderr,
             "usage: sof_bench docs DIR | mailpos DIR [N] [CHARS] [ROUNDS] | suggest [ROUNDS]\n");
  // 2 means wrong usage; the modes return 1 when their work fails.
  return 2;
}
