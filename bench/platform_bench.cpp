// Costs of the platform calls that run per request or per scan.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "platform/process.h"
#include "platform/secret.h"
#include "platform/secure.h"
#include "platform/tz.h"

namespace {

using namespace brinmar;

// The key file goes to a private folder, not the user's configuration; removed at exit.
struct TempConfig {
  std::string dir;
  TempConfig() {
    std::string t = "/tmp/brinmar-bench-XXXXXX";
    if (::mkdtemp(t.data())) dir = t;
  }
  ~TempConfig() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
};

void useTempConfig() {
  static const TempConfig cfg;
  if (!cfg.dir.empty()) ::setenv("XDG_CONFIG_HOME", cfg.dir.c_str(), 1);
}

void BM_ProtectSecret(benchmark::State& state) {
  useTempConfig();
  for (auto _ : state) benchmark::DoNotOptimize(protectSecret("sk-ant-api03-0123456789abcdef"));
}
BENCHMARK(BM_ProtectSecret);

void BM_UnprotectSecret(benchmark::State& state) {
  useTempConfig();
  const std::string stored = protectSecret("sk-ant-api03-0123456789abcdef");
  for (auto _ : state) benchmark::DoNotOptimize(unprotectSecret(stored));
}
BENCHMARK(BM_UnprotectSecret);

void BM_CheckOpenPath(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(CheckOpenPath("/home/master/Documents/Port clearance 2026.PDF"));
}
BENCHMARK(BM_CheckOpenPath);

void BM_ProcessRunning(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(processRunning("outlook.exe"));
}
BENCHMARK(BM_ProcessRunning)->Unit(benchmark::kMillisecond);

void BM_LocalOffsetMinCached(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(localOffsetMin());
}
BENCHMARK(BM_LocalOffsetMinCached);

}  // namespace

BENCHMARK_MAIN();
