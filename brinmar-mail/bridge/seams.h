#pragma once
// Seams for the parts of mail access that later work brings: sample mode with
// its bridge. Each is replaced by the real one when it lands.

#include <memory>
#include <string>

#include "bridge/bridge.h"

namespace brinmar {

// The program runs on the sample mailbox (the mock or demo option), as start-up
// sets it. Seam: never.
bool mockMode();

// The mock-mode option ("outlook" or "file") and the mock-guard option of sample
// mode, as start-up sets them. Seams: "outlook" and empty.
std::string mockKind();
std::string mockGuard();

// The one sample bridge of the process (mockInstance, sample_bridge.cpp).
std::shared_ptr<Bridge> sampleBridge();

}  // namespace brinmar
