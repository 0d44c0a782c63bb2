// Seam: the scan reader's page geometry replaces this file.
#include "pdf/notform.h"

namespace brinmar::docs {

// Without the scan reader's rows no line reads as prose, so no page is judged a document.
ProseCount textProse(const std::vector<ProseWord>&) { return {}; }

}  // namespace brinmar::docs
