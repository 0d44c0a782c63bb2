// The ship file at scale: Views and completeness over every key with 200 custom keys and
// 100 crew, and the bundle export and import of that ship file. bench/shipcompare.sh runs it
// beside Python's json load and dump of the same bundle bytes.
//
//   ship_bench [--benchmark_...]   the benchmarks
//   ship_bench --write FILE        writes the bundle of the benchmark's ship file
// Built in the test tree: a script test runs it.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "app/clock.h"
#include "fill/keys.h"
#include "ship/shipfile.h"

namespace {

using namespace brinmar::docs;

// The static is built on the first call and shared by every benchmark, so a change made through
// the returned reference would show in the later ones. The build reads allKeys(), which is why
// main sets the clock and calls reindexKeys first.
ShipFile& ship() {
  static ShipFile s = [] {
    ShipFile f;
    const Time t = Time::fromCivil(2025, 5, 1);
    for (const KeyDef& k : allKeys()) {
      // Key length decides which keys stay empty: a key of 11 characters gets a value, one of 12
      // gets none, so the views meet both cases.
      if (k.derived || k.key.size() % 3 == 0) continue;
      f.vals[k.key] = Val{"Value of " + k.key, "manual", t, {}};
    }
    for (int i = 0; i < 200; ++i) {
      // The answer has to go under the key AddCustom returns, not under the question's label.
      const std::string key = f.AddCustom("Custom question " + std::to_string(i), "custom");
      f.vals[key] = Val{"Answer " + std::to_string(i), "manual", t, {}};
    }
    for (int i = 0; i < 100; ++i) {
      f.crew.push_back({.id = std::to_string(i),
                        .family = "Family" + std::to_string(i),
                        .given = "Given Name",
                        .rank = i == 0   ? "Master"
                                : i == 1 ? "Chief Officer"
                                         : "AB",
                        .nationality = "Filipino",
                        .dob = "1980-03-05",
                        .pob = "Manila",
                        .docType = "Passport",
                        .docNo = "P" + std::to_string(100000 + i),
                        .docExp = "2030-01-01"});
    }
    // Starting at day 10 keeps both dates at two digits without padding: call 0 runs from 04-10 to
    // 04-11, call 9 from 04-19 to 04-20, and each departure is the next call's arrival.
    for (int i = 0; i < 10; ++i)
      f.ports.push_back({.port = "Port " + std::to_string(i),
                         .country = "Country",
                         .arr = "2025-04-" + std::to_string(10 + i),
                         .dep = "2025-04-" + std::to_string(11 + i),
                         .level = "1"});
    f.certs = {
        {.id = "1",
         .name = "International Ship Security Certificate",
         .number = "S-1",
         .expires = "2027-01-01"},
        {.id = "2", .name = "Certificate of Registry", .number = "R-1", .issued = "2020-01-01"}};
    f.crewSrc = f.certsSrc = "manual";
    // The snapshot must exist before its vals are filled through the arrow below.
    f.mail = MailSnap{.at = t};
    f.mail->vals["vessel.name"] = Val{"NORDIC STAR", "mail", t, {}};
    f.mail->vals["voyage.eta"] = Val{"2025-05-02 06:00", "mail", t, {}};
    return f;
  }();
  return s;
}

void BM_Views(benchmark::State& state) {
  size_t n = 0;
  for (auto _ : state) {
    auto v = ship().Views();
    n = v.size();
    benchmark::DoNotOptimize(v);
  }
  // A plain counter, not a rate: the number of views from the last pass.
  state.counters["keys"] = double(n);
}
BENCHMARK(BM_Views)->Unit(benchmark::kMillisecond);

void BM_Completeness(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(ship().completeness());
}
BENCHMARK(BM_Completeness)->Unit(benchmark::kMillisecond);

void BM_Export(benchmark::State& state) {
  size_t bytes = 0;
  for (auto _ : state) {
    ShipExport e = exportShip(ship());
    bytes = e.body.size();
    benchmark::DoNotOptimize(e);
  }
  // Bytes of one export times the passes, which the library divides by the measured time.
  state.SetBytesProcessed(int64_t(bytes * state.iterations()));
}
BENCHMARK(BM_Export)->Unit(benchmark::kMillisecond);

void BM_Import(benchmark::State& state) {
  // Exported once outside the loop, so only the reading is timed.
  const std::string body = exportShip(ship()).body;
  for (auto _ : state) {
    // Reading uses up the stream, so each pass needs a new one; its copy of the body is part of
    // the measured time.
    std::istringstream in(body);
    auto b = readBundle(in);
    // Checks the read itself first, then whether the bundle holds a ship; either failure ends this
    // benchmark with an error instead of a time.
    if (!b || !b->ship) {
      state.SkipWithError("the bundle does not read back");
      return;
    }
    b->ship->normalize();
    benchmark::DoNotOptimize(b);
  }
  state.SetBytesProcessed(int64_t(body.size() * state.iterations()));
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond);

// The JSON parse alone, the first half of the import.
void BM_ImportParse(benchmark::State& state) {
  const std::string body = exportShip(ship()).body;
  for (auto _ : state) benchmark::DoNotOptimize(brinmar::jsonParse(body));
  state.SetBytesProcessed(int64_t(body.size() * state.iterations()));
}
BENCHMARK(BM_ImportParse)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  setClock(Time::fromCivil(2025, 5, 2));
  reindexKeys({});
  // Handled before benchmark::Initialize, so the library never sees --write as a flag.
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    std::ofstream(argv[2], std::ios::binary) << exportShip(ship()).body;
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  // Goes to stderr, apart from the results on stdout. It also makes the first call of ship(), so
  // building the ship file falls outside the timings.
  std::fprintf(stderr, "ship_bench: %zu keys, %zu custom, %zu crew, bundle %zu bytes\n",
               allKeys().size(), ship().custom.size(), ship().crew.size(),
               exportShip(ship()).body.size());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
