/*
 * Computes six demo attachments and writes those a folder lacks. GenSamples walks a fixed table of
 * names and makers; a maker builds its whole file in memory and runs just when the file is missing
 * or empty. The images and the recorder data draw their noise from step with a fixed seed, and the
 * engine log is computed from the row number, so the content does not change between runs. PNGs
 * are put together here from zlib output with put32 and chunk, while JPEGs and the PDF come from
 * shared helpers.
 */
#include "mailwork/attsample.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <zlib.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string_view>
#include <system_error>

#include "platform/files.h"
#include "platform/image.h"
#include "platform/jpeg.h"
#include "reports/pdfgen.h"

namespace brinmar {
namespace {

namespace fs = std::filesystem;

// The one pseudo-random step of every sample.
uint32_t step(uint32_t& s) {
  // Unsigned overflow wraps modulo 2^32, as such a generator needs. Its low bits repeat after
  // short periods, so the callers take the high ones.
  s = s * 1664525u + 1013904223u;
  return s;
}

Result<std::string> screenshot() {
  constexpr int W = 2560, H = 1440;
  std::string rgb(size_t(W) * H * 3, '\0');
  uint32_t s = 3;
  size_t i = 0;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      // Drawn for grid pixels too, where it goes unused, so a pixel's noise depends on its
      // position alone.
      const uint32_t a = step(s);
      unsigned r, g, b;
      if (x % 160 == 0 || y % 160 == 0) {
        r = 120, g = 140, b = 150;
      } else {
        r = 200 + ((a >> 27) & 7), g = 225 + ((a >> 26) % 6), b = 235 + ((a >> 28) & 3);
      }
      const int dx = x - 1280, dy = y - 720;
      // An ellipse around the centre reaching 600 pixels sideways and 300 up and down (600 * 600 /
      // 4 = 90000), with every third diagonal coloured.
      if (dx * dx / 4 + dy * dy < 90000 && (x + y) % 3 == 0) r = 163, g = 40, b = 111;
      rgb[i++] = char(r);
      rgb[i++] = char(g);
      rgb[i++] = char(b);
    }
  }
  return encodePNG(rgb, W, H);
}

Result<std::string> surveyReport() {
  // One photo is computed and placed three times.
  auto photo = samplePhoto(1400, 1000, 5, 0);
  if (!photo) return photo;
  return SimplePDF("Class survey report",
                   {"Annual survey - hull and machinery",
                    "Findings: hatch cover No.3 coaming, minor indentation."},
                   {*photo, *photo, *photo});
}

std::string recorderData() {
  std::string out(5242880, '\0');
  uint32_t s = 99;
  // The top byte of each step is kept; such noise hardly compresses.
  for (char& c : out) c = char(step(s) >> 24);
  return out;
}

void put32(std::string& out, uint32_t v) {
  // Highest byte first, as PNG stores its numbers. sh must be signed to fall below 0 and end the
  // loop.
  for (int sh = 24; sh >= 0; sh -= 8) out += char((v >> sh) & 0xFF);
}

// Appends one PNG chunk: length, type, data and checksum.
void chunk(std::string& out, std::string_view type, std::string_view data) {
  put32(out, uint32_t(data.size()));
  // Taken after the length, because the checksum covers type and data but not the length, which
  // itself counts the data alone.
  const size_t start = out.size();
  out += type;
  out += data;
  // Fetched after the appends, since these may move the string's buffer.
  const auto* p = reinterpret_cast<const Bytef*>(out.data() + start);
  put32(out, uint32_t(crc32(0, p, uInt(out.size() - start))));
}

struct Sample {
  std::string_view name;
  std::function<Result<std::string>()> make;
};

}  // namespace

Result<std::string> samplePhoto(int w, int h, uint32_t seed, int o) {
  std::string rgb(size_t(w) * h * 3, '\0');
  uint32_t s = seed;
  size_t i = 0;
  const int sky = h * 45 / 100;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      // Noise from 0 to 39. The sums below stay under 256, so the casts to char lose nothing.
      const int n = int((step(s) >> 24) % 40);
      int r, g, b;
      if (y < sky) {
        r = y * 60 / h + n / 2 + 120, g = n / 2 + y * 50 / h + 160, b = n / 3 + 205;
      } else if ((x / 37 + y / 23) % 9 != 0) {
        r = n + 20, g = n + y * 40 / h + 70, b = n + 110;
      } else {
        // The ground is divided into blocks of 37 x 23 pixels; one in nine along a row is light,
        // shifted one block to the left with each block row down.
        r = 230, g = 236, b = 240;
      }
      rgb[i++] = char(r);
      rgb[i++] = char(g);
      rgb[i++] = char(b);
    }
  }
  auto jpg = encodeJPEG(rgb, w, h, 96);
  // Orientation 1 means upright, the same as having no segment, so 0 and 1 give the plain JPEG. w
  // and h are the stored size: 3000 x 4000 with orientation 6 is shown as 4000 x 3000.
  if (!jpg || o < 2) return jpg;
  return withExifOrientation(*jpg, o);
}

std::string sampleEngineLog() {
  std::string out = "timestamp,me_rpm,me_load_pct,exh_temp_c,sw_temp_c,fo_cons_mt\n";
  out.reserve(60000 * 42);
  for (int i = 0; i < 60000; ++i) {
    // Row 61 reads 2026-10-02 01:01,89,77,340,27,1.170: the day moves on with each row, not after
    // midnight.
    fmt::format_to(std::back_inserter(out), "2026-10-{:02d} {:02d}:{:02d},{},{},{},{},{:.3f}\n",
                   i % 30 + 1, (i / 60) % 24, i % 60, i % 5 + 88, i % 7 + 72, i % 17 + 330,
                   i % 3 + 26, double(i % 9) / 100 + 1.1);
  }
  return out;
}

Result<std::string> encodePNG(const std::string& rgb, int w, int h) {
  const size_t row = size_t(w) * 3;
  // The size must fit exactly, as the loop below copies whole rows without further checks.
  if (w <= 0 || h <= 0 || rgb.size() != row * size_t(h))
    return fail("bad_request", fmt::format("png: {} bytes for {} x {}", rgb.size(), w, h));
  std::string raw;
  raw.reserve((row + 1) * size_t(h));
  for (int y = 0; y < h; ++y) {
    raw += '\0';  // filter: none
    raw.append(rgb, size_t(y) * row, row);
  }
  // zlen goes in as the room available and comes back as the bytes used, hence the resize after
  // the call.
  uLongf zlen = compressBound(uLong(raw.size()));
  std::string z(zlen, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &zlen,
                reinterpret_cast<const Bytef*>(raw.data()), uLong(raw.size()), 6) != Z_OK)
    return fail("image_fail", "png: deflate failed");
  z.resize(zlen);
  std::string ihdr;
  put32(ihdr, uint32_t(w));
  put32(ihdr, uint32_t(h));
  // The length is given because the literal contains zero bytes.
  ihdr += std::string("\x08\x02\x00\x00\x00", 5);  // 8-bit RGB, deflate, no filter, no interlace
  std::string out = "\x89PNG\r\n\x1a\n";
  chunk(out, "IHDR", ihdr);
  chunk(out, "IDAT", z);
  chunk(out, "IEND", "");
  return out;
}

Result<std::vector<std::string>> GenSamples(const std::string& folder) {
  if (auto st = makeDirs(folder, 0755); !st) return std::unexpected(st.error());
  static const std::array<Sample, 6> kSamples = {{
      {"Hatch_No3_damage_01.jpg", [] { return samplePhoto(4000, 3000, 7, 0); }},
      {"Hatch_No3_damage_02.jpg", [] { return samplePhoto(3000, 4000, 11, 6); }},
      {"ECDIS_screenshot.png", screenshot},
      {"Engine_log_October.csv", [] { return Result<std::string>(sampleEngineLog()); }},
      {"Class_survey_report.pdf", surveyReport},
      {"VDR_data_export.bin", [] { return Result<std::string>(recorderData()); }},
  }};
  std::vector<std::string> paths;
  for (const Sample& s : kSamples) {
    const std::string path = (fs::path(folder) / s.name).string();
    std::error_code ec;
    // file_size reports a failure through ec and returns a huge number, so ec is checked last.
    if (fs::is_regular_file(path, ec) && fs::file_size(path, ec) > 0 && !ec) {
      paths.push_back(path);
      continue;
    }
    auto bytes = s.make();
    // Files written before a failure stay, and the next call goes on from there.
    if (!bytes) return std::unexpected(bytes.error());
    if (auto st = writeSync(path, *bytes); !st) return std::unexpected(st.error());
    ::chmod(path.c_str(), 0644);
    paths.push_back(path);
  }
  return paths;
}

}  // namespace brinmar
