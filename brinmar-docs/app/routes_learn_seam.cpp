// Seam: the module's own AI provider connection replaces this file.

#include "app/routes_ship.h"
#include "platform/text.h"

namespace brinmar::docs {

// TODO: the provider connection lands with the module's AI completion; until then a test
// that gets past the settings checks reports the provider as unreachable.
brinmar::Result<std::string> aiTest(const AISettings& ai) {
  if (!ai.enabled) return brinmar::fail("ai_off");
  if (brinmar::trimSpace(ai.key).empty()) return brinmar::fail("ai_nokey");
  return brinmar::fail("ai_unreachable", "no provider connection");
}

}  // namespace brinmar::docs
