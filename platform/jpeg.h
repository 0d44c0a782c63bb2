#pragma once
// JPEG encoding of 8-bit RGB pixels through libjpeg-turbo: baseline, no metadata markers.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar {

// The JPEG of `rgb` (width × height × 3 bytes, rows top down) at `quality` (1-100): baseline
// sequential, the library's standard Huffman tables and 4:2:0 chroma, no JFIF or other marker
// before the tables. The same pixels give the same bytes. Fails with "bad_request" when the
// sizes do not fit and "image_fail" when the library fails.
[[nodiscard]] Result<std::string> encodeJPEG(std::string_view rgb, int width, int height,
                                             int quality);

}  // namespace brinmar
