#pragma once
// Word table places: the cell tests and patterns that the table step and the write-back share.

#include <string_view>

#include "forms/docx.h"

namespace brinmar::docs {

// Whether the cell counts as empty: a placeholder, or only fillers with no letter left.
bool cellEmpty(const DCell& cell);
// Whether the cell holds plain text: no box glyph, form field, control or filler.
bool cellPlain(const DCell& cell);
// 1 for a yes-word, 2 for a no-word, 0 otherwise (after trimming " .*" and lower-casing).
int ynWord(std::string_view s);
// A cell that offers a written yes/no choice ("Yes / No", "Да/Нет", …).
const Regex& yesNoRe();
// A row number: "^\d{1,3}\.?$".
const Regex& rowNoRe();

}  // namespace brinmar::docs
