// Seam: the attachment edits replace this file.

#include "mailwork/attedit.h"

namespace brinmar {

void attEditRoutes(server&, const ApiRoute&) {}

}  // namespace brinmar
