#pragma once
// Our own reader of Windows bitmaps (BMP), since libvips has no loader of its own for them.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// Interleaved 8-bit pixels, rows from the top: RGB (bands 3) or RGBA (bands 4).
struct BmpPixels {
  std::string pixels;
  int width = 0, height = 0, bands = 3;
};

// Uncompressed bitmaps of 1, 4, 8 (palette), 16, 24 and 32 bits, with bit-field masks;
// run-length and embedded JPEG/PNG bitmaps are refused. At most 2^28 pixels. Fails
// "image_bad" with what was wrong.
[[nodiscard]] Result<BmpPixels> decodeBMP(std::string_view bytes);

}  // namespace brinmar
