// Seam: the Excel write-back replaces this file.

#include "forms/xlsx.h"

namespace brinmar::docs {

Result<std::string> XlsxDoc::write(const std::map<std::string, Field>&,
                                   const std::map<std::string, Table>&, std::string_view) const {
  return fail("unsupported", "writing Excel forms is not available yet");
}

}  // namespace brinmar::docs
