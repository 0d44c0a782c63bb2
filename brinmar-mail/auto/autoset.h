#pragma once
// The automatic set-up record (autoset.json), loaded on first use by its owner.
// Seam: holds nothing yet.

namespace brinmar {

struct App;

struct AutoData {};

// Applies the automatic set-up candidates to the profile members the user has
// not set by hand; whether anything changed. Runs after each successful scan
// with a.mu held; takes no lock. Seam: changes nothing.
bool autoApply(App& a);

}  // namespace brinmar
