// Start-up time of the program: from starting `brinmar -demo -nobrowser -data <fresh folder>`
// to its first successful /api/ping (port and token read from instance.json), median of
// several runs. Usage: startup [path to brinmar] [runs]; default: brinmar beside this program.

#include <httplib.h>
#include <signal.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.h"
#include "platform/json.h"
#include "platform/process.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// Milliseconds from the start of the process to its first 200 from /api/ping; -1 on failure.
double oneRun(const std::string& bin) {
  std::string tmp = (fs::temp_directory_path() / "brinmar-bench-start-XXXXXX").string();
  if (!::mkdtemp(tmp.data())) return -1;
  const std::string data = tmp + "/data";
  const auto t0 = Clock::now();
  auto pid = brinmar::spawnProcess({bin, "-demo", "-nobrowser", "-data", data},
                                   brinmar::SpawnOptions{.out = brinmar::kNullFd, .err = brinmar::kNullFd});
  if (!pid) return -1;
  double ms = -1;
  while (Clock::now() - t0 < std::chrono::seconds(60)) {
    auto text = brinmar::readFile(data + "/instance.json", 4096);
    const auto j = text ? brinmar::jsonParse(*text) : std::nullopt;
    if (j && j->is_object() && j->value("port", 0) > 0) {
      httplib::Client c("127.0.0.1", j->value("port", 0));
      auto r = c.Get("/api/ping", {{"X-BQX", j->value("token", "")}});
      if (r && r->status == 200) {
        ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        break;
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(*pid, SIGTERM);
  (void)brinmar::waitProcess(*pid, std::chrono::seconds(20));
  std::error_code ec;
  fs::remove_all(tmp, ec);
  return ms;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string bin =
      argc > 1 ? argv[1] : (fs::path(argv[0]).parent_path() / "brinmar").string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
  std::vector<double> times;
  for (int i = 0; i < runs; ++i) {
    const double ms = oneRun(bin);
    if (ms < 0) {
      std::fprintf(stderr, "startup: run %d failed\n", i + 1);
      return 1;
    }
    times.push_back(ms);
    std::printf("run %d: %.1f ms\n", i + 1, ms);
  }
  std::sort(times.begin(), times.end());
  std::printf("startup to first ping (demo ship), median of %d: %.1f ms (min %.1f, max %.1f)\n",
              runs, times[times.size() / 2], times.front(), times.back());
  return 0;
}
