#pragma once
// Opening, analysing, listing and removing taken documents. The caller holds a.mu for each.

#include <string>
#include <string_view>
#include <vector>

#include "app/state.h"
#include "forms/model.h"
#include "platform/result.h"

namespace brinmar::docs {

// The document's layout, opened once and kept in a.lays; kind "" follows the document.
[[nodiscard]] Result<Layout*> layoutFor(App& a, const Doc& d, std::string_view kind);
// Reads the document's file again and fills it in (format, warnings, fields, counts).
void analyse(App& a, Doc& d, std::string_view kind);
// Every document, newest first, equal times by name.
std::vector<Doc*> docList(App& a);
// Removes a document from memory and disk; errors are ignored.
void deleteDoc(App& a, const std::string& id);

}  // namespace brinmar::docs
