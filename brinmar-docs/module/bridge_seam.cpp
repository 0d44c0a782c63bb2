// Seam: the mail bridge of the module replaces this file.

#include "module/bridge.h"

namespace brinmar::docs {
namespace {

class NoBridge : public Bridge {
 public:
  BridgeStatus status(bool) override { return {}; }
};

}  // namespace

std::unique_ptr<Bridge> makeBridge() { return std::make_unique<NoBridge>(); }

}  // namespace brinmar::docs
