// Seam: document intake and analysis replaces this file.

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "app/analysis.h"
#include "app/store.h"
#include "fill/engine.h"
#include "forms/docx.h"
#include "platform/files.h"

namespace brinmar::docs {
namespace {

// Guarded by the module lock the callers hold.
std::map<std::string, std::unique_ptr<Layout>, std::less<>>& cache() {
  static std::map<std::string, std::unique_ptr<Layout>, std::less<>> m;
  return m;
}

}  // namespace

Result<const Layout*> layoutFor(App&, Doc& d, std::string_view) {
  if (auto it = cache().find(d.id); it != cache().end()) return it->second.get();
  auto path = workPath(d);
  if (!path) return std::unexpected(path.error());
  auto bytes = brinmar::readFile(*path);
  if (!bytes) return fail("bad_file", bytes.error().detail);
  if (d.format != "docx") return fail("unsupported");
  auto doc = openDOCX(std::move(*bytes));
  if (!doc) return std::unexpected(doc.error());
  const Layout* lay = doc->get();
  cache()[d.id] = std::move(*doc);
  return lay;
}

void dropLayout(App&, std::string_view id) {
  if (auto it = cache().find(id); it != cache().end()) cache().erase(it);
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

std::vector<const Doc*> docList(const App& a) {
  std::vector<const Doc*> out;
  for (const auto& [id, d] : a.docs) out.push_back(&d);
  std::stable_sort(out.begin(), out.end(), [](const Doc* x, const Doc* y) {
    return x->added != y->added ? x->added > y->added : x->name < y->name;
  });
  return out;
}

void deleteDoc(App& a, std::string_view id) {
  dropLayout(a, id);
  a.docs.erase(std::string(id));
}

}  // namespace brinmar::docs
