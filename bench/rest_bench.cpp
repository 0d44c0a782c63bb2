// The hours-of-rest evaluation: restEvaluate of one month (a 40-day timeline of watches with
// overtime and clock changes) and the most crowded restFix search (every shift, move and trim of
// four blocks tried and failed), and random months for the outside recount.
//
//   rest_bench [benchmark flags]       times them (Google Benchmark)
//   rest_bench --dump N SEED FILE      N random months with random clock changes and their
//                                      evaluation, one JSON line each (bench/rest_recount.py)
//   rest_bench --month FILE            the benchmark month as one such line
// Built in the test tree: a script test runs it.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <string>

#include "platform/json.h"
#include "safety/rest.h"

namespace {

using brinmar::ClockChange;
using brinmar::Json;
using brinmar::RestDay;
using brinmar::RestStore;

const std::string kLo = "2025-03-01", kHi = "2025-03-31", kToday = "2025-04-30";

// A month of random days: records with one to four blocks of work (now and then a drill or
// emergency work), some days unrecorded, clock changes on some dates (now and then a list the
// timeline must ignore), repeated cells recorded or left to their defaults.
RestStore randomMonth(std::mt19937& rng) {
  RestStore s;
  s.normalize();
  const auto uni = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(rng); };
  if (uni(0, 3) == 0) s.rules.excuseDrills = false;
  const char codes[] = {'w', 's', '1', 'n', 'p', '2', '3'};
  for (const std::string& date : brinmar::dateSeq("2025-02-19", "2025-04-02")) {
    if (uni(0, 9) < 3) {
      std::vector<ClockChange> ch;
      const int n = uni(1, 2);
      for (int i = 0; i < n; ++i) {
        const int k = uni(1, 4) * (uni(0, 1) ? 1 : -1);
        ch.push_back({.min = k * 30, .at = k > 0 ? uni(0, 48 - k) : uni(-k, 48)});
      }
      if (uni(0, 9) == 0) ch.push_back({.min = 45, .at = 3});  // a list the check refuses
      std::vector<ClockChange> check = ch;
      if (brinmar::restClockOK(check) || uni(0, 4) == 0) s.clock[date] = ch;
    }
    if (uni(0, 9) == 0) continue;
    std::string c(48, '0');
    const int blocks = uni(1, 4);
    for (int b = 0; b < blocks; ++b) {
      const int a = uni(0, 47), len = uni(1, 24);
      const char code = codes[uni(0, 9) < 8 ? uni(0, 4) : uni(5, 6)];
      for (int i = a; i < std::min(48, a + len); ++i) c[i] = code;
    }
    std::string x;
    const auto cl = s.clock.find(date);
    const int extra = cl == s.clock.end() ? 0 : brinmar::restExtraLen(cl->second);
    if (extra > 0 && uni(0, 1))
      for (int i = 0; i < extra; ++i) x += uni(0, 1) ? '0' : 's';
    (void)s.setDay("c1", date, {.c = c, .x = x});
  }
  return s;
}

// The watch months of the benchmark (to July): the 04-08 watch with overtime, a drill every week
// and the clocks advanced and retarded on a few dates.
RestStore watchMonth() {
  RestStore s;
  s.normalize();
  std::mt19937 rng(7);
  for (const std::string& date : brinmar::dateSeq("2025-02-21", "2025-07-01")) {
    std::string c = *brinmar::restParseWork("SW 04:00-08:00, 16:00-20:00");
    const int over = std::uniform_int_distribution<int>(0, 8)(rng);
    for (int i = 0; i < over; ++i) c[20 + i] = 's';
    if (date.ends_with("5")) c[44] = c[45] = '2';
    (void)s.setDay("c1", date, {.c = c});
  }
  (void)s.setClock("2025-03-06", {{.min = 60, .at = 4}});
  (void)s.setClock("2025-03-12", {{.min = -60, .at = 6}});
  (void)s.setClock("2025-03-20", {{.min = -30, .at = 48}, {.min = 30, .at = 10}});
  return s;
}

// The most crowded search: two blocks on the day, one on each neighbour, with room around them;
// the rules ask only for 14-hour gaps and a 15-hour drill on the day can never be fixed.
RestStore crowdedFix() {
  RestStore s;
  s.normalize();
  s.rules.min24 = s.rules.minLong = s.rules.min7 = 0.5;
  s.rules.excuseDrills = false;
  s.rules.preset = "custom";
  (void)s.setDay("c1", "2025-03-09", {.c = *brinmar::restParseWork("SN 06:00-18:00")});
  (void)s.setDay("c1", "2025-03-11", {.c = *brinmar::restParseWork("SN 06:00-18:00")});
  (void)s.setDay("c1", "2025-03-10",
                 {.c = *brinmar::restParseWork("DR 00:00-15:00, SN 15:30-17:30, 23:00-24:00")});
  return s;
}

Json monthLine(const RestStore& s) {
  const brinmar::restEval ev = s.restEvaluate("c1", kLo, kHi, kToday);
  Json out = brinmar::jobject(8);
  out["lo"] = kLo;
  out["hi"] = kHi;
  out["rules"] = s.rules;
  Json days = Json::object();
  if (const auto* t = s.daysOf("c1"))
    for (const auto& [date, d] : *t) days[date] = d;
  out["days"] = days;
  out["clock"] = s.clock;
  out["Rest"] = ev.Rest;
  out["Rest7"] = ev.Rest7;
  out["Len"] = ev.Len;
  Json issues = Json::array();
  for (const brinmar::RestIssue& i : ev.Issues)
    if (i.rule == "r24" || i.rule == "r7") issues.push_back(i);
  out["issues"] = issues;
  return out;
}

void BM_EvaluateMonth(benchmark::State& state) {
  const RestStore s = watchMonth();
  size_t n = 0;
  for (auto _ : state) {
    const auto ev = s.restEvaluate("c1", kLo, kHi, kToday);
    n += ev.Issues.size();
    benchmark::DoNotOptimize(ev);
  }
  state.counters["issues"] = double(n) / double(state.iterations());
}
BENCHMARK(BM_EvaluateMonth)->Unit(benchmark::kMicrosecond);

// The cost as the range grows: 7, 31 and 92 days.
void BM_EvaluateDays(benchmark::State& state) {
  const RestStore s = watchMonth();
  const std::string hi = brinmar::addDate(kLo, int(state.range(0)) - 1);
  for (auto _ : state) benchmark::DoNotOptimize(s.restEvaluate("c1", kLo, hi, kToday));
}
BENCHMARK(BM_EvaluateDays)->Arg(7)->Arg(31)->Arg(92)->Unit(benchmark::kMicrosecond);

void BM_FixCrowded(benchmark::State& state) {
  const RestStore s = crowdedFix();
  for (auto _ : state) {
    const auto fix = s.restFix("c1", "2025-03-10", kToday);
    if (!fix || fix->Kind != "none") state.SkipWithError("the crowded search found a fix");
    benchmark::DoNotOptimize(fix);
  }
}
BENCHMARK(BM_FixCrowded)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc == 5 && std::strcmp(argv[1], "--dump") == 0) {
    std::mt19937 rng(std::stoul(argv[3]));
    std::ofstream out(argv[4], std::ios::binary);
    for (int i = 0, n = std::stoi(argv[2]); i < n; ++i)
      out << brinmar::jsonText(monthLine(randomMonth(rng))) << '\n';
    return out ? 0 : 1;
  }
  if (argc == 3 && std::strcmp(argv[1], "--month") == 0) {
    std::ofstream(argv[2], std::ios::binary) << brinmar::jsonText(monthLine(watchMonth())) << '\n';
    return 0;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
