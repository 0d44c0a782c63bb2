// Seam: document intake and analysis replaces this file.

#include <algorithm>
#include <filesystem>

#include "app/analysis.h"
#include "app/store.h"
#include "fill/engine.h"
#include "forms/docx.h"
#include "platform/files.h"

namespace brinmar::docs {

// The returned pointer is borrowed from a.lays and dies with that entry. The file is read before
// the format test, so an unreadable file gives bad_file whatever its format.
Result<Layout*> layoutFor(App& a, const Doc& d, std::string_view) {
  if (auto it = a.lays.find(d.id); it != a.lays.end()) return it->second.get();
  auto path = workPath(d);
  if (!path) return std::unexpected(path.error());
  auto bytes = brinmar::readFile(*path);
  if (!bytes) return fail("bad_file", bytes.error().detail);
  if (d.format != "docx") return fail("unsupported");
  auto doc = openDOCX(std::move(*bytes));
  if (!doc) return std::unexpected(doc.error());
  // Taken before the move empties doc; the Layout itself stays where it is.
  Layout* lay = doc->get();
  a.lays[d.id] = std::move(*doc);
  return lay;
}

void analyse(App& a, Doc& d, std::string_view kind) {
  auto lay = layoutFor(a, d, kind);
  if (!lay) {
    d.format = "unsupported";
    d.warn = {"bad_file"};
    recount(d);
    return;
  }
  fillDoc(a, d, **lay, false);
}

// The pointers lead into a.docs, so one dangles once its document is erased.
std::vector<Doc*> docList(App& a) {
  std::vector<Doc*> out;
  for (auto& [id, d] : a.docs) out.push_back(&d);
  std::stable_sort(out.begin(), out.end(), [](const Doc* x, const Doc* y) {
    return x->added != y->added ? x->added > y->added : x->name < y->name;
  });
  return out;
}

// The id may refer into the stored document, so that document is erased last.
void deleteDoc(App& a, const std::string& id) {
  a.lays.erase(id);
  a.docs.erase(id);
}

}  // namespace brinmar::docs
