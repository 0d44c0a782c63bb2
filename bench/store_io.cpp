// Timings of the JSON store: a profile saved (with and without a backup) and loaded through the
// mail application's policy, and saved through the documents module's (a backup every time).

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/store.h"
#include "core/clock.h"
#include "core/store.h"
#include "platform/names.h"

namespace {

std::string benchDataDir() {
  static const std::string dir = [] {
    std::string t = "/tmp/brinmar-bench-store-XXXXXX";
    if (!::mkdtemp(t.data())) std::abort();
    brinmar::resetDataDirForTest(t);
    brinmar::docs::resetRootForTests(t + "/docs");
    return t;
  }();
  return dir;
}

brinmar::Profile sampleProfile() {
  brinmar::Profile p;
  p.vessel = "Ocean Star";
  for (int i = 0; i < 12; ++i)
    p.groups.push_back({.id = brinmar::newID(),
                        .kind = "agent",
                        .port = "Port " + std::to_string(i),
                        .emails = {"ops@agency.com", "desk@agency.com"}});
  return p;
}

// Unchanged value: no backup, one temporary write, flush, rename and flush of the folder.
void BM_SaveUnchanged(benchmark::State& state) {
  benchDataDir();
  const brinmar::Profile p = sampleProfile();
  for (auto _ : state) benchmark::DoNotOptimize(brinmar::saveJSON("profile.json", p));
}
BENCHMARK(BM_SaveUnchanged)->Unit(benchmark::kMillisecond);

// Changed value: also a backup of the previous bytes and pruning to 30.
void BM_SaveChanged(benchmark::State& state) {
  benchDataDir();
  brinmar::Profile p = sampleProfile();
  for (auto _ : state) {
    ++p.scanDays;
    if (p.scanDays > 120) p.scanDays = 1;
    benchmark::DoNotOptimize(brinmar::saveJSON("profile.json", p));
  }
}
BENCHMARK(BM_SaveChanged)->Unit(benchmark::kMillisecond);

// The documents module's policy: a backup of the old bytes at every save, and pruning to 30.
void BM_SaveDocsPolicy(benchmark::State& state) {
  benchDataDir();
  const brinmar::Profile p = sampleProfile();
  for (auto _ : state) benchmark::DoNotOptimize(brinmar::docs::saveJSON("profile.json", p));
}
BENCHMARK(BM_SaveDocsPolicy)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State& state) {
  benchDataDir();
  (void)brinmar::saveJSON("profile.json", sampleProfile());
  for (auto _ : state) {
    brinmar::Profile p;
    brinmar::loadJSON("profile.json", p);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  std::error_code ec;
  std::filesystem::remove_all(benchDataDir(), ec);
  return 0;
}
