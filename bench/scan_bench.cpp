// Runs the mail scan over a folder mailbox through the sample bridge (the
// BRINMAR_MOCK_MAIL folder mode: mail files in FOLDER, FOLDER/inbox and
// FOLDER/sent) and prints the time of each scan, what reached the cache and
// the peak memory. Make a folder with `mailgen FOLDER 10000`.
//
//   scan_bench FOLDER [RUNS=3]

#include <fmt/format.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/peak.h"
#include "bridge/mail_state.h"
#include "bridge/sample_bridge.h"
#include "bridge/scan.h"
#include "core/clock.h"
#include "core/state.h"
#include "core/store.h"

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || !std::filesystem::is_directory(argv[1])) {
    std::fprintf(stderr, "usage: scan_bench FOLDER [RUNS=3]\n");
    return 2;
  }
  const std::string folder = std::filesystem::absolute(argv[1]).string();
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;

  std::string data = (std::filesystem::temp_directory_path() / "scan-bench-XXXXXX").string();
  if (!::mkdtemp(data.data())) {
    std::fprintf(stderr, "scan_bench: no temporary data folder\n");
    return 1;
  }
  brinmar::setDataFlag(data);
  const double baseMiB = brinmar::peakMiB();
  auto app = brinmar::newApp();
  auto bridge = std::make_shared<brinmar::mockBridge>();
  bridge->mailDir = [folder] { return folder; };
  mailOf(*app).bridge = bridge;
  mailOf(*app).bmode = app->profile.outlookMode;
  app->profile.scanDays = 120;  // the widest window: as much mail as the scan takes
  // mailgen dates its mails in 2025: a clock at the year's end keeps the last months.
  brinmar::setClock(brinmar::Time::fromCivil(2026, 1, 1));

  size_t files = 0;
  for (const char* sub : {"", "inbox", "sent"}) {
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder + "/" + sub, ec))
      if (e.is_regular_file()) files++;
  }
  fmt::print("folder {}: {} files\n", folder, files);
  for (int i = 1; i <= runs; ++i) {
    const auto t0 = Clock::now();
    auto st = brinmar::scan(*app);
    const double s = std::chrono::duration<double>(Clock::now() - t0).count();
    std::lock_guard lock(app->mu);
    fmt::print("scan {}: {:.3f} s ({:.0f} files/s), {}, inbox {}, sent {}, peak {:.1f} MiB\n", i, s,
               double(files) / s, st ? "ok" : st.error().text(), mailOf(*app).cache.inbox.size(),
               mailOf(*app).cache.sent.size(), brinmar::peakMiB());
  }
  brinmar::joinScanTasks();
  fmt::print("peak memory {:.1f} MiB (start {:.1f} MiB)\n", brinmar::peakMiB(), baseMiB);
  std::error_code ec;
  std::filesystem::remove_all(data, ec);
  return 0;
}
