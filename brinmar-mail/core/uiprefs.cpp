#include "core/uiprefs.h"

namespace brinmar {

Json uiGet() { return Json::object(); }

}  // namespace brinmar
