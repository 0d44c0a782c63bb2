#pragma once
// The sample bridge as makeBridge hands it out, and the sample-mode settings it
// reads (core/sample_mode.h: mockMode, mockKind, mockGuard).

#include <memory>
#include <string>

#include "bridge/bridge.h"
#include "core/sample_mode.h"

namespace brinmar {

// The one sample bridge of the process (mockInstance, sample_bridge.cpp).
std::shared_ptr<Bridge> sampleBridge();

}  // namespace brinmar
