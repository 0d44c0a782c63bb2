// Seam: the support channel replaces this file.

#include "update/update.h"

namespace brinmar {

void supportLoop(std::stop_token) {}

}  // namespace brinmar
