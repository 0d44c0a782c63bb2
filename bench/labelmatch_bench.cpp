// Label matching over the dictionary: every base key's English label and synonyms as input.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "fill/keys.h"
#include "fill/match.h"
#include "fill/norm.h"

namespace {

using namespace brinmar::docs;

const std::vector<std::string>& inputs() {
  // Built on the first call and then shared by the benchmarks. Repeats are kept, so a text listed
  // under two keys is matched twice per round.
  static const std::vector<std::string> labels = [] {
    std::vector<std::string> v;
    for (const KeyDef& d : baseKeys()) {
      // A key with an empty English label still contributes its synonyms.
      if (!d.en.empty()) v.push_back(d.en);
      v.insert(v.end(), d.syn.begin(), d.syn.end());
    }
    return v;
  }();
  return labels;
}

void BM_MatchLabel(benchmark::State& state) {
  // Runs before the loop, so building the dictionary stays out of the measured time.
  rebuildDict({}, {});
  const auto& labels = inputs();
  for (const std::string& l : labels) (void)normTokens(l);  // warm the cache as a fill would
  size_t n = 0;
  for (auto _ : state) {
    // The index wraps round the list: with 3 labels, n = 4 takes labels[1]. An empty list would
    // make this a remainder by zero.
    benchmark::DoNotOptimize(matchLabel(labels[n % labels.size()], ""));
    ++n;
  }
  // One label per iteration, so the item rate reads as labels per second.
  state.SetItemsProcessed(static_cast<int64_t>(n));
  state.counters["labels"] = static_cast<double>(labels.size());
}
BENCHMARK(BM_MatchLabel);

void BM_MatchLabelInSection(benchmark::State& state) {
  rebuildDict({}, {});
  const auto& labels = inputs();
  size_t n = 0;
  for (auto _ : state) {
    // The same section goes with every label, whichever key it came from.
    benchmark::DoNotOptimize(matchLabel(labels[n % labels.size()], "Registered owner"));
    ++n;
  }
  state.SetItemsProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_MatchLabelInSection);

void BM_NormTokensRaw(benchmark::State& state) {
  const auto& labels = inputs();
  size_t n = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(normTokensRaw(labels[n % labels.size()]));
    ++n;
  }
  state.SetItemsProcessed(static_cast<int64_t>(n));
}
BENCHMARK(BM_NormTokensRaw);

void BM_RebuildDict(benchmark::State& state) {
  // Here the rebuild itself is timed; the matching benchmarks do it before their loops.
  for (auto _ : state) rebuildDict({}, {});
}
BENCHMARK(BM_RebuildDict)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
