// The Layout of an opened PDF: its places, title and writing.

#include <algorithm>

#include "pdf/fill.h"
#include "pdf/open.h"
#include "pdf/overlay.h"

namespace brinmar::docs {

std::vector<std::string> PdfDoc::dateSamples() const { return {}; }

SpecLists PdfDoc::specs() const {
  // Static, so the empty list outlives the call.
  static const std::vector<TableSpec> kNoTables;
  return {fspecs, kNoTables};
}

std::string PdfDoc::title() const { return titleText; }

bool PdfDoc::notForm() const { return notDoc; }

void PdfDoc::addAIPlace(const FieldSpec& spec) {
  // The first place with an id wins; a second one changes nothing, flat included.
  if (std::ranges::find(fspecs, spec.id, &FieldSpec::id) != fspecs.end()) return;
  fspecs.push_back(spec);
  pAnchor& p = anchors[spec.id];
  p.Page = spec.page;
  // Copies as many coordinates as both sides have; the rest of Rect keeps its default.
  for (size_t i = 0; i < p.Rect.size() && i < spec.rect.size(); ++i) p.Rect[i] = spec.rect[i];
  p.Mode = "text";
  // From here on write draws the values over the original bytes instead of filling form fields.
  flat = true;
}

Result<std::string> PdfDoc::write(const std::map<std::string, Field>& fields,
                                  const std::map<std::string, Table>&, std::string_view) const {
  if (flat) return writeOverlay(raw, anchors, fields);
  return fillForm(*this, fields);
}

}  // namespace brinmar::docs
