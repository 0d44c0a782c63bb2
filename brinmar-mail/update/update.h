#pragma once
// What the core uses of self-update. Seam until the update subsystem lands.

#include <cstdint>
#include <string>

namespace brinmar {

// The version of an available update, or empty. Seam: empty.
std::string updAvailable();

// A copy of the self-update state.
struct UpdSnap {
  int64_t checked = 0;  // Unix ms of the last check (real clock); 0 when none
  std::string err;      // error code of the last failure; "upd_net": server unreachable
  std::string phase;
  int64_t done = 0, total = 0;
};
// Seam: no check made.
UpdSnap updSnapshot();

}  // namespace brinmar
