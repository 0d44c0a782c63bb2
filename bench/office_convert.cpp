// Legacy conversion through the module's converter: converts one file N times in a row and
// then P at once, printing the wall time of each phase.
//
//   office_convert <src> <outdir> <target> <N> <P>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "module/office.h"

namespace {

double seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: office_convert <src> <outdir> <target> <N> <P>\n");
    return 2;
  }
  const std::string src = argv[1], out = argv[2], target = argv[3];
  const int n = std::stoi(argv[4]), p = std::stoi(argv[5]);
  auto office = brinmar::docs::newWinOffice();
  int failed = 0;
  auto one = [&](const std::string& name) {
    auto st = office->Convert(src, out + "/" + name + "." + target, target);
    if (!st) {
      std::fprintf(stderr, "%s: %s\n", name.c_str(), st.error().text().c_str());
      ++failed;
    }
  };
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) one("seq" + std::to_string(i));
  std::printf("Convert, %d in a row: %.2f s (%.2f s each)\n", n, seconds(t0), seconds(t0) / n);
  t0 = std::chrono::steady_clock::now();
  std::vector<std::thread> runs;
  for (int i = 0; i < p; ++i) runs.emplace_back(one, "par" + std::to_string(i));
  for (auto& t : runs) t.join();
  std::printf("Convert, %d at once: %.2f s\n", p, seconds(t0));
  return failed == 0 ? 0 : 1;
}
