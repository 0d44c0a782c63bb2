// The engine-room records as their routes use them: the Oil Record Book replayed and printed,
// and the maintenance plan imported over a full job list, each beside a reference.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/orb_book.h"
#include "core/profile.h"
#include "engine/eng_orb.h"
#include "engine/eng_pms.h"
#include "platform/files.h"
#include "platform/process.h"
#include "sources/sources.h"

namespace {

using namespace brinmar;

void BM_ORBLog(benchmark::State& state) {
  const ORBBook b = orbBook(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(b.log());
  state.counters["entries"] = double(state.range(0));
}
BENCHMARK(BM_ORBLog)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void BM_ORBStateAtMidBook(benchmark::State& state) {
  const ORBBook b = orbBook(2000);
  const std::string mid = orbSorted(b.entries)[1000].date;
  for (auto _ : state) benchmark::DoNotOptimize(b.stateAt(mid, "e1000"));
}
BENCHMARK(BM_ORBStateAtMidBook)->Unit(benchmark::kMillisecond);

void BM_ORBPDF(benchmark::State& state) {
  const ORBBook b = orbBook(2000);
  const auto entries = b.log().first;
  Profile p;
  p.vessel = "Sea Star";
  size_t bytes = 0;
  for (auto _ : state) {
    std::string pdf = ORBPDF(p, entries, "", "");
    bytes = pdf.size();
    benchmark::DoNotOptimize(pdf);
  }
  state.counters["bytes"] = double(bytes);
}
BENCHMARK(BM_ORBPDF)->Unit(benchmark::kMillisecond);

// The reference: pdftotext reading the same document back.
void BM_ORBPDFPdftotext(benchmark::State& state) {
  const ORBBook b = orbBook(2000);
  Profile p;
  const std::string path = (std::filesystem::temp_directory_path() / "orb_bench.pdf").string();
  if (!writeSync(path, ORBPDF(p, b.log().first, "", ""))) return state.SkipWithError("write");
  for (auto _ : state) {
    auto out = runOutput({"pdftotext", path, "-"}, size_t(1) << 26, std::chrono::seconds(60));
    if (!out) return state.SkipWithError("pdftotext");
    benchmark::DoNotOptimize(out);
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_ORBPDFPdftotext)->Unit(benchmark::kMillisecond);

// 5,000 jobs on 50 machines, and a table of the same 5,000 rows with changed counters.
struct Plan {
  MachBook book;
  PMSTable table;
};
Plan plan() {
  Plan p;
  p.table.cols = {{"Code", "code"},
                  {"Equipment", "component"},
                  {"Job", "job"},
                  {"Interval", "interval"},
                  {"Counter", "lastH"}};
  for (int i = 0; i < 5000; ++i)
    p.table.rows.push_back({"J" + std::to_string(i), "Machine " + std::to_string(i % 50),
                            "Job title " + std::to_string(i), "500 h", std::to_string(i)});
  (void)PMSImport(p.book, false, true, p.table);
  return p;
}

void BM_PMSImport(benchmark::State& state) {
  const Plan p = plan();
  for (auto _ : state) {
    state.PauseTiming();
    MachBook b = p.book;
    state.ResumeTiming();
    benchmark::DoNotOptimize(PMSImport(b, false, true, p.table));
  }
}
BENCHMARK(BM_PMSImport)->Unit(benchmark::kMillisecond);

// The reference: each row's machine and job found by a scan of the lists.
void BM_PMSImportNaiveLookup(benchmark::State& state) {
  const Plan p = plan();
  for (auto _ : state) {
    state.PauseTiming();
    MachBook b = p.book;
    state.ResumeTiming();
    int found = 0;
    for (const auto& row : p.table.rows) {
      const std::string comp = keyNorm(row[1]), code = keyNorm(row[0]);
      std::string machine;
      for (const EngMachine& m : b.machines)
        if (keyNorm(m.name) == comp) {
          machine = m.id;
          break;
        }
      for (const MaintJob& j : b.jobs)
        if (j.machine == machine && keyNorm(j.code) == code) {
          ++found;
          break;
        }
    }
    benchmark::DoNotOptimize(found);
  }
}
BENCHMARK(BM_PMSImportNaiveLookup)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
