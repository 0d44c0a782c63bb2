#include "pdf/notform.h"

#include <algorithm>
#include <map>

#include "pdf/content.h"
#include "platform/text.h"

namespace brinmar::docs {
namespace {

bool flatPlace(const FieldSpec& f) { return f.id.starts_with('q'); }

}  // namespace

std::set<int> docPages(const PdfDoc& doc, const ProseFn& prose) {
  std::map<int, int> score;
  for (const FieldSpec& f : doc.fspecs)
    if (flatPlace(f)) score[f.page] += 2;
  std::set<int> out;
  for (size_t i = 0; i < doc.pages.size(); ++i) {
    const pPageInfo& pg = doc.pages[i];
    const int n = int(i) + 1;
    std::vector<ProseWord> words;
    for (const pLine& line : textLines(pg.Items)) {
      for (const pText& it : line.Items) {
        const std::string_view t = trimSpace(it.S);
        if (t.empty()) continue;
        const double h = std::max(it.Size, 4.0);
        words.push_back({.text = std::string(t),
                         .x = it.X - pg.X0,
                         .y = pg.Y0 + pg.H - it.Y - 0.75 * h,
                         .w = std::max(it.W, 1.0),
                         .h = 0.95 * h,
                         .conf = 95});
      }
    }
    const ProseCount c = prose(words);
    const int s = score.contains(n) ? score[n] : 0;
    if ((s <= 0 && c.lines >= 12) || (s > 0 && c.words >= 40 && c.words > 30 * s)) out.insert(n);
  }
  return out;
}

bool dropIfDocument(PdfDoc& doc, const ProseFn& prose) {
  if (!doc.flat || doc.scan || doc.pages.empty()) return false;
  const std::set<int> pages = docPages(doc, prose);
  if (pages.empty()) return false;
  std::erase_if(doc.fspecs, [&](const FieldSpec& f) {
    if (!flatPlace(f) || !pages.contains(f.page)) return false;
    doc.anchors.erase(f.id);
    return true;
  });
  if (std::ranges::any_of(doc.fspecs, flatPlace)) return false;
  doc.notDoc = true;
  return true;
}

}  // namespace brinmar::docs
