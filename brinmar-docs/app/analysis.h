#pragma once
// Opening, analysing, listing and removing taken documents. The caller holds a.mu for each.

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "forms/model.h"
#include "platform/result.h"

namespace brinmar::docs {

// The document's layout, opened once and cached by document id; kind "" follows the document.
[[nodiscard]] Result<const Layout*> layoutFor(App& a, Doc& d, std::string_view kind = {});
// Drops the cached layout of a document, so the next layoutFor opens its file again.
void dropLayout(App& a, std::string_view id);
// Reads the document's file again and fills it in (format, warnings, fields, counts, ms).
void analyse(App& a, Doc& d, std::string_view kind = {});
// Every document, newest first, equal times by name.
std::vector<const Doc*> docList(const App& a);
// Removes a document from memory and disk; errors are ignored.
void deleteDoc(App& a, std::string_view id);

}  // namespace brinmar::docs
