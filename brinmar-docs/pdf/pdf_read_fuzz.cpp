// Fuzz target: any bytes as a PDF form. openPDF reads the pages (fonts, encodings, content),
// the fields and the places within its work budget; each page's lines are grouped and every
// place has its anchor. Nothing may crash or hang; a failure is "bad_file" or "too_big".

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "pdf/open.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace brinmar::docs;
  auto doc = openPDF(std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.pdf");
  if (!doc) {
    require(doc.error().code == "bad_file" || doc.error().code == "too_big");
    return 0;
  }
  require(doc->pages.size() <= kMaxPdfPages);
  for (const pPageInfo& p : doc->pages) {
    size_t items = 0;
    for (const pLine& l : textLines(p.Items)) items += l.Items.size();
    require(items <= p.Items.size());
  }
  for (const FieldSpec& s : doc->fspecs) require(doc->anchors.contains(s.id));
  return 0;
}
