// The first read of a large rest.json: the scan that leaves the old days in the file, then the
// decoding of what stays, as the rest store's load makes them.
//
//   rest_load_bench REST_JSON [benchmark flags]
//
// bench/registers_years.py makes a ten-year folder whose rest.json fits.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "core/coldrecs.h"
#include "platform/json.h"
#include "safety/rest.h"

namespace {

std::string text;
const std::string kBefore = "2026-10-01";

void BM_Leave(benchmark::State& st) {
  for (auto _ : st) {
    brinmar::ColdMembers cold;
    auto held = cold.leave("rest.json", text, "days", kBefore);
    benchmark::DoNotOptimize(held);
  }
  st.SetBytesProcessed(int64_t(st.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_Leave)->Unit(benchmark::kMillisecond);

void BM_LeaveAndDecode(benchmark::State& st) {
  for (auto _ : st) {
    brinmar::ColdMembers cold;
    auto held = cold.leave("rest.json", text, "days", kBefore);
    brinmar::RestStore s;
    brinmar::jsonParse(held ? *held : text).value().get_to(s);
    benchmark::DoNotOptimize(s);
  }
}
BENCHMARK(BM_LeaveAndDecode)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: rest_load_bench REST_JSON [benchmark flags]\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  text = ss.str();
  argv[1] = argv[0];
  ++argv;
  --argc;
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
