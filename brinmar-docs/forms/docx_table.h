#pragma once
// Word table places: the cell tests that the table step and the write-back share.

#include <string_view>

#include "forms/docx.h"

namespace brinmar::docs {

// Whether the cell counts as empty: a placeholder, or only fillers with no letter left.
bool cellEmpty(const DCell& cell);
// Whether the cell holds plain text: no box glyph, form field, control or filler.
bool cellPlain(const DCell& cell);
// 1 for a yes-word, 2 for a no-word, 0 otherwise (after trimming " .*" and lower-casing).
int ynWord(std::string_view s);

}  // namespace brinmar::docs
