// Times MakePlan of one large file at a 2048 KiB mail limit (packed, cut into parts) and
// prints the parts and the peak memory: a log that deflates and a video that is stored.
//
//   att_plan [MB=500]

#include <fcntl.h>
#include <fmt/format.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "mailwork/attach.h"

namespace {

using Clock = std::chrono::steady_clock;

// Writes `mb` MiB a piece at a time: log lines, or random bytes like a video's.
bool makeFile(const std::string& path, int64_t mb, bool text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return false;
  std::mt19937_64 rng(1);
  std::string piece;
  for (int64_t i = 0; i < mb; ++i) {
    piece.clear();
    if (text) {
      while (piece.size() < (1 << 20))
        piece += fmt::format("2026-10-01 00:{:02d},{},{},{},{},1.{:03d}\n", rng() % 60, rng() % 99,
                             rng() % 99, rng() % 360, rng() % 40, rng() % 1000);
      piece.resize(1 << 20);
    } else {
      piece.resize(1 << 20);
      for (size_t k = 0; k + 8 <= piece.size(); k += 8) {
        const uint64_t v = rng();
        std::memcpy(piece.data() + k, &v, 8);
      }
    }
    if (::write(fd, piece.data(), piece.size()) != ssize_t(piece.size())) {
      ::close(fd);
      return false;
    }
  }
  return ::close(fd) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int64_t mb = argc > 1 ? std::max(1, std::atoi(argv[1])) : 500;
  std::string tmp = (std::filesystem::temp_directory_path() / "att-plan-XXXXXX").string();
  if (!::mkdtemp(tmp.data())) return 1;
  for (const auto& [name, text] : {std::pair{"vdr.log", true}, std::pair{"bridge.mp4", false}}) {
    const std::string path = tmp + "/" + name;
    if (!makeFile(path, mb, text)) {
      std::fprintf(stderr, "att_plan: cannot write %s\n", path.c_str());
      return 1;
    }
    const double before = brinmar::peakMiB();
    std::vector<brinmar::AttFile> set = {
        {.id = "f0", .name = name, .size = mb << 20, .path = path, .kind = brinmar::kindOf(name)}};
    const auto t = Clock::now();
    auto p = brinmar::MakePlan(set, 2048, 0, tmp + "/att", 0);
    const double s = std::chrono::duration<double>(Clock::now() - t).count();
    if (!p) {
      std::fprintf(stderr, "att_plan: %s\n", p.error().text().c_str());
      return 1;
    }
    fmt::print("{} ({} MiB): {:.2f} s, {} mails, wire {} bytes, peak {:.0f} MiB (before {:.0f})\n",
               name, mb, s, p->mails.size(), p->wire, brinmar::peakMiB(), before);
    std::error_code ec;
    std::filesystem::remove_all(tmp + "/att", ec);
    std::filesystem::remove(path, ec);
  }
  std::error_code ec;
  std::filesystem::remove_all(tmp, ec);
  return 0;
}
