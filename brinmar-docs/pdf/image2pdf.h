#pragma once
// A photo or scanner picture wrapped into a one-page PDF, written byte for byte.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar::docs {

// The PDF of one JPEG, PNG, GIF, TIFF, BMP or WebP picture drawn over its whole page: 595
// points wide from 800 pixels up, else the picture at 96 pixels per inch. Grey and colour
// JPEGs are embedded as they are; other pictures are drawn over white and written as JPEG of
// quality 88. Fails "bad_file" with the decoder's text, or with "image size" under 50 pixels
// a side or over 80,000,000 pixels.
[[nodiscard]] Result<std::string> imageToPDF(std::string_view image);

}  // namespace brinmar::docs
