// Seam: the AI mapping of form labels replaces this file.

#include "fill/ai.h"

namespace brinmar::docs {

brinmar::Result<AIAsk> aiRequest(App&, const Doc&) { return brinmar::fail(std::string(kAIOff)); }

}  // namespace brinmar::docs
