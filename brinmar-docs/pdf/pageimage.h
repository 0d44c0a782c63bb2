#pragma once
// The picture of a scanned PDF page for AI reading: the largest image placed on the page, as
// a JPEG.

#include <string>
#include <string_view>

#include "platform/result.h"

namespace brinmar::docs {

struct pImage {
  std::string data;
  std::string mime = "image/jpeg";
};

// The largest image placed directly on `page` (from 1): a JPEG as stored, or 8-bit RGB or grey
// samples encoded at quality 80. Fails with "bad_file" (the reader's reason, or "page" past the
// last page) or "no_image".
[[nodiscard]] Result<pImage> pdfPageImages(std::string_view pdf, int page);

// Undoes one stream filter: "FlateDecode" (at most 200 MiB of output, the rest cut off) or
// "ASCII85Decode"; fails with "bad_file" on damaged data and "filter <name>" for other filters.
[[nodiscard]] Result<std::string> pdfUnfilter(std::string_view filter, std::string_view data);

}  // namespace brinmar::docs
