// Seam: the automatic set-up subsystem replaces this file.

#include "auto/autoset.h"

namespace brinmar {

bool autoApply(App&) { return false; }

void autoSave(App&) {}

std::optional<TZSuggest> tzSuggest(App&) { return std::nullopt; }

void autoUserSave(App&, const Profile&) {}

void autoMark(App&, std::string_view, std::string_view, std::string_view) {}

}  // namespace brinmar
