/*
 * Turns the BRINMAR_VERSION macro into the constant appVersion.
 */
#include "core/settings.h"

namespace brinmar {

const std::string_view appVersion = BRINMAR_VERSION;

}  // namespace brinmar
