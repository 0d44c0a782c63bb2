/*
 * Reads a Windows bitmap from memory into top-down RGB or RGBA bytes. The header fields are read
 * and checked first, then the channel masks or the palette, then the extent of the pixel data;
 * only after that is the output allocated and filled row by row. The pixel loop relies on those
 * earlier checks and itself tests only palette indexes.
 */
#include "platform/image_bmp.h"

#include <bit>
#include <cstdint>
#include <cstdlib>

namespace brinmar {
namespace {

constexpr uint32_t kRGB = 0, kBitFields = 3, kAlphaBitFields = 6;
constexpr int64_t kMaxPixels = int64_t(1) << 28;

// Goes from the highest byte down, so 34 12 gives 0x1234. The caller must have checked that `at +
// n` lies within `d`.
uint32_t le(std::string_view d, size_t at, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | uint8_t(d[at + size_t(i)]);
  return v;
}

// A channel of `mask` in `px` scaled to 0-255; 255 for an empty mask.
struct Channel {
  uint32_t mask = 0;
  int shift = 0, bits = 0;
  explicit Channel(uint32_t m) : mask(m) {
    // An empty mask is left alone: it has 32 trailing zeros, and a shift by 32 is undefined.
    if (m) {
      shift = std::countr_zero(m);
      bits = std::popcount(m >> shift);
    }
  }
  uint8_t of(uint32_t px) const {
    if (!mask) return 255;
    const uint32_t v = (px & mask) >> shift, max = bits >= 32 ? ~0u : (1u << bits) - 1;
    // Adding half of `max` rounds to nearest: 16 in a 5-bit channel gives (16 * 255 + 15) / 31 =
    // 132, and 31 gives 255.
    return uint8_t((uint64_t(v) * 255 + max / 2) / max);
  }
};

}  // namespace

Result<BmpPixels> decodeBMP(std::string_view d) {
  auto bad = [](std::string what) { return fail("image_bad", "bmp: " + what); };
  // 26 is the 14-byte file header plus the smallest info header of 12.
  if (d.size() < 26 || d.substr(0, 2) != "BM") return bad("no header");
  const uint32_t dataAt = le(d, 10, 4), hsize = le(d, 14, 4);
  int64_t w, h;
  uint32_t bpp, comp = kRGB, colours = 0;
  size_t palAt = 14 + hsize, palEntry = 4;
  if (hsize == 12) {  // the old core header
    w = le(d, 18, 2);
    h = int16_t(le(d, 20, 2));
    bpp = le(d, 24, 2);
    palEntry = 3;
  } else if (hsize >= 40 && d.size() >= 54) {
    w = int32_t(le(d, 18, 4));
    h = int32_t(le(d, 22, 4));
    bpp = le(d, 28, 2);
    comp = le(d, 30, 4);
    colours = le(d, 46, 4);
  } else {
    return bad("unknown header");
  }
  const bool topDown = h < 0;
  h = std::llabs(h);
  // Neither side exceeds 2^31, so the product fits in 64 bits.
  if (w <= 0 || h <= 0 || w * h > kMaxPixels) return bad("size");
  if (comp != kRGB && comp != kBitFields && comp != kAlphaBitFields) return bad("compressed");
  uint32_t rm = 0, gm = 0, bm = 0, am = 0;
  if (comp != kRGB) {
    if (bpp != 16 && bpp != 32) return bad("bit fields");
    const size_t at = hsize >= 52 ? 54 : palAt;  // masks inside the header, else after it
    if (at + 12 > d.size()) return bad("masks");
    rm = le(d, at, 4);
    gm = le(d, at + 4, 4);
    bm = le(d, at + 8, 4);
    if (comp == kAlphaBitFields || hsize >= 56) am = at + 16 <= d.size() ? le(d, at + 12, 4) : 0;
    if (hsize == 40) palAt += comp == kAlphaBitFields ? 16 : 12;
  } else if (bpp == 16) {
    rm = 0x7C00, gm = 0x03E0, bm = 0x001F;
  } else if (bpp == 32) {
    rm = 0xFF0000, gm = 0xFF00, bm = 0xFF;  // the fourth byte is unused in plain bitmaps
  }
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32)
    return bad("bits per pixel");

  std::string pal;  // RGB per entry
  if (bpp <= 8) {
    const uint32_t n = colours ? colours : 1u << bpp;
    if (n > 256 || palAt + size_t(n) * palEntry > d.size()) return bad("palette");
    for (uint32_t i = 0; i < n; ++i) {
      const size_t e = palAt + size_t(i) * palEntry;
      // Stored blue, green, red; a fourth byte, if present, is ignored.
      pal += {d[e + 2], d[e + 1], d[e]};
    }
  }
  // Rows are padded to 4 bytes: 5 pixels of 24 bits take 15 bytes, stored as 16.
  const size_t stride = size_t((w * bpp + 31) / 32 * 4);
  // The first test keeps the subtraction in the second from wrapping.
  if (dataAt > d.size() || stride * size_t(h) > d.size() - dataAt) return bad("truncated");

  BmpPixels out{.width = int(w), .height = int(h), .bands = am ? 4 : 3};
  const size_t bands = size_t(out.bands);
  out.pixels.resize(size_t(w) * size_t(h) * bands);
  const Channel r(rm), g(gm), b(bm), a(am);
  for (int64_t y = 0; y < h; ++y) {
    const size_t row = dataAt + stride * size_t(topDown ? y : h - 1 - y);
    char* o = out.pixels.data() + size_t(y) * size_t(w) * bands;
    for (int64_t x = 0; x < w; ++x, o += bands) {
      if (bpp <= 8) {
        const size_t bit = size_t(x) * bpp;
        // The leftmost pixel is in the high bits: at 4 bits, x = 0 shifts by 4 and x = 1 by 0.
        const uint32_t idx = (uint8_t(d[row + bit / 8]) >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
        // The header may declare fewer colours than the bits can index.
        if (size_t(idx) * 3 + 3 > pal.size()) return bad("palette index");
        o[0] = pal[idx * 3], o[1] = pal[idx * 3 + 1], o[2] = pal[idx * 3 + 2];
      } else if (bpp == 24) {
        const size_t p = row + size_t(x) * 3;
        o[0] = d[p + 2], o[1] = d[p + 1], o[2] = d[p];
      } else {
        const uint32_t px = le(d, row + size_t(x) * (bpp / 8), int(bpp / 8));
        o[0] = char(r.of(px)), o[1] = char(g.of(px)), o[2] = char(b.of(px));
        if (am) o[3] = char(a.of(px));
      }
    }
  }
  return out;
}

}  // namespace brinmar
