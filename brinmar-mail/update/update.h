#pragma once
// What the core uses of self-update. Seam until the update subsystem lands.

#include <string>

namespace brinmar {

// The version of an available update, or empty. Seam: empty.
std::string updAvailable();

}  // namespace brinmar
