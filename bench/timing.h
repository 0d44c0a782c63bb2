#pragma once
// Timing of the benchmark programs: rounds of a step in milliseconds and their percentiles.

#include <algorithm>
#include <chrono>
#include <vector>

namespace brinmar {

// The p-th percentile (0 to 1) of the times, nearest rank.
inline double pct(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// Runs f(round) `rounds` times; the time of each in milliseconds.
template <typename F>
std::vector<double> timeRounds(int rounds, F&& f) {
  std::vector<double> ms;
  for (int i = 0; i < rounds; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    f(i);
    ms.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  return ms;
}

}  // namespace brinmar
