#pragma once
// What the core uses of self-update and support. Seams until the update
// subsystem lands.

#include <cstdint>
#include <stop_token>
#include <string>

#include "platform/json.h"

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
// The update state as the page reads it (server_update.cpp). `update` is absent: no
// release is known until the update subsystem checks for one.
Json updState();
// Removes what earlier updates left behind. Seam: nothing.
void updCleanup();
// Checks for updates while `updEnabled`, until stopped. Seam: returns.
void updLoop(std::stop_token stop);
// Delivers the support queue and polls for answers until stopped. Seam: returns.
void supportLoop(std::stop_token stop);

}  // namespace brinmar
