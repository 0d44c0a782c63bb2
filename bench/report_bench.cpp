// The cost of rendering a report as the reports page asks for it after each pause in typing
// (a noon form against 2,000 stored reports, against the page's 160 ms pause), and rhumbNM
// beside GeographicLib's RhumbSolve over the same 100,000 point pairs.
//
//   report_bench [RUNS=400]

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "core/profile.h"
#include "platform/process.h"
#include "reports/render.h"

namespace {

using namespace brinmar;
using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// 2,000 reports newest first: a noon a day with position, ROB and distance to go, a bunker
// report every tenth day, a departure every fiftieth.
std::vector<Report> history(const Time& last) {
  std::vector<Report> h;
  for (int i = 0; i < 2000; i++) {
    const Time t = last.add(-std::chrono::hours(24) * (i + 1));
    const Civil c = t.civil();
    std::string type = i % 50 == 49 ? "departure" : i % 10 == 9 ? "bunker" : "noon";
    std::map<std::string, std::string> f = {
        {"date", fmt::format("{:04d}-{:02d}-{:02d}", c.year, c.month, c.day)},
        {"time", "12:00"},
        {"tz", "0"}};
    if (type == "bunker") {
      f.insert({{"grade", "vlsfo"}, {"qty", "300"}, {"port", "Singapore"}, {"bdn", "1"}});
    } else {
      f.insert({{"latD", "10"},
                {"latM", fmt::format("{}", i % 60)},
                {"latH", "N"},
                {"lonD", fmt::format("{}", 100 - i % 90)},
                {"lonM", "0"},
                {"lonH", "E"},
                {"rob_vlsfo", fmt::format("{:.1f}", 800.0 + i)},
                {"rob_mgo", "90"},
                {"dtg", "3000"}});
    }
    h.push_back({.id = fmt::format("{:016x}", i), .type = type, .when = t, .fields = f});
  }
  return h;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 400;
  Profile p;
  p.vessel = "Ocean Star";
  p.imo = "9123456";
  p.groups = {{.id = "co", .kind = "company", .emails = {"ops@co.example"}}};
  const Time now = *parseRFC3339("2026-03-10T12:00:00Z");
  const std::vector<Report> h = history(now);
  const std::map<std::string, std::string> form = {
      {"date", "2026-03-10"},
      {"time", "12:00"},
      {"tz", "0"},
      {"latD", "10"},
      {"latM", "30"},
      {"latH", "N"},
      {"lonD", "101"},
      {"lonM", "12.5"},
      {"lonH", "E"},
      {"to", "Singapore"},
      {"windDir", "sw"},
      {"windBf", "5"},
      {"sea", "4"},
      {"rob_vlsfo", "760"},
      {"rob_mgo", "88"},
      {"consBy", "me 24 ae 3"},
      {"remarks", "All well on board; expect pilot at 0600 tomorrow morning as advised."}};
  std::vector<double> ms;
  size_t bytes = 0;
  for (int i = 0; i < runs; i++) {
    const auto t = Clock::now();
    const RenderResult r = RenderReport("noon", form, p, h);
    ms.push_back(msSince(t));
    bytes += r.text.size() + r.html.size() + r.errors.size();
  }
  std::printf(
      "RenderReport noon against %zu reports, %d runs: median %.3f ms, p99 %.3f ms "
      "(%.1f%% of the 160 ms typing pause at p99) [%zu bytes]\n",
      h.size(), runs, percentile(ms, 0.5), percentile(ms, 0.99), percentile(ms, 0.99) / 160 * 100,
      bytes / size_t(runs));

  // The same 100,000 pairs for both: latitudes within ±80°, any longitudes.
  std::mt19937_64 rng(18);
  std::uniform_real_distribution<double> lat(-80, 80), lon(-180, 180);
  std::vector<std::array<double, 4>> pairs(100000);
  for (auto& q : pairs) q = {lat(rng), lon(rng), lat(rng), lon(rng)};
  auto t = Clock::now();
  double sum = 0;
  std::vector<double> ours(pairs.size());
  for (size_t i = 0; i < pairs.size(); i++)
    sum += ours[i] = rhumbNM(pairs[i][0], pairs[i][1], pairs[i][2], pairs[i][3]);
  const double oursMs = msSince(t);
  std::printf("rhumbNM over %zu pairs: %.2f ms (%.1f ns a pair) [sum %.0f NM]\n", pairs.size(),
              oursMs, oursMs * 1e6 / double(pairs.size()), sum);

  std::string dir = (std::filesystem::temp_directory_path() / "report-bench-XXXXXX").string();
  if (!::mkdtemp(dir.data())) return 1;
  const std::string in = dir + "/pairs.txt";
  {
    std::ofstream f(in);
    f.precision(17);
    for (const auto& q : pairs) f << q[0] << ' ' << q[1] << ' ' << q[2] << ' ' << q[3] << '\n';
  }
  t = Clock::now();
  auto out =
      runOutput({"RhumbSolve", "-i", "-e", "6366707.0195", "0", "-p", "9", "--input-file", in},
                1 << 26, std::chrono::minutes(5));
  const double theirsMs = msSince(t);
  std::filesystem::remove_all(dir);
  if (!out) {
    std::printf("RhumbSolve: %s\n", out.error().text().c_str());
    return 1;
  }
  std::istringstream lines(*out);
  double worst = 0;
  for (double mine : ours) {
    double azi = 0, s12 = 0, area = 0;
    if (!(lines >> azi >> s12 >> area)) break;
    worst = std::max(worst, std::fabs(mine - s12 / 1852));
  }
  std::printf(
      "RhumbSolve over the same pairs (one process, text in and out): %.2f ms; "
      "largest difference %.2e NM\n",
      theirsMs, worst);
  return 0;
}
