// Seam: the web-sources subsystem replaces this file.

#include "sources/sources.h"

namespace brinmar {

Json srcDueItems(App&, int) { return Json::array(); }

}  // namespace brinmar
