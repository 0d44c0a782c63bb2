// The Layout of an opened PDF: its places, title and writing.

#include "pdf/fill.h"
#include "pdf/open.h"
#include "pdf/overlay.h"

namespace brinmar::docs {

std::vector<std::string> PdfDoc::dateSamples() const { return {}; }

SpecLists PdfDoc::specs() const {
  static const std::vector<TableSpec> kNoTables;
  return {fspecs, kNoTables};
}

std::string PdfDoc::title() const { return titleText; }

bool PdfDoc::notForm() const { return notDoc; }

Result<std::string> PdfDoc::write(const std::map<std::string, Field>& fields,
                                  const std::map<std::string, Table>&, std::string_view) const {
  if (flat) return writeOverlay(raw, anchors, fields);
  return fillForm(*this, fields);
}

}  // namespace brinmar::docs
