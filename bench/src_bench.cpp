// The cost of the web-source table library.
//
//   src_bench merge DIR [ROUNDS]   a preview of a 5,000-row crew table against 5,000 members
//                                  (a fifth of them unmatched) and diffTable of two 5,000-row
//                                  pms tables: milliseconds of the median and p90; DIR gets
//                                  old.csv and new.csv (the pms tables) for `mlr join`
//   src_bench today DIR [ROUNDS]   writes DIR as a data folder of 50 pms sources of 5,000 rows
//                                  each and times srcDueItems over them: the first call and the
//                                  median of the later ones (its due rows remembered)

#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/timing.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"
#include "crew/crew.h"
#include "sources/sources.h"
#include "sources/src_apply.h"

using namespace brinmar;

namespace {

using Rows = std::vector<std::vector<std::string>>;

// Day n of 700 from three days before today.
std::string day(int n) {
  const Civil c = clockToday(now()).civil();
  return formatDate(Time::fromCivil(c.year, c.month, c.day - 3 + n % 700));
}

// Job k = i + shift: the same jobs from shift on, every seventh with another due date.
Rows pmsRows(int n, int shift) {
  Rows rows;
  for (int i = 0; i < n; ++i) {
    const int k = i + shift;
    rows.push_back({fmt::format("J-{:05d}", k), fmt::format("Job {}", k % 300),
                    fmt::format("Component {}", k % 90), day(k + (i % 7 == 0 ? shift : 0)),
                    k % 11 == 0 ? "Completed" : "Open"});
  }
  return rows;
}

void writeCSV(const std::filesystem::path& p, const Rows& rows) {
  std::ofstream f(p);
  f << "code,job,component,due,status\n";
  for (const auto& r : rows) f << fmt::format("{},{},{},{},{}\n", r[0], r[1], r[2], r[3], r[4]);
}

int merge(const std::filesystem::path& dir, int rounds) {
  std::filesystem::create_directories(dir / "data");
  resetDataDirForTest((dir / "data").string());
  auto a = newApp();
  for (int i = 0; i < 5000; ++i)
    crewOf(*a).crew.push_back(CrewMember{.id = fmt::format("{:016x}", i),
                                         .family = fmt::format("Family{}", i),
                                         .given = fmt::format("Given{} Second{}", i, i % 37),
                                         .rank = i % 2 ? "AB" : "OS",
                                         .docNo = fmt::format("P{:07d}", i),
                                         .docExp = day(i)});
  srcTable t{.kind = "table", .headers = {"Name", "Rank", "Passport No", "Passport expiry date"}};
  for (int i = 0; i < 5000; ++i) {
    const int who = i % 5 == 0 ? 100000 + i : i;  // a fifth nobody stored
    t.rows.push_back({fmt::format("Given{} Family{}", who, who), i % 2 ? "AB" : "OS",
                      fmt::format("P {:07d}", who),
                      fmt::format("{:02d}/{:02d}/2027", 1 + i % 28, 1 + i % 12)});
  }
  SrcDiff last;
  const auto preview = timeRounds(rounds, [&](int) {
    std::lock_guard lock(a->mu);
    auto r = srcApply(*a, false, false, Source{.kind = "crew"}, t);
    if (r) last = r->diff;
  });
  fmt::print(
      "preview 5000 x 5000: median {:.1f} ms, p90 {:.1f} ms (added {}, changed {}, same {})\n",
      pct(preview, 0.5), pct(preview, 0.9), last.added, last.changed, last.same);

  const Rows oldRows = pmsRows(5000, 0), newRows = pmsRows(5000, 3);
  const std::vector<SrcCol> cols =
      srcMatchCols("pms", "", {"Code", "Job", "Component", "Due date", "Status"});
  const Json stored = {{"headers", {"Code", "Job", "Component", "Due date", "Status"}},
                       {"rows", oldRows}};
  SrcDiff d;
  const auto diff = timeRounds(rounds, [&](int) { d = diffTable("pms", cols, &stored, newRows); });
  fmt::print(
      "diffTable 5000 x 5000: median {:.1f} ms, p90 {:.1f} ms (added {}, changed {}, same {}, "
      "missing {})\n",
      pct(diff, 0.5), pct(diff, 0.9), d.added, d.changed, d.same, d.missing);
  writeCSV(dir / "old.csv", oldRows);
  writeCSV(dir / "new.csv", newRows);
  resetDataDirForTest("");
  return 0;
}

int today(const std::filesystem::path& dir, int rounds) {
  std::filesystem::create_directories(dir);
  resetDataDirForTest(dir.string());
  auto a = newApp();
  const std::vector<std::string> heads = {"Code", "Job", "Component", "Due date", "Status"};
  for (int s = 0; s < 50; ++s) {
    Source src{.id = fmt::format("src{:02d}", s),
               .name = fmt::format("PMS {}", s),
               .kind = "pms",
               .cols = Json(srcMatchCols("pms", "", heads)),
               .dateOrder = "dmy"};
    Rows rows = pmsRows(5000, s);
    for (auto& r : rows)
      r[3] = r[3].substr(8, 2) + "/" + r[3].substr(5, 2) + "/" + r[3].substr(0, 4);
    if (!saveJSON(srcDataName(src.id), Json{{"headers", heads}, {"rows", rows}, {"at", now()}}))
      return 1;
    sourcesOf(*a).sources.push_back(std::move(src));
  }
  if (!a->save("sources.json")) return 1;
  std::lock_guard lock(a->mu);
  size_t n = 0;
  const auto first = timeRounds(1, [&](int) { n = srcDueItems(*a, 7).size(); });
  const auto later = timeRounds(rounds, [&](int) { (void)srcDueItems(*a, 7); });
  fmt::print(
      "srcDueItems 50 x 5000: first {:.1f} ms, then median {:.2f} ms, p95 {:.2f} ms ({} items)\n",
      first[0], pct(later, 0.5), pct(later, 0.95), n);
  resetDataDirForTest("");
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 2 ? argv[1] : "";
  const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  if (mode == "merge") return merge(argv[2], rounds);
  if (mode == "today") return today(argv[2], rounds);
  std::fprintf(stderr, "usage: src_bench merge|today DIR [ROUNDS]\n");
  return 2;
}
