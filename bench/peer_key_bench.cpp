// One derivation of the ship-LAN peers' secret from a key (PBKDF2-HMAC-SHA256 at the fixed
// count), the cost a key change or the first message under a new key pays.
//
//   peer_key_bench [--benchmark_...]

#include <benchmark/benchmark.h>

#include "nav/navsvc.h"

namespace {

void BM_PeerSecret(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(brinmar::peerSecret("ABCD-EFGH-JK23"));
  state.counters["rounds"] = brinmar::peerKeyRounds();
}
BENCHMARK(BM_PeerSecret)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();

}  // namespace

BENCHMARK_MAIN();
