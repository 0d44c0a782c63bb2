// The rest record documents of 40 seafarers over a 31-day month of watches, overtime, drills and
// two clock changes: RestRecordPDF or RestRecordXLSX alone in this process, so that its peak
// memory is its own. Prints the median time of the rounds, the bytes and the peak memory, and
// writes the document (bench/rest_docs.sh converts the workbook with LibreOffice beside it).
//
//   rest_docs pdf|xlsx FILE [ROUNDS=5]

#include "safety/rest_docs.h"

#include <fmt/format.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "bench/timing.h"
#include "core/profile.h"
#include "platform/files.h"

namespace {

using namespace brinmar;

const std::string kMonth = "2025-03", kToday = "2025-03-31";

struct Input {
  RestStore store;
  std::vector<restPersonMonth> people;
};

Input crew40() {
  Input in;
  RestStore& s = in.store;
  s.normalize();
  (void)s.setClock("2025-03-09", {{.min = 60, .at = 4}});  // valid lists: checked
  (void)s.setClock("2025-03-23", {{.min = -60, .at = 4}});
  static const char* kWatch[] = {"SW 00:00-04:00, 12:00-16:00", "SW 04:00-08:00, 16:00-20:00",
                                 "SW 08:00-12:00, 20:00-24:00", "SN 08:00-12:00, 13:00-17:00"};
  for (int i = 0; i < 40; ++i) {
    const std::string id = fmt::format("c{:02d}", i);
    for (const std::string& d : monthDates(kMonth)) {
      std::string work = kWatch[i % 4];
      if (d.ends_with("5")) work += ", DR 10:00-10:30";
      if (d.ends_with("7")) work += ", SN 17:00-22:00";  // overtime: breaches
      (void)s.setDay(id, d, {.c = *restParseWork(work), .n = d.ends_with("1") ? "stores" : ""});
    }
    restPersonMonth p{.ID = id,
                      .Name = fmt::format("Seafarer {:02d} Family", i),
                      .Rank = i % 4 == 3 ? "Bosun" : "AB",
                      .Watch = i % 4 != 3,
                      .InCrew = true,
                      .On = "2025-01-10"};
    p.Days = *s.daysOf(id);
    p.Ev = s.restEvaluate(id, "2025-03-01", "2025-03-31", kToday);
    in.people.push_back(std::move(p));
  }
  return in;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (std::strcmp(argv[1], "pdf") != 0 && std::strcmp(argv[1], "xlsx") != 0)) {
    fmt::print(stderr, "usage: rest_docs pdf|xlsx FILE [ROUNDS]\n");
    return 2;
  }
  const bool pdf = std::strcmp(argv[1], "pdf") == 0;
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  const Input in = crew40();
  Profile prof;
  prof.vessel = "Blue Heron";
  prof.imo = "9123456";
  prof.flag = "Malta";
  prof.master = "J. Smith";
  std::string out;
  const std::vector<double> ms = timeRounds(rounds, [&](int) {
    if (pdf) {
      out = RestRecordPDF(prof, in.store.rules, in.store.clock, kMonth, kToday, in.people);
    } else {
      auto x = RestRecordXLSX(prof, in.store.rules, in.store.clock, kMonth, kToday, in.people);
      out = x ? std::move(*x) : std::string();
    }
  });
  if (out.empty() || !writeSync(argv[2], out)) {
    fmt::print(stderr, "rest_docs: no document written\n");
    return 1;
  }
  fmt::print("{} 40 x 31: median {:.1f} ms of {}, {} bytes, peak {:.1f} MiB\n", argv[1],
             pct(ms, 0.5), rounds, out.size(), peakMiB());
  return 0;
}
