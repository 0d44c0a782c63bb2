// Times compressImageQ on a 12-megapixel JPEG beside vipsthumbnail at the same longest side
// and quality, and prints the sizes and the peak memory. Without a file it makes a 4000 × 3000
// photo-like JPEG (gradients, edges and grain) at quality 92.
//
//   att_image [PHOTO.jpg] [RUNS=5]

#include <fmt/format.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/peak.h"
#include "platform/files.h"
#include "platform/image.h"
#include "platform/jpeg.h"
#include "platform/process.h"

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point t) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Returns the encoded JPEG, or an empty string when encoding fails. The seed is fixed, so repeated
// runs of the same program measure the same picture.
std::string makePhoto(int w, int h) {
  std::mt19937 rng(42);
  std::normal_distribution<double> grain(0, 9);
  // Three bytes a pixel, row by row; widening w first makes the product a size_t. At 4000 × 3000
  // this is 36,000,000 bytes.
  std::string px(size_t(w) * h * 3, '\0');
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The upper 45 % of the rows is a smooth gradient and the rest a slanting wave of ±30, with
      // a hard edge where they meet. In row 1000 of 3000 the base colour is 170, 200, 220.
      const double sky = y < h * 0.45 ? 1 : 0, wave = std::sin(x * 0.013 + y * 0.021) * 30;
      const double base[3] = {sky ? 120 + y * 0.05 : 60 + wave, sky ? 160 + y * 0.04 : 90 + wave,
                              sky ? 220 : 120 + wave * 0.5};
      // Each channel gets its own grain. The clamp keeps the sum within 0 to 255, so that the cast
      // to a byte cannot wrap a bright pixel to a dark one.
      for (int c = 0; c < 3; ++c)
        px[(size_t(y) * w + x) * 3 + c] = char(std::clamp(base[c] + grain(rng), 0.0, 255.0));
    }
  auto j = brinmar::encodeJPEG(px, w, h, 92);
  return j ? *j : std::string();
}

// Sorts a copy, so `ours` and `theirs` keep their order; needs at least one value.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  // RUNS is the second argument, so it can be given only together with a photo.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  const std::string dir = (std::filesystem::temp_directory_path() / "att-image-XXXXXX").string();
  std::string tmp = dir;
  // mkdtemp writes the chosen name over the X's, so it needs the writable copy and not `dir`.
  if (!::mkdtemp(tmp.data())) return 1;
  // A photo given by the caller is read where it lies; only the made one is in the folder removed
  // at the end.
  std::string in = argc > 1 ? argv[1] : tmp + "/photo.jpg";
  if (argc <= 1 && !brinmar::writeSync(in, makePhoto(4000, 3000))) return 1;
  auto bytes = brinmar::readFile(in);
  if (!bytes) {
    std::fprintf(stderr, "att_image: %s\n", bytes.error().text().c_str());
    return 1;
  }
  fmt::print("input {}: {} bytes\n", in, bytes->size());

  std::vector<double> ours, theirs;
  size_t ourSize = 0;
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    // Quality 75 and longest side 1600 must stay equal to the vipsthumbnail arguments below, or
    // the two figures no longer compare. The input is already in memory here, while vipsthumbnail
    // reads its file on each run.
    auto r = brinmar::compressImageQ(*bytes, 75, 1600);
    ours.push_back(msSince(t));
    if (!r) {
      std::fprintf(stderr, "att_image: %s\n", r.error().text().c_str());
      return 1;
    }
    ourSize = r->jpeg.size();
  }
  // Read before vipsthumbnail is started, so it stands for this program's own work so far; without
  // a photo argument that includes making the picture.
  const double ourPeak = brinmar::peakMiB();
  const std::string out = tmp + "/thumb.jpg";
  for (int i = 0; i < runs; ++i) {
    const auto t = Clock::now();
    auto r = brinmar::runOutput({"vipsthumbnail", in, "--size", "1600", "-o", out + "[Q=75,strip]"},
                                1024, std::chrono::seconds(60));
    theirs.push_back(msSince(t));
    if (!r) {
      std::fprintf(stderr, "att_image: vipsthumbnail: %s\n", r.error().text().c_str());
      return 1;
    }
  }
  // The overloads with an error_code report a file system error through it instead of throwing.
  std::error_code ec;
  const auto thumbSize = std::filesystem::file_size(out, ec);
  fmt::print("compressImageQ  median {:.1f} ms, best {:.1f} ms, {} bytes, peak {:.0f} MiB\n",
             median(ours), *std::min_element(ours.begin(), ours.end()), ourSize, ourPeak);
  fmt::print("vipsthumbnail   median {:.1f} ms, best {:.1f} ms, {} bytes (process included)\n",
             median(theirs), *std::min_element(theirs.begin(), theirs.end()), thumbSize);
  std::filesystem::remove_all(tmp, ec);
  return 0;
}
