#pragma once
// The automatic set-up record (autoset.json), loaded on first use by its owner.
// Seam: holds nothing yet.

namespace brinmar {

struct AutoData {};

}  // namespace brinmar
