// The documents link's costs, printed one line each; bench/autodocs_compare.sh runs them with
// the list beside LibreOffice's PDF of the same rows.
//
//   autodocs_bench feed DATA_DIR         docsFeed and writeDocsFeed over 3 years of fuel-log
//                                        days, 2000 Oil Record Book entries and 2000 reports
//   autodocs_bench table N OUT.pdf OUT.csv   tablePDF of N rows, and the same rows as CSV

#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "auto/autodocs_pack.h"
#include "auto/docsfeed.h"
#include "bench/orb_book.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "engine/engine.h"
#include "engine/fuellog.h"
#include "nav/nav.h"
#include "platform/files.h"
#include "reports/report.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

// Keeps a result the optimiser would otherwise drop.
template <typename T>
void benchmark(const T& v) {
  // The empty assembly takes the value's address and claims to touch memory, so the compiler must
  // assume the value is read and has to compute it. No instruction is added.
  asm volatile("" : : "g"(&v) : "memory");
}

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Fills a fresh state with three years of records, then prints the mean time of each step over
// kRuns calls. App::mu is held from here to the end, so every call below runs under it.
int feed(const std::string& dir) {
  resetDataDirForTest(dir);
  setClock(*parseRFC3339("2026-03-10T12:00:00Z"));
  auto a = newApp();
  std::lock_guard lock(a->mu);
  engOf(*a).ORB = orbBook(2000);
  std::vector<FuelDay>& days = fuelOf(*a).days;
  // 1,095 days before the fixed clock. The fuel days run from there one by one, and the last falls
  // 24 hours before now. Their vlsfo stock goes from 900 down to 601 and then starts again at 900.
  const Time start = now().add(-std::chrono::hours(24 * 3 * 365));
  for (int i = 0; i < 3 * 365; ++i)
    days.push_back({.id = "f" + std::to_string(i),
                    .when = start.add(std::chrono::hours(24 * i)),
                    .cons = {{"me", {{"vlsfo", 24}}}, {"ae", {{"mgo", 2}}}},
                    .rob = {{"vlsfo", 900.0 - i % 300}, {"mgo", 80}, {"lo", 9000}, {"fw", 120}}});
  // 13 hours apart, the 2,000 reports cover about 1,083 days, so the last is still in the past,
  // some 12 days before now.
  for (int i = 0; i < 2000; ++i)
    reportsOf(*a).reports.push_back({.id = "r" + std::to_string(i),
                                     .type = "noon",
                                     .created = start.add(std::chrono::hours(13 * i)),
                                     .when = start.add(std::chrono::hours(13 * i)),
                                     .fields = {{"rob_vlsfo", "850"}, {"to", "Busan"}}});
  // One planned call with an ETA 50 hours ahead. The loop for changed feeds below moves this ETA,
  // so it must be set.
  reportsOf(*a).ports.push_back({.id = "c",
                                 .port = "Busan",
                                 .tz = 540,
                                 .eta = now().add(std::chrono::hours(50)),
                                 .status = "planned"});

  constexpr int kRuns = 50;
  auto t = Clock::now();
  size_t keys = 0;
  // The key count is kept and printed, which also gives the result a use.
  for (int i = 0; i < kRuns; ++i) keys = docsFeed(*a).size();
  const double build = msSince(t) / kRuns;
  // Called once outside the timing, so that the next loop measures only repeats. Neither the state
  // nor the fixed clock moves between those calls.
  writeDocsFeed(*a);  // the first writes the file
  t = Clock::now();
  for (int i = 0; i < kRuns; ++i) writeDocsFeed(*a);
  const double same = msSince(t) / kRuns;
  t = Clock::now();
  for (int i = 0; i < kRuns; ++i) {
    // Moves the ETA on by a minute before each write, so no two writes start from the same state.
    // After the loop it is 50 minutes later than it was set.
    reportsOf(*a).ports[0].eta =
        reportsOf(*a).ports[0].eta->add(std::chrono::minutes(1));  // a new figure each time
    writeDocsFeed(*a);
  }
  const double changed = msSince(t) / kRuns;
  t = Clock::now();
  // The log and the fuel estimate are timed by themselves to show how much of docsFeed's time each
  // accounts for.
  for (int i = 0; i < kRuns; ++i) benchmark(engOf(*a).ORB.log());
  const double orb = msSince(t) / kRuns;
  t = Clock::now();
  for (int i = 0; i < kRuns; ++i) benchmark(fuelEstimate(*a, now()));
  const double est = msSince(t) / kRuns;
  std::printf("feed: %zu keys; docsFeed %.2f ms (of it ORB log %.2f ms, fuelEstimate %.2f ms), "
              "writeDocsFeed unchanged %.2f ms, changed %.2f ms\n",
              keys, build, orb, est, same, changed);
  return 0;
}

// Builds each row once and puts it into both outputs, so the PDF and the CSV hold the same cells
// for the comparison.
int table(int n, const std::string& pdf, const std::string& csv) {
  Profile p;
  p.vessel = "Ocean Star";
  p.imo = "9123456";
  p.master = "Ivan Petrov";
  std::vector<std::vector<std::string>> rows;
  std::string text = "No.,Certificate,Number,Issued by,Date of issue,Valid until\n";
  for (int i = 0; i < n; ++i) {
    // With i = 0 the row begins 1, Certificate of item 0, N-00000.
    rows.push_back({std::to_string(i + 1), fmt::format("Certificate of item {}", i),
                    fmt::format("N-{:05d}", i), "Flag State Administration", "01 JAN 2025",
                    "31 DEC 2029"});
    // Joined with bare commas: none of the values holds a comma, quote or newline, so no quoting
    // is needed. A new value with one of these would shift the columns.
    text += fmt::format("{},{},{},{},{},{}\n", rows.back()[0], rows.back()[1], rows.back()[2],
                        rows.back()[3], rows.back()[4], rows.back()[5]);
  }
  const FALHead h{.arrival = true, .port = "Busan", .date = "2026-03-12"};
  // The rows and the CSV text are ready by now, so only tablePDF is timed, and not the writing of
  // the files.
  const auto t = Clock::now();
  // The titles, the widths and the cells of each row go by position, six of each; a column added
  // to one must be added to all three and to the CSV heading.
  const std::string bytes =
      tablePDF(p, "LIST OF SHIP'S CERTIFICATES", "", {"No.", "Certificate", "Number", "Issued by",
                                                      "Date of issue", "Valid until"},
               true, h, {26, 210, 90, 150, 70, 70}, rows);
  const double ms = msSince(t);
  if (!writeSync(pdf, bytes) || !writeSync(csv, text)) {
    std::fprintf(stderr, "autodocs_bench: cannot write %s\n", pdf.c_str());
    return 1;
  }
  std::printf("tablePDF: %d rows in %.2f ms, %zu bytes\n", n, ms, bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Leaves out the program name, so a[0] is the mode and the sizes count only real arguments. Exit
  // code 2 means wrong usage, 1 that a file could not be written.
  const std::vector<std::string> a(argv + 1, argv + argc);
  if (a.size() == 2 && a[0] == "feed") return feed(a[1]);
  if (a.size() == 4 && a[0] == "table") return table(std::stoi(a[1]), a[2], a[3]);
  std::fprintf(stderr, "usage: autodocs_bench feed DIR | table N OUT.pdf OUT.csv\n");
  return 2;
}
