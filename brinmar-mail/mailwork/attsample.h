#pragma once
// The demo set of the attachments workshop: six heavy sample files computed from fixed seeds.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/result.h"

namespace brinmar {

// Makes sure the six samples exist in `folder` (created 0755 with its parents) and returns
// their paths in order: two damage photos (the second 3000 × 4000 with EXIF orientation 6), a
// chart-display screenshot (PNG), an engine log (CSV), a survey report (PDF) and 5 MiB of
// recorder data. A file that exists with at least one byte is kept as it is. The first
// failure ends the call with that error.
[[nodiscard]] Result<std::vector<std::string>> GenSamples(const std::string& folder);

// The samples' pixels and bytes, for the tests.
// A photo's JPEG (quality 96) of w × h from `seed`; orientation o ≥ 2 puts an Exif segment
// holding it right after the start-of-image marker.
[[nodiscard]] Result<std::string> samplePhoto(int w, int h, uint32_t seed, int o);
// The engine log of 60,000 rows with its header line.
std::string sampleEngineLog();
// The PNG of 8-bit RGB rows (w × h × 3 bytes), colour type 2, no filter.
[[nodiscard]] Result<std::string> encodePNG(const std::string& rgb, int w, int h);

}  // namespace brinmar
