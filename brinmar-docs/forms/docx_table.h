#pragma once
// Word table places: the cell tests and patterns that the table step and the write-back share,
// and the date samples both detection steps take.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "fill/match.h"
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
// Appends the dates of text (dateNumRe, then dateDMonYRe2) to out.
void addDateSamples(std::string_view text, std::vector<std::string>& out);

// The dictionary's answers for cell texts, asked once per text while one form is read:
// a long form repeats the same headers and row labels in table after table.
struct TableMemo {
  using Answers = std::map<std::string, KeyScore, std::less<>>;
  std::map<std::string, Answers, std::less<>> column;  // by table kind, then header
  Answers measure, cat;
};

}  // namespace brinmar::docs
