// Seam: the Excel form preview replaces this file.

#include "forms/xlsx.h"

namespace brinmar::docs {

std::string XlsxDoc::preview(const std::map<std::string, Field>&,
                             const std::map<std::string, Table>&, std::string_view) const {
  return {};
}

}  // namespace brinmar::docs
