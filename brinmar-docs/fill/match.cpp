#include "fill/match.h"

namespace brinmar::docs {

void rebuildDict(const std::vector<KeyDef>&, const std::vector<brinmar::Json>&) {}

}  // namespace brinmar::docs
